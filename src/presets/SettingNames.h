#pragma once
// The words by which settings are spelled in preset files and on the command line, so a
// preset's "position = top-left" and "--position top-left" mean one thing.

#include "batch/OutputChoices.h"
#include "textmark/TextMark.h"
#include "watermark/WatermarkSettings.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace bildsiegel {

QString NameOf(WatermarkAnchor anchor);          // "top-left" ... "bottom-right"
QString NameOf(OutputFormat format);             // "same", "jpg", "png", "webp", "tif"
QString NameOf(imaging::MetadataChoice choice);  // "all", "no-gps", "minimal"
QString NameOf(imaging::NameConflict conflict);  // "skip", "rename"
QString NameOf(textmark::TextAlignment alignment);  // "left", "center", "right"
QString NameOf(const QColor& colour);            // "#RRGGBBAA"

// Each takes exactly the words above; nothing for any other.
std::optional<WatermarkAnchor> AnchorNamed(const QString& name);
std::optional<OutputFormat> OutputFormatNamed(const QString& name);
std::optional<imaging::MetadataChoice> MetadataChoiceNamed(const QString& name);
std::optional<imaging::NameConflict> NameConflictNamed(const QString& name);
std::optional<textmark::TextAlignment> AlignmentNamed(const QString& name);
// "#RRGGBB" or "#RRGGBBAA" (QColor itself reads eight digits as #AARRGGBB).
std::optional<QColor> ColourNamed(const QString& text);

// The allowed words, for messages: "top-left, top-center, ...".
QString AnchorNames();
QString OutputFormatNames();
QString MetadataChoiceNames();
QString NameConflictNames();
QString AlignmentNames();

}  // namespace bildsiegel
