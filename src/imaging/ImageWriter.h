#pragma once
// Writing finished photographs: never over an existing file, never a partial file.

#include "imaging/Result.h"

#include <QImage>
#include <QString>

namespace bildsiegel::imaging {

// Photographs are published: Qt's default of 75 visibly degrades them.
inline constexpr int kJpegQuality = 92;

enum class WriteOutcome {
    Written,        // the file now exists under its name, complete
    AlreadyExists,  // the name was taken (file, folder or dangling link); nothing written
    Failed,         // nothing left behind; `result.message` says why
};

struct WriteReport {
    WriteOutcome outcome = WriteOutcome::Failed;
    Result result;
};

// The output path for a photograph: the folder joined with the photograph's file name
// (a folder ending in a separator, such as "/", works).
QString OutputPathFor(const QString& outputFolder, const QString& photoPath);

// Encodes `image` in the format that the extension of `targetPath` names (case-
// insensitive), carries over the metadata of `metadataSource` (may be empty), writes the
// bytes to a temporary file in the target folder and moves it into place only if the
// name is still free.
WriteReport WriteImageNoOverwrite(const QImage& image, const QString& targetPath,
                                  const QString& metadataSource = {});

}  // namespace bildsiegel::imaging
