#pragma once
// Colour-managed marks: the watermark's colour numbers brought into a tagged
// photograph's colour space with Little CMS, so a mark keeps the colour the user chose
// on an Adobe RGB or Display P3 photograph.

#include "watermark/ColourConversion.h"

#include <QByteArray>
#include <QColorSpace>

#include <memory>
#include <string>

namespace bildsiegel::imaging {

// The conversion from the watermark's profile (`watermarkIcc`, its ICC as stored; empty:
// sRGB) into `photo`'s colour space, relative colorimetric with black point compensation.
// Null when the photograph has no colour space or sRGB, or when the two spaces are the
// same: such photographs are composed exactly as without colour management. A profile
// Little CMS cannot parse counts as none; a note goes to stderr. Conversions are shared
// between calls with the same two profiles.
std::shared_ptr<const ColourConversion> MarkConversionFor(const QColorSpace& photo, const std::string& watermarkIcc);

// The watermark file's profile for WatermarkCache::setColourProfile: its ICC bytes, or
// empty when it has none or sRGB.
std::string WatermarkProfileOf(const QColorSpace& watermark);

}  // namespace bildsiegel::imaging
