#pragma once
// Private to the imaging library: putting finished bytes under a name that is free, never
// over an existing file and never as a partial file (a locked temporary file in the
// target's folder, made durable, then moved into place by a move that refuses a taken
// name). The public side of it (NameTaken, CheckOutputFolder, RemoveStaleTemporaries,
// OutputPathFor, NumberedName) is declared in ImageWriter.h and defined here.

#include "imaging/ImageWriter.h"

#include <QByteArray>
#include <QString>

namespace bildsiegel::imaging::detail {

WriteReport Failed(const QString& message);
WriteReport Exists();
// The operating system's refusal (errno) to write `target`; `folder` names where a
// permission was missing.
WriteReport WriteError(const QString& target, int error, const QString& folder = {});

// Writes `bytes` under `targetPath`, or with NameConflict::NewName under the first free
// "NAME (n).EXT"; Written only once the file and its folder entry are on the disk.
WriteReport WriteBytesNoOverwrite(const QString& targetPath, NameConflict onConflict, const QByteArray& bytes);

}  // namespace bildsiegel::imaging::detail
