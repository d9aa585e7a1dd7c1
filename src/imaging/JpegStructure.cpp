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

    int next() {
        if (pos_ == end_ && !refill())
            return -1;
        return buffer_[pos_++];
    }

    // Skips `count` bytes; false when the data ends first.
    bool skip(qint64 count) {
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
            const void* hit = std::memchr(buffer_.data() + pos_, 0xFF, static_cast<size_t>(end_ - pos_));
            if (hit) {
                pos_ = static_cast<const unsigned char*>(hit) - buffer_.data() + 1;
                return true;
            }
            pos_ = end_;
        }
    }

private:
    bool refill() {
        const qint64 got = device_.read(reinterpret_cast<char*>(buffer_.data()), buffer_.size());
        pos_ = 0;
        end_ = got > 0 ? got : 0;
        return end_ > 0;
    }

    QIODevice& device_;
    std::array<unsigned char, 1 << 16> buffer_{};
    qint64 pos_ = 0;
    qint64 end_ = 0;
};

constexpr int kSoi = 0xD8;
constexpr int kEoi = 0xD9;
constexpr int kSos = 0xDA;

bool IsStandalone(int marker) {
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);  // TEM, RSTn
}

}  // namespace

bool JpegIsComplete(QIODevice& device) {
    ByteSource in(device);
    if (in.next() != 0xFF || in.next() != kSoi)
        return false;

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
        if (length < 2 || !in.skip(length - 2))
            return false;
        inEntropyData = marker == kSos;
    }
}

}  // namespace bildsiegel::imaging::detail
