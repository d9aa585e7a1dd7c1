#pragma once
// Reading the watermark file into the engine's image type, for the batch run and the
// preview alike, so both refuse the same files with the same message.

#include "watermark/Image.h"

#include <QString>

#include <string>

namespace bildsiegel::imaging {

// On failure `error` gets a German message naming the file. `colourProfile`, when given,
// gets the file's ICC profile (empty for none or sRGB) for WatermarkCache::setColourProfile.
// Why `path` cannot be a watermark before it is even read: German, completing "Das
// Bildsiegel „…“ …" ("gibt es nicht", "ist ein Ordner", "ist eine benannte Pipe
// (FIFO), keine Datei", ...); empty for a regular file (or a link to one). Never opens
// the path, so a FIFO cannot block.
QString WatermarkFileProblem(const QString& path);

bool LoadWatermark(const QString& path, Image& watermark, QString& error, std::string* colourProfile = nullptr);

}  // namespace bildsiegel::imaging
