#pragma once
// How the written files are made: their size, name, format and metadata. The defaults
// write every photograph as it always was: full size, its own name and format, all
// metadata, and a taken name skipped.

#include "imaging/ImageWriter.h"

#include <QSize>
#include <QString>

#include <optional>

namespace bildsiegel {

enum class OutputFormat { Same, Jpeg, Png, Webp, Tiff };

struct OutputChoices {
    int maxLongestSide = 0;  // "Längste Seite: N px"; 0 = "Originalgröße"
    QString nameSuffix;      // put between the name and the extension: IMG_0001_bildsiegel.jpg
    imaging::NameConflict onConflict = imaging::NameConflict::Skip;
    imaging::MetadataChoice metadata = imaging::MetadataChoice::All;
    OutputFormat format = OutputFormat::Same;
    // JPEG output: nothing keeps a JPEG source's own quality (and, where the photograph
    // keeps its size, every block the mark does not touch); 1-100 re-encodes at that
    // quality. Other sources are written at the writer's fixed quality either way.
    std::optional<int> jpegQuality;
    // Written into every output; its texts are templates, filled from each photo's data
    // ("© {Jahr} Anna Müller"). None given: the tags are the source's alone.
    imaging::Rights rights;

    friend bool operator==(const OutputChoices&, const OutputChoices&) = default;
};

inline constexpr int kMaxLongestSide = 100000;
inline constexpr const char* kDefaultNameSuffix = "_bildsiegel";

// Why these choices cannot be used, in German (a suffix the file system refuses, a size
// out of range, a format no plug-in writes); empty when they can. Checked before the run.
QString OutputChoicesProblem(const OutputChoices& choices);

// The file name a photograph is written under: its own name with the suffix, and the
// extension of the chosen format (the photograph's own extension when it already names
// that format, so "IMG.JPG" stays "IMG.JPG" with JPEG chosen).
QString OutputFileName(const QString& photoPath, const OutputChoices& choices);

// The photograph's size reduced so that its longer side is at most `maxLongestSide`,
// keeping the aspect ratio (ties to even, each side at least 1); never enlarged, and
// unchanged when `maxLongestSide` is 0.
QSize ReducedSize(QSize photo, int maxLongestSide);

}  // namespace bildsiegel
