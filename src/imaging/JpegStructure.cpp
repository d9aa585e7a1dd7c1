/*
 * Walks a JPEG's markers from SOI using a ByteSource that reads the device in 64 KiB blocks.
 * JpegIsComplete follows each segment by its length field. After an SOS header it searches the
 * entropy data for the next 0xFF, and it succeeds only on reaching EOI. JpegSamplePrecision stops
 * at the first frame header. WithIccChunksInStoredOrder first records where each APP2 ICC_PROFILE
 * chunk header lies and checks the numbering with IccChunksNumbered. It then rereads the device
 * from offset 0 and rewrites those headers in a copy.
 */
#include "imaging/JpegStructure.h"

#include <QIODevice>

#include <algorithm>
#include <array>
#include <cstring>

namespace bildsiegel::imaging::detail {

namespace {

// Buffered byte access over a device; -1 at the end.
class ByteSource {
public:
    explicit ByteSource(QIODevice& device) : device_(device) {}

    // Bytes consumed since the source was made.
    qint64 consumed() const { return before_ + pos_; }

    // Returns the byte as 0 to 255, so that -1 can mean the end; an empty buffer is refilled
    // first.
    int next() {
        if (pos_ == end_ && !refill())
            return -1;
        return buffer_[pos_++];
    }

    // Skips `count` bytes; false when the data ends first.
    bool skip(qint64 count) {
        // Steps through as many buffers as needed, so a segment longer than one buffer is skipped
        // whole.
        while (count > 0) {
            if (pos_ == end_ && !refill())
                return false;
            const qint64 step = std::min<qint64>(count, end_ - pos_);
            pos_ += step;
            count -= step;
        }
        return true;
    }

    // Advances to the next 0xFF byte and consumes it; false when the data ends first.
    bool skipPastNextFF() {
        for (;;) {
            if (pos_ == end_ && !refill())
                return false;
            // memchr searches only the unread part; with no hit the whole buffer counts as read
            // and the loop refills.
            const void* hit = std::memchr(buffer_.data() + pos_, 0xFF, static_cast<size_t>(end_ - pos_));
            if (hit) {
                // One past the hit, so the 0xFF is consumed and the caller's next() returns the
                // marker byte.
                pos_ = static_cast<const unsigned char*>(hit) - buffer_.data() + 1;
                return true;
            }
            pos_ = end_;
        }
    }

private:
    bool refill() {
        // The finished buffer's length is added before the reset, so consumed() stays an offset
        // from the start: 65536 bytes before plus pos_ 10 gives 65546.
        before_ += end_;
        const qint64 got = device_.read(reinterpret_cast<char*>(buffer_.data()), buffer_.size());
        pos_ = 0;
        // A failed read (-1) is treated like the end of the data.
        end_ = got > 0 ? got : 0;
        return end_ > 0;
    }

    QIODevice& device_;
    std::array<unsigned char, 1 << 16> buffer_{};
    qint64 pos_ = 0;
    qint64 end_ = 0;
    qint64 before_ = 0;  // bytes of the buffers before this one
};

constexpr int kSoi = 0xD8;
constexpr int kEoi = 0xD9;
constexpr int kSos = 0xDA;

// Markers that stand alone, with no length field after them.
bool IsStandalone(int marker) {
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);  // TEM, RSTn
}

}  // namespace

bool JpegIsComplete(QIODevice& device) {
    ByteSource in(device);
    if (in.next() != 0xFF || in.next() != kSoi)
        return false;

    // Set after an SOS header: from then on the bytes are scan data, not segments, until a real
    // marker.
    bool inEntropyData = false;
    for (;;) {
        if (inEntropyData) {
            if (!in.skipPastNextFF())
                return false;
        } else if (in.next() != 0xFF) {
            return false;  // a marker must follow a segment
        }
        int marker = in.next();
        while (marker == 0xFF)  // fill bytes
            marker = in.next();
        if (marker < 0)
            return false;
        // Inside a scan, FF00 is an escaped data byte and RSTn belongs to the data, so the search
        // for a marker goes on.
        if (inEntropyData && (marker == 0x00 || (marker >= 0xD0 && marker <= 0xD7)))
            continue;  // a stuffed 0xFF data byte or a restart marker inside the scan
        if (marker == kEoi)
            return true;
        if (marker == kSoi || IsStandalone(marker)) {
            inEntropyData = false;
            continue;
        }
        const int high = in.next();
        const int low = in.next();
        if (high < 0 || low < 0)
            return false;
        const int length = (high << 8) | low;
        // The length counts its own two bytes, so a value below 2 can only mean damage.
        if (length < 2 || !in.skip(length - 2))
            return false;
        // Only SOS is followed by entropy data; any other segment returns the walk to reading
        // marker by marker.
        inEntropyData = marker == kSos;
    }
}

