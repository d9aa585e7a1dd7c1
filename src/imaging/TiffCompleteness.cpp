/*
 * Checks a TIFF's first directory against the file's real size before decoding, and counts
 * libtiff's warnings per device during decoding. Layout holds the byte order and the classic or
 * BigTIFF field widths, Unsigned decodes integers with it, and Directory reads the entry table
 * once, then finds tags by a linear scan and reads their arrays straight from the device.
 * TiffStoresAllRows works out how many strips or tiles the declared size needs and compares that
 * with the offset and byte-count arrays. The warning count lives in a process-wide map keyed by
 * device pointer, guarded by a mutex, that TiffWarningCounter fills and empties and CountWarning
 * increments. When the program starts, plain libtiff warning and error handlers send libtiff's
 * text to a Qt logging category.
 */
#include "imaging/TiffCompleteness.h"

#include <QIODevice>
#include <QLoggingCategory>

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace bildsiegel::imaging::detail {

namespace {

// Classic TIFF and BigTIFF differ only in the widths of counts and offsets.
struct Layout {
    // Set from the header's "II" (true) or "MM" (false). Unsigned takes the lowest byte first when
    // it is true.
    bool littleEndian = true;
    // True for version 43 (BigTIFF): counts and offsets then take 8 bytes, and an entry takes 20
    // bytes instead of 12.
    bool big = false;
    int offsetSize() const { return big ? 8 : 4; }
    // An entry is tag (2 bytes), type (2), count (4 or 8), then a value-or-offset field (4 or 8):
    // 2+2+4+4 = 12, or 2+2+8+8 = 20.
    int entrySize() const { return big ? 20 : 12; }
    int entryCountSize() const { return big ? 8 : 2; }
};

// Builds a `size`-byte integer in which source byte i, counted from the low end, lands in bits 8i
// to 8i+7. The bytes 2A 00 read little-endian and the bytes 00 2A read big-endian both give 42.
// `p` must hold `size` bytes, and `size` must be at most 8.
quint64 Unsigned(const Layout& layout, const unsigned char* p, int size) {
    quint64 value = 0;
    for (int i = 0; i < size; ++i)
        value |= quint64(p[layout.littleEndian ? i : size - 1 - i]) << (8 * i);
    return value;
}

// Element widths of the integer types that layout tags carry. Any other type gives 0, which
// values() treats as unreadable.
int TypeSize(quint16 type) {
    switch (type) {
    case 1: return 1;   // BYTE
    case 3: return 2;   // SHORT
    case 4: return 4;   // LONG
    case 16: return 8;  // LONG8
    default: return 0;  // not a type these tags use
    }
}

// Tag codes looked up in the directory's entries.
constexpr quint16 kImageWidth = 256;
constexpr quint16 kImageLength = 257;
constexpr quint16 kBitsPerSample = 258;
constexpr quint16 kCompression = 259;
constexpr quint16 kPhotometric = 262;
constexpr quint16 kStripOffsets = 273;
constexpr quint16 kSamplesPerPixel = 277;
constexpr quint16 kRowsPerStrip = 278;
constexpr quint16 kStripByteCounts = 279;
constexpr quint16 kPlanarConfig = 284;
constexpr quint16 kTileWidth = 322;
constexpr quint16 kTileLength = 323;
constexpr quint16 kTileOffsets = 324;
constexpr quint16 kTileByteCounts = 325;

// Only data with no compression and a photometric other than YCbCr gets the exact byte-count check
// below.
constexpr quint16 kNoCompression = 1;
constexpr quint16 kPhotometricYCbCr = 6;

// Above this many entries the array is not read (a sane 250 MP image with 8 rows per
// strip has about two million); the check then leaves the file to libtiff.
constexpr quint64 kMaxEntries = quint64(1) << 24;

// The raw entry table of one directory. Tag arrays stored elsewhere are read on demand through
// readAt, which bounds every read by the file size given at construction. Each read moves the
// shared device's position.
class Directory {
public:
    Directory(QIODevice& device, Layout layout, qint64 fileSize) : device_(device), layout_(layout), size_(fileSize) {}

    // Reads the entry count at `offset`, then that many entries right after it. False on a short
    // read, a count of zero or a count above 4096. The caller then leaves the file to libtiff.
    // Example: a classic count of 12 at offset 8 reads 12 × 12 = 144 bytes from offset 10.
    bool read(quint64 offset) {
        const int countSize = layout_.entryCountSize();
        const QByteArray countBytes = readAt(offset, countSize);
        if (countBytes.size() != countSize)
            return false;
        const quint64 count = Unsigned(layout_, bytes(countBytes), countSize);
        if (count == 0 || count > 4096)
            return false;
        // With at most 4096 entries this read is at most 4096 × 20 bytes, so the product cannot
        // overflow.
        entries_ = readAt(offset + quint64(countSize), qint64(count) * layout_.entrySize());
        return entries_.size() == qint64(count) * layout_.entrySize();
    }

    // All values of a tag, or nothing when it is absent or unreadable.
    std::optional<std::vector<quint64>> values(quint16 tag) const {
        // The first entry with the tag wins. Entries are visited in file order, and a trailing
        // partial entry is never read.
        const int entrySize = layout_.entrySize();
        for (qsizetype at = 0; at + entrySize <= entries_.size(); at += entrySize) {
            const unsigned char* entry = bytes(entries_) + at;
            if (Unsigned(layout_, entry, 2) != tag)
                continue;
            // The type sits at byte 2 and the count at byte 4. The value field follows the count,
            // and its width follows the layout.
            const int typeSize = TypeSize(quint16(Unsigned(layout_, entry + 2, 2)));
            const int countSize = layout_.big ? 8 : 4;
            const quint64 count = Unsigned(layout_, entry + 4, countSize);
            // nullopt makes the caller treat the tag as absent or unusable. Because count is at
            // most 2^24 and typeSize at most 8, the products below stay small.
            if (typeSize == 0 || count == 0 || count > kMaxEntries)
                return std::nullopt;
            const unsigned char* field = entry + 4 + countSize;
            QByteArray data;
            // Values that fit in the value field are stored inline, in its first bytes. For
            // example, one SHORT (2 bytes) fits in a classic 4-byte field, while three LONGs (12
            // bytes) are read from the offset the field holds.
            if (count * quint64(typeSize) <= quint64(layout_.offsetSize())) {
                data = QByteArray(reinterpret_cast<const char*>(field), qsizetype(count) * typeSize);
            } else {
                data = readAt(Unsigned(layout_, field, layout_.offsetSize()), qint64(count) * typeSize);
                if (data.size() != qint64(count) * typeSize)
                    return std::vector<quint64>{};  // the array itself lies past the end
            }
            std::vector<quint64> out(count);
            for (quint64 i = 0; i < count; ++i)
                out[i] = Unsigned(layout_, bytes(data) + i * quint64(typeSize), typeSize);
            return out;
        }
        return std::nullopt;
    }

    // The first value of a tag, such as a width or a count of samples. nullopt when the tag is
    // absent or unreadable, or when its array lies past the end.
    std::optional<quint64> value(quint16 tag) const {
        const auto all = values(tag);
        if (!all || all->empty())
            return std::nullopt;
        return all->front();
    }

private:
    static const unsigned char* bytes(const QByteArray& array) {
        return reinterpret_cast<const unsigned char*>(array.constData());
    }

    // Returns an empty array when the range starts at or after the end, reaches past the file
    // size, or the seek fails. A device may also return fewer bytes, so callers compare sizes.
    // Because offset is below size_, the qint64 sum cannot wrap.
    QByteArray readAt(quint64 offset, qint64 length) const {
        if (offset >= quint64(size_) || length < 0 || qint64(offset) + length > size_ || !device_.seek(qint64(offset)))
            return {};
        return device_.read(length);
    }

    // The caller's device. Reads move its position, and nothing restores it.
    QIODevice& device_;
    Layout layout_;
    qint64 size_;
    // Empty until read() succeeds, so values() finds nothing before then.
    QByteArray entries_;
};

// Rounds up: 1000 rows at 64 per strip gives (1000 + 63) / 64 = 16 strips. b must not be 0.
quint64 CeilDiv(quint64 a, quint64 b) { return (a + b - 1) / b; }

// The registry of devices being decoded, and what libtiff said about each.
std::mutex gWarningsMutex;
// Maps the device pointer a live TiffWarningCounter registered to the warnings counted since then.
// Only touched under gWarningsMutex.
std::unordered_map<const void*, int> gWarnings;
// The extended handler that was in place before CountWarning. It is still called, so its output is
// kept.
TIFFErrorHandlerExt gPreviousHandler = nullptr;

// Counts only for handles that are registered and passes every warning on. The lock is released
// before chaining, so the earlier handler never runs while the map is locked.
void CountWarning(thandle_t client, const char* module, const char* format, va_list arguments) {
    {
        std::lock_guard lock(gWarningsMutex);
        const auto it = gWarnings.find(client);
        if (it != gWarnings.end())
            ++it->second;
    }
    if (gPreviousHandler)
        gPreviousHandler(client, module, format, arguments);
}

// Info is the default level, so the debug messages below appear only when the logging rules enable
// debug for this category.
Q_LOGGING_CATEGORY(lcTiff, "bildsiegel.tiff", QtInfoMsg)

void LogTiffMessage(const char* kind, const char* module, const char* format, va_list arguments) {
    // Skips the formatting entirely while debug output is off.
    if (!lcTiff().isDebugEnabled())
        return;
    // vsnprintf cuts longer messages to 1023 characters plus the terminator.
    char text[1024];
    std::vsnprintf(text, sizeof text, format, arguments);
    qCDebug(lcTiff) << kind << (module ? module : "") << text;
}

void LogTiffWarning(const char* module, const char* format, va_list arguments) {
    LogTiffMessage("warning", module, format, arguments);
}

void LogTiffError(const char* module, const char* format, va_list arguments) {
    LogTiffMessage("error", module, format, arguments);
}

// libtiff writes its own messages, in English, to standard error, where the tool's
// scripts read only the tool's; what it has to say reaches the user as the reader's
// German message. Installed when the program starts, before any decode (Qt's TIFF plugin
// reads thumbnails through the same library).
[[maybe_unused]] const bool kTiffMessagesLogged = [] {
    // The plain (non-extended) handlers, replaced for the whole process during static
    // initialisation. The counting handler is the extended one and is installed separately, later.
    TIFFSetWarningHandler(LogTiffWarning);
    TIFFSetErrorHandler(LogTiffError);
    return true;
}();

}  // namespace

// Answers true whenever the file cannot be parsed far enough, and false only when a shortfall is
// proven. The device is left at wherever the last read stopped.
bool TiffStoresAllRows(QIODevice& device) {
    // Taken before any read and used as the bound for every later read and for every offset
    // checked.
    const qint64 fileSize = device.size();
    if (!device.seek(0))
        return true;
    // Sixteen bytes cover a BigTIFF header: 8 bytes plus an 8-byte offset. A classic header needs
    // only the first 8.
    const QByteArray header = device.read(16);
    if (header.size() < 8)
        return true;
    Layout layout;
    if (header.startsWith("II"))
        layout.littleEndian = true;
    else if (header.startsWith("MM"))
        layout.littleEndian = false;
    else
        return true;
    const auto* h = reinterpret_cast<const unsigned char*>(header.constData());
    // 42 is a classic header with a 4-byte directory offset at byte 4. 43 is BigTIFF with an
    // 8-byte offset at byte 8, and it needs all 16 bytes. Anything else is left to libtiff.
    const quint64 version = Unsigned(layout, h + 2, 2);
    quint64 firstDirectory = 0;
    if (version == 42) {
        firstDirectory = Unsigned(layout, h + 4, 4);
    } else if (version == 43 && header.size() == 16) {
        layout.big = true;
        firstDirectory = Unsigned(layout, h + 8, 8);
    } else {
        return true;
    }

    // Only the first directory is examined. Any later directories are not read.
    Directory directory(device, layout, fileSize);
    if (!directory.read(firstDirectory))
        return true;
    const auto width = directory.value(kImageWidth);
    const auto length = directory.value(kImageLength);
    if (!width || !length || *width == 0 || *length == 0)
        return true;
    // Defaults for absent tags: one sample of one bit, interleaved (configuration 1).
    const quint64 samples = directory.value(kSamplesPerPixel).value_or(1);
    const quint64 bits = directory.value(kBitsPerSample).value_or(1);
    // With separate planes (2) each strip or tile holds a single sample, and the whole set repeats
    // once per sample. Example: planar RGB with 10 strips per plane needs 30 entries.
    const bool planar = directory.value(kPlanarConfig).value_or(1) == 2;
    const quint64 planes = planar ? samples : 1;
    const quint64 samplesPerEntry = planar ? 1 : samples;
    // Limits that keep the row-size arithmetic small. Values outside them go to libtiff.
    if (samples == 0 || samples > 64 || bits == 0 || bits > 64)
        return true;

    const auto tileWidth = directory.value(kTileWidth);
    const auto tileLength = directory.value(kTileLength);
    // Tiled only when both tile sizes are present. With just one, the strip tags are used.
    const bool tiled = tileWidth && tileLength;
    std::optional<std::vector<quint64>> offsets;
    std::optional<std::vector<quint64>> byteCounts;
    quint64 needed = 0;    // entries the declared image needs
    quint64 entryRows = 0;  // rows one entry holds
    quint64 entryWidth = 0;
    if (tiled) {
        if (*tileWidth == 0 || *tileLength == 0)
            return true;
        // Example: 1000 × 700 in 256 × 256 tiles needs 4 × 3 = 12 tiles per plane.
        needed = CeilDiv(*width, *tileWidth) * CeilDiv(*length, *tileLength) * planes;
        entryRows = *tileLength;
        entryWidth = *tileWidth;
        offsets = directory.values(kTileOffsets);
        byteCounts = directory.values(kTileByteCounts);
    } else {
        // An absent RowsPerStrip means one strip for the whole image. Values above the height
        // count as the height, so 1000 rows at 64 per strip give 16 strips.
        const quint64 rowsPerStrip = std::min(directory.value(kRowsPerStrip).value_or(*length), *length);
        if (rowsPerStrip == 0)
            return true;
        needed = CeilDiv(*length, rowsPerStrip) * planes;
        entryRows = rowsPerStrip;
        entryWidth = *width;
        offsets = directory.values(kStripOffsets);
        byteCounts = directory.values(kStripByteCounts);
    }
    if (!offsets || !byteCounts)
        return true;  // libtiff estimates missing byte counts, or refuses the file
    // Extra entries are accepted. Only the first `needed` are checked below.
    if (offsets->size() < needed || byteCounts->size() < needed)
        return false;

    // Only here does a strip's or tile's byte count follow from its rows. Compressed sizes cannot
    // be predicted.
    const bool uncompressed = directory.value(kCompression).value_or(kNoCompression) == kNoCompression &&
                              directory.value(kPhotometric).value_or(0) != kPhotometricYCbCr;
    // Each row is rounded up to whole bytes. For example, 1001 one-bit samples give 1001 bits,
    // which is 126 bytes. In planar files, one entry's row holds a single sample.
    const quint64 rowBytes = CeilDiv(entryWidth * samplesPerEntry * bits, 8);
    const quint64 entriesPerPlane = needed / planes;
    // 0 for tiles, where it is never used: the `!tiled &&` test below short-circuits before the
    // modulo.
    const quint64 stripsPerPlane = tiled ? 0 : entriesPerPlane;
    for (quint64 i = 0; i < needed; ++i) {
        const quint64 offset = (*offsets)[i];
        const quint64 count = (*byteCounts)[i];
        if (offset == 0 && count == 0)
            continue;  // a sparse file's empty block, which libtiff reads as zeros on purpose
        // Written as a subtraction so that offset + count cannot overflow. offset is already known
        // to be at most fileSize.
        if (offset > quint64(fileSize) || count > quint64(fileSize) - offset)
            return false;
        if (uncompressed) {
            quint64 rows = entryRows;
            // The last strip of each plane holds only the remaining rows. Example: 1000 rows at 64
            // per strip gives 16 strips per plane, and the last holds 1000 − 15 × 64 = 40 rows.
            // Tiles always count full tile rows.
            if (!tiled && i % stripsPerPlane == stripsPerPlane - 1)
                rows = *length - (stripsPerPlane - 1) * entryRows;
            if (count < rows * rowBytes)
                return false;
        }
    }
    return true;
}

// The first counter in the process swaps in CountWarning, keeping the earlier handler. Registering
// sets this device's count to zero. The key is the pointer alone, so a counter for the same device
// shares one entry.
TiffWarningCounter::TiffWarningCounter(const QIODevice& device) : device_(&device) {
    static std::once_flag installed;
    std::call_once(installed, [] { gPreviousHandler = TIFFSetWarningHandlerExt(CountWarning); });
    std::lock_guard lock(gWarningsMutex);
    gWarnings[device_] = 0;
}

// Erasing ends counting for this pointer, so a later device at the same address starts from
// nothing.
TiffWarningCounter::~TiffWarningCounter() {
    std::lock_guard lock(gWarningsMutex);
    gWarnings.erase(device_);
}

// 0 when the device is not registered.
int TiffWarningCounter::warnings() const {
    std::lock_guard lock(gWarningsMutex);
    const auto it = gWarnings.find(device_);
    return it == gWarnings.end() ? 0 : it->second;
}

}  // namespace bildsiegel::imaging::detail
