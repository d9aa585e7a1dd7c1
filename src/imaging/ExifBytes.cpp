/*
 * Edits a TIFF-structured Exif block in place, so every offset that is not touched keeps its
 * meaning. EditedExif copies the block and uses an Editor over the copy to parse IFD0 and, through
 * pointer tags, the Exif, Interop and GPS directories. It overwrites Orientation and pixel-size
 * values inside their entries, optionally unlinks GPS, and always unlinks IFD1. Byte ranges that
 * only dropped structures used are zeroed, unless they overlap a range a surviving directory still
 * names. Finally every complete embedded JPEG past the header is blanked, and trailing zeros
 * beyond the last live range are cut off.
 */
#include "imaging/ExifBytes.h"

#include "imaging/TiffBytes.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace bildsiegel::imaging::detail {

namespace {

constexpr quint16 kImageWidth = 0x0100;
constexpr quint16 kImageLength = 0x0101;
constexpr quint16 kStripOffsets = 0x0111;
constexpr quint16 kOrientation = 0x0112;
constexpr quint16 kStripByteCounts = 0x0117;
constexpr quint16 kJpegOffset = 0x0201;
constexpr quint16 kJpegLength = 0x0202;
constexpr quint16 kExifPointer = 0x8769;
constexpr quint16 kGpsPointer = 0x8825;
constexpr quint16 kPixelXDimension = 0xA002;
constexpr quint16 kPixelYDimension = 0xA003;
constexpr quint16 kInteropPointer = 0xA005;

constexpr quint16 kShort = 3;
constexpr quint16 kLong = 4;

// Byte size of one value of each TIFF field type. An unknown type gives 0, so its valueSize is 0,
// the entry counts as inline and its offset is never followed.
quint32 TypeSize(quint16 type) {
    switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: case 13: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;  // unknown: its value is not followed
    }
}

// Half-open byte interval: [0,8) and [8,12) do not overlap, because 8 < 8 fails.
struct Range {
    qint64 begin = 0;
    qint64 end = 0;
    bool overlaps(const Range& other) const { return begin < other.end && other.begin < end; }
};

struct Entry {
    qint64 position = 0;  // of the 12-byte entry
    quint16 tag = 0;
    quint16 type = 0;
    quint32 count = 0;
    qint64 valueSize = 0;
    qint64 valuePosition = 0;  // inside the entry when it fits in 4 bytes
};

struct Directory {
    qint64 position = 0;
    std::vector<Entry> entries;
    // A directory is a 2-byte count, then count 12-byte entries, then the 4-byte offset of the
    // next directory. For example, at 8 with 3 entries the next offset lies at 8+2+36 = 46, and
    // range() is [8, 50).
    qint64 nextPosition() const { return position + 2 + 12 * qint64(entries.size()); }
    Range range() const { return {position, nextPosition() + 4}; }
    const Entry* find(quint16 tag) const {
        for (const Entry& entry : entries)
            if (entry.tag == tag)
                return &entry;
        return nullptr;
    }
};

class Editor : public detail::TiffBytes {
public:
    explicit Editor(QByteArray& bytes) : TiffBytes(bytes) {}

    // In a TIFF header, the first directory's offset is the 32-bit value at byte 4.
    bool header(quint32& firstIfd) {
        if (!TiffBytes::header())
            return false;
        firstIfd = u32(4);
        return true;
    }

    std::optional<Directory> directory(qint64 position) const {
        // Offsets below 8 would fall inside the header. The count must be in bounds before it is
        // read, and the whole entry table plus the next offset before any entry is read.
        if (position < 8 || !inside(position, 2))
            return std::nullopt;
        Directory dir;
        dir.position = position;
        const quint16 count = u16(position);
        if (!inside(position + 2, 12 * qint64(count) + 4))
            return std::nullopt;
        dir.entries.reserve(count);
        for (quint16 i = 0; i < count; ++i) {
            Entry entry;
            entry.position = position + 2 + 12 * qint64(i);
            entry.tag = u16(entry.position);
            entry.type = u16(entry.position + 2);
            entry.count = u32(entry.position + 4);
            entry.valueSize = qint64(entry.count) * TypeSize(entry.type);
            // Values of at most 4 bytes sit in the entry's own value field at +8. Larger ones are
            // reached through the offset stored there, which addValueRanges and number
            // bounds-check before use.
            entry.valuePosition = entry.valueSize <= 4 ? entry.position + 8 : qint64(u32(entry.position + 8));
            dir.entries.push_back(entry);
        }
        return dir;
    }

