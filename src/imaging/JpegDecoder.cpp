#include "imaging/JpegDecoder.h"

#include "imaging/JpegErrors.h"
#include "imaging/JpegStructure.h"
#include "imaging/MarkColours.h"

#include <QColorSpace>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

namespace bildsiegel::imaging::detail {

namespace {

// Format_RGB32 is the 32-bit value 0xffRRGGBB in native byte order. The variants with
// an alpha byte are used because libjpeg-turbo promises 0xFF only there; the X byte of
// the BGRX variants is left undefined, and RGB32 requires it to be 0xFF.
constexpr J_COLOR_SPACE kRgb32Order = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRA : JCS_EXT_ARGB;

constexpr size_t kInputBufferBytes = 1 << 16;

// Rows handed to libjpeg per call; it fills as many as its output stage has ready.
constexpr JDIMENSION kRowsPerCall = 16;

struct DeviceSource {
    jpeg_source_mgr base;  // first, so that cinfo->src is this struct
    QIODevice* device = nullptr;
    JOCTET buffer[kInputBufferBytes];
};

// Everything libjpeg works on, in one block of plain data: a longjmp out of libjpeg
// skips no destructor.
struct Session {
    jpeg_decompress_struct info{};
    JpegErrorManager error{};  // counts warnings only once the pixels are being decoded
    DeviceSource source{};
    bool created = false;
};

struct SessionDeleter {
    void operator()(Session* session) const {
        if (session->created)
            jpeg_destroy_decompress(&session->info);
        delete session;
    }
};

extern "C" {

static void InitSource(j_decompress_ptr) {}

static boolean FillInput(j_decompress_ptr cinfo) {
    auto& source = *reinterpret_cast<DeviceSource*>(cinfo->src);
    const qint64 got = source.device->read(reinterpret_cast<char*>(source.buffer), qint64(kInputBufferBytes));
    source.base.next_input_byte = source.buffer;
    if (got <= 0) {
        // The data ended before the end-of-image marker: say so, then end the image
        // as libjpeg suggests, so that it finishes with grey rows and the warning.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        source.buffer[0] = JOCTET(0xFF);
        source.buffer[1] = JOCTET(JPEG_EOI);
        source.base.bytes_in_buffer = 2;
    } else {
        source.base.bytes_in_buffer = size_t(got);
    }
    return TRUE;
}

static void SkipInput(j_decompress_ptr cinfo, long count) {
    auto& source = *reinterpret_cast<DeviceSource*>(cinfo->src);
    if (count <= 0)
        return;
    if (size_t(count) <= source.base.bytes_in_buffer) {
        source.base.next_input_byte += count;
        source.base.bytes_in_buffer -= size_t(count);
        return;
    }
    qint64 beyond = qint64(count) - qint64(source.base.bytes_in_buffer);
    source.base.bytes_in_buffer = 0;
    if (!source.device->isSequential()) {
        // Past the end is allowed: the next read then finds nothing and says so.
        source.device->seek(source.device->pos() + beyond);
        return;
    }
    while (beyond > 0) {
        FillInput(cinfo);
        const qint64 step = std::min<qint64>(beyond, qint64(source.base.bytes_in_buffer));
        source.base.next_input_byte += step;
        source.base.bytes_in_buffer -= size_t(step);
        beyond -= step;
        if (source.base.bytes_in_buffer == 2 && source.base.next_input_byte[0] == 0xFF &&
            source.base.next_input_byte[1] == JPEG_EOI)
            break;  // the inserted end marker: nothing left to skip
    }
}

static void TermSource(j_decompress_ptr) {}

}  // extern "C"

// The functions below run libjpeg under setjmp. They hold only plain data, so that a
// longjmp out of libjpeg leaves nothing to destroy; every Qt object lives outside.

bool Create(Session& s) {
    if (setjmp(s.error.jump))
        return false;
    jpeg_create_decompress(&s.info);
    s.created = true;
    return true;
}

bool ReadHeader(Session& s, JOCTET** icc, unsigned int* iccLength) {
    if (setjmp(s.error.jump))
        return false;
    jpeg_save_markers(&s.info, JPEG_COM, 0xFFFF);
    jpeg_save_markers(&s.info, JPEG_APP0 + 2, 0xFFFF);  // ICC profile
    if (jpeg_read_header(&s.info, TRUE) != JPEG_HEADER_OK)
        return false;
    ReadIccChunks(&s.info, icc, iccLength);
    return true;
}

bool PlanOutput(Session& s, unsigned int denominator, bool thumbnail) {
    if (setjmp(s.error.jump))
        return false;
    // CMYK comes out as stored (YCCK as CMYK) and is converted with its profile afterwards.
    const bool cmyk = s.info.jpeg_color_space == JCS_CMYK || s.info.jpeg_color_space == JCS_YCCK;
    s.info.out_color_space = cmyk ? JCS_CMYK : kRgb32Order;
    s.info.scale_num = 1;
    s.info.scale_denom = denominator;
    if (thumbnail && denominator > 1) {  // speed over the last bit of accuracy
        s.info.dct_method = JDCT_IFAST;
        s.info.do_fancy_upsampling = FALSE;
    }
    jpeg_calc_output_dimensions(&s.info);
    return true;
}

void CountWarning(JpegErrorManager& error, const char* text) {
    if (error.warnings++ == 0)
        std::snprintf(error.message, sizeof error.message, "%s", text);
}

bool ReadPixels(Session& s, unsigned char* bits, qsizetype bytesPerLine) {
    if (setjmp(s.error.jump))
        return false;
    s.error.countWarnings = true;
    jpeg_start_decompress(&s.info);
    JSAMPROW rows[kRowsPerCall];
    while (s.info.output_scanline < s.info.output_height) {
        const JDIMENSION first = s.info.output_scanline;
        const JDIMENSION count = std::min(kRowsPerCall, s.info.output_height - first);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = bits + qsizetype(first + i) * bytesPerLine;
        if (jpeg_read_scanlines(&s.info, rows, count) == 0)
            break;  // cannot happen with a source that never suspends; finishing then fails
    }
    if (ProgressionIncomplete(s.info))  // before finishing frees the progression state
        CountWarning(s.error, "Progressive JPEG ends before its last scan");
    // Reads on to the end-of-image marker, so that damage after the last row counts too.
    jpeg_finish_decompress(&s.info);
    // A damaged restart interval that decoded into fewer bits than it holds leaves its
    // rest uncounted when the reader had already met the restart marker: libjpeg then
    // never reports those bytes. In an intact file nothing is left over.
    if (DiscardedBytes(s.info) != 0)
        CountWarning(s.error, "Corrupt JPEG data: bytes left over in a restart interval");
    return true;
}

bool SupportedColourModel(const jpeg_decompress_struct& info) {
    if (info.data_precision != 8)
        return false;
    switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE: return info.num_components == 1;
    case JCS_YCbCr:
    case JCS_RGB: return info.num_components == 3;
    case JCS_CMYK:
    case JCS_YCCK: return info.num_components == 4;
    default: return false;
    }
}

// The largest reduction libjpeg offers cheaply that still yields at least `wanted`.
unsigned int ReductionFor(const jpeg_decompress_struct& info, QSize wanted) {
    if (wanted.isEmpty())
        return 1;
    for (const unsigned int denominator : {8u, 4u, 2u}) {
        const qint64 width = (qint64(info.image_width) + denominator - 1) / denominator;
        const qint64 height = (qint64(info.image_height) + denominator - 1) / denominator;
        if (width >= wanted.width() && height >= wanted.height())
            return denominator;
    }
    return 1;
}

// Half size when that keeps the longer side at least `longestSide`, else full size.
// libjpeg's reduced transform works block by block: at a quarter and below it loses fine
// colour texture that a smooth reduction keeps (a saturated colour pattern made for the
// purpose: 32 dB against the full photo reduced), at half size it stays close (39 dB
// there, 47-50 dB on photographs) while decoding a quarter of the pixels.
unsigned int ReductionTowards(const jpeg_decompress_struct& info, int longestSide) {
    if (longestSide <= 0)
        return 1;
    const qint64 longest = std::max(info.image_width, info.image_height);
    return (longest + 1) / 2 >= longestSide ? 2 : 1;
}

// What Qt's reader keeps besides the pixels: comments as texts, and the density.
void CopyTextsAndDensity(const jpeg_decompress_struct& info, QImage& image) {
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next) {
        if (marker->marker != JPEG_COM)
            continue;
        const QString text = QString::fromUtf8(reinterpret_cast<const char*>(marker->data), int(marker->data_length));
        const qsizetype colon = text.indexOf(QLatin1String(": "));
        if (colon == -1 || text.indexOf(QLatin1Char(' ')) < colon)
            image.setText(QStringLiteral("Description"), text);
        else
            image.setText(text.left(colon), text.mid(colon + 2));
    }
    if (info.density_unit == 1) {  // per inch
        image.setDotsPerMeterX(int(100. * info.X_density / 2.54));
        image.setDotsPerMeterY(int(100. * info.Y_density / 2.54));
    } else if (info.density_unit == 2) {  // per centimetre
        image.setDotsPerMeterX(int(100. * info.X_density));
        image.setDotsPerMeterY(int(100. * info.Y_density));
    }
}

}  // namespace

