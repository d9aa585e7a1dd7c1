/*
 * Puts a TIFF-form Exif block into PNG or WebP bytes. WithPngExif rebuilds the chunk list and
 * places a new eXIf chunk before the first IDAT or IEND, dropping any older eXIf chunk and any
 * raw-profile Exif text chunk. WithWebPExif replaces the content of an existing EXIF chunk and
 * rewrites the RIFF size. Either returns its input unchanged for another format, for empty Exif,
 * for a length running past the end, or when nothing was placed.
 */
#include "imaging/ContainerExif.h"

#include <QtEndian>

#include <array>
#include <cstring>

namespace bildsiegel::imaging::detail {

namespace {

quint32 ReadBigEndian32(const char* p) {
    return qFromBigEndian<quint32>(p);
}

quint32 ReadLittleEndian32(const char* p) {
    return qFromLittleEndian<quint32>(p);
}

QByteArray BigEndian32(quint32 value) {
    char bytes[4];
    qToBigEndian(value, bytes);
    return QByteArray(bytes, 4);
}

QByteArray LittleEndian32(quint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    return QByteArray(bytes, 4);
}

// PNG's CRC-32 (ISO 3309) over a chunk's type and data.
quint32 PngCrc(const QByteArray& typeAndData) {
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : typeAndData)
        crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

bool IsExifTextChunk(const QByteArray& type, const char* data, quint32 length) {
    if (type != "tEXt" && type != "zTXt" && type != "iTXt")
        return false;
    static const char kKeyword[] = "Raw profile type exif";
    // Because the NUL is compared too, a keyword that only begins with this text does not match.
    const size_t keywordLength = sizeof(kKeyword);  // with its NUL
    return length >= keywordLength && std::memcmp(data, kKeyword, keywordLength) == 0;
}

}  // namespace

QByteArray WithPngExif(const QByteArray& png, const QByteArray& tiff) {
    static const QByteArray kSignature("\x89PNG\r\n\x1A\n", 8);
    if (!png.startsWith(kSignature) || tiff.isEmpty())
        return png;
    QByteArray out = kSignature;
    out.reserve(png.size() + tiff.size() + 12);
    qsizetype p = kSignature.size();
    bool placed = false;
    while (p + 12 <= png.size()) {
        const quint32 length = ReadBigEndian32(png.constData() + p);
        // The limit is what remains after the 12 fixed bytes (length, type, CRC). A length beyond
        // it returns the original instead of a cut copy.
        if (length > quint32(png.size() - p - 12))
            return png;
        const QByteArray type = png.mid(p + 4, 4);
        const qsizetype chunkSize = 12 + qsizetype(length);
        // The chunk goes ahead of the image data: before the first IDAT, or before IEND when no
        // IDAT came first.
        if (!placed && (type == "IDAT" || type == "IEND")) {
            const QByteArray typeAndData = QByteArray("eXIf") + tiff;
            out += BigEndian32(quint32(tiff.size())) + typeAndData + BigEndian32(PngCrc(typeAndData));
            placed = true;
        }
        if (type != "eXIf" && !IsExifTextChunk(type, png.constData() + p + 8, length))
            out.append(png.constData() + p, chunkSize);
        p += chunkSize;
        if (type == "IEND")
            break;
    }
    return placed ? out : png;
}

QByteArray WithWebPExif(const QByteArray& webp, const QByteArray& tiff) {
    if (webp.size() < 12 || !webp.startsWith("RIFF") || webp.mid(8, 4) != "WEBP" || tiff.isEmpty())
        return webp;
    QByteArray out = webp.left(12);
    qsizetype p = 12;
    bool placed = false;
    while (p + 8 <= webp.size()) {
        const quint32 length = ReadLittleEndian32(webp.constData() + p + 4);
        // RIFF chunks are padded to even length, so a length of 5 takes 6 bytes after the 8-byte
        // header.
        const qsizetype padded = qsizetype(length) + (length & 1);
        if (qsizetype(length) > webp.size() - p - 8)
            return webp;
        const QByteArray type = webp.mid(p, 4);
        if (type == "EXIF") {
            out += QByteArray("EXIF") + LittleEndian32(quint32(tiff.size())) + tiff;
            if (tiff.size() & 1)
                out += '\0';
            placed = true;
        } else {
            // min stops a last chunk whose pad byte is missing from reading past the end.
            out.append(webp.constData() + p, std::min<qsizetype>(8 + padded, webp.size() - p));
        }
        p += 8 + padded;
    }
    if (!placed)
        return webp;
    // The RIFF size counts everything after its own 8-byte header, so it follows the new Exif
    // length.
    const QByteArray size = LittleEndian32(quint32(out.size() - 8));
    std::memcpy(out.data() + 4, size.constData(), 4);
    return out;
}

}  // namespace bildsiegel::imaging::detail
