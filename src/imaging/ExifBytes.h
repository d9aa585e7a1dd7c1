#pragma once
// Private to the imaging library: a camera's Exif block edited in place, byte for byte.
//
// exiv2 rebuilds an Exif block from its parsed tags, and some maker notes do not survive
// that: offsets the camera counted from another base, a directory that grows by a byte,
// structures exiv2 does not know. The maker note is one opaque value inside the block, so
// the block's own bytes, changed only where a value must change, keep it whole with every
// offset valid.

#include <QByteArray>
#include <QSize>

#include <optional>

namespace bildsiegel::imaging::detail {

struct ExifEdit {
    std::optional<quint16> orientation;  // IFD0 Orientation, where the tag is present
    QSize pixelSize;                     // invalid: kept; else PixelX/YDimension where present
    bool imageSize = false;              // also IFD0 ImageWidth/ImageLength where present
    bool removeGps = false;              // the GPS directory, its pointer and its values
};

// `tiff` (the TIFF structure as it follows "Exif\0\0") with `edit` applied, the thumbnail
// directory (IFD1) and its image removed and every embedded JPEG image blanked (zeroed,
// so that the offsets of everything else stay as they are); zeros left at the end are
// cut off as far as nothing the directories name lies there. Nothing when the structure
// cannot be edited in place: a directory out of bounds, or a value that would not fit
// its stored type.
std::optional<QByteArray> EditedExif(const QByteArray& tiff, const ExifEdit& edit);

// Zeroes every complete JPEG image (SOI, a frame, a scan, EOI) found in `bytes` from
// `from` on: maker notes keep their previews of the photograph in such images. Returns
// how many it blanked.
int BlankEmbeddedJpegs(QByteArray& bytes, qsizetype from = 0);

}  // namespace bildsiegel::imaging::detail