// A progressive file cut off between two scans (and given an end marker) decodes
// without a single warning, at reduced detail. The scan scripts encoders use send every
// coefficient down to its last bit, so a coefficient still waiting for a refinement
// pass, or a component without its DC scan, means scans are missing. (A hand-made
// script that stops refining early is legal JPEG; such a rare file is refused too.)
bool ProgressionIncomplete(const jpeg_decompress_struct& info) {
    if (!info.progressive_mode || !info.coef_bits)
        return false;
    for (int c = 0; c < info.num_components; ++c) {
        if (info.coef_bits[c][0] < 0)
            return true;
        for (int k = 0; k < DCTSIZE2; ++k)
            if (info.coef_bits[c][k] > 0)
                return true;
    }
    return false;
}

bool ReadIccChunks(const jpeg_decompress_struct* info, unsigned char** data, unsigned int* length) {
    constexpr unsigned int kOverhead = 14;  // "ICC_PROFILE\0", sequence number, count
    *data = nullptr;
    *length = 0;
    std::vector<jpeg_saved_marker_ptr> chunks;
    for (jpeg_saved_marker_ptr marker = info->marker_list; marker; marker = marker->next)
        if (marker->marker == JPEG_APP0 + 2 && marker->data_length >= kOverhead &&
            std::memcmp(marker->data, "ICC_PROFILE", 12) == 0)
            chunks.push_back(marker);
    std::vector<std::pair<int, int>> numbers;
    for (const jpeg_saved_marker_ptr chunk : chunks)
        numbers.emplace_back(chunk->data[12], chunk->data[13]);
    const bool numbered = IccChunksNumbered(numbers);
    if (numbered)
        std::sort(chunks.begin(), chunks.end(),
                  [](jpeg_saved_marker_ptr a, jpeg_saved_marker_ptr b) { return a->data[12] < b->data[12]; });
    size_t total = 0;
    for (const jpeg_saved_marker_ptr chunk : chunks)
        total += chunk->data_length - kOverhead;
    if (total == 0)
        return false;
    auto* profile = static_cast<unsigned char*>(std::malloc(total));
    if (!profile)
        return false;
    size_t at = 0;
    for (const jpeg_saved_marker_ptr chunk : chunks) {
        std::memcpy(profile + at, chunk->data + kOverhead, chunk->data_length - kOverhead);
        at += chunk->data_length - kOverhead;
    }
    // Taken in stored order, the chunks must at least give the profile its own length
    // (padding after it is allowed); otherwise they are not one profile.
    if (!numbered) {
        const quint32 declared = total >= 4 ? qFromBigEndian<quint32>(profile) : 0;
        if (declared < 128 || declared > total) {
            std::free(profile);
            return false;
        }
    }
    *data = profile;
    *length = static_cast<unsigned int>(total);
    return true;
}

