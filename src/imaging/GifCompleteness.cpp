#include "imaging/GifCompleteness.h"

#include <QIODevice>

namespace bildsiegel::imaging::detail {

namespace {

constexpr int kExtension = 0x21;
constexpr int kImage = 0x2C;

// Byte access over the whole file, -1 past its end.
class Bytes {
public:
    explicit Bytes(QByteArray data) : data_(std::move(data)) {}
    int next() { return pos_ < data_.size() ? static_cast<unsigned char>(data_[pos_++]) : -1; }
    bool skip(qsizetype count) {
        pos_ += count;
        return pos_ <= data_.size();
    }
    // Skips data sub-blocks up to and including their zero-length terminator.
    bool skipSubBlocks() {
        for (;;) {
            const int size = next();
            if (size < 0)
                return false;
            if (size == 0)
                return true;
            if (!skip(size))
                return false;
        }
    }

private:
    QByteArray data_;
    qsizetype pos_ = 0;
};

qsizetype ColourTableSize(int packed) { return (packed & 0x80) ? 3 * (qsizetype(2) << (packed & 7)) : 0; }

}  // namespace

bool GifIsComplete(QIODevice& device) {
    if (!device.seek(0))
        return false;
    Bytes in(device.readAll());
    for (int i = 0; i < 10; ++i)  // signature, version, screen width and height
        in.next();
    const int packed = in.next();
    if (packed < 0 || !in.skip(2 + ColourTableSize(packed)))
        return false;
    for (;;) {
        const int block = in.next();
        if (block < 0)
            return false;
        if (block == kExtension) {
            if (in.next() < 0 || !in.skipSubBlocks())
                return false;
        } else if (block == kImage) {
            if (!in.skip(8))
                return false;
            const int imagePacked = in.next();
            return imagePacked >= 0 && in.skip(ColourTableSize(imagePacked)) && in.next() >= 0 && in.skipSubBlocks();
        } else {
            return true;  // the trailer before any picture, or no GIF structure at all
        }
    }
}

}  // namespace bildsiegel::imaging::detail
