#pragma once
// Private to the imaging library: the segments of a JPEG file that come before its image
// data, read from a source and put into an output as they were stored.

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace bildsiegel::imaging::detail {

// What a source JPEG stores ahead of its image data that the output may take over.
struct JpegHeader {
    QByteArray jfif;        // the APP0 JFIF segment's content, without its thumbnail
    QByteArray exif;        // the first APP1 Exif segment's TIFF structure
    QByteArray photoshop;   // the APP13 Photoshop segments' resource blocks, joined
};

// Reads the segments up to the first scan; nothing when `path` holds no JPEG.
std::optional<JpegHeader> ReadJpegHeader(const QString& path);

// The TIFF structure of `jpeg`'s first APP1 Exif segment; empty when it has none.
QByteArray ExifOfJpeg(const QByteArray& jpeg);

// `jpeg` with its JFIF segment's content replaced by `jfif` (empty: the segment goes)
// and its first Exif segment's TIFF structure replaced by `exif` (empty: left as it is).
// Unchanged when `jpeg`'s segments cannot be walked or `exif` would not fit a segment.
QByteArray WithHeaderSegments(const QByteArray& jpeg, const std::optional<QByteArray>& jfif, const QByteArray& exif);

// IPTC time datasets (HHMMSS with or without a zone) as they are stored in `photoshop`'s
// IPTC block, in their order: record, dataset, the stored text.
struct IptcTime {
    int record = 0;
    int dataset = 0;
    QByteArray stored;
};
std::vector<IptcTime> IptcTimesOf(const QByteArray& photoshop);

}  // namespace bildsiegel::imaging::detail
