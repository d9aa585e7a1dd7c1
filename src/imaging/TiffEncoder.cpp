/*
 * Encodes an 8-bit RGB or RGBA QImage as a one-directory TIFF entirely in memory through libtiff's
 * client I/O, and reads the layout of an existing TIFF so that output can keep it. EncodeTiff
 * opens libtiff on a MemoryFile through ReadProc, WriteProc, SeekProc and SizeProc. SetFields then
 * sets every tag, including either RowsPerStrip or the tile size, before WriteStrips or WriteTiles
 * packs rows with PackRgbRow and encodes them. TIFFWriteDirectory follows the data, and the handle
 * is closed at the end of its block before the buffer is trimmed to the written size. TiffLayoutOf
 * opens a path read-only with silenced messages and maps what it finds onto TiffLayout.
 */
#include "imaging/TiffEncoder.h"

#include "imaging/PackedRows.h"

#include <QColorSpace>
#include <QFile>

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <vector>

namespace bildsiegel::imaging::detail {

namespace {

// Measured on two photographs with the horizontal predictor: level 4 is as small as LZW
// (0.99-1.00 times) at 1.2-1.3 times its time; libtiff's default of 6 saves another 5-6 %
// at four times the time of 4, and level 1 is 5-8 % larger than LZW.
constexpr int kDeflateLevel = 4;
// Strips of about 4 MB, as Qt's writer made them: compression loses nothing to their ends.
constexpr std::int64_t kStripBytes = 4 * 1024 * 1024;
// Tiles larger than this are not kept (a source that says so is damaged or strange).
constexpr std::uint32_t kMaxTileSide = 1u << 14;

// libtiff's messages would go to stderr; what failed is told by the return values.
int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Owns a set of libtiff open options whose handlers swallow every message. The options must stay
// alive while the handle is open. EncodeTiff declares them before the handle, so they are
// destroyed after it.
struct QuietOptions {
    QuietOptions() {
        TIFFOpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
    }
    ~QuietOptions() { TIFFOpenOptionsFree(options); }
    QuietOptions(const QuietOptions&) = delete;
    QuietOptions& operator=(const QuietOptions&) = delete;
    // Allocated in the member initialiser, which runs before the constructor body sets the
    // handlers on it.
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
};

struct CloseTiff {
    // Lets unique_ptr close the handle. On the write path this happens only after the directory
    // has been written.
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffHandle = std::unique_ptr<TIFF, CloseTiff>;

// The file libtiff writes, in memory: the writer moves it into place whole.
struct MemoryFile {
    QByteArray bytes;  // its capacity; the file is the first `size` bytes
    // The highest byte written so far. position may lie beyond it after a seek.
    qint64 size = 0;
    qint64 position = 0;
};

// The handle is the MemoryFile pointer that EncodeTiff passes to TIFFClientOpenExt.
MemoryFile& FileOf(thandle_t handle) { return *static_cast<MemoryFile*>(handle); }

// Copies at most the bytes between position and size. With size 100, position 90 and a request for
// 16 bytes, it returns 10. At or past the end it returns 0.
tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t count) {
    MemoryFile& file = FileOf(handle);
    const qint64 available = std::clamp<qint64>(file.size - file.position, 0, count);
    std::memcpy(buffer, file.bytes.constData() + file.position, size_t(available));
    file.position += available;
    return tmsize_t(available);
}

// Grows the capacity to at least the write's end and at least 1.5 times the old capacity. For
// example, a write ending at 1200 in a 1000-byte buffer grows it to 1500.
tmsize_t WriteProc(thandle_t handle, void* buffer, tmsize_t count) {
    MemoryFile& file = FileOf(handle);
    const qint64 end = file.position + count;
    if (end > file.bytes.size()) {
        const qint64 grown = std::max(end, file.bytes.size() + file.bytes.size() / 2);
        file.bytes.resize(qsizetype(grown));
    }
    // Resized or presized capacity holds no defined bytes, so a hole left by a seek past the end
    // is cleared before the write.
    if (file.position > file.size)  // a seek past the end leaves a hole of zeros
        std::memset(file.bytes.data() + file.size, 0, size_t(file.position - file.size));
    std::memcpy(file.bytes.data() + file.position, buffer, size_t(count));
    file.position = end;
    file.size = std::max(file.size, end);
    return count;
}

// SEEK_SET uses base 0. A result below zero returns −1, which libtiff sees as a failed seek.
// Seeking past size is allowed, and the hole is filled by the next write.
toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
    MemoryFile& file = FileOf(handle);
    qint64 base = 0;
    if (whence == SEEK_CUR)
        base = file.position;
    else if (whence == SEEK_END)
        base = file.size;
    const qint64 position = base + qint64(offset);
    if (position < 0)
        return toff_t(-1);
    file.position = position;
    return toff_t(position);
}

// Closing frees nothing, because EncodeTiff owns the MemoryFile. Size reports the written length.
// Map returns 0 (no mapping), so libtiff reads through ReadProc.
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return toff_t(FileOf(handle).size); }
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