JpegDecodeResult DecodeJpeg(QIODevice& device, const JpegDecodeRequest& request) {
    JpegDecodeResult out;
    if (!device.seek(0))
        return out;
    std::unique_ptr<Session, SessionDeleter> owner(new (std::nothrow) Session);
    if (!owner) {
        out.status = JpegDecodeStatus::OutOfMemory;
        return out;
    }
    Session& s = *owner;
    UseJpegErrors(s.info, s.error);
    if (!Create(s))
        return out;
    s.source.device = &device;
    s.source.base.init_source = InitSource;
    s.source.base.fill_input_buffer = FillInput;
    s.source.base.skip_input_data = SkipInput;
    s.source.base.resync_to_restart = jpeg_resync_to_restart;
    s.source.base.term_source = TermSource;
    s.source.base.next_input_byte = nullptr;
    s.source.base.bytes_in_buffer = 0;
    s.info.src = &s.source.base;

    // A header libjpeg cannot read is left to Qt's reader, which gives the same verdict
    // with its own message; so is every colour model besides grey, YCbCr, RGB, CMYK and YCCK.
    JOCTET* icc = nullptr;
    unsigned int iccLength = 0;
    if (!ReadHeader(s, &icc, &iccLength) || !SupportedColourModel(s.info)) {
        std::free(icc);
        // libjpeg refuses a 12-bit frame as it would a broken one; its SOF marker tells.
        if (device.seek(0)) {
            out.precision = JpegSamplePrecision(device);
            if (out.precision != 0 && out.precision != 8)
                out.status = JpegDecodeStatus::NotEightBit;
        }
        return out;
    }
    const QByteArray iccProfile = icc ? QByteArray(reinterpret_cast<const char*>(icc), qsizetype(iccLength)) : QByteArray();
    std::free(icc);

    out.sizeInFile = QSize(int(s.info.image_width), int(s.info.image_height));
    if (qint64(s.info.image_width) * s.info.image_height > request.maxPixels) {
        out.status = JpegDecodeStatus::TooLarge;
        return out;
    }
    const bool thumbnail = !request.thumbnailSize.isEmpty();
    const unsigned int reduction = thumbnail ? ReductionFor(s.info, request.thumbnailSize)
                                             : ReductionTowards(s.info, request.reduceTowardsLongestSide);
    if (!PlanOutput(s, reduction, thumbnail) || s.info.output_components != 4)
        return out;

    QImage image(int(s.info.output_width), int(s.info.output_height), QImage::Format_RGB32);
    if (image.isNull()) {
        out.status = JpegDecodeStatus::OutOfMemory;
        return out;
    }
    const bool read = ReadPixels(s, image.bits(), image.bytesPerLine());
    out.warnings = s.error.warnings;
    out.libjpegMessage = QString::fromLatin1(s.error.message);
    if (!read) {
        out.status = JpegDecodeStatus::Damaged;
        return out;
    }

    CopyTextsAndDensity(s.info, image);
    if (s.info.out_color_space == JCS_CMYK) {
        // Adobe's applications store CMYK inverted and mark it so, as viewers assume.
        const CmykToSrgb colours(iccProfile, s.info.saw_Adobe_marker);
        for (int y = 0; y < image.height(); ++y)
            colours.convert(image.scanLine(y), image.scanLine(y), image.width());
        image.setColorSpace(QColorSpace(QColorSpace::SRgb));
    } else if (!iccProfile.isEmpty()) {
        out.iccProfile = iccProfile;
        const QColorSpace colorSpace = QColorSpace::fromIccProfile(iccProfile);
        if (colorSpace.isValid())
            image.setColorSpace(colorSpace);
    }
    if (!request.thumbnailSize.isEmpty() && image.size() != request.thumbnailSize)
        image = image.scaled(request.thumbnailSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (image.isNull()) {
        out.status = JpegDecodeStatus::OutOfMemory;
        return out;
    }
    out.image = std::move(image);
    out.status = JpegDecodeStatus::Decoded;
    return out;
}

}  // namespace bildsiegel::imaging::detail
