/*
 * Keeps one table per enumeration pairing each value with its word, and answers three questions
 * from it by linear search: a value's word, the value of a word, and all words in table order for
 * messages. Colours are written as #RRGGBBAA in capitals and read as #RRGGBB with an optional
 * alpha byte.
 */
#include "presets/SettingNames.h"

#include <QRegularExpression>

#include <array>
#include <utility>

namespace bildsiegel {

namespace {

// A fixed table of (value, word) pairs; each word points at a string literal with static storage.
template <typename Value, std::size_t N>
using Names = std::array<std::pair<Value, const char*>, N>;

constexpr Names<WatermarkAnchor, 9> kAnchors{{
    {WatermarkAnchor::TopLeft, "top-left"},
    {WatermarkAnchor::TopCenter, "top-center"},
    {WatermarkAnchor::TopRight, "top-right"},
    {WatermarkAnchor::MiddleLeft, "middle-left"},
    {WatermarkAnchor::Center, "center"},
    {WatermarkAnchor::MiddleRight, "middle-right"},
    {WatermarkAnchor::BottomLeft, "bottom-left"},
    {WatermarkAnchor::BottomCenter, "bottom-center"},
    {WatermarkAnchor::BottomRight, "bottom-right"},
}};

constexpr Names<OutputFormat, 5> kFormats{{
    {OutputFormat::Same, "same"},
    {OutputFormat::Jpeg, "jpg"},
    {OutputFormat::Png, "png"},
    {OutputFormat::Webp, "webp"},
    {OutputFormat::Tiff, "tif"},
}};

constexpr Names<imaging::MetadataChoice, 3> kMetadata{{
    {imaging::MetadataChoice::All, "all"},
    {imaging::MetadataChoice::WithoutGps, "no-gps"},
    {imaging::MetadataChoice::AuthorAndCopyright, "minimal"},
}};

constexpr Names<imaging::NameConflict, 2> kConflicts{{
    {imaging::NameConflict::Skip, "skip"},
    {imaging::NameConflict::NewName, "rename"},
}};

constexpr Names<textmark::TextAlignment, 3> kAlignments{{
    {textmark::TextAlignment::Left, "left"},
    {textmark::TextAlignment::Center, "center"},
    {textmark::TextAlignment::Right, "right"},
}};

template <typename Value, std::size_t N>
QString Find(const Names<Value, N>& names, Value value) {
    // Returns an empty string for a value not in the table, e.g. an enum cast from a number
    // outside its enumerators.
    for (const auto& [candidate, name] : names)
        if (candidate == value)
            return QString::fromLatin1(name);
    return {};
}

template <typename Value, std::size_t N>
std::optional<Value> Find(const Names<Value, N>& names, const QString& name) {
    // Compares exactly and with case, so "Top-Left" or " top-left" gives nothing.
    for (const auto& [value, candidate] : names)
        if (name == QLatin1String(candidate))
            return value;
    return std::nullopt;
}

template <typename Value, std::size_t N>
QString All(const Names<Value, N>& names) {
    // Keeps table order, which is the order the words appear in messages.
    QStringList all;
    for (const auto& entry : names)
        all << QString::fromLatin1(entry.second);
    return all.join(QStringLiteral(", "));
}

}  // namespace

QString NameOf(WatermarkAnchor anchor) { return Find(kAnchors, anchor); }
QString NameOf(OutputFormat format) { return Find(kFormats, format); }
QString NameOf(imaging::MetadataChoice choice) { return Find(kMetadata, choice); }
QString NameOf(imaging::NameConflict conflict) { return Find(kConflicts, conflict); }
QString NameOf(textmark::TextAlignment alignment) { return Find(kAlignments, alignment); }
QString NameOf(const QColor& colour) {
    // Each channel becomes two zero-padded hex digits and toUpper only changes the letters:
    // QColor(255, 128, 0, 255) gives "#FF8000FF".
    return QStringLiteral("#%1%2%3%4")
        .arg(colour.red(), 2, 16, QLatin1Char('0'))
        .arg(colour.green(), 2, 16, QLatin1Char('0'))
        .arg(colour.blue(), 2, 16, QLatin1Char('0'))
        .arg(colour.alpha(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

std::optional<WatermarkAnchor> AnchorNamed(const QString& name) { return Find(kAnchors, name); }
std::optional<OutputFormat> OutputFormatNamed(const QString& name) { return Find(kFormats, name); }
std::optional<imaging::MetadataChoice> MetadataChoiceNamed(const QString& name) { return Find(kMetadata, name); }
std::optional<imaging::NameConflict> NameConflictNamed(const QString& name) { return Find(kConflicts, name); }
std::optional<textmark::TextAlignment> AlignmentNamed(const QString& name) { return Find(kAlignments, name); }

std::optional<QColor> ColourNamed(const QString& text) {
    // Anchored at both ends and built once on the first call; anything but a hash and six or eight
    // hex digits is rejected.
    static const QRegularExpression pattern(QStringLiteral("^#([0-9A-Fa-f]{6})([0-9A-Fa-f]{2})?$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const uint rgb = m.captured(1).toUInt(nullptr, 16);
    // Without the alpha pair the colour is opaque: "#FF8000" gives rgb 0xFF8000, split by the
    // shifts into 255, 128, 0, with alpha 255; "#FF800080" gives alpha 128.
    const int alpha = m.captured(2).isEmpty() ? 255 : m.captured(2).toInt(nullptr, 16);
    return QColor(int(rgb >> 16), int((rgb >> 8) & 0xff), int(rgb & 0xff), alpha);
}

QString AnchorNames() { return All(kAnchors); }
QString OutputFormatNames() { return All(kFormats); }
QString MetadataChoiceNames() { return All(kMetadata); }
QString NameConflictNames() { return All(kConflicts); }
QString AlignmentNames() { return All(kAlignments); }

}  // namespace bildsiegel
