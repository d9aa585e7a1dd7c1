#pragma once
// Private to the imaging library: a TIFF structure (an Exif block is one) edited in place,
// in the byte order its header declares.

#include <QByteArray>

#include <cstring>

namespace bildsiegel::imaging::detail {

class TiffBytes {
public:
    explicit TiffBytes(QByteArray& bytes) : b_(bytes) {}

    // Reads the byte order; false when `bytes` does not start as a TIFF structure.
    bool header() {
        if (b_.size() < 8)
            return false;
        if (std::memcmp(b_.constData(), "II\x2A\x00", 4) == 0)
            little_ = true;
        else if (std::memcmp(b_.constData(), "MM\x00\x2A", 4) == 0)
            little_ = false;
        else
            return false;
        return true;
    }

    bool inside(qint64 position, qint64 length) const {
        return position >= 0 && length >= 0 && position <= b_.size() && length <= b_.size() - position;
    }

    quint16 u16(qint64 at) const {
        const auto* p = reinterpret_cast<const unsigned char*>(b_.constData()) + at;
        return little_ ? quint16(p[0] | p[1] << 8) : quint16(p[0] << 8 | p[1]);
    }
    quint32 u32(qint64 at) const {
        const auto* p = reinterpret_cast<const unsigned char*>(b_.constData()) + at;
        return little_ ? quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24
                       : quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
    }
    QByteArray b16(quint16 value) const {
        const char p[2] = {char(little_ ? value & 0xFF : value >> 8), char(little_ ? value >> 8 : value & 0xFF)};
        return QByteArray(p, 2);
    }
    QByteArray b32(quint32 value) const {
        char p[4];
        for (int i = 0; i < 4; ++i)
            p[little_ ? i : 3 - i] = char((value >> (8 * i)) & 0xFF);
        return QByteArray(p, 4);
    }
    void put16(qint64 at, quint16 value) { std::memcpy(b_.data() + at, b16(value).constData(), 2); }
    void put32(qint64 at, quint32 value) { std::memcpy(b_.data() + at, b32(value).constData(), 4); }

protected:
    QByteArray& b_;
    bool little_ = true;
};

}  // namespace bildsiegel::imaging::detail
