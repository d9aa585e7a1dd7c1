/*
 * Encodes an 8-bit RGB or RGBA QImage as PNG bytes in memory. EncodePng gathers the header facts
 * (size, colour type, ICC profile, offset, density and texts) into a Header. libpng then writes
 * the signature and every chunk before the image data into one QByteArray. EncodePng itself
 * filters each packed row by the row above it, deflates all rows with libdeflate into a single
 * IDAT, and ends with IEND. The Header owns the bytes that libpng's text entries point at, so it
 * must outlive WriteHeader. Any failure yields nullopt.
 */
#include "imaging/PngEncoder.h"

#include "imaging/PackedRows.h"

#include <QColorSpace>
#include <QMap>
#include <QPoint>
#include <QString>

#include <libdeflate.h>
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace bildsiegel::imaging::detail {

namespace {

constexpr int kDeflateLevel = 6;
// PNG filter type 2 ("Up") stores each byte minus the byte directly above it, modulo 256.
constexpr std::uint8_t kFilterUp = 2;

// What the chunks ahead of the image data hold, made before libpng's setjmp so that a
// longjmp skips no destructor.
struct Header {
    int width = 0;
    int height = 0;
    int colourType = PNG_COLOR_TYPE_RGB;
    QByteArray iccName;
    QByteArray icc;
    QPoint offset;
    int dotsPerMeterX = 0;
    int dotsPerMeterY = 0;
    std::vector<QByteArray> keys;
    std::vector<QByteArray> values;
    std::vector<png_text> texts;
};

// The image's texts as Qt's writer stores them: a key of at most 79 Latin-1 characters;
// Latin-1 text as tEXt, anything else as UTF-8 iTXt; compressed from 40 characters on.
void AddTexts(const QImage& image, Header& header) {
    // The QMap sorts the texts by key, so the chunks come out in key order, and empty keys are
    // dropped.
    QMap<QString, QString> texts;
    for (const QString& key : image.textKeys())
        if (!key.isEmpty())
            texts.insert(key, image.text(key));
    // Each text gets two key slots, because an international entry stores a second, UTF-8 copy of
    // its key as the translated keyword.
    header.keys.reserve(size_t(texts.size()) * 2);
    header.values.reserve(size_t(texts.size()));
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        const QString& value = it.value();
        // Counted in UTF-16 units: a 40-character value is compressed, a 39-character one is not.
        const bool compressed = value.size() >= 40;
        bool international = false;
        for (const QChar c : value) {
            const ushort u = c.unicode();
            // Any character beyond Latin-1, a control character other than newline, DEL or a C1
            // control makes the text international; for example 'é' (0xE9) stays Latin-1, but '€'
            // (0x20AC) does not.
            if (u > 0xFF || (u < 0x20 && u != '\n') || (u >= 0x7F && u < 0xA0)) {
                international = true;
                break;
            }
        }
        png_text text{};
        // The key is cut to 79 characters; toLatin1 turns characters outside Latin-1 into '?',
        // while the full key survives as UTF-8 only in an iTXt entry.
        header.keys.push_back(it.key().left(79).toLatin1());
        text.key = header.keys.back().data();
        if (international) {
            header.values.push_back(value.toUtf8());
            header.keys.push_back(it.key().toUtf8());
            text.compression = compressed ? PNG_ITXT_COMPRESSION_zTXt : PNG_ITXT_COMPRESSION_NONE;
            text.itxt_length = size_t(header.values.back().size());
            text.lang = const_cast<char*>("UTF-8");
            text.lang_key = header.keys.back().data();
        } else {
            header.values.push_back(value.toLatin1());
            text.compression = compressed ? PNG_TEXT_COMPRESSION_zTXt : PNG_TEXT_COMPRESSION_NONE;
            text.text_length = size_t(header.values.back().size());
        }
        // The entry points into the Header's buffers, so those buffers must stay alive until
        // png_write_info has written the chunk.
        text.text = header.values.back().data();
        header.texts.push_back(text);
    }
}

// libpng's write callback appends every block to the QByteArray that WriteHeader registers as the
// I/O pointer.
void Append(png_structp png, png_bytep data, size_t length) {
    static_cast<QByteArray*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), qsizetype(length));
}
void NoFlush(png_structp) {}
void Quiet(png_structp, png_const_charp) {}
// A libpng error longjmps back to WriteHeader's setjmp, which frees the structs and returns false;
// warnings are dropped by Quiet.
[[noreturn]] void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// The signature and every chunk up to the image data, by libpng with the calls Qt's
// writer makes.
bool WriteHeader(Header& header, QByteArray& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Quiet);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    // setjmp returns nonzero when Fail jumps here. The frame holds only plain locals, so the jump
    // skips no destructor.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    // Benign errors become warnings, which Quiet discards, instead of aborting the write.
    png_set_benign_errors(png, 1);
    png_set_write_fn(png, &out, Append, NoFlush);
    png_set_IHDR(png, info, png_uint_32(header.width), png_uint_32(header.height), 8, header.colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    if (!header.icc.isEmpty())
        png_set_iCCP(png, info, header.iccName.constData(), PNG_COMPRESSION_TYPE_BASE,
                     reinterpret_cast<png_const_bytep>(header.icc.constData()), png_uint_32(header.icc.size()));
    if (!header.offset.isNull())
        png_set_oFFs(png, info, header.offset.x(), header.offset.y(), PNG_OFFSET_PIXEL);
    if (header.dotsPerMeterX > 0 || header.dotsPerMeterY > 0)
        png_set_pHYs(png, info, png_uint_32(header.dotsPerMeterX), png_uint_32(header.dotsPerMeterY),
                     PNG_RESOLUTION_METER);
    if (!header.texts.empty())
        png_set_text(png, info, header.texts.data(), int(header.texts.size()));
    // Writes the signature, IHDR and the ancillary chunks set above, but no image data; EncodePng
    // appends IDAT and IEND itself.
    png_write_info(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// PNG stores chunk lengths and CRCs big-endian, whatever the host's byte order.
void PutBigEndian32(char* at, std::uint32_t value) {
    at[0] = char(value >> 24);
    at[1] = char(value >> 16);
    at[2] = char(value >> 8);
    at[3] = char(value);
}

struct FreeCompressor {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

}  // namespace

bool EncodePngAccepts(QImage::Format format) {
    switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_RGB888:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
        return true;
    default:
        return false;
    }
}

std::optional<QByteArray> EncodePng(const QImage& image) {
    if (image.isNull() || !EncodePngAccepts(image.format()))
        return std::nullopt;
    const bool alpha = image.hasAlphaChannel();
    Header header;
    header.width = image.width();
    header.height = image.height();
    header.colourType = alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    if (image.colorSpace().isValid()) {
        // The colour space's description becomes the iCCP profile name, with "Custom" when it is
        // empty, because the chunk needs a non-empty name.
        header.iccName = image.colorSpace().description().toLatin1();
        if (header.iccName.isEmpty())
            header.iccName = QByteArrayLiteral("Custom");
        header.icc = image.colorSpace().iccProfile();
    }
    header.offset = image.offset();
    header.dotsPerMeterX = image.dotsPerMeterX();
    header.dotsPerMeterY = image.dotsPerMeterY();
    AddTexts(image, header);

    QByteArray out;
    if (!WriteHeader(header, out))
        return std::nullopt;

    // Every row filtered by the one above (the first by a row of zeros).
    const size_t rowBytes = size_t(image.width()) * (alpha ? 4 : 3);
    // Each stored row is one filter-type byte followed by the row's bytes; for example, width 3
    // with alpha gives 1 + 12 = 13 bytes per row.
    std::vector<std::uint8_t> filtered((rowBytes + 1) * size_t(image.height()));
    // The row above the first is all zeros, so the first row's bytes are stored unchanged.
    std::vector<std::uint8_t> above(rowBytes, 0);
    std::vector<std::uint8_t> current(rowBytes);
    for (int y = 0; y < image.height(); ++y) {
        PackRgbRow(image, y, current.data());
        std::uint8_t* row = filtered.data() + size_t(y) * (rowBytes + 1);
        row[0] = kFilterUp;
        for (size_t i = 0; i < rowBytes; ++i)
            row[1 + i] = std::uint8_t(current[i] - above[i]);
        // Swapping makes the row just packed the next row's "above" without a copy; the other
        // buffer is overwritten by the next PackRgbRow.
        above.swap(current);
    }

    // One IDAT chunk, compressed straight into place.
    const std::unique_ptr<libdeflate_compressor, FreeCompressor> compressor(libdeflate_alloc_compressor(kDeflateLevel));
    if (!compressor)
        return std::nullopt;
    const size_t bound = libdeflate_zlib_compress_bound(compressor.get(), filtered.size());
    const qsizetype start = out.size();
    // Room for the IDAT length and type (8 bytes), the worst-case zlib stream, the CRC (4) and the
    // whole IEND chunk (12). libdeflate writes straight after the 8 header bytes.
    out.resize(start + 8 + qsizetype(bound) + 4 + 12);
    const size_t compressed = libdeflate_zlib_compress(compressor.get(), filtered.data(), filtered.size(),
                                                       out.data() + start + 8, bound);
    // libdeflate returns 0 when the output does not fit in the given space.
    if (compressed == 0 || compressed > 0x7FFFFFFFu)  // a chunk holds at most 2^31 - 1 bytes
        return std::nullopt;
    char* chunk = out.data() + start;
    PutBigEndian32(chunk, std::uint32_t(compressed));
    std::memcpy(chunk + 4, "IDAT", 4);
    // The CRC covers the chunk type and the data but not the length, hence compressed + 4 bytes
    // from chunk + 4.
    PutBigEndian32(chunk + 8 + compressed, std::uint32_t(libdeflate_crc32(0, chunk + 4, compressed + 4)));
    char* end = chunk + 8 + compressed + 4;
    // IEND has zero length and no data, only its type and CRC.
    PutBigEndian32(end, 0);
    std::memcpy(end + 4, "IEND", 4);
    PutBigEndian32(end + 8, std::uint32_t(libdeflate_crc32(0, "IEND", 4)));
    // Trims the unused part of the worst-case reservation.
    out.truncate(start + qsizetype(8 + compressed + 4 + 12));
    return out;
}

}  // namespace bildsiegel::imaging::detail
