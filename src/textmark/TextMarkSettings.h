#pragma once
// The last text mark, kept between starts in the program's settings file.

#include "textmark/TextMark.h"

#include <QSettings>

#include <optional>

namespace bildsiegel::textmark {

void StoreTextMark(QSettings& settings, const TextMark& mark);
// Nothing stored yet: nullopt. Values out of range fall back to the defaults.
std::optional<TextMark> RestoreTextMark(QSettings& settings);

}  // namespace bildsiegel::textmark
