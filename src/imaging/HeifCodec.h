#pragma once
// Private to the imaging library: HEIC/HEIF and AVIF files through libheif (HEVC and
// AV1 decoders, x265 and aom encoders). Qt has no reader for them.

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <optional>

namespace bildsiegel::imaging::detail {

// The format names the rest of the imaging library uses: "heif" (HEVC, .heic/.heif) and
// "avif" (AV1).
bool IsHeifFormat(const QByteArray& format);
// Whether libheif on this machine can decode, or encode, that format.
bool HeifCanRead(const QByteArray& format);
bool HeifCanWrite(const QByteArray& format);
// Whether the file's first bytes (at least 12) are a HEIF or AVIF container; the format
// name it turned out to be, or empty.
QByteArray HeifFormatOfContent(const QByteArray& head);

// The nclx colour description of a HEIF file (ISO/IEC 23091-2 code points).
struct HeifNclx {
    int primaries = 2;  // 2: unspecified
    int transfer = 2;
    int matrix = 2;
    bool fullRange = true;
};

enum class HeifDecodeStatus { Decoded, NotHeif, TooLarge, Damaged, OutOfMemory };

struct HeifDecodeResult {
    HeifDecodeStatus status = HeifDecodeStatus::Damaged;
    // Format_ARGB32 with alpha, else Format_RGB32; 8 bits per channel (deeper images
    // reduced); the file's rotation and mirroring applied; the colour space of the ICC
    // profile or of the nclx primaries and transfer.
    QImage image;
    QSize sizeInFile;  // upright, as the file shows it
};

struct HeifDecodeOptions {
    qint64 maxPixels = 0;  // refused before decoding when the image declares more
    QSize scaleToFit;      // empty: full size; else the embedded thumbnail when large enough
};

HeifDecodeResult DecodeHeif(const QByteArray& bytes, const HeifDecodeOptions& options);

// What a HEIF file carries beside its pixels, as it is stored.
struct HeifMetadata {
    QByteArray exif;  // from the TIFF header on
    QByteArray xmp;   // the XMP packet
    QByteArray icc;
    std::optional<HeifNclx> nclx;
};
// Empty when `bytes` is no HEIF file one can read.
std::optional<HeifMetadata> ReadHeifMetadata(const QByteArray& bytes);

// HEVC for "heif", AV1 for "avif", at libheif's lossy `quality` (0-100). `exif` (from
// the TIFF header on) and `xmp` go in as they are; the profile is `icc` when given,
// else `nclx`. Alpha is kept for Format_ARGB32 images. Empty when encoding failed.
std::optional<QByteArray> EncodeHeif(const QImage& image, const QByteArray& format, int quality,
                                     const QByteArray& exif, const QByteArray& xmp, const QByteArray& icc,
                                     const std::optional<HeifNclx>& nclx);

}  // namespace bildsiegel::imaging::detail
