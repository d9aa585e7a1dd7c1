#pragma once
// Private to the imaging library: the one way it reaches exiv2.

#include "imaging/HeifCodec.h"

#include <exiv2/exiv2.hpp>

#include <QString>

#include <optional>

namespace bildsiegel::imaging::detail {

// Mutes exiv2's own log output (it would print to stderr for every odd file) and sets
// up its XMP toolkit with a lock, which exiv2 requires before XMP is used from several
// threads. Safe to call from any thread, any number of times.
void EnsureExiv2Ready();

// Opens a local file for exiv2 without exiv2's URL handling, so that a path is never
// taken for a network address. Throws Exiv2::AnyError like exiv2 itself.
Exiv2::Image::AutoPtr OpenExiv2File(const QString& path);

// Whether an ICC profile describes RGB data (header bytes 16-19 "RGB "). Only such a
// profile may go onto the program's RGB output.
bool IsRgbIccProfile(const unsigned char* data, long size);

// A HEIF/AVIF file's tags: exiv2 0.27 cannot open HEIF files, so libheif hands over the
// blocks and exiv2 parses the Exif and XMP (HEIF has no place for IPTC). Empty when the
// file's content is no HEIF; throws Exiv2::AnyError when it is one whose tags cannot be
// read.
struct HeifTags {
    Exiv2::ExifData exif;
    QByteArray exifBlock;  // the TIFF structure exif was parsed from, as stored
    Exiv2::XmpData xmp;
    QByteArray icc;
    std::optional<HeifNclx> nclx;
};
std::optional<HeifTags> ReadHeifTags(const QString& path);

}  // namespace bildsiegel::imaging::detail
