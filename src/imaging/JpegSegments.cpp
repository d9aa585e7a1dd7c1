/*
 * Reads and rewrites the metadata segments at the head of a JPEG. ReadJpegHeader walks a file
 * segment by segment, keeping the first JFIF and Exif payloads and every Photoshop payload. The
 * in-memory functions share LeadingSegments, which splits off the APPn and COM segments that
 * precede the first other marker. WithHeaderSegments rebuilds that head with replacement JFIF,
 * Exif and Photoshop data and copies the rest unchanged. The Photoshop helpers parse the
 * concatenated image resources into blocks, both to carry the source's resources into the written
 * file with the written IPTC and to pick time datasets out of the IPTC.
 */
#include "imaging/JpegSegments.h"

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace bildsiegel::imaging::detail {

namespace {

constexpr int kApp0 = 0xE0;
constexpr int kApp1 = 0xE1;
constexpr int kApp13 = 0xED;
const QByteArray kExifId("Exif\0\0", 6);
const QByteArray kJfifId("JFIF\0", 5);
const QByteArray kPhotoshopId("Photoshop 3.0\0", 14);
// A segment's length field is 16 bits and counts its own two bytes, leaving at most 65533 bytes of
// payload.
constexpr qsizetype kLargestPayload = 0xFFFF - 2;

struct Segment {
    int marker = 0;
    QByteArray payload;
};

// JFIF's fixed part without the thumbnail pixels that may follow it.
QByteArray JfifWithoutThumbnail(const QByteArray& payload) {
    // The identifier, version, units, two densities and two thumbnail dimension bytes total 14.
    // Zeroing the last two declares no thumbnail, so the kept part stands alone.
    constexpr qsizetype kFixed = 14;
    // Shorter payloads are returned as they are.
    if (payload.size() < kFixed)
        return payload;
    QByteArray kept = payload.left(kFixed);
    kept[12] = 0;
    kept[13] = 0;
    return kept;
}

// The segments ahead of the first frame or scan marker and where that marker starts;
// false when the bytes are no JPEG or a segment runs past the end.
bool LeadingSegments(const QByteArray& jpeg, std::vector<Segment>& segments, qsizetype& rest) {
    const auto* b = reinterpret_cast<const unsigned char*>(jpeg.constData());
    const qsizetype size = jpeg.size();
    if (size < 4 || b[0] != 0xFF || b[1] != 0xD8)
        return false;
    qsizetype p = 2;
    // Each segment needs a marker and a two-byte length. A fill byte, or any marker other than
    // APPn (0xE0 to 0xEF) and COM (0xFE), ends the walk, and rest points at it.
    while (p + 4 <= size && b[p] == 0xFF) {
        const int marker = b[p + 1];
        if (!((marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE))
            break;
        // The length is big-endian and includes its own two bytes, so the payload is the length -
        // 2 bytes after them. A segment reaching past the end fails the whole parse.
        const qsizetype length = qsizetype(b[p + 2] << 8 | b[p + 3]);
        if (length < 2 || p + 2 + length > size)
            return false;
        segments.push_back({marker, jpeg.mid(p + 4, length - 2)});
        p += 2 + length;
    }
    rest = p;
    return true;
}

void AppendSegment(QByteArray& out, int marker, const QByteArray& payload) {
    // Payloads over kLargestPayload would overflow the 16-bit length; WithHeaderSegments checks
    // its Exif and Photoshop replacements before calling.
    const qsizetype length = payload.size() + 2;
    out += char(0xFF);
    out += char(marker);
    out += char(length >> 8);
    out += char(length & 0xFF);
    out += payload;
}

}  // namespace

std::optional<JpegHeader> ReadJpegHeader(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray soi = file.read(2);
    if (soi != QByteArray("\xFF\xD8", 2))
        return std::nullopt;
    JpegHeader header;
    bool haveExif = false;
    for (;;) {
        QByteArray head = file.read(4);
        // Extra 0xFF fill bytes before a marker are dropped one at a time, reading one more byte
        // each time, until the marker byte follows.
        while (head.size() == 4 && uchar(head[0]) == 0xFF && uchar(head[1]) == 0xFF)  // fill bytes
            head = head.mid(1) + file.read(1);
        if (head.size() < 4 || uchar(head[0]) != 0xFF)
            break;
        const int marker = uchar(head[1]);
        // Start of scan, end of image, restart markers, a second start of image and TEM carry no
        // length to skip, so the walk stops and whatever was gathered is returned.
        if (marker == 0xDA || marker == 0xD9 || (marker >= 0xD0 && marker <= 0xD8) || marker == 0x01)
            break;
        const qsizetype length = qsizetype(uchar(head[2]) << 8 | uchar(head[3]));
        if (length < 2)
            break;
        // Only APP0, APP1 and APP13 are read; others are skipped by seeking past their payload.
        const bool wanted = marker == kApp0 || marker == kApp1 || marker == kApp13;
        if (!wanted) {
            if (!file.seek(file.pos() + length - 2))
                break;
            continue;
        }
        const QByteArray payload = file.read(length - 2);
        if (payload.size() != length - 2)
            break;
        // The first JFIF and the first Exif segment win. Every Photoshop segment is appended,
        // since its resources may be split across several segments.
        if (marker == kApp0 && header.jfif.isEmpty() && payload.startsWith(kJfifId))
            header.jfif = JfifWithoutThumbnail(payload);
        else if (marker == kApp1 && !haveExif && payload.startsWith(kExifId)) {
            header.exif = payload.mid(kExifId.size());
            haveExif = true;
        } else if (marker == kApp13 && payload.startsWith(kPhotoshopId))
            header.photoshop += payload.mid(kPhotoshopId.size());
    }
    return header;
}

QByteArray ExifOfJpeg(const QByteArray& jpeg) {
    std::vector<Segment> segments;
    qsizetype rest = 0;
    // An empty result covers both a malformed head and a head with no Exif. Only segments ahead of
    // the first non-APPn, non-COM marker are searched.
    if (!LeadingSegments(jpeg, segments, rest))
        return {};
    for (const Segment& segment : segments)
        if (segment.marker == kApp1 && segment.payload.startsWith(kExifId))
            return segment.payload.mid(kExifId.size());
    return {};
}

QByteArray WithHeaderSegments(const QByteArray& jpeg, const HeaderSegments& replacement) {
    std::vector<Segment> segments;
    qsizetype rest = 0;
    // Oversized replacements would not fit a segment, so the input is returned unchanged, as it is
    // when the head cannot be parsed.
    if (!LeadingSegments(jpeg, segments, rest) || replacement.exif.size() + kExifId.size() > kLargestPayload ||
        (replacement.photoshop && replacement.photoshop->size() + kPhotoshopId.size() > kLargestPayload))
        return jpeg;
    const QByteArray& exif = replacement.exif;
    QByteArray out("\xFF\xD8", 2);
    out.reserve(jpeg.size() + exif.size());
    // A present, nonempty JFIF replacement goes first, right after SOI; a present but empty one
    // only removes the source's JFIF.
    if (replacement.jfif && !replacement.jfif->isEmpty())
        AppendSegment(out, kApp0, *replacement.jfif);
    // An empty Exif replacement counts as done from the start, so the source's Exif segments pass
    // through as stored.
    bool exifDone = exif.isEmpty();
    // Without a Photoshop replacement the source's Photoshop segments are copied as stored; an
    // empty one drops them without writing any.
    bool photoshopDone = !replacement.photoshop || replacement.photoshop->isEmpty();
    const auto appendPhotoshop = [&] {
        if (!photoshopDone)
            AppendSegment(out, kApp13, kPhotoshopId + *replacement.photoshop);
        photoshopDone = true;
    };
    for (const Segment& segment : segments) {
        if (replacement.jfif && segment.marker == kApp0 && segment.payload.startsWith(kJfifId))
            continue;
        // Only the first Exif segment is replaced, keeping its position, and later ones fall
        // through and are copied. A head without an Exif segment gets no new one.
        if (!exifDone && segment.marker == kApp1 && segment.payload.startsWith(kExifId)) {
            AppendSegment(out, kApp1, kExifId + exif);
            exifDone = true;
            continue;
        }
        if (replacement.photoshop && segment.marker == kApp13 && segment.payload.startsWith(kPhotoshopId)) {
            // The first Photoshop segment is replaced in place unless the new one was already
            // written. Later ones vanish because appendPhotoshop writes only once.
            appendPhotoshop();
            continue;
        }
        // Photoshop's segment goes after the Exif and XMP ones, where exiv2 puts it.
        if (segment.marker != kApp0 && segment.marker != kApp1)
            appendPhotoshop();
        AppendSegment(out, segment.marker, segment.payload);
    }
    // If no segment placed it, the new Photoshop segment ends the leading segments, ahead of the
    // bytes copied from rest.
    appendPhotoshop();
    out.append(jpeg.constData() + rest, jpeg.size() - rest);
    return out;
}

namespace {

struct Resource {
    int id = 0;
    QByteArray block;  // whole, with signature, name and padding
    QByteArray data;
};

std::vector<Resource> ResourcesOf(const QByteArray& photoshop) {
    std::vector<Resource> resources;
    const auto* b = reinterpret_cast<const unsigned char*>(photoshop.constData());
    const qsizetype size = photoshop.size();
    qsizetype p = 0;
    // Each resource block is 8BIM, a two-byte id, a padded name, a four-byte big-endian size and
    // data padded to even length. Twelve bytes is the smallest block, and parsing stops at the
    // first bad or truncated one.
    while (p + 12 <= size && std::memcmp(b + p, "8BIM", 4) == 0) {
        const int id = b[p + 4] << 8 | b[p + 5];
        qsizetype q = p + 6;
        // Example: a name of length 3 takes 1 + 3 = 4 bytes, and length 0 still takes 2.
        q += (qsizetype(b[q]) + 2) & ~qsizetype(1);  // the name's length byte and the name, padded to even
        if (q + 4 > size)
            break;
        const qsizetype dataSize =
            qsizetype(quint32(b[q]) << 24 | quint32(b[q + 1]) << 16 | quint32(b[q + 2]) << 8 | b[q + 3]);
        q += 4;
        if (dataSize > size - q)
            break;
        // The padding byte after odd-sized data may be missing at the very end, so the block is
        // clamped to the buffer.
        const qsizetype end = std::min(size, q + ((dataSize + 1) & ~qsizetype(1)));
        resources.push_back({id, photoshop.mid(p, end - p), photoshop.mid(q, dataSize)});
        p = end;
    }
    return resources;
}

constexpr int kIptc = 0x0404;
constexpr int kIptcDigest = 0x0425;

QByteArray DigestBlock(const QByteArray& digest) {
    // A fixed 12-byte head for the digest resource, followed by the 16-byte MD5.
    return QByteArray("8BIM\x04\x25\0\0\0\0\0\x10", 12) + digest;
}

}  // namespace

// Concatenates the resources of every Photoshop segment in the head; empty when there are none or
// the head cannot be parsed.
QByteArray PhotoshopOfJpeg(const QByteArray& jpeg) {
    std::vector<Segment> segments;
    qsizetype rest = 0;
    QByteArray resources;
    if (LeadingSegments(jpeg, segments, rest))
        for (const Segment& segment : segments)
            if (segment.marker == kApp13 && segment.payload.startsWith(kPhotoshopId))
                resources += segment.payload.mid(kPhotoshopId.size());
    return resources;
}

QByteArray PhotoshopResourcesFor(const QByteArray& source, const QByteArray& written) {
    // Thumbnails; Exif, XMP and the profile as Photoshop keeps copies of them.
    static const int kDropped[] = {0x0409, 0x040C, 0x0422, 0x0423, 0x0424, 0x040F};
    QByteArray writtenIptc;
    QByteArray writtenIptcData;
    // If written holds several IPTC resources the last one is taken; with none, both stay empty.
    for (const Resource& resource : ResourcesOf(written))
        if (resource.id == kIptc) {
            writtenIptc = resource.block;
            writtenIptcData = resource.data;
        }
    const std::vector<Resource> resources = ResourcesOf(source);
    QByteArray sourceIptcData;
    // Likewise, the last source IPTC data is what the digest is checked against.
    for (const Resource& resource : resources)
        if (resource.id == kIptc)
            sourceIptcData = resource.data;

    QByteArray out;
    bool iptcDone = false;
    for (const Resource& resource : resources) {
        if (std::find(std::begin(kDropped), std::end(kDropped), resource.id) != std::end(kDropped))
            continue;
        // The first source IPTC position receives the written IPTC block, and further source IPTC
        // resources are dropped.
        if (resource.id == kIptc) {
            if (!iptcDone)
                out += writtenIptc;
            iptcDone = true;
        } else if (resource.id == kIptcDigest) {
            const QByteArray digestOfSource = QCryptographicHash::hash(sourceIptcData, QCryptographicHash::Md5);
            // A digest that matched the source IPTC is recomputed for the written IPTC, or dropped
            // when the written one has no data.
            if (resource.data == digestOfSource && !writtenIptcData.isEmpty())
                out += DigestBlock(QCryptographicHash::hash(writtenIptcData, QCryptographicHash::Md5));
            else if (resource.data != digestOfSource)
                out += resource.block;  // it never described the IPTC: as stored
        } else {
            out += resource.block;
        }
    }
    // With no IPTC in the source, the written one is appended at the end, or nothing if there is
    // none either.
    if (!iptcDone)
        out += writtenIptc;
    return out;
}

std::vector<IptcTime> IptcTimesOf(const QByteArray& photoshop) {
    std::vector<IptcTime> times;
    for (const Resource& resource : ResourcesOf(photoshop)) {
        if (resource.id != kIptc)
            continue;
        const auto* b = reinterpret_cast<const unsigned char*>(resource.data.constData());
        const qsizetype end = resource.data.size();
        qsizetype d = 0;
        // An IPTC dataset is a 0x1C tag byte, record, dataset and a two-byte big-endian length,
        // then the data. The walk ends at the first byte that is no tag, or at a dataset running
        // past the end.
        while (d + 5 <= end && b[d] == 0x1C) {
            const int record = b[d + 1];
            const int dataset = b[d + 2];
            const qsizetype length = qsizetype(b[d + 3] << 8 | b[d + 4]);
            if (length & 0x8000)
                break;  // an extended length: no time is that long
            d += 5;
            if (length > end - d)
                break;
            // Only these record and dataset pairs are collected, with their raw bytes.
            const bool time = (record == 1 && dataset == 80) ||
                              (record == 2 && (dataset == 35 || dataset == 38 || dataset == 60 || dataset == 63));
            if (time)
                times.push_back({record, dataset, resource.data.mid(d, length)});
            d += length;
        }
        break;  // the first IPTC resource is the one readers take
    }
    return times;
}

}  // namespace bildsiegel::imaging::detail
