#pragma once
// Private to the imaging library: an Exif block put into a PNG or WebP file as it is,
// in place of the one exiv2 rebuilt from its parsed tags (see ExifBytes.h for why).

#include <QByteArray>

namespace bildsiegel::imaging::detail {

// `png` with `tiff` (a TIFF structure) as its eXIf chunk ahead of the image data, and
// without exiv2's "Raw profile type exif" text chunk. Unchanged when the chunks cannot
// be walked.
QByteArray WithPngExif(const QByteArray& png, const QByteArray& tiff);

// `webp` with `tiff` as the content of its EXIF chunk; unchanged when it has none or its
// chunks cannot be walked.
QByteArray WithWebPExif(const QByteArray& webp, const QByteArray& tiff);

}  // namespace bildsiegel::imaging::detail