int JpegSamplePrecision(QIODevice& device) {
    ByteSource in(device);
    if (in.next() != 0xFF || in.next() != kSoi)
        return 0;
    for (;;) {
        if (in.next() != 0xFF)
            return 0;
        int marker = in.next();
        while (marker == 0xFF)
            marker = in.next();
        // Reaching a scan or the end before any frame header means no precision can be known.
        if (marker < 0 || marker == kSos || marker == kEoi)
            return 0;
        if (marker == kSoi || IsStandalone(marker))
            continue;
        const int high = in.next();
        const int low = in.next();
        if (high < 0 || low < 0)
            return 0;
        const int length = (high << 8) | low;
        // SOF0 to SOF15, less DHT (C4), JPG (C8) and DAC (CC): the precision comes first.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return length >= 3 ? std::max(in.next(), 0) : 0;
        // A length below 2 or data that ends early both give 0.
        if (length < 2 || !in.skip(length - 2))
            return 0;
    }
}

bool IccChunksNumbered(const std::vector<std::pair<int, int>>& numbers) {
    // The first chunk's count is the count every chunk must state, and the list must hold exactly
    // that many chunks.
    const size_t count = numbers.empty() ? 0 : size_t(numbers.front().second);
    if (numbers.empty() || numbers.size() != count)
        return false;
    // Indexed 1 to count: (1,3),(3,3),(2,3) passes, while (1,2),(1,2) fails at the repeated 1.
    std::vector<bool> seen(count + 1, false);
    for (const auto& [sequence, chunks] : numbers) {
        if (size_t(chunks) != count || sequence < 1 || size_t(sequence) > count || seen[size_t(sequence)])
            return false;
        seen[size_t(sequence)] = true;
    }
    return true;
}

std::optional<QByteArray> WithIccChunksInStoredOrder(QIODevice& device) {
    struct Chunk {
        qint64 at;  // of the identifier, from the start
        int sequence, count;
        // The profile bytes after the 14-byte chunk header.
        qint64 dataLength;
    };
    std::vector<Chunk> chunks;
    {
        ByteSource in(device);
        if (in.next() != 0xFF || in.next() != kSoi)
            return std::nullopt;
        for (;;) {
            if (in.next() != 0xFF)
                break;
            int marker = in.next();
            while (marker == 0xFF)
                marker = in.next();
            if (marker < 0 || marker == kSos || marker == kEoi)
                break;
            if (marker == kSoi || IsStandalone(marker))
                continue;
            const int high = in.next();
            const int low = in.next();
            if (high < 0 || low < 0)
                break;
            const int length = (high << 8) | low;
            if (length < 2)
                break;
            qint64 rest = length - 2;
            // 14 bytes make up the header: the 12-byte identifier including its terminating zero,
            // then one sequence byte and one count byte.
            if (marker == 0xE2 && rest >= 14) {
                const qint64 at = in.consumed();
                char identifier[12];
                for (char& c : identifier)
                    c = char(in.next());
                const int sequence = in.next(), count = in.next();
                // A negative count means the data ended inside the header.
                if (count < 0)
                    break;
                rest -= 14;
                if (std::memcmp(identifier, "ICC_PROFILE", 12) == 0)
                    chunks.push_back({at, sequence, count, rest});
            }
            if (!in.skip(rest))
                break;
        }
    }
    std::vector<std::pair<int, int>> numbers;
    for (const Chunk& chunk : chunks)
        numbers.emplace_back(chunk.sequence, chunk.count);
    // Nothing is returned when there are no chunks, the numbering already holds, or the device
    // cannot go back to its start.
    if (chunks.empty() || IccChunksNumbered(numbers) || !device.seek(0))
        return std::nullopt;
    QByteArray bytes = device.readAll();
    qint64 total = 0;
    for (const Chunk& chunk : chunks)
        total += chunk.dataLength;
    // A profile begins with its own size as a 4-byte big-endian number, which sits in the first
    // chunk's data.
    const qint64 firstData = chunks.front().at + 14;
    const qint64 declared = chunks.front().dataLength >= 4 && firstData + 4 <= bytes.size()
                                ? qint64((quint32(uchar(bytes[firstData])) << 24) | (quint32(uchar(bytes[firstData + 1])) << 16) |
                                         (quint32(uchar(bytes[firstData + 2])) << 8) | quint32(uchar(bytes[firstData + 3])))
                                : 0;
    // exiv2 accepts an assembled profile only when it is exactly as long as it declares.
    const bool oneProfile = declared == total && chunks.size() <= 255;
    // When the chunks form one profile, each gets sequence i+1 and the total count in one byte
    // each, hence the limit of 255. Otherwise the first identifier letter becomes 'X', so the
    // identifier no longer matches. Two chunks stored as (1,1),(1,1), whose lengths add up to the
    // declared size, become (1,2),(2,2).
    for (size_t i = 0; i < chunks.size(); ++i) {
        const qint64 at = chunks[i].at;
        // Every chunk header must lie inside the bytes read back.
        if (at + 14 > bytes.size())
            return std::nullopt;
        if (oneProfile) {
            bytes[at + 12] = char(i + 1);
            bytes[at + 13] = char(chunks.size());
        } else {
            bytes[at] = 'X';
        }
    }
    return bytes;
}

}  // namespace bildsiegel::imaging::detail