    // Where a directory's values lie outside the directory, as far as they are in bounds.
    void addValueRanges(const Directory& dir, std::vector<Range>& ranges) const {
        ranges.push_back(dir.range());
        for (const Entry& entry : dir.entries)
            if (entry.valueSize > 4 && inside(entry.valuePosition, entry.valueSize))
                ranges.push_back({entry.valuePosition, entry.valuePosition + entry.valueSize});
    }

    // The n-th number of a SHORT or LONG value.
    std::optional<quint32> number(const Entry& entry, quint32 index) const {
        // Only SHORT and LONG values are read. For example, a LONG with count 2 whose value lies
        // at 100 gives index 1 at 104, and a SHORT with count 1 reads the inline bytes at entry+8.
        if ((entry.type != kShort && entry.type != kLong) || index >= entry.count)
            return std::nullopt;
        const qint64 at = entry.valuePosition + qint64(index) * TypeSize(entry.type);
        if (!inside(at, TypeSize(entry.type)))
            return std::nullopt;
        return entry.type == kShort ? quint32(u16(at)) : u32(at);
    }

    // Only single-count SHORT or LONG values are written, and always inline at entry+8, so no
    // offset moves. A SHORT cannot hold more than 0xFFFF, so such a value is refused instead of
    // truncated, and EditedExif then gives up.
    bool setNumber(const Entry& entry, quint32 value) {
        if (entry.count != 1 || (entry.type == kShort && value > 0xFFFF))
            return false;
        if (entry.type == kShort)
            put16(entry.position + 8, quint16(value));
        else if (entry.type == kLong)
            put32(entry.position + 8, value);
        else
            return false;
        return true;
    }

    // Takes an entry out of its directory; the directory ends 12 bytes earlier, and those
    // bytes become zeros.
    void removeEntry(Directory& dir, const Entry& entry) {
        // The next-directory offset is read before the shift, because moving the later entries
        // down overwrites its bytes. Entries after the removed one slide 12 bytes earlier, the
        // count shrinks, the saved offset goes to the new end, and the 12 stale bytes past it are
        // zeroed.
        const qint64 nextOffsetValue = u32(dir.nextPosition());
        const qint64 from = entry.position + 12;
        const qint64 to = dir.nextPosition();
        std::memmove(b_.data() + entry.position, b_.constData() + from, size_t(to - from));
        // Matching by position rather than tag removes the right entry even when a tag appears
        // twice.
        const auto it = std::find_if(dir.entries.begin(), dir.entries.end(),
                                     [&](const Entry& e) { return e.position == entry.position; });
        dir.entries.erase(it);
        put16(dir.position, quint16(dir.entries.size()));
        put32(dir.nextPosition(), quint32(nextOffsetValue));
        std::memset(b_.data() + dir.nextPosition() + 4, 0, 12);
    }

    // A range that is not wholly in bounds is skipped entirely, not clipped.
    void zero(const Range& range) {
        if (inside(range.begin, range.end - range.begin))
            std::memset(b_.data() + range.begin, 0, size_t(range.end - range.begin));
    }
};

