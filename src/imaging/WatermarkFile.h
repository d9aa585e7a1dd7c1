#pragma once
// Reading the watermark file into the engine's image type, for the batch run and the
// preview alike, so both refuse the same files with the same message.

#include "imaging/Result.h"
#include "watermark/Image.h"

#include <QString>

#include <string>

namespace bildsiegel::imaging {

// Why `path` cannot be a watermark before it is even read (WatermarkMissing,
// WatermarkIsFolder, WatermarkIsPipe, ...); code None for a regular file (or a link to
// one). Never opens the path, so a FIFO cannot block.
Problem CheckWatermarkFile(const QString& path);
// The same as the German end of a sentence "Das Bildsiegel „…“ …" ("gibt es nicht", "ist
// ein Ordner, keine Bilddatei", ...); empty for a regular file. For the preset reader,
// whose messages are still German sentences.
QString WatermarkFileProblem(const QString& path);

// `colourProfile`, when given, gets the file's ICC profile (empty for none or sRGB) for
// WatermarkCache::setColourProfile. A failure names the file (WatermarkMissing ...
// WatermarkTooLarge).
Result LoadWatermark(const QString& path, Image& watermark, std::string* colourProfile = nullptr);

}  // namespace bildsiegel::imaging
