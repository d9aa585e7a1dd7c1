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

// What WithHeaderSegments puts in place of the encoded file's own segments.
struct HeaderSegments {
    std::optional<QByteArray> jfif;       // JFIF content; empty: the segment goes; none: left
    QByteArray exif;                      // the Exif TIFF structure; empty: left as it is
    std::optional<QByteArray> photoshop;  // resource blocks for APP13; none: left
};

// `jpeg` with the segments `segments` names replaced. Unchanged when `jpeg`'s segments
// cannot be walked or a replacement would not fit a segment.
QByteArray WithHeaderSegments(const QByteArray& jpeg, const HeaderSegments& segments);

// The Photoshop resource blocks an output carries: the source's (`source`), without the
// thumbnails (0x0409, 0x040C), the copies of Exif, XMP and the colour profile that would
// contradict the output's own, and with the IPTC block the output was written with
// (`written`'s, which honours the metadata choice) in place of the source's. The IPTC
// digest is brought up to date when it matched the source's IPTC.
QByteArray PhotoshopResourcesFor(const QByteArray& source, const QByteArray& written);

// The resource blocks of `jpeg`'s APP13 Photoshop segments, joined; empty when none.
QByteArray PhotoshopOfJpeg(const QByteArray& jpeg);

// IPTC time datasets (HHMMSS with or without a zone) as they are stored in `photoshop`'s
// IPTC block, in their order: record, dataset, the stored text.
struct IptcTime {
    int record = 0;
    int dataset = 0;
    QByteArray stored;
};
std::vector<IptcTime> IptcTimesOf(const QByteArray& photoshop);

}  // namespace bildsiegel::imaging::detail
