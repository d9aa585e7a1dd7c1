#include "imaging/BmpCompleteness.h"

#include <QIODevice>

#include <cstdlib>

namespace bildsiegel::imaging::detail {

namespace {

quint32 Le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (quint32(p[3]) << 24); }
quint16 Le16(const unsigned char* p) { return quint16(p[0] | (p[1] << 8)); }

constexpr quint32 kRgb = 0;
constexpr quint32 kRle8 = 1;
constexpr quint32 kRle4 = 2;
constexpr quint32 kBitfields = 3;
constexpr quint32 kAlphaBitfields = 6;

// Walks run-length data to its end-of-bitmap code, or until every row is covered (some
// writers leave the end code out).
bool RleIsComplete(const QByteArray& data, bool fourBit, qint64 rows) {
    qint64 row = 0;
    qsizetype i = 0;
    const auto byte = [&data](qsizetype at) { return static_cast<unsigned char>(data[at]); };
    while (row < rows) {
        if (i + 2 > data.size())
            return false;
        const int count = byte(i);
        const int code = byte(i + 1);
        i += 2;
        if (count > 0)
            continue;  // a run of `count` pixels
        if (code == 0) {  // end of line
            ++row;
        } else if (code == 1) {  // end of bitmap
            return true;
        } else if (code == 2) {  // move right and down
            if (i + 2 > data.size())
                return false;
            row += byte(i + 1);
            i += 2;
        } else {  // `code` literal pixels, padded to a 16-bit boundary
            const qsizetype bytes = fourBit ? (code + 1) / 2 : code;
            i += bytes + (bytes & 1);
            if (i > data.size())
                return false;
        }
    }
    return true;
}

}  // namespace

bool BmpIsComplete(QIODevice& device) {
    if (!device.seek(0))
        return false;
    const QByteArray head = device.read(14 + 40);
    if (head.size() < 14 + 12 || !head.startsWith("BM"))
        return false;
    const auto* h = reinterpret_cast<const unsigned char*>(head.constData());
    const qint64 dataOffset = Le32(h + 10);
    const quint32 infoSize = Le32(h + 14);

    qint64 width = 0;
    qint64 height = 0;
    int bitsPerPixel = 0;
    quint32 compression = kRgb;
    if (infoSize == 12) {  // OS/2 1.x
        width = Le16(h + 18);
        height = Le16(h + 20);
        bitsPerPixel = Le16(h + 24);
    } else if (infoSize >= 40 && head.size() >= 14 + 40) {
        width = std::abs(qint64(qint32(Le32(h + 18))));
        height = std::abs(qint64(qint32(Le32(h + 22))));
        bitsPerPixel = Le16(h + 28);
        compression = Le32(h + 30);
    } else {
        return true;
    }

    const qint64 fileSize = device.size();
    if (compression == kRgb || compression == kBitfields || compression == kAlphaBitfields) {
        const qint64 rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
        if (dataOffset > fileSize)
            return false;
        // Divided, not multiplied: a header may claim sizes whose product overflows.
        return rowBytes == 0 || height <= (fileSize - dataOffset) / rowBytes;
    }
    if (compression == kRle8 || compression == kRle4) {
        if (dataOffset >= fileSize || !device.seek(dataOffset))
            return false;
        return RleIsComplete(device.readAll(), compression == kRle4, height);
    }
    return true;
}

}  // namespace bildsiegel::imaging::detail
