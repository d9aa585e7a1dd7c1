/*
 * Test fixtures that build image, ICC profile and container bytes for the imaging tests, and read
 * some back. Qt, libjpeg, libtiff, lcms2 and Exiv2 are each used directly. Some fixtures produce
 * well-formed files with chosen encoder settings. Others splice hand-built segments, chunks or
 * tags into existing bytes so tests can present unusual or malformed input. The functions share no
 * state, except that the profile helpers pass lcms transforms to table samplers through an opaque
 * cargo pointer.
 */
#include "Fixtures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QPainter>

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <cstdlib>
#include <stdexcept>

extern "C" {
#include <jpeglib.h>
}

#include <QTemporaryDir>

#include <tiffio.h>

namespace bildsiegel::imaging::testing {

QString DataPath(const QString& name) {
    // The data folder comes from a build-time macro, so the result is that folder, a slash, then
    // the name with no normalising.
    return QStringLiteral(BILDSIEGEL_IMAGING_TEST_DATA "/") + name;
}

QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // Both an open failure and a short write throw, so a test never goes on with a half-written
    // fixture.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write fixture " + path.toStdString());
}

// Encodes through QImageWriter into an in-memory buffer; quality and progressive are passed
// straight to the writer, and a failed write throws.
QByteArray Encode(const QImage& image, const char* format, int quality, bool progressive) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(image))
        throw std::runtime_error("cannot encode fixture");
    return bytes;
}

// Parses the encoded bytes with Exiv2, lets the callback change the metadata, writes it back into
// Exiv2's in-memory io and returns the whole rewritten buffer.
QByteArray EditMetadata(const QByteArray& encoded, const std::function<void(Exiv2::Image&)>& edit) {
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(encoded.constData()), encoded.size());
    image->readMetadata();
    edit(*image);
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    // The io is reopened and rewound so that the read below starts at byte zero and covers the
    // full buffer.
    io.open();
    io.seek(0, Exiv2::BasicIo::beg);
    const Exiv2::DataBuf data = io.read(io.size());
    io.close();
    return QByteArray(reinterpret_cast<const char*>(data.pData_), int(data.size_));
}

QByteArray EncodeWithLibjpeg(const QImage& image, const JpegRecipe& recipe) {
    const bool grey = recipe.model == JpegRecipe::Model::Grey;
    // Grey input becomes one 8-bit channel and everything else packed RGB, matching
    // input_components and in_color_space below, so each scanline can be passed to libjpeg
    // unchanged.
    const QImage source = image.convertToFormat(grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);  // a bad recipe ends the test program: fine for a fixture
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = JDIMENSION(source.width());
    info.image_height = JDIMENSION(source.height());
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    // Defaults must come before the overrides below, because jpeg_set_defaults and
    // jpeg_set_colorspace reset sampling factors. For YCbCr the luma component defaults to 2x2.
    jpeg_set_defaults(&info);
    if (recipe.model == JpegRecipe::Model::Rgb)
        jpeg_set_colorspace(&info, JCS_RGB);
    jpeg_set_quality(&info, recipe.quality, TRUE);
    // With luma set to 1x1, chroma keeps full resolution. halfChroma instead leaves luma at 2x1,
    // so chroma is halved horizontally only.
    if (recipe.fullChroma)
        info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 1;
    if (recipe.halfChroma)
        info.comp_info[0].v_samp_factor = 1;
    if (grey)
        info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = recipe.greySampling;
    info.arith_code = recipe.arithmetic ? TRUE : FALSE;
    info.restart_in_rows = recipe.restartRows;
    info.optimize_coding = recipe.optimised ? TRUE : FALSE;
    if (recipe.progressive)
        jpeg_simple_progression(&info);
    // jpeg_mem_dest grows a malloc'd buffer, which is copied into the QByteArray and then released
    // with free.
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uchar*>(source.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(outSize));
    std::free(out);
    return bytes;
}

