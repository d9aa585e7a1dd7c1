#pragma once
// Private to the imaging library: the rights fields put into the tags an output carries,
// in step across Exif, IPTC and XMP as the Metadata Working Group asks, and into a
// camera's Exif block as stored, so that its maker note stays whole.

#include "imaging/Rights.h"

#include <exiv2/exiv2.hpp>

#include <QByteArray>

#include <optional>

namespace bildsiegel::imaging::detail {

// What the Exif block must say after the rights are in: nothing for a text that stays.
struct ExifRights {
    std::optional<QString> artist;
    std::optional<QString> copyright;
    bool changes() const { return artist || copyright; }
};

// Puts `rights` into the tags (IPTC only when `withIptc`: the format carries it). With
// RightsPolicy::Fill a field goes in only when the photo has it in none of its places;
// with Replace it goes into all of them. IPTC text is UTF-8 under the CodedCharacterSet
// ESC % G: older Latin-1 datasets are brought into UTF-8 with it. Returns what the Exif
// block must say.
ExifRights ApplyRights(const Rights& rights, Exiv2::ExifData& exif, Exiv2::IptcData& iptc, Exiv2::XmpData& xmp,
                       bool withIptc);

// `tiff` (a TIFF structure as it follows "Exif\0\0") with IFD0's Artist and Copyright
// set as `texts` says, without moving a byte of it: a new first directory goes after
// the end, the old one is no longer named. Nothing when the structure cannot be walked.
std::optional<QByteArray> WithExifTexts(const QByteArray& tiff, const ExifRights& texts);

}  // namespace bildsiegel::imaging::detail
