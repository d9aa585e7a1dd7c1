/*
 * Encodes a Format_RGB32 or ARGB32 image as JPEG through libjpeg. It also reads an existing JPEG's
 * quantisation tables, sampling and progression, so that a re-encode can match them. EncodeJpeg
 * gathers comments, density and profile into a Plan of plain pointers and numbers. Compress then
 * runs libjpeg under setjmp in a fixed order: destination, input format, defaults, density,
 * tables, start, markers, rows, finish. ReadJpegSourceEncoding reads only a file's header and
 * estimates its quality from its luminance table.
 */
#include "imaging/JpegEncoder.h"

#include "imaging/JpegErrors.h"

#include <QColorSpace>
#include <QFile>
#include <QList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

extern "C" {
#include <jpeglib.h>
}

namespace bildsiegel::imaging::detail {

namespace {

// Format_RGB32 is the 32-bit value 0xffRRGGBB in native byte order.
constexpr J_COLOR_SPACE kRgb32Order = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;

// The most a marker segment holds.
constexpr int kMaxMarkerBytes = 65533;

constexpr int kRowsPerCall = 16;

struct Session {
    jpeg_compress_struct info{};
    JpegErrorManager error{};
    bool created = false;
    unsigned char* output = nullptr;  // the memory destination
    unsigned long outputSize = 0;
    // The caller's buffer; libjpeg moves to one of its own only when it runs out.
    unsigned char* given = nullptr;
};

struct SessionDeleter {
    void operator()(Session* session) const {
        if (session->created)
            jpeg_destroy_compress(&session->info);
        // output differs from given only when libjpeg outgrew the caller's buffer and allocated
        // its own; the caller's buffer belongs to the QByteArray in EncodeJpeg and is not freed
        // here.
        if (session->output != session->given)
            std::free(session->output);
        delete session;
    }
};

// Points into a QByteArray that EncodeJpeg keeps alive until Compress has written the segment.
struct Comment {
    const JOCTET* data;
    unsigned int length;
};

// Everything the protected part needs, as plain data.
struct Plan {
    const unsigned char* bits;
    qsizetype bytesPerLine;
    JDIMENSION width;
    JDIMENSION height;
    int quality;
    const JpegSourceEncoding* source;  // null: `quality`, 4:2:0, baseline
    UINT8 densityUnit;
    UINT16 densityX;
    UINT16 densityY;
    const Comment* comments;
    qsizetype commentCount;
    const JOCTET* icc;
    unsigned int iccLength;
};

// Runs libjpeg under setjmp with only plain data in scope, so that a longjmp out of
// libjpeg leaves nothing to destroy.
bool Create(Session& s) {
    if (setjmp(s.error.jump))
        return false;
    jpeg_create_compress(&s.info);
    // Set only once creation has succeeded, so the deleter never destroys a half-made compressor.
    s.created = true;
    return true;
}

// The source's tables and sampling where they fit the YCbCr output, else its estimated
// quality; progressive as the source was. Called under Compress's setjmp.
void UseSourceEncoding(jpeg_compress_struct& info, const JpegSourceEncoding& source) {
    // Fills every table first; the source's own tables then replace those they cover, and the
    // rest, such as a grey source's chroma, keep the estimated quality.
    jpeg_set_quality(&info, source.estimatedQuality, TRUE);
    if (source.ycbcr) {
        for (int c = 0; c < 3; ++c) {
            const int slot = source.tableSlot[size_t(c)];
            unsigned int table[DCTSIZE2];
            for (int k = 0; k < DCTSIZE2; ++k)
                table[k] = source.tables[size_t(slot)][size_t(k)];
            // Scale 100 keeps the values exactly, since (v * 100 + 50) / 100 = v; FALSE allows
            // entries above 255.
            jpeg_add_quant_table(&info, slot, table, 100, FALSE);
            info.comp_info[c].quant_tbl_no = slot;
            // The source's sampling, for example 2 x 2 for luminance and 1 x 1 for chroma,
            // replaces the default.
            info.comp_info[c].h_samp_factor = source.horizontalSampling[size_t(c)];
            info.comp_info[c].v_samp_factor = source.verticalSampling[size_t(c)];
        }
    } else if (source.luminanceSlot >= 0) {
        // A grey source's one table still serves the luminance of the colour output.
        unsigned int table[DCTSIZE2];
        for (int k = 0; k < DCTSIZE2; ++k)
            table[k] = source.tables[size_t(source.luminanceSlot)][size_t(k)];
        // jpeg_set_defaults gives slot 0 to the luminance component, so this replaces only its
        // table.
        jpeg_add_quant_table(&info, 0, table, 100, FALSE);
    }
    // Must follow jpeg_set_defaults, which clears any scan script; without this the output is
    // sequential.
    if (source.progressive)
        jpeg_simple_progression(&info);
}

bool Compress(Session& s, const Plan& plan) {
    if (setjmp(s.error.jump))
        return false;
    // libjpeg starts in the buffer EncodeJpeg put in s.output and s.outputSize, and on finishing
    // stores the final pointer and length back there.
    jpeg_mem_dest(&s.info, &s.output, &s.outputSize);
    s.info.image_width = plan.width;
    s.info.image_height = plan.height;
    s.info.input_components = 4;
    // Set before jpeg_set_defaults, which chooses the output colour space from the input one.
    s.info.in_color_space = kRgb32Order;
    jpeg_set_defaults(&s.info);
    // After jpeg_set_defaults, which would otherwise reset the density.
    s.info.density_unit = plan.densityUnit;
    s.info.X_density = plan.densityX;
    s.info.Y_density = plan.densityY;
    if (plan.source)
        UseSourceEncoding(s.info, *plan.source);
    else
        jpeg_set_quality(&s.info, plan.quality, TRUE);
    // TRUE writes all tables. Markers may be written only between here and the first scanline, so
    // comments and profile follow at once.
    jpeg_start_compress(&s.info, TRUE);
    for (qsizetype i = 0; i < plan.commentCount; ++i)
        jpeg_write_marker(&s.info, JPEG_COM, plan.comments[i].data, plan.comments[i].length);
    if (plan.iccLength > 0)
        jpeg_write_icc_profile(&s.info, plan.icc, plan.iccLength);
    JSAMPROW rows[kRowsPerCall];
    while (s.info.next_scanline < s.info.image_height) {
        const JDIMENSION first = s.info.next_scanline;
        const JDIMENSION count = std::min<JDIMENSION>(kRowsPerCall, s.info.image_height - first);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = const_cast<JSAMPROW>(plan.bits + qsizetype(first + i) * plan.bytesPerLine);
        if (jpeg_write_scanlines(&s.info, rows, count) == 0)
            return false;  // cannot happen with a memory destination
    }
    // Flushes the last data and the end marker, and sets s.output and s.outputSize to the final
    // buffer.
    jpeg_finish_compress(&s.info);
    return true;
}

// The density as Qt's writer records it: in dots per inch when the image's resolution
// is a whole number of them, else per centimetre.
void DensityOf(const QImage& image, Plan& plan) {
    // Both units are judged by their rounding error in dots per inch; the centimetre error is
    // scaled by 2.54. At 11811 dots per metre the inch error is 0.0012 against 0.56, so the
    // density is 300 per inch.
    const double perInchX = image.dotsPerMeterX() * 2.54 / 100.;
    const double perInchY = image.dotsPerMeterY() * 2.54 / 100.;
    const double inchError = std::abs(perInchX - qRound(perInchX)) + std::abs(perInchY - qRound(perInchY));
    const double cmError = (std::abs(image.dotsPerMeterX() / 100. - qRound(image.dotsPerMeterX() / 100.)) +
                            std::abs(image.dotsPerMeterY() / 100. - qRound(image.dotsPerMeterY() / 100.))) *
                           2.54;
    // A tie goes to centimetres: 10000 dots per metre has no error either way and becomes 100 per
    // centimetre.
    if (inchError < cmError) {
        plan.densityUnit = 1;
        plan.densityX = UINT16(qRound(perInchX));
        plan.densityY = UINT16(qRound(perInchY));
    } else {
        plan.densityUnit = 2;
        // Rounded to the nearest whole: 4001 dots per metre gives (4001 + 50) / 100 = 40.
        plan.densityX = UINT16((image.dotsPerMeterX() + 50) / 100);
        plan.densityY = UINT16((image.dotsPerMeterY() + 50) / 100);
    }
}

// The image's texts as comment segments, "key: value", in key order as Qt writes them.
QList<QByteArray> CommentsOf(const QImage& image) {
    QList<QByteArray> comments;
    QStringList keys = image.textKeys();
    std::sort(keys.begin(), keys.end());
    for (const QString& key : keys) {
        if (key.isEmpty())
            continue;
        QByteArray comment = key.toUtf8() + ": " + image.text(key).toUtf8();
        // A longer text is cut to one segment's capacity rather than spread over several.
        if (comment.size() > kMaxMarkerBytes)
            comment.truncate(kMaxMarkerBytes);
        comments.append(comment);
    }
    return comments;
}

// libjpeg's luminance table scaled to `quality`, as jpeg_set_quality makes it.
int ScaledStandardLuminance(int k, int quality) {
    static constexpr int kStandard[DCTSIZE2] = {
        16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
        14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
        18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
        49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    // jpeg_quality_scaling gives a percentage, 5000 / quality below 50 and 200 - 2 x quality from
    // 50 up; at quality 75 the scale is 50, so an entry of 16 becomes (800 + 50) / 100 = 8, within
    // the clamp to 1..255.
    const int scale = jpeg_quality_scaling(quality);
    return std::clamp((kStandard[k] * scale + 50) / 100, 1, 255);
}

// Tries every quality from 1 to 100 and keeps the one whose scaled table is nearest in summed
// absolute difference; with <= a tie goes to the higher quality.
int EstimateQuality(const std::array<std::uint16_t, 64>& table) {
    int best = 92;
    long bestError = -1;
    for (int quality = 1; quality <= 100; ++quality) {
        long error = 0;
        for (int k = 0; k < DCTSIZE2; ++k)
            error += std::abs(ScaledStandardLuminance(k, quality) - int(table[size_t(k)]));
        if (bestError < 0 || error <= bestError) {
            bestError = error;
            best = quality;
        }
    }
    return best;
}

struct HeaderSession {
    jpeg_decompress_struct info{};
    JpegErrorManager error{};
    bool created = false;
};

// Reads only up to the first scan, where the tables and component settings are known.
bool ReadHeader(HeaderSession& s, FILE* file) {
    if (setjmp(s.error.jump))
        return false;
    jpeg_create_decompress(&s.info);
    s.created = true;
    jpeg_stdio_src(&s.info, file);
    return jpeg_read_header(&s.info, TRUE) == JPEG_HEADER_OK;
}

}  // namespace

std::optional<JpegSourceEncoding> ReadJpegSourceEncoding(const QString& path) {
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "rbe");
    if (!file)
        return std::nullopt;
    auto session = std::make_unique<HeaderSession>();
    HeaderSession& s = *session;
    UseJpegErrors(s.info, s.error);
    std::optional<JpegSourceEncoding> out;
    // Only 8-bit frames count; for those and for an unreadable header alike, the decompressor is
    // still destroyed and the file closed below.
    if (ReadHeader(s, file) && s.info.data_precision == 8) {
        JpegSourceEncoding encoding;
        // Every table the header defined is copied by slot, whether or not a component uses it.
        for (int slot = 0; slot < NUM_QUANT_TBLS; ++slot) {
            const JQUANT_TBL* table = s.info.quant_tbl_ptrs[slot];
            if (!table)
                continue;
            encoding.tableDefined[size_t(slot)] = true;
            for (int k = 0; k < DCTSIZE2; ++k)
                encoding.tables[size_t(slot)][size_t(k)] = table->quantval[k];
        }
        const int firstSlot = s.info.comp_info[0].quant_tbl_no;
        if (firstSlot >= 0 && firstSlot < NUM_QUANT_TBLS && encoding.tableDefined[size_t(firstSlot)]) {
            encoding.luminanceSlot = firstSlot;
            encoding.estimatedQuality = EstimateQuality(encoding.tables[size_t(firstSlot)]);
        }
        encoding.progressive = s.info.progressive_mode;
        // The tables and sampling are reused only for a three-component YCbCr source whose every
        // component's slot holds a table; otherwise ycbcr stays false and the partly filled fields
        // go unused.
        encoding.ycbcr = s.info.jpeg_color_space == JCS_YCbCr && s.info.num_components == 3;
        for (int c = 0; encoding.ycbcr && c < 3; ++c) {
            const jpeg_component_info& component = s.info.comp_info[c];
            const int slot = component.quant_tbl_no;
            if (slot < 0 || slot >= NUM_QUANT_TBLS || !s.info.quant_tbl_ptrs[slot]) {
                encoding.ycbcr = false;
                break;
            }
            encoding.tableSlot[size_t(c)] = slot;
            encoding.horizontalSampling[size_t(c)] = component.h_samp_factor;
            encoding.verticalSampling[size_t(c)] = component.v_samp_factor;
        }
        out = encoding;
    }
    if (s.created)
        jpeg_destroy_decompress(&s.info);
    std::fclose(file);
    return out;
}

bool EncodeJpegAccepts(QImage::Format format) {
    // Both store 0xAARRGGBB; the X input order ignores the top byte, so ARGB32's alpha is dropped
    // without blending.
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32;
}

std::optional<QByteArray> EncodeJpeg(const QImage& image, const JpegEncoding& encoding) {
    if (image.isNull() || !EncodeJpegAccepts(image.format()))
        return std::nullopt;
    std::unique_ptr<Session, SessionDeleter> owner(new (std::nothrow) Session);
    if (!owner)
        return std::nullopt;
    Session& s = *owner;
    UseJpegErrors(s.info, s.error);
    if (!Create(s))
        return std::nullopt;

    const QList<QByteArray> commentTexts = CommentsOf(image);
    QList<Comment> comments;
    for (const QByteArray& text : commentTexts)
        comments.append({reinterpret_cast<const JOCTET*>(text.constData()), static_cast<unsigned int>(text.size())});
    // Empty when the image's colour space has no profile; iccLength is then 0 and no profile
    // segment is written.
    const QByteArray icc = image.colorSpace().iccProfile();

    Plan plan{};
    plan.bits = image.constBits();
    plan.bytesPerLine = image.bytesPerLine();
    plan.width = JDIMENSION(image.width());
    plan.height = JDIMENSION(image.height());
    plan.quality = std::clamp(encoding.quality, 1, 100);
    plan.source = encoding.source ? &*encoding.source : nullptr;
    DensityOf(image, plan);
    plan.comments = comments.constData();
    plan.commentCount = comments.size();
    plan.icc = reinterpret_cast<const JOCTET*>(icc.constData());
    plan.iccLength = static_cast<unsigned int>(icc.size());
    // Encoded straight into the bytes returned whenever 4 bits a pixel hold them: libjpeg's
    // own buffer would start at 4 KB, double with the old copy held at each step, and be
    // copied once more here, all beside the full frame.
    QByteArray bytes(qsizetype(image.width()) * image.height() / 2 + (qsizetype(64) << 10), Qt::Uninitialized);
    s.given = s.output = reinterpret_cast<unsigned char*>(bytes.data());
    s.outputSize = static_cast<unsigned long>(bytes.size());
    if (!Compress(s, plan) || !s.output || s.outputSize == 0)
        return std::nullopt;
    if (s.output == s.given) {
        bytes.truncate(qsizetype(s.outputSize));
        bytes.squeeze();
        return bytes;
    }
    // libjpeg outgrew the given buffer: its data is copied out, and the deleter frees libjpeg's
    // buffer afterwards.
    return QByteArray(reinterpret_cast<const char*>(s.output), qsizetype(s.outputSize));
}

}  // namespace bildsiegel::imaging::detail