// Start-of-frame markers C0–CF, leaving out C4, C8 and CC, which are not frame headers.
bool IsFrameMarker(int marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// The end of a complete JPEG image starting at `start` (its SOI), or -1.
qsizetype EndOfJpeg(const QByteArray& bytes, qsizetype start) {
    // Walks the marker segments after the SOI. Each must begin with 0xFF, and repeated 0xFF fill
    // bytes are skipped. Standalone markers (SOI, EOI, RST, TEM, 0x00) before a scan are refused,
    // as is any segment that overruns the buffer. A scan is accepted only after a frame header.
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype p = start + 2;
    bool frame = false;
    for (;;) {
        if (p + 4 > size || b[p] != 0xFF)
            return -1;
        while (p + 1 < size && b[p + 1] == 0xFF)
            ++p;
        if (p + 4 > size)
            return -1;
        const int marker = b[p + 1];
        if (marker == 0x00 || marker == 0xD8 || marker == 0xD9 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
            return -1;
        // The big-endian length counts its own 2 bytes. For example, FF E1 00 10 spans 2 + 16
        // bytes from the marker.
        const qsizetype length = qsizetype(b[p + 2] << 8 | b[p + 3]);
        if (length < 2 || p + 2 + length > size)
            return -1;
        frame = frame || IsFrameMarker(marker);
        p += 2 + length;
        if (marker != 0xDA)
            continue;
        if (!frame)
            return -1;
        // Entropy-coded data up to the next marker that is neither stuffing nor a restart.
        for (;;) {
            // In the entropy-coded data, FF 00 (stuffing) and FF D0–D7 (restarts) are stepped over
            // by 2. FF FF is stepped over by 1, so the second FF is looked at again. FF D9 ends
            // the image, and the end returned lies just past it.
            const void* hit = p < size ? std::memchr(b + p, 0xFF, size_t(size - p)) : nullptr;
            if (!hit)
                return -1;
            p = static_cast<const unsigned char*>(hit) - b;
            if (p + 1 >= size)
                return -1;
            const int next = b[p + 1];
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7) || next == 0xFF) {
                p += next == 0xFF ? 1 : 2;
                continue;
            }
            if (next == 0xD9)
                return p + 2;
            break;  // another segment: a progressive image's next scan, its tables
        }
    }
}

}  // namespace

// Searches for FF D8 FF. A hit that does not parse as a complete image is stepped over by one
// byte, so a real image starting inside it is still found. A complete image is zeroed, and the
// search resumes at its end.
int BlankEmbeddedJpegs(QByteArray& bytes, qsizetype from) {
    int blanked = 0;
    qsizetype p = std::max<qsizetype>(from, 0);
    static const QByteArray soi("\xFF\xD8\xFF", 3);
    while ((p = bytes.indexOf(soi, p)) >= 0) {
        const qsizetype end = EndOfJpeg(bytes, p);
        if (end < 0) {
            p += 1;
            continue;
        }
        std::memset(bytes.data() + p, 0, size_t(end - p));
        ++blanked;
        p = end;
    }
    return blanked;
}