// Sets every tag before any data is written. It stops at the first field libtiff rejects. Samples
// are always 8-bit and interleaved RGB, 3 without alpha and 4 with.
bool SetFields(TIFF* tiff, const QImage& image, const TiffLayout& layout, int samples) {
    const uint16_t compression = layout.compression == TiffLayout::Compression::Lzw       ? COMPRESSION_LZW
                                 : layout.compression == TiffLayout::Compression::Deflate ? COMPRESSION_ADOBE_DEFLATE
                                                                                          : COMPRESSION_NONE;
    if (!TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(image.width())) ||
        !TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(image.height())) ||
        !TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression) ||
        !TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) ||
        !TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) ||
        !TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(samples)) ||
        !TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(8)) ||
        !TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT))
        return false;
    // Straight-alpha formats get unassociated alpha. The premultiplied formats get associated
    // alpha.
    if (samples == 4) {
        const uint16_t extra = image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGBA8888
                                   ? EXTRASAMPLE_UNASSALPHA
                                   : EXTRASAMPLE_ASSOCALPHA;
        if (!TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, uint16_t(1), &extra))
            return false;
    }
    // The density as Qt's writer stores it, so that readers see what they always saw.
    const int dotsX = image.dotsPerMeterX();
    const int dotsY = image.dotsPerMeterY();
    // Example: 3800 dots per metre on both axes is 38 per centimetre. 2835 is not a multiple of
    // 100, so the resolution falls back to inches through Qt's logical DPI.
    const bool centimetres = dotsX % 100 == 0 && dotsY % 100 == 0;
    if (!TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, uint16_t(centimetres ? RESUNIT_CENTIMETER : RESUNIT_INCH)) ||
        !TIFFSetField(tiff, TIFFTAG_XRESOLUTION, centimetres ? dotsX / 100.0 : double(image.logicalDpiX())) ||
        !TIFFSetField(tiff, TIFFTAG_YRESOLUTION, centimetres ? dotsY / 100.0 : double(image.logicalDpiY())))
        return false;
    // Written only when the colour space yields a profile.
    const QByteArray icc = image.colorSpace().iccProfile();
    if (!icc.isEmpty() && !TIFFSetField(tiff, TIFFTAG_ICCPROFILE, uint32_t(icc.size()), icc.constData()))
        return false;
    // The predictor and the Deflate level only matter when compressing. A layout without a
    // predictor writes PREDICTOR_NONE explicitly.
    if (compression != COMPRESSION_NONE) {
        if (!TIFFSetField(tiff, TIFFTAG_PREDICTOR,
                          uint16_t(layout.horizontalPredictor ? PREDICTOR_HORIZONTAL : PREDICTOR_NONE)))
            return false;
        if (compression == COMPRESSION_ADOBE_DEFLATE && !TIFFSetField(tiff, TIFFTAG_ZIPQUALITY, kDeflateLevel))
            return false;
    }
    // Tiles replace strips whenever a tile width is set, so RowsPerStrip is then not written.
    if (layout.tileWidth > 0)
        return TIFFSetField(tiff, TIFFTAG_TILEWIDTH, layout.tileWidth) &&
               TIFFSetField(tiff, TIFFTAG_TILELENGTH, layout.tileHeight);
    // Strips of about kStripBytes. Example: a 6000-pixel RGB row is 18000 bytes, which gives
    // 4194304 / 18000 = 233 rows. The clamp keeps at least one row and at most the image height.
    const std::int64_t rowBytes = std::int64_t(image.width()) * samples;
    return TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(std::clamp<std::int64_t>(kStripBytes / rowBytes, 1, image.height())));
}

