#include "presets/SettingNames.h"

#include <array>
#include <utility>

namespace bildsiegel {

namespace {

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

template <typename Value, std::size_t N>
QString Find(const Names<Value, N>& names, Value value) {
    for (const auto& [candidate, name] : names)
        if (candidate == value)
            return QString::fromLatin1(name);
    return {};
}

template <typename Value, std::size_t N>
std::optional<Value> Find(const Names<Value, N>& names, const QString& name) {
    for (const auto& [value, candidate] : names)
        if (name == QLatin1String(candidate))
            return value;
    return std::nullopt;
}

template <typename Value, std::size_t N>
QString All(const Names<Value, N>& names) {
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

std::optional<WatermarkAnchor> AnchorNamed(const QString& name) { return Find(kAnchors, name); }
std::optional<OutputFormat> OutputFormatNamed(const QString& name) { return Find(kFormats, name); }
std::optional<imaging::MetadataChoice> MetadataChoiceNamed(const QString& name) { return Find(kMetadata, name); }
std::optional<imaging::NameConflict> NameConflictNamed(const QString& name) { return Find(kConflicts, name); }

QString AnchorNames() { return All(kAnchors); }
QString OutputFormatNames() { return All(kFormats); }
QString MetadataChoiceNames() { return All(kMetadata); }
QString NameConflictNames() { return All(kConflicts); }

}  // namespace bildsiegel
