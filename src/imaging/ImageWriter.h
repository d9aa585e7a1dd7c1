#pragma once
// Writing finished photographs: never over an existing file, never a partial file.

#include "imaging/Result.h"

#include <QImage>
#include <QString>

namespace bildsiegel::imaging {

// Photographs are published: Qt's default of 75 visibly degrades them.
inline constexpr int kJpegQuality = 92;
// libheif's lossy quality for HEIC (x265) and AVIF (aom) output, measured on photographs
// for size and faithfulness against the decoded source (see the README).
inline constexpr int kHeifQuality = 80;
inline constexpr int kAvifQuality = 80;

enum class WriteOutcome {
    Written,        // the file now exists under its name, complete
    AlreadyExists,  // the name was taken (file, folder or dangling link); nothing written
    Failed,         // nothing left behind; `result.message` says why
};

struct WriteReport {
    WriteOutcome outcome = WriteOutcome::Failed;
    Result result;
    // Written, but the metadata of the source could not (all) be carried over: a German
    // note naming the file; empty otherwise. The pixels are complete either way.
    QString metadataWarning;
};

// Whether something already occupies `path`: a file, a folder, or a symbolic link even
// when it points nowhere. Such a name is never written to.
bool NameTaken(const QString& path);

// The output path for a photograph: the folder joined with the photograph's file name
// (a folder ending in a separator, such as "/", works).
QString OutputPathFor(const QString& outputFolder, const QString& photoPath);

// Encodes `image` in the format that the extension of `targetPath` names (case-
// insensitive), carries over the metadata of `metadataSource` (may be empty), writes the
// bytes to a temporary file in the target folder and moves it into place only if the
// name is still free.
//
// Metadata (JPEG, PNG, TIFF, WebP, HEIC and AVIF output): the source's Exif, IPTC and XMP, with the
// orientation set to 1 (the pixels are upright) and the pixel dimensions of `image`; no
// embedded thumbnail (it would show the photograph without the watermark). The colour
// profile is `image`'s colour space, else the source's profile; a profile that is not
// an RGB profile (CMYK, grey) is never put on the RGB output.
//
// Safe to call from several threads at once, also for the same target: exactly one
// call then reports Written.
WriteReport WriteImageNoOverwrite(const QImage& image, const QString& targetPath,
                                  const QString& metadataSource = {});

}  // namespace bildsiegel::imaging
