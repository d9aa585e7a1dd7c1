#pragma once
// One mark of a run, as the batch run and the preview take it: a picture (or an .svg) or
// a text, with where and how it is laid. A run lays its marks in list order.

#include "textmark/TextMark.h"
#include "watermark/WatermarkSettings.h"

#include <QString>

#include <optional>

namespace bildsiegel {

struct MarkChoice {
    QString file;  // a picture or an .svg file; unused when `text` is set
    // When set, this text is laid on instead of the file, filled per photograph.
    std::optional<textmark::TextMark> text;
    WatermarkSettings settings;
    // The dark variant of a picture when the mark adapts (empty: derived from the picture).
    QString darkFile = {};

    friend bool operator==(const MarkChoice&, const MarkChoice&) = default;
};

}  // namespace bildsiegel