namespace {

// Uses two passes: the first call only reports the size, and the second fills a buffer of that
// size. The profile handle is closed here, so callers must not use it afterwards.
QByteArray Saved(cmsHPROFILE profile) {
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(qsizetype(size), '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// The sampler's cargo is a transform that maps one grid node per call. Returning TRUE lets
// sampling go on to the next node.
int SampleThrough(const cmsUInt16Number in[], cmsUInt16Number out[], void* transform) {
    cmsDoTransform(static_cast<cmsHTRANSFORM>(transform), in, out, 1);
    return TRUE;
}

// A table-based profile of the given device space, its tables sampled into and out of
// Lab (v4 encoding, as the tables hold it).
struct Sampler {
    // Sampler callback invoked for each grid node of a colour lookup table.
    cmsSAMPLER16 sample;
    // Opaque pointer handed back to the callback; the profile builders pass an lcms transform.
    void* cargo;
};

// Builds a profile whose device-to-Lab and Lab-to-device directions are both 16-bit lookup tables
// filled by the samplers. CMYK spaces are marked as output devices, and every other space as a
// display.
QByteArray TableProfile(cmsColorSpaceSignature space, int channels, Sampler toLab, Sampler fromLab,
                        const char* description) {
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 4.3);
    cmsSetDeviceClass(profile, space == cmsSigCmykData ? cmsSigOutputClass : cmsSigDisplayClass);
    cmsSetColorSpace(profile, space);
    cmsSetPCS(profile, cmsSigLabData);
    cmsPipeline* toPcs = cmsPipelineAlloc(nullptr, cmsUInt32Number(channels), 3);
    // Nine grid points per input channel means 729 nodes for RGB or 6561 for CMYK, and the sampler
    // is called once per node.
    cmsStage* forward = cmsStageAllocCLut16bit(nullptr, 9, cmsUInt32Number(channels), 3, nullptr);
    cmsStageSampleCLut16bit(forward, toLab.sample, toLab.cargo, 0);
    // Identity curves around each table: the form an ICC v4 table tag takes.
    cmsPipelineInsertStage(toPcs, cmsAT_END, cmsStageAllocToneCurves(nullptr, cmsUInt32Number(channels), nullptr));
    cmsPipelineInsertStage(toPcs, cmsAT_END, forward);
    cmsPipelineInsertStage(toPcs, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsPipeline* fromPcs = cmsPipelineAlloc(nullptr, 3, cmsUInt32Number(channels));
    // The Lab-to-CMYK table uses 17 points per Lab axis, while other spaces use 9.
    cmsStage* backward = cmsStageAllocCLut16bit(nullptr, channels == 4 ? 17 : 9, 3, cmsUInt32Number(channels), nullptr);
    cmsStageSampleCLut16bit(backward, fromLab.sample, fromLab.cargo, 0);
    cmsPipelineInsertStage(fromPcs, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsPipelineInsertStage(fromPcs, cmsAT_END, backward);
    cmsPipelineInsertStage(fromPcs, cmsAT_END, cmsStageAllocToneCurves(nullptr, cmsUInt32Number(channels), nullptr));
    // The same pipeline serves intents 0 and 1 in each direction.
    for (const cmsTagSignature tag : {cmsSigAToB0Tag, cmsSigAToB1Tag})
        cmsWriteTag(profile, tag, toPcs);
    for (const cmsTagSignature tag : {cmsSigBToA0Tag, cmsSigBToA1Tag})
        cmsWriteTag(profile, tag, fromPcs);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsMLU* text = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(text, "en", "US", description);
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, text);
    cmsWriteTag(profile, cmsSigCopyrightTag, text);
    cmsMLUfree(text);
    cmsPipelineFree(toPcs);
    cmsPipelineFree(fromPcs);
    return Saved(profile);
}

// The press: R = (1 - C) (1 - 0.9 K), and so on; back, K takes half the grey.
int PressToLab(const cmsUInt16Number in[], cmsUInt16Number out[], void* srgbToLab) {
    // Example: C=M=Y=0 with full K gives each RGB channel 65535 * 0.1, about 6554, so K alone
    // stops short of black.
    const double k = in[3] / 65535.0;
    cmsUInt16Number rgb[3];
    for (int i = 0; i < 3; ++i)
        rgb[i] = cmsUInt16Number(std::lround(65535.0 * (1 - in[i] / 65535.0) * (1 - 0.9 * k)));
    cmsDoTransform(static_cast<cmsHTRANSFORM>(srgbToLab), rgb, out, 1);
    return TRUE;
}

// Inverts the press model: K is half the darkness of the brightest RGB channel scaled by 1/0.9,
// and C, M and Y are solved from the forward formula and clamped. Example: mid-grey 0.5 gives k =
// 0.5 * 0.5 / 0.9 ≈ 0.278, 1 - 0.9k = 0.75 and C = 1 - 0.5 / 0.75 ≈ 0.333. Run forward, (1 -
// 0.333) * 0.75 gives 0.5 back.
int LabToPress(const cmsUInt16Number in[], cmsUInt16Number out[], void* labToSrgb) {
    cmsUInt16Number rgb[3];
    cmsDoTransform(static_cast<cmsHTRANSFORM>(labToSrgb), in, rgb, 1);
    const double most = std::max({rgb[0], rgb[1], rgb[2]}) / 65535.0;
    const double k = std::min(1.0, 0.5 * (1 - most) / 0.9);
    for (int i = 0; i < 3; ++i)
        out[i] = cmsUInt16Number(std::lround(65535.0 * std::clamp(1 - rgb[i] / 65535.0 / (1 - 0.9 * k), 0.0, 1.0)));
    out[3] = cmsUInt16Number(std::lround(65535.0 * k));
    return TRUE;
}

}  // namespace

// Builds a matrix-and-curve RGB profile from D65 white, the given primaries and gamma 2.2, then
// resamples it through Lab into table form.
QByteArray LutRgbProfile() {
    const cmsCIExyY d65{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE matrix = cmsCreateRGBProfile(&d65, &primaries, curves);
    cmsFreeToneCurve(gamma);
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM toLab = cmsCreateTransform(matrix, TYPE_RGB_16, lab, TYPE_Lab_16, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    cmsHTRANSFORM fromLab = cmsCreateTransform(lab, TYPE_Lab_16, matrix, TYPE_RGB_16, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    const QByteArray profile =
        TableProfile(cmsSigRgbData, 3, {SampleThrough, toLab}, {SampleThrough, fromLab}, "Table RGB (test)");
    // The transforms and source profiles are only needed while TableProfile samples them, so they
    // are released after it returns.
    cmsDeleteTransform(toLab);
    cmsDeleteTransform(fromLab);
    cmsCloseProfile(lab);
    cmsCloseProfile(matrix);
    return profile;
}

// sRGB supplies the link to Lab, and the press formulas above turn it into CMYK tables.
QByteArray LutCmykProfile() {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM toLab = cmsCreateTransform(srgb, TYPE_RGB_16, lab, TYPE_Lab_16, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    cmsHTRANSFORM fromLab = cmsCreateTransform(lab, TYPE_Lab_16, srgb, TYPE_RGB_16, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    const QByteArray profile =
        TableProfile(cmsSigCmykData, 4, {PressToLab, toLab}, {LabToPress, fromLab}, "Table CMYK press (test)");
    cmsDeleteTransform(toLab);
    cmsDeleteTransform(fromLab);
    cmsCloseProfile(lab);
    cmsCloseProfile(srgb);
    return profile;
}

// ink holds width*height pixels row by row, with four bytes per pixel, and is read from the start
// of each row.
QByteArray EncodeCmykWithLibjpeg(const std::vector<uchar>& ink, int width, int height, const CmykRecipe& recipe) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, recipe.ycck ? JCS_YCCK : JCS_CMYK);
    info.write_Adobe_marker = recipe.adobe ? TRUE : FALSE;
    jpeg_set_quality(&info, recipe.quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // The ICC profile is written after jpeg_start_compress and before any scanline, which is when
    // libjpeg accepts extra markers.
    if (!recipe.icc.isEmpty())
        jpeg_write_icc_profile(&info, reinterpret_cast<const JOCTET*>(recipe.icc.constData()), unsigned(recipe.icc.size()));
    std::vector<uchar> row(size_t(width) * 4);
    while (info.next_scanline < info.image_height) {
        const uchar* from = ink.data() + size_t(info.next_scanline) * size_t(width) * 4;
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = recipe.adobe ? uchar(255 - from[i]) : from[i];
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(outSize));
    std::free(out);
    return bytes;
}

QImage Noise(int width, int height, quint32 seed) {
    QImage image(width, height, QImage::Format_RGB32);
    quint32 state = seed;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // A linear congruential step that wraps modulo 2^32. Red takes the top 8 bits of the
            // state, green mixes x with the top 4 bits, and blue is a plain ramp in y, so the same
            // seed always yields the same image.
            state = state * 1664525u + 1013904223u;
            image.setPixel(x, y, qRgb(int(state >> 24), (x * 7 + int(state >> 28)) & 255, (y * 5) & 255));
        }
    return image;
}

QImage Quadrants() {
    // Each 24x16 quadrant is filled: red top left, green top right, blue bottom left and white
    // bottom right. Together the fills cover every pixel.
    QImage image(48, 32, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 24, 16, QColor(255, 0, 0));
    painter.fillRect(24, 0, 24, 16, QColor(0, 255, 0));
    painter.fillRect(0, 16, 24, 16, QColor(0, 0, 255));
    painter.fillRect(24, 16, 24, 16, QColor(255, 255, 255));
    return image;
}

// Builds the stored pixels that the EXIF orientation tag would turn back into upright.
// Orientations 5 to 8 swap width and height. Example: orientation 6 on a 48x32 image gives a 32x48
// stored image where stored(x, y) = upright(47 - y, x). Values below 2 copy the pixels unchanged.
QImage StoredForOrientation(const QImage& upright, int orientation) {
    const int w = upright.width();
    const int h = upright.height();
    const bool transposed = orientation >= 5;
    QImage stored(transposed ? h : w, transposed ? w : h, upright.format());
    for (int y = 0; y < stored.height(); ++y) {
        for (int x = 0; x < stored.width(); ++x) {
            int ux = x, uy = y;
            switch (orientation) {
            case 2: ux = w - 1 - x; break;
            case 3: ux = w - 1 - x; uy = h - 1 - y; break;
            case 4: uy = h - 1 - y; break;
            case 5: ux = y; uy = x; break;
            case 6: ux = w - 1 - y; uy = x; break;
            case 7: ux = w - 1 - y; uy = h - 1 - x; break;
            case 8: ux = y; uy = h - 1 - x; break;
            default: break;
            }
            stored.setPixel(x, y, upright.pixel(ux, uy));
        }
    }
    return stored;
}

namespace {

// A bitwise reflected CRC-32, the checksum that PNG chunks carry. The expression 0u - (crc & 1u)
// is either all ones or zero, so it applies the polynomial only when the low bit is set.
quint32 Crc32(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= static_cast<unsigned char>(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

void AppendBigEndian(QByteArray& out, quint32 value) {
    out.append(char(value >> 24)).append(char(value >> 16)).append(char(value >> 8)).append(char(value));
}

// Writes a PNG chunk: the big-endian length of the data alone, the type and data, then a CRC taken
// over type and data together, never over the length.
void AppendChunk(QByteArray& out, const char type[4], const QByteArray& data) {
    AppendBigEndian(out, quint32(data.size()));
    const QByteArray typed = QByteArray(type, 4) + data;
    out += typed;
    AppendBigEndian(out, Crc32(typed));
}

}  // namespace

// Produces a PNG whose header declares the given size over a tiny data stream, so that a decoder
// trusting the header would try to allocate width*height*4 bytes.
QByteArray PngDeclaring(quint32 width, quint32 height) {
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    AppendBigEndian(header, width);
    AppendBigEndian(header, height);
    header.append(char(8)).append(char(6)).append(char(0)).append(char(0)).append(char(0));  // 8-bit RGBA
    AppendChunk(png, "IHDR", header);
    // A zlib stream of a few zero bytes: a bomb inflates from tiny data.
    AppendChunk(png, "IDAT", QByteArray::fromHex("789c636000000001000100"));
    AppendChunk(png, "IEND", {});
    return png;
}

// Only the first IFD of a little-endian TIFF is searched. The first entry carrying the tag is
// rewritten in place as a single LONG, and the tag not being found throws.
QByteArray WithTiffTag(const QByteArray& tiff, quint16 tag, quint32 value) {
    const auto le = [&tiff](qsizetype at, int size) {
        quint32 v = 0;
        for (int i = 0; i < size; ++i)
            v |= quint32(static_cast<unsigned char>(tiff[at + i])) << (8 * i);
        return v;
    };
    if (!tiff.startsWith("II"))
        throw std::runtime_error("WithTiffTag: not a little-endian TIFF");
    QByteArray out = tiff;
    const quint32 directory = le(4, 4);
    const quint32 count = le(directory, 2);
    for (quint32 i = 0; i < count; ++i) {
        // IFD entries are 12 bytes each and follow the 2-byte entry count: tag, type, count, then
        // the value field.
        const qsizetype entry = directory + 2 + 12 * i;
        if (le(entry, 2) != tag)
            continue;
        const char replacement[10] = {4, 0, 1, 0, 0, 0, char(value), char(value >> 8), char(value >> 16),
                                      char(value >> 24)};  // LONG, count 1, the value
        out.replace(entry + 2, 10, QByteArray(replacement, 10));
        return out;
    }
    throw std::runtime_error("WithTiffTag: no such tag");
}

QByteArray JpegCompressedTiff(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    // libtiff writes to a path, so the file goes into a temporary folder, and that folder is
    // removed only after ReadBytes has loaded it.
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("jpeg.tif")));
    TIFF* tiff = TIFFOpen(path.constData(), "w");
    if (!tiff)
        throw std::runtime_error("cannot write fixture");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(rgb.width()));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(rgb.height()));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
    TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, 90);
    // One strip holds the whole image.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(rgb.height()));
    for (int y = 0; y < rgb.height(); ++y)
        TIFFWriteScanline(tiff, const_cast<uchar*>(rgb.constScanLine(y)), uint32_t(y), 0);
    TIFFClose(tiff);
    return ReadBytes(QFile::decodeName(path));
}

// Inserts one APP2 ICC segment, numbered 1 of 1, directly after the two-byte SOI. The identifier
// is 12 bytes including its terminating NUL. The length field counts itself, so the profile must
// be at most 65519 bytes to fit.
QByteArray WithIccSegment(const QByteArray& jpeg, const QByteArray& profile) {
    QByteArray payload = QByteArray("ICC_PROFILE", 12);
    payload.append(char(1)).append(char(1));
    payload += profile;
    QByteArray segment("\xFF\xE2", 2);
    const int length = payload.size() + 2;
    segment.append(char(length >> 8)).append(char(length & 0xFF));
    segment += payload;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

namespace {

// Builds a JPEG marker segment whose big-endian length counts the two length bytes plus the
// payload.
QByteArray Segment(int marker, const QByteArray& payload) {
    const int length = payload.size() + 2;
    return QByteArray("\xFF", 1).append(char(marker)).append(char(length >> 8)).append(char(length & 0xFF)) + payload;
}

}  // namespace

// Splits the profile into one APP2 chunk per pair, writing each (sequence, count) pair exactly as
// given. This lets tests produce duplicate, missing or out-of-range numbering.
QByteArray WithIccChunks(const QByteArray& jpeg, const QByteArray& profile, const std::vector<std::pair<int, int>>& numbers) {
    QByteArray chunks;
    // Uses ceiling division, so for example 1000 bytes over 3 chunks gives parts of 334, 334 and
    // 332 bytes.
    const qsizetype part = (profile.size() + qsizetype(numbers.size()) - 1) / qsizetype(numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i)
        chunks += Segment(0xE2, QByteArray("ICC_PROFILE", 12).append(char(numbers[i].first)).append(char(numbers[i].second)) +
                                    profile.mid(qsizetype(i) * part, part));
    // The chunks go after any APP0 or APP1 segments that directly follow SOI, which keeps JFIF or
    // Exif first.
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && uchar(jpeg[at]) == 0xFF && (uchar(jpeg[at + 1]) == 0xE0 || uchar(jpeg[at + 1]) == 0xE1))
        at += 2 + ((uchar(jpeg[at + 2]) << 8) | uchar(jpeg[at + 3]));
    return jpeg.left(at) + chunks + jpeg.mid(at);
}

// Assembles, byte by byte, a minimal extended-sequential (SOF1) stream with one quantisation
// table, a DC and an AC Huffman table, a scan header, a single entropy byte and EOI.
QByteArray TwelveBitJpeg() {
    const QByteArray oneCode = QByteArray(1, '\1') + QByteArray(15, '\0') + QByteArray(1, '\0');  // one 1-bit code, symbol 0
    QByteArray jpeg("\xFF\xD8", 2);
    jpeg += Segment(0xDB, QByteArray(1, '\0') + QByteArray(64, '\1'));
    jpeg += Segment(0xC1, QByteArray("\x0C\x00\x08\x00\x08\x03\x01\x11\x00\x02\x11\x00\x03\x11\x00", 15));
    jpeg += Segment(0xC4, QByteArray(1, '\x00') + oneCode);  // DC: difference 0
    jpeg += Segment(0xC4, QByteArray(1, '\x10') + oneCode);  // AC: end of block
    jpeg += Segment(0xDA, QByteArray("\x03\x01\x00\x02\x00\x03\x00\x00\x3F\x00", 10));
    // Three blocks of two 1-bit codes, padded with ones.
    return jpeg.append(char(0x03)).append("\xFF\xD9", 2);
}

// Creates a header-only v4 profile of 132 bytes: the 128-byte header, then a zero tag count. Only
// the size, version, class, colour space, PCS and signature fields are set, so colorSpace must be
// exactly 4 bytes.
QByteArray BareIccProfile(const char colorSpace[4]) {
    QByteArray profile(132, '\0');
    const quint32 size = quint32(profile.size());
    for (int i = 0; i < 4; ++i)
        profile[i] = char(size >> (24 - 8 * i));
    profile.replace(8, 4, QByteArray("\x04\x30\x00\x00", 4));  // version 4.3
    profile.replace(12, 4, "prtr");
    profile.replace(16, 4, QByteArray(colorSpace, 4));
    profile.replace(20, 4, "Lab ");
    profile.replace(36, 4, "acsp");
    return profile;  // tag count 0 at offset 128
}

// Alpha is ignored. Example: with tolerance 2, pixels differing by 2 in red and 0 elsewhere are
// near, and a difference of 3 in any single channel is not.
bool Near(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

QStringList LeftoverTemporaries(const QString& folder) {
    // Hidden and System are included so that dot-prefixed files are listed too; folders are not
    // listed.
    return QDir(folder).entryList({QStringLiteral(".bildsiegel-*")}, QDir::Files | QDir::Hidden | QDir::System);
}

// Reads the quantised DCT coefficients without decoding pixels. An unopenable file returns an
// empty result, and libjpeg's standard error handler ends the program on a corrupt stream.
JpegBlocks ReadJpegBlocks(const QString& path) {
    JpegBlocks out;
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return out;
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(&info);
    out.maxH = info.max_h_samp_factor;
    out.maxV = info.max_v_samp_factor;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        out.h.push_back(component.h_samp_factor);
        out.v.push_back(component.v_samp_factor);
        out.widthInBlocks.push_back(int(component.width_in_blocks));
        out.heightInBlocks.push_back(int(component.height_in_blocks));
        // Each component's blocks are flattened row by row, with 64 coefficients per block in
        // libjpeg's natural block order.
        std::vector<JCOEF>& all = out.blocks.emplace_back();
        for (JDIMENSION y = 0; y < component.height_in_blocks; ++y) {
            // Each block row is fetched from the virtual array read-only, one row at a time.
            JBLOCKARRAY row = (*info.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&info), arrays[c], y, 1, FALSE);
            for (JDIMENSION x = 0; x < component.width_in_blocks; ++x)
                all.insert(all.end(), row[0][x], row[0][x] + DCTSIZE2);
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return out;
}

}  // namespace bildsiegel::imaging::testing