// RowsPerStrip is read back from the handle, so the strips follow exactly what SetFields stored.
// One strip-sized buffer is reused. Example: 1000 rows at 233 per strip make 5 strips, the last
// holding 68 rows.
bool WriteStrips(TIFF* tiff, const QImage& image, int samples) {
    uint32_t rowsPerStrip = 0;
    TIFFGetField(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    const size_t rowBytes = size_t(image.width()) * size_t(samples);
    std::vector<unsigned char> strip(rowBytes * rowsPerStrip);
    for (int y = 0, index = 0; y < image.height(); y += int(rowsPerStrip), ++index) {
        const int rows = std::min(int(rowsPerStrip), image.height() - y);
        for (int r = 0; r < rows; ++r)
            PackRgbRow(image, y + r, strip.data() + size_t(r) * rowBytes);
        // libtiff applies the predictor in place: the strip is packed anew each time.
        if (TIFFWriteEncodedStrip(tiff, uint32_t(index), strip.data(), tmsize_t(rowBytes * size_t(rows))) < 0)
            return false;
    }
    return true;
}

// Packs a band of tileHeight rows, then copies each tile's rows out of it and encodes every tile
// at full size. Example: width 1000 with 256-pixel tiles gives across = 4 and a 3072-byte RGB band
// row, so the last tile carries 24 padding pixels.
bool WriteTiles(TIFF* tiff, const QImage& image, const TiffLayout& layout, int samples) {
    const size_t tileWidth = layout.tileWidth;
    const size_t tileHeight = layout.tileHeight;
    const size_t across = (size_t(image.width()) + tileWidth - 1) / tileWidth;
    // One row of tiles packed at once, its width rounded up to whole tiles; what lies
    // beyond the image's edges is black.
    const size_t bandRow = across * tileWidth * size_t(samples);
    std::vector<unsigned char> band(bandRow * tileHeight, 0);
    std::vector<unsigned char> tile(tileWidth * tileHeight * size_t(samples));
    const size_t tileRow = tileWidth * size_t(samples);
    for (int y = 0; y < image.height(); y += int(tileHeight)) {
        const int rows = std::min(int(tileHeight), image.height() - y);
        for (int r = 0; r < rows; ++r)
            PackRgbRow(image, y + r, band.data() + size_t(r) * bandRow);
        // In the last band, the rows below the image still hold the previous band's pixels, so
        // they are cleared.
        if (rows < int(tileHeight))
            std::fill(band.begin() + std::ptrdiff_t(size_t(rows) * bandRow), band.end(), 0);
        for (size_t column = 0; column < across; ++column) {
            for (size_t r = 0; r < tileHeight; ++r)
                std::memcpy(tile.data() + r * tileRow, band.data() + r * bandRow + column * tileRow, tileRow);
            // The tile index comes from pixel coordinates. Sample plane 0 is always used because
            // the data is interleaved.
            const uint32_t index = TIFFComputeTile(tiff, uint32_t(column * tileWidth), uint32_t(y), 0, 0);
            if (TIFFWriteEncodedTile(tiff, index, tile.data(), tmsize_t(tile.size())) < 0)
                return false;
        }
    }
    return true;
}

}  // namespace

