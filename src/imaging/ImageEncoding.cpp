#include "imaging/ImageEncoding.h"

#include "imaging/Exiv2Support.h"
#include "imaging/ImageWriter.h"
#include "imaging/PngEncoder.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>

namespace bildsiegel::imaging::detail {

bool IsRgbColorSpace(const QColorSpace& colorSpace) {
    const QByteArray icc = colorSpace.iccProfile();
    // A colour space built from primaries has no stored profile; Qt makes an RGB one.
    return icc.isEmpty() || detail::IsRgbIccProfile(reinterpret_cast<const unsigned char*>(icc.constData()), icc.size());
}

// The profile goes in through the encoder (libjpeg-turbo for JPEG, Qt's writers for the
// rest), which writes it correctly for every format (exiv2 0.27 writes PNG profiles
// without the required name and WebP profiles under a wrong chunk name). The encoder
// writes the image's colour space; a picture that lost it on the way (made from the
// engine's buffer) gets the source's profile.
std::optional<QByteArray> Encode(const QImage& image, const QByteArray& format, const QByteArray& sourceIcc,
                                 const detail::JpegEncoding& jpegEncoding, const TiffLayout& tiffLayout) {
    QImage toEncode = image;
    if (toEncode.colorSpace().isValid() && !IsRgbColorSpace(toEncode.colorSpace())) {
        // A CMYK or grey profile on RGB pixels would shift every colour.
        toEncode.setColorSpace(QColorSpace());
    }
    if (!toEncode.colorSpace().isValid() && !sourceIcc.isEmpty()) {
        const QColorSpace fromSource = QColorSpace::fromIccProfile(sourceIcc);
        if (fromSource.isValid())
            toEncode.setColorSpace(fromSource);
    }

    // The same bytes as Qt's writer, without its pixel-by-pixel copy into RGB888 rows.
    if (format == "jpeg" && detail::EncodeJpegAccepts(toEncode.format()))
        return detail::EncodeJpeg(toEncode, jpegEncoding);
    if (format == "tiff" && EncodeTiffAccepts(toEncode.format()))
        return EncodeTiff(toEncode, tiffLayout);
    if (format == "png" && EncodePngAccepts(toEncode.format())) {
        if (std::optional<QByteArray> png = EncodePng(toEncode))
            return png;  // else (a frame beyond one chunk's 2 GB) Qt's writer, in many chunks
    }

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (format == "jpeg")
        writer.setQuality(jpegEncoding.quality);
    else if (format == "webp")
        writer.setQuality(kJpegQuality);
    else if (format == "tiff")  // grey, indexed, 16 bits: Qt's LZW is the closest it has
        writer.setCompression(tiffLayout.compression == TiffLayout::Compression::None ? 0 : 1);
    if (!writer.write(toEncode) || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

detail::JpegEncoding JpegEncodingFor(const QByteArray& format, const QString& source, std::optional<int> jpegQuality) {
    detail::JpegEncoding encoding;
    encoding.quality = jpegQuality.value_or(kJpegQuality);
    if (format == "jpeg" && !jpegQuality && !source.isEmpty())
        encoding.source = detail::ReadJpegSourceEncoding(source);
    return encoding;
}

}  // namespace bildsiegel::imaging::detail
