#pragma once
// Private to the imaging library: a finished picture as the bytes of a file format (JPEG
// through libjpeg-turbo, TIFF through libtiff, PNG through libpng and libdeflate, the
// others through Qt's writers), before any tags go on.

#include "imaging/JpegEncoder.h"
#include "imaging/TiffEncoder.h"

#include <QByteArray>
#include <QColorSpace>
#include <QImage>
#include <QString>

#include <optional>

namespace bildsiegel::imaging::detail {

// Whether a colour space describes RGB (a built one, or an RGB ICC profile).
bool IsRgbColorSpace(const QColorSpace& colorSpace);

// `image` encoded as `format` ("jpeg", "png", ...) with its colour space, else the
// source's profile; nullopt when the writer fails. A TIFF is stored in `tiffLayout`.
std::optional<QByteArray> Encode(const QImage& image, const QByteArray& format, const QByteArray& sourceIcc,
                                 const JpegEncoding& jpegEncoding, const TiffLayout& tiffLayout = {});

// A JPEG from a JPEG source keeps the source's quality unless `jpegQuality` fixes one.
JpegEncoding JpegEncodingFor(const QByteArray& format, const QString& source, std::optional<int> jpegQuality);

}  // namespace bildsiegel::imaging::detail