// Empty paths, files libtiff cannot open and unsupported compressions all give the default
// TiffLayout. The mode "rm" opens for reading without memory mapping.
TiffLayout TiffLayoutOf(const QString& path) {
    const TiffLayout fallback;
    if (path.isEmpty())
        return fallback;
    QuietOptions options;
    const TiffHandle tiff(TIFFOpenExt(QFile::encodeName(path).constData(), "rm", options.options));
    if (!tiff)
        return fallback;
    TiffLayout layout;
    uint16_t compression = COMPRESSION_NONE;
    // The Defaulted call treats an absent compression tag as none.
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_COMPRESSION, &compression);
    switch (compression) {
    case COMPRESSION_NONE:
        layout.compression = TiffLayout::Compression::None;
        break;
    case COMPRESSION_LZW:
        layout.compression = TiffLayout::Compression::Lzw;
        break;
    case COMPRESSION_ADOBE_DEFLATE:
    // Both Deflate codes map to the one Deflate setting.
    case COMPRESSION_DEFLATE:
        layout.compression = TiffLayout::Compression::Deflate;
        break;
    // Any other compression replaces the whole layout with the default, so tiles and the predictor
    // are dropped as well.
    default:
        return fallback;
    }
    uint16_t predictor = PREDICTOR_NONE;
    // The predictor only counts with compression. When the tag is absent it stays PREDICTOR_NONE.
    if (layout.compression != TiffLayout::Compression::None)
        TIFFGetField(tiff.get(), TIFFTAG_PREDICTOR, &predictor);
    layout.horizontalPredictor = predictor == PREDICTOR_HORIZONTAL || predictor == PREDICTOR_FLOATINGPOINT;
    uint32_t tileWidth = 0;
    uint32_t tileHeight = 0;
    // Tiles are kept only when both sizes are positive multiples of 16 no larger than
    // kMaxTileSide. Otherwise the output uses strips.
    if (TIFFIsTiled(tiff.get()) && TIFFGetField(tiff.get(), TIFFTAG_TILEWIDTH, &tileWidth) &&
        TIFFGetField(tiff.get(), TIFFTAG_TILELENGTH, &tileHeight) && tileWidth > 0 && tileHeight > 0 &&
        tileWidth % 16 == 0 && tileHeight % 16 == 0 && tileWidth <= kMaxTileSide && tileHeight <= kMaxTileSide) {
        layout.tileWidth = tileWidth;
        layout.tileHeight = tileHeight;
    }
    return layout;
}

bool EncodeTiffAccepts(QImage::Format format) {
    switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGB888:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        return true;
    default:
        return false;
    }
}

// nullopt for null images and formats outside EncodeTiffAccepts. Alpha adds a fourth sample.
std::optional<QByteArray> EncodeTiff(const QImage& image, const TiffLayout& layout) {
    if (image.isNull() || !EncodeTiffAccepts(image.format()))
        return std::nullopt;
    const int samples = image.hasAlphaChannel() ? 4 : 3;
    MemoryFile file;
    // Room for the whole photograph as stored, less what compression usually saves, so
    // that the buffer seldom grows.
    const qint64 raw = qint64(image.width()) * image.height() * samples;
    // Example: 6000 × 4000 RGB is 72000000 raw bytes, so compressed output starts with a
    // 54000000-byte buffer. Uncompressed output gets raw plus 64 KiB for tags and the profile.
    file.bytes.resize(qsizetype(layout.compression == TiffLayout::Compression::None ? raw + 65536 : raw * 3 / 4));
    {
        QuietOptions options;
        // Mode "w" writes a classic TIFF. libtiff's calls go to MemoryFile through the procs
        // above.
        const TiffHandle tiff(TIFFClientOpenExt("bildsiegel", "w", &file, ReadProc, WriteProc, SeekProc, CloseProc,
                                                SizeProc, MapProc, UnmapProc, options.options));
        // On failure the handle and the options are freed by their destructors, and nothing is
        // returned.
        if (!tiff || !SetFields(tiff.get(), image, layout, samples))
            return std::nullopt;
        const bool written =
            layout.tileWidth > 0 ? WriteTiles(tiff.get(), image, layout, samples) : WriteStrips(tiff.get(), image, samples);
        // The directory is written after all strips or tiles.
        if (!written || !TIFFWriteDirectory(tiff.get()))
            return std::nullopt;
    }
    // Only the first `size` bytes are the file. The rest is spare capacity.
    file.bytes.truncate(qsizetype(file.size));
    return std::move(file.bytes);
}

}  // namespace bildsiegel::imaging::detail
