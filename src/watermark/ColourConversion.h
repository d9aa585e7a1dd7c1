#pragma once
// Bringing the watermark's colour numbers into a photograph's colour space. The engine
// knows no colour profiles: the imaging side makes a conversion for a tagged photograph
// (with Little CMS) and hands it in; the engine applies it once to the watermark's own
// pixels and keeps the result apart by key, so the conversion costs once per profile,
// not per photograph or photo size.

#include "Image.h"

#include <string>

namespace bildsiegel {

class ColourConversion {
public:
    virtual ~ColourConversion() = default;
    // Two conversions with equal keys turn equal pixels into equal pixels.
    virtual const std::string& key() const = 0;
    // Converts B, G and R of every pixel in place; alpha stays as it is. Safe to call
    // from several threads at once on different pixels.
    virtual void convert(const ImageView& pixels) const = 0;
};

}  // namespace bildsiegel