// Works on a copy, so `tiff` is left as it is on every failure path.
std::optional<QByteArray> EditedExif(const QByteArray& tiff, const ExifEdit& edit) {
    QByteArray bytes = tiff;
    Editor e(bytes);
    quint32 first = 0;
    if (!e.header(first))
        return std::nullopt;
    std::optional<Directory> ifd0 = e.directory(first);
    if (!ifd0)
        return std::nullopt;

    std::optional<Directory> exif;
    if (const Entry* pointer = ifd0->find(kExifPointer)) {
        const std::optional<quint32> at = e.number(*pointer, 0);
        // An Exif pointer that cannot be followed fails the whole edit. A broken Interop or GPS
        // pointer only leaves that directory out.
        if (!at || !(exif = e.directory(*at)))
            return std::nullopt;
    }
    std::optional<Directory> interop;
    if (const Entry* pointer = exif ? exif->find(kInteropPointer) : nullptr) {
        if (const std::optional<quint32> at = e.number(*pointer, 0))
            interop = e.directory(*at);
    }
    std::optional<Directory> gps;
    if (const Entry* pointer = ifd0->find(kGpsPointer)) {
        if (const std::optional<quint32> at = e.number(*pointer, 0))
            gps = e.directory(*at);
    }

    // An Orientation tag that exists but cannot take the value aborts the edit. An absent tag is
    // not an error.
    if (edit.orientation)
        if (const Entry* entry = ifd0->find(kOrientation); entry && !e.setNumber(*entry, *edit.orientation))
            return std::nullopt;
    if (edit.pixelSize.isValid()) {
        // A missing directory or tag counts as success. Only a present tag that setNumber refuses
        // fails.
        const auto set = [&e](const std::optional<Directory>& dir, quint16 tag, int value) {
            const Entry* entry = dir ? dir->find(tag) : nullptr;
            return entry == nullptr || e.setNumber(*entry, quint32(value));
        };
        if (!set(exif, kPixelXDimension, edit.pixelSize.width()) ||
            !set(exif, kPixelYDimension, edit.pixelSize.height()))
            return std::nullopt;
        if (edit.imageSize &&
            (!set(ifd0, kImageWidth, edit.pixelSize.width()) || !set(ifd0, kImageLength, edit.pixelSize.height())))
            return std::nullopt;
    }

    // What stays named by a directory; what goes is zeroed only where it shares no byte
    // with that (a careless writer may point two tags at one value).
    std::vector<Range> going;
    // The GPS pointer is removed from IFD0 before IFD0's range is recorded below. The GPS
    // directory and its out-of-entry values join `going`.
    if (edit.removeGps) {
        if (const Entry* pointer = ifd0->find(kGpsPointer))
            e.removeEntry(*ifd0, *pointer);
        if (gps)
            e.addValueRanges(*gps, going);
        gps.reset();
    }
    // The 8-byte header is live, so it is never zeroed.
    std::vector<Range> live{{0, 8}};
    e.addValueRanges(*ifd0, live);
    for (const std::optional<Directory>* dir : {&exif, &interop, &gps})
        if (*dir)
            e.addValueRanges(**dir, live);

    // The thumbnail directory: unlinked, and it and its image zeroed.
    const qint64 next = e.u32(ifd0->nextPosition());
    // IFD0's next offset is cleared after being saved in `next`, so IFD0 ends the chain and IFD1
    // is reached only through `next`.
    e.put32(ifd0->nextPosition(), 0);
    if (next != 0) {
        if (std::optional<Directory> ifd1 = e.directory(next)) {
            e.addValueRanges(*ifd1, going);
            // Each offset/length pair is clipped to the block's size. Pairs beyond the shorter of
            // the two lists are ignored.
            const auto addData = [&](quint16 offsetTag, quint16 lengthTag) {
                const Entry* offsets = ifd1->find(offsetTag);
                const Entry* lengths = ifd1->find(lengthTag);
                if (!offsets || !lengths)
                    return;
                for (quint32 i = 0; i < offsets->count && i < lengths->count; ++i) {
                    const std::optional<quint32> at = e.number(*offsets, i);
                    const std::optional<quint32> length = e.number(*lengths, i);
                    if (at && length) {
                        const qint64 begin = std::min<qint64>(*at, bytes.size());
                        going.push_back({begin, std::min<qint64>(qint64(*at) + *length, bytes.size())});
                    }
                }
            };
            addData(kJpegOffset, kJpegLength);
            addData(kStripOffsets, kStripByteCounts);
        }
    }
    // A going range that overlaps any live range is kept whole. For example, a thumbnail strip at
    // [500,900) that shares byte 880 with a live value stays untouched.
    for (const Range& range : going)
        if (std::none_of(live.begin(), live.end(), [&range](const Range& l) { return l.overlaps(range); }))
            e.zero(range);

    // The search starts past the 8-byte header and also reaches images inside live values. Zeroing
    // them leaves every surrounding offset valid.
    BlankEmbeddedJpegs(bytes, 8);

    // Trailing zeros are cut only down to the end of the last live range, clamped to the buffer.
    // For example, live data ending at 700 in a 1000-byte block whose bytes 650–999 are zero gives
    // 700 bytes.
    qint64 liveEnd = 0;
    for (const Range& range : live)
        liveEnd = std::max(liveEnd, std::min<qint64>(range.end, bytes.size()));
    qint64 end = bytes.size();
    while (end > liveEnd && bytes.at(end - 1) == 0)
        --end;
    bytes.truncate(end);
    return bytes;
}

}  // namespace bildsiegel::imaging::detail
