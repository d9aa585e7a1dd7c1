#pragma once
// Private to the imaging library: TIFF output through libtiff itself. Qt's writer knows
// only "none" and LZW without a predictor: uncompressed, a photograph was 1.25 to 3 times
// the size of the LZW file it came from.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>

namespace bildsiegel::imaging::detail {

// How the image data of a TIFF is stored.
struct TiffLayout {
    enum class Compression { None, Lzw, Deflate };
    Compression compression = Compression::Deflate;
    bool horizontalPredictor = true;  // differences of neighbouring samples, before compressing
    // Tiles of this size (multiples of 16, as TIFF requires); 0: strips.
    std::uint32_t tileWidth = 0;
    std::uint32_t tileHeight = 0;

    friend bool operator==(const TiffLayout&, const TiffLayout&) = default;
};

// The layout of the TIFF at `path`, as far as the writer can keep it: its compression when
// it is none, LZW or Deflate, its predictor (the floating-point one becomes the
// horizontal: output samples are integers), its tiles. A TIFF compressed otherwise (JPEG,
// PackBits, fax codes), or a file that is no TIFF, gets the default: Deflate with the
// horizontal predictor, in strips.
TiffLayout TiffLayoutOf(const QString& path);

// Whether EncodeTiff takes images of this format: 8-bit RGB, with or without alpha.
bool EncodeTiffAccepts(QImage::Format format);

// `image` as a TIFF of one directory in `layout`, with the fields Qt's writer gives it:
// resolution (centimetres when both densities are whole dots per centimetre, else inches),
// orientation 1, `image`'s colour profile, alpha as an extra sample (associated when
// premultiplied). nullopt when libtiff fails.
std::optional<QByteArray> EncodeTiff(const QImage& image, const TiffLayout& layout);

}  // namespace bildsiegel::imaging::detail
