#pragma once
// Reading the watermark file into the engine's image type, for the batch run and the
// preview alike, so both refuse the same files with the same message.

#include "watermark/Image.h"

#include <QString>

#include <string>

namespace bildsiegel::imaging {

// On failure `error` gets a German message naming the file. `colourProfile`, when given,
// gets the file's ICC profile (empty for none or sRGB) for WatermarkCache::setColourProfile.
bool LoadWatermark(const QString& path, Image& watermark, QString& error, std::string* colourProfile = nullptr);

}  // namespace bildsiegel::imaging
