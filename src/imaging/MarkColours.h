#pragma once
// Colour-managed marks: the watermark's colour numbers brought into a tagged
// photograph's colour space with Little CMS, so a mark keeps the colour the user chose
// on an Adobe RGB, Display P3, grey or CMYK photograph. Any profile Little CMS reads
// counts, table-based ones too (Qt reads only matrix profiles).

#include "watermark/ColourConversion.h"

#include <QByteArray>
#include <QColorSpace>
#include <QImage>

#include <cstdint>
#include <memory>
#include <string>

namespace bildsiegel::imaging {

// The conversion from the watermark's profile (`watermarkIcc`, its ICC as stored; empty:
// sRGB) into the colour space of a photograph whose pixels are R,G,B and whose profile is
// `photoIcc` (as stored), relative colorimetric with black point compensation. A grey
// profile counts as its RGB equivalent (RgbProfileForGrey). Null when the photograph has
// no profile or sRGB, or when the two profiles are the same: such photographs are
// composed exactly as without colour management. A photograph's profile Little CMS
// cannot read (or of another colour model) gives null too, with one line to the debug
// log; a watermark's such profile counts as sRGB. Conversions are shared between calls
// with the same two profiles.
std::shared_ptr<const ColourConversion> MarkConversionFor(const QByteArray& photoIcc, const std::string& watermarkIcc);
std::shared_ptr<const ColourConversion> MarkConversionFor(const QColorSpace& photo, const std::string& watermarkIcc);

// A CMYK photograph takes the mark in two layers, since a layer has three colour
// channels: C, M and Y in the B, G and R places, and K in all three.
enum class CmykPart { Cmy, Black };

// The conversion of the watermark into a CMYK photograph's numbers as libjpeg hands them
// out (`inverted`: as Adobe's applications store them, 255 for no ink), through the
// photograph's CMYK profile; without a CMYK profile Little CMS reads, the naive formula
// viewers use for an untagged CMYK photograph. Never null.
std::shared_ptr<const ColourConversion> MarkCmykConversionFor(const QByteArray& photoIcc, const std::string& watermarkIcc,
                                                              bool inverted, CmykPart part);

// A CMYK photograph's pixels (C,M,Y,K bytes as libjpeg hands them out) to sRGB B,G,R,A,
// through its profile, relative colorimetric with black point compensation; without a
// CMYK profile Little CMS reads, by the naive formula, and (`tell`) a line to the debug log
// about it. Safe from several threads.
class CmykToSrgb {
public:
    CmykToSrgb(const QByteArray& photoIcc, bool inverted, bool tell = true);
    ~CmykToSrgb();
    CmykToSrgb(const CmykToSrgb&) = delete;
    CmykToSrgb& operator=(const CmykToSrgb&) = delete;

    // `count` pixels; `cmyk` and `bgra` may be the same buffer.
    void convert(const std::uint8_t* cmyk, std::uint8_t* bgra, int count) const;
    bool profiled() const { return transform_ != nullptr; }

private:
    void* transform_ = nullptr;
    bool inverted_ = false;
};

// Brings an RGB32 or ARGB32 image whose numbers are in the RGB profile `icc` into sRGB
// (relative colorimetric, black point compensation) and tags it sRGB, for an output that
// cannot carry a profile Qt cannot read (PNG, WebP, BMP). False, the image untouched, when
// Little CMS reads no RGB profile there.
bool ConvertIntoSrgb(QImage& image, const QByteArray& icc);

// Whether `icc` is a profile Little CMS reads, of the given colour model ("RGB ", "GRAY",
// "CMYK").
bool IsReadableProfileOf(const QByteArray& icc, const char model[4]);

// An RGB profile whose neutral colours are the grey profile's greys: its tone curve on
// sRGB's primaries. A grey photograph that takes a coloured mark becomes RGB with this
// profile, and nothing of its grey changes. Empty when `greyIcc` is no grey profile Little
// CMS reads.
QByteArray RgbProfileForGrey(const QByteArray& greyIcc);

// The watermark file's profile for WatermarkCache::setColourProfile: its ICC bytes, or
// empty when it has none or sRGB.
std::string WatermarkProfileOf(const QColorSpace& watermark);

}  // namespace bildsiegel::imaging
