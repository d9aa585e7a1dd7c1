#include "imaging/JpegKeepingBlocks.h"

#include "imaging/ImageFormats.h"
#include "imaging/ImageReader.h"
#include "imaging/JpegBlockTransform.h"
#include "imaging/JpegDecoder.h"
#include "imaging/MarkColours.h"
#include "imaging/Upright.h"
#include "watermark/Blend.h"

#include <QFile>
#include <QImageReader>
#include <QLoggingCategory>

#include <algorithm>
#include <bit>
#include <cmath>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/stat.h>

extern "C" {
#include <jpeglib.h>
// For the marker reader's state, which libjpeg documents as readable by applications.
#include <jpegint.h>
#include <jerror.h>
}

namespace bildsiegel::imaging {

namespace {

Q_LOGGING_CATEGORY(lcJpegPath, "bildsiegel.jpeg", QtInfoMsg)

// The engine's B,G,R,A byte order, with libjpeg's promise of 0xFF in the A byte.
constexpr J_COLOR_SPACE kEngineOrder = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRA : JCS_EXT_ARGB;

struct ErrorManager {
    jpeg_error_mgr base;  // first, so that cinfo->err is this struct
    std::jmp_buf jump;
    bool countWarnings = false;
    int warnings = 0;
};

extern "C" {

static void OnError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

static void OnMessage(j_common_ptr cinfo, int level) {
    auto* error = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (level < 0 && error->countWarnings && !detail::WarnsAboutAppSegment(cinfo->err->msg_code))
        ++error->warnings;
}

static void OnOutput(j_common_ptr) {}

}  // extern "C"

// How stored pixels are turned upright: mirror and flip first, then a quarter turn
// clockwise, as the reader does it.
struct Orientation {
    bool mirror = false;
    bool flip = false;
    bool rotate = false;
    int width = 0;   // stored
    int height = 0;

    explicit Orientation(QImageIOHandler::Transformations t, int w, int h)
        : mirror(t & QImageIOHandler::TransformationMirror), flip(t & QImageIOHandler::TransformationFlip),
          rotate(t & QImageIOHandler::TransformationRotate90), width(w), height(h) {}

    bool identity() const { return !mirror && !flip && !rotate; }
    Size upright() const { return rotate ? Size{height, width} : Size{width, height}; }
    Point toUpright(int sx, int sy) const {
        const int x = mirror ? width - 1 - sx : sx;
        const int y = flip ? height - 1 - sy : sy;
        return rotate ? Point{height - 1 - y, x} : Point{x, y};
    }
    Point toStored(int ux, int uy) const {
        const int x = rotate ? uy : ux;
        const int y = rotate ? height - 1 - ux : uy;
        return {mirror ? width - 1 - x : x, flip ? height - 1 - y : y};
    }
};

// Per MCU row of the stored frame, the MCU columns [begin, end) the layer reaches.
struct TouchedColumns {
    int begin = 0;
    int end = 0;
};

std::vector<TouchedColumns> FindTouchedMcus(const PreparedWatermark& placed, const Orientation& orientation,
                                            int mcuWidth, int mcuHeight) {
    const int mcuRows = (orientation.height + mcuHeight - 1) / mcuHeight;
    std::vector<TouchedColumns> touched(static_cast<size_t>(mcuRows));
    const ImageView layer = placed.layer.view();
    if (layer.empty())
        return touched;
    const Size upright = orientation.upright();
    const std::vector<CoveredSpan>& covered = placed.layer.covered();
    const bool haveSpans = covered.size() == size_t(layer.height);
    const auto mark = [&](int x0, int x1, int y0, int y1) {  // a stored rectangle, inclusive
        const int c0 = x0 / mcuWidth, c1 = x1 / mcuWidth + 1;
        for (int row = y0 / mcuHeight; row <= y1 / mcuHeight; ++row) {
            TouchedColumns& t = touched[size_t(row)];
            if (t.begin == t.end) {
                t = {c0, c1};
            } else {
                t.begin = std::min(t.begin, c0);
                t.end = std::max(t.end, c1);
            }
        }
    };
    const TileRange& tiles = placed.tiles;
    for (int row = tiles.firstRow; row <= tiles.lastRow; ++row)
        for (int column = tiles.firstColumn; column <= tiles.lastColumn; ++column) {
            const int left = placed.position.x + column * tiles.step.width;
            const int top = placed.position.y + row * tiles.step.height;
            for (int ly = 0; ly < layer.height; ++ly) {
                const int uy = top + ly;
                if (uy < 0 || uy >= upright.height)
                    continue;
                int begin = haveSpans ? covered[size_t(ly)].begin : 0;
                int end = haveSpans ? covered[size_t(ly)].end : layer.width;
                begin = std::max(begin + left, 0);
                end = std::min(end + left, upright.width);
                if (begin >= end)
                    continue;
                const Point a = orientation.toStored(begin, uy);
                const Point b = orientation.toStored(end - 1, uy);
                mark(std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y));
            }
        }
    return touched;
}

// One component's coefficients for the MCU row at hand only. A photograph in one sequential
// scan is decoded, marked and encoded again row by row, so its coefficients never have to
// be held whole (72 MB for 24 megapixels at 4:2:0, twice that at 4:4:4): libjpeg's
// coefficient arrays are these rings, which the decompressor fills and the compressor
// empties before the next row overwrites them.
struct BlockRing {
    JDIMENSION blocksPerRow = 0;
    JDIMENSION rows = 0;       // of the whole component, as libjpeg counts them
    JDIMENSION rowsHeld = 0;   // the most rows one access asks for
    JDIMENSION firstUnfilled = 0;
    JBLOCKROW storage = nullptr;
    JBLOCKROW* rowPointers = nullptr;  // per row of the component, into storage
};

// Plain data only below this point and inside the libjpeg calls, so that a longjmp out
// of libjpeg skips no destructor.
struct Session {
    ErrorManager error{};
    jpeg_decompress_struct coefficients{};  // the source's coefficients, changed in place
    jpeg_compress_struct output{};
    bool coefficientsCreated = false;
    bool outputCreated = false;
    FILE* coefficientFile = nullptr;
    jvirt_barray_ptr* arrays = nullptr;
    unsigned char* encoded = nullptr;
    unsigned long encodedSize = 0;
    // The buffer handed to libjpeg; it moves to one of its own (`encoded`) only when this
    // one runs out, and never frees ours.
    unsigned char* presized = nullptr;
    bool keepComments = true;

    BlockRing rings[MAX_COMPONENTS];
    int ringCount = 0;
    // What is written: the source's arrays, and for a grey photograph that takes a
    // coloured mark two more of neutral chroma (rings of our own).
    jvirt_barray_ptr written[MAX_COMPONENTS] = {};
    bool toColour = false;
    QByteArray colourIcc;  // the profile of a grey photograph written in colour
    JBLOCKARRAY (*libjpegAccess)(j_common_ptr, jvirt_barray_ptr, JDIMENSION, JDIMENSION, boolean) = nullptr;
    void (*realizeOwnArrays)(j_common_ptr) = nullptr;
    jpeg_progress_mgr stopBeforeFirstRow{};
    bool inputStarted = false;

    // The coefficients are the bulk of a photograph's memory: gone before the metadata step.
    void releaseCoefficients() {
        if (outputCreated)
            jpeg_destroy_compress(&output);
        if (coefficientsCreated)
            jpeg_destroy_decompress(&coefficients);
        outputCreated = coefficientsCreated = false;
        for (int i = 0; i < ringCount; ++i) {
            std::free(rings[i].storage);
            std::free(rings[i].rowPointers);
        }
        ringCount = 0;
    }

    ~Session() {
        releaseCoefficients();
        if (coefficientFile)
            std::fclose(coefficientFile);
        if (presized != encoded)
            std::free(presized);
        std::free(encoded);
    }
};

Session& SessionOf(j_common_ptr cinfo) { return *static_cast<Session*>(cinfo->client_data); }

extern "C" {

static jvirt_barray_ptr RequestRing(j_common_ptr cinfo, int, boolean, JDIMENSION blocksPerRow, JDIMENSION rows,
                                    JDIMENSION rowsPerAccess) {
    Session& s = SessionOf(cinfo);
    if (s.ringCount == MAX_COMPONENTS)
        ERREXIT(cinfo, JERR_VIRTUAL_BUG);
    BlockRing& ring = s.rings[s.ringCount++];
    ring = BlockRing{};
    ring.blocksPerRow = blocksPerRow;
    ring.rows = rows;
    ring.rowsHeld = rowsPerAccess;
    return reinterpret_cast<jvirt_barray_ptr>(&ring);
}

static void RealizeRings(j_common_ptr cinfo) {
    Session& s = SessionOf(cinfo);
    for (int i = 0; i < s.ringCount; ++i) {
        BlockRing& ring = s.rings[i];
        if (ring.storage)
            continue;
        ring.storage = static_cast<JBLOCKROW>(std::calloc(size_t(ring.rowsHeld) * ring.blocksPerRow, sizeof(JBLOCK)));
        ring.rowPointers = static_cast<JBLOCKROW*>(std::malloc(size_t(ring.rows) * sizeof(JBLOCKROW)));
        if (!ring.storage || !ring.rowPointers)
            ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
        for (JDIMENSION row = 0; row < ring.rows; ++row)
            ring.rowPointers[row] = ring.storage + size_t(row % ring.rowsHeld) * ring.blocksPerRow;
    }
    s.realizeOwnArrays(cinfo);
}

// Rows are handed out in order; a row first asked for writing starts zeroed, as the
// decoder expects of a fresh array.
static JBLOCKARRAY AccessRing(j_common_ptr cinfo, jvirt_barray_ptr array, JDIMENSION firstRow, JDIMENSION count,
                              boolean writable) {
    BlockRing& ring = *reinterpret_cast<BlockRing*>(array);
    const JDIMENSION end = firstRow + count;
    if (end > ring.rows || count > ring.rowsHeld || end + ring.rowsHeld < ring.firstUnfilled + count ||
        (!writable && end > ring.firstUnfilled))
        ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
    if (writable && end > ring.firstUnfilled) {
        for (JDIMENSION row = std::max(firstRow, ring.firstUnfilled); row < end; ++row)
            std::memset(ring.rowPointers[row], 0, size_t(ring.blocksPerRow) * sizeof(JBLOCK));
        ring.firstUnfilled = end;
    }
    return ring.rowPointers + firstRow;
}

static bool IsRing(Session& s, jvirt_barray_ptr array) {
    const auto* at = reinterpret_cast<const BlockRing*>(array);
    return at >= s.rings && at < s.rings + MAX_COMPONENTS;
}

// The source's arrays held whole by libjpeg beside neutral chroma rings of our own.
static JBLOCKARRAY AccessEither(j_common_ptr cinfo, jvirt_barray_ptr array, JDIMENSION firstRow, JDIMENSION count,
                                boolean writable) {
    Session& s = SessionOf(cinfo);
    if (IsRing(s, array))
        return AccessRing(cinfo, array, firstRow, count, writable);
    return s.libjpegAccess(cinfo, array, firstRow, count, writable);
}

// Lets jpeg_read_coefficients set the decoder up and return before it reads a row.
static void StopBeforeFirstRow(j_common_ptr cinfo) {
    Session& s = SessionOf(cinfo);
    s.inputStarted = true;
    s.coefficients.progress = nullptr;
    std::longjmp(s.error.jump, 1);
}

}  // extern "C"

void UseErrors(Session& s, jpeg_common_struct& info) {
    info.err = jpeg_std_error(&s.error.base);
    s.error.base.error_exit = OnError;
    s.error.base.emit_message = OnMessage;
    s.error.base.output_message = OnOutput;
}

bool ReadCoefficientHeader(Session& s) {
    if (setjmp(s.error.jump))
        return false;
    jpeg_create_decompress(&s.coefficients);
    s.coefficientsCreated = true;
    jpeg_stdio_src(&s.coefficients, s.coefficientFile);
    jpeg_save_markers(&s.coefficients, JPEG_COM, 0xFFFF);
    jpeg_save_markers(&s.coefficients, JPEG_APP0 + 2, 0xFFFF);  // ICC profile
    return jpeg_read_header(&s.coefficients, TRUE) == JPEG_HEADER_OK;
}

// A single component is coded block by block whatever sampling factors it declares
// (cjpeg -sample 2x2 writes some). Taken as 1 x 1, its MCU rows are a block high like
// those of the colour output it may become: that output's chroma must have a block per
// luma block, and libjpeg allows three components no more than 1 x 1 (ten blocks to an
// MCU). The derived sizes are those libjpeg set up from the header, for 1 x 1.
void TakeGreyAsOneByOne(jpeg_decompress_struct& info) {
    if (info.num_components != 1 || (info.comp_info[0].h_samp_factor == 1 && info.comp_info[0].v_samp_factor == 1))
        return;
    info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 1;
    info.max_h_samp_factor = info.max_v_samp_factor = 1;
    info.total_iMCU_rows = (info.image_height + DCTSIZE - 1) / DCTSIZE;
}

// Why the coefficients cannot be kept, or null when they can.
const char* Unsuitable(const jpeg_decompress_struct& info) {
    if (info.data_precision != 8)
        return "not 8 bits per sample";
    if (info.arith_code)
        return "arithmetic coding";
    const bool colour = (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_RGB) && info.num_components == 3;
    const bool grey = info.jpeg_color_space == JCS_GRAYSCALE && info.num_components == 1;
    const bool cmyk = (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) && info.num_components == 4;
    if (!colour && !grey && !cmyk)
        return "colour model other than grey, YCbCr, RGB, CMYK or YCCK";
    if (qint64(info.image_width) * info.image_height > kMaxPixels)
        return "too large";
    for (int c = 0; c < info.num_components; ++c) {
        // The header's table number is read as stored; libjpeg checks it only later.
        const int table = info.comp_info[c].quant_tbl_no;
        if (table < 0 || table >= NUM_QUANT_TBLS || !info.quant_tbl_ptrs[table])
            return "no quantisation table";
        const int h = info.comp_info[c].h_samp_factor, v = info.comp_info[c].v_samp_factor;
        if (info.max_h_samp_factor % h || info.max_v_samp_factor % v ||
            !std::has_single_bit(unsigned(info.max_h_samp_factor / h)) ||
            !std::has_single_bit(unsigned(info.max_v_samp_factor / v)))
            return "sampling factors other than halves and quarters";
    }
    return nullptr;
}

bool ReadCoefficients(Session& s) {
    if (setjmp(s.error.jump))
        return false;
    s.error.countWarnings = true;
    s.arrays = jpeg_read_coefficients(&s.coefficients);
    s.error.countWarnings = false;
    return s.arrays && s.error.warnings == 0 && !detail::ProgressionIncomplete(s.coefficients) &&
           s.coefficients.marker->discarded_bytes == 0;
}

// The pixels of the touched MCUs of one MCU row, and where they lie in the stored frame.
struct Strip {
    std::uint8_t* bits;
    int x;       // first column
    int width;   // columns held
    int y;       // first row
    int height;  // rows held
};

JBLOCKARRAY AccessArray(Session& s, jvirt_barray_ptr array, int firstRow, int rows) {
    if (setjmp(s.error.jump))
        return nullptr;
    const auto common = reinterpret_cast<j_common_ptr>(&s.coefficients);
    if (IsRing(s, array))
        return AccessRing(common, array, JDIMENSION(firstRow), JDIMENSION(rows), TRUE);
    return (*s.coefficients.mem->access_virt_barray)(common, array, JDIMENSION(firstRow), JDIMENSION(rows), TRUE);
}

JBLOCKARRAY AccessBlockRows(Session& s, int component, int firstRow, int rows) {
    return AccessArray(s, s.arrays[component], firstRow, rows);
}

// The components as written: the source's own, or for a grey photograph that takes a
// coloured mark, YCbCr with the source's grey as luma and chroma a block per luma block
// (no chroma is shared across the mark's edge, so none reaches the grey beside it).
struct Layout {
    J_COLOR_SPACE model = JCS_UNKNOWN;
    int components = 0;
    int maxH = 1, maxV = 1;
    int h[MAX_COMPONENTS] = {}, v[MAX_COMPONENTS] = {};
    int widthInBlocks[MAX_COMPONENTS] = {}, heightInBlocks[MAX_COMPONENTS] = {};
    int sourceComponent[MAX_COMPONENTS] = {};  // whose quantisation table it takes
};

Layout LayoutOf(const jpeg_decompress_struct& info, bool toColour) {
    Layout layout;
    layout.model = toColour ? JCS_YCbCr : info.jpeg_color_space;
    layout.components = toColour ? 3 : info.num_components;
    layout.maxH = info.max_h_samp_factor;
    layout.maxV = info.max_v_samp_factor;
    for (int c = 0; c < layout.components; ++c) {
        const jpeg_component_info& source = info.comp_info[c < info.num_components ? c : 0];
        const bool chroma = c >= info.num_components;
        layout.h[c] = source.h_samp_factor;  // a grey's chroma: a block per luma block (see TakeGreyAsOneByOne)
        layout.v[c] = source.v_samp_factor;
        layout.widthInBlocks[c] = int((qint64(info.image_width) * layout.h[c] + 8 * layout.maxH - 1) / (8 * layout.maxH));
        layout.heightInBlocks[c] = int((qint64(info.image_height) * layout.v[c] + 8 * layout.maxV - 1) / (8 * layout.maxV));
        layout.sourceComponent[c] = chroma ? 0 : c;
    }
    return layout;
}

// Neutral chroma for a grey photograph written in colour: all coefficients 0 (a chroma
// value of 128), a row at a time while streaming, else whole.
bool AddChromaRings(Session& s, const Layout& layout, bool whole) {
    s.written[0] = s.arrays[0];
    for (int c = 1; c < layout.components; ++c) {
        if (s.ringCount == MAX_COMPONENTS)
            return false;
        BlockRing& ring = s.rings[s.ringCount++];
        ring = BlockRing{};
        // Whole MCUs, as libjpeg sizes its own arrays (the encoder reads a last MCU row whole).
        const auto roundUp = [](int value, int multiple) { return JDIMENSION((value + multiple - 1) / multiple * multiple); };
        ring.blocksPerRow = roundUp(layout.widthInBlocks[c], layout.h[c]);
        ring.rows = roundUp(layout.heightInBlocks[c], layout.v[c]);
        ring.rowsHeld = whole ? ring.rows : JDIMENSION(layout.v[c]);
        ring.storage = static_cast<JBLOCKROW>(std::calloc(size_t(ring.rowsHeld) * ring.blocksPerRow, sizeof(JBLOCK)));
        ring.rowPointers = static_cast<JBLOCKROW*>(std::malloc(size_t(ring.rows) * sizeof(JBLOCKROW)));
        if (!ring.storage || !ring.rowPointers)
            return false;
        for (JDIMENSION row = 0; row < ring.rows; ++row)
            ring.rowPointers[row] = ring.storage + size_t(row % ring.rowsHeld) * ring.blocksPerRow;
        ring.firstUnfilled = whole ? ring.rows : 0;
        s.written[c] = reinterpret_cast<jvirt_barray_ptr>(&ring);
    }
    return true;
}

// The component planes of one MCU, as 8-bit samples at the component's own resolution.
struct McuSamples {
    std::uint8_t plane[MAX_COMPONENTS][4 * DCTSIZE2 * 4];  // up to 4 x 4 blocks per component
};

std::uint8_t Limited(float sample) { return std::uint8_t(std::clamp(int(sample + 128.5f), 0, 255)); }

// JFIF YCbCr to R,G,B in integers, as libjpeg's tables do it: each chroma value's share
// of R, G and B, rounded (the green shares in 16.16 fixed point, summed before rounding).
struct YccTables {
    int red[256], green[256], greenFromCr[256], blue[256];
    YccTables() {
        for (int value = 0; value < 256; ++value) {
            const double c = value - 128;
            red[value] = int(std::lround(1.402 * c));          // from Cr
            blue[value] = int(std::lround(1.772 * c));         // from Cb
            green[value] = int(std::lround(-0.344136 * 65536 * c)) + 32768;  // from Cb, with the rounding half
            greenFromCr[value] = int(std::lround(-0.714136 * 65536 * c));
        }
    }
};

std::uint8_t Clamped(int value) { return std::uint8_t(std::clamp(value, 0, 255)); }

// One row of B,G,R,A pixels from full-resolution luma and chroma shared by 1 << Shift pixels.
template <int Shift>
void YccRow(const std::uint8_t* luma, const std::uint8_t* cb, const std::uint8_t* cr, int columns, std::uint8_t* out) {
    static const YccTables t;
    for (int i = 0; i < columns; ++i) {
        const int y = luma[i], b = cb[i >> Shift], r = cr[i >> Shift];
        out[4 * i] = Clamped(y + t.blue[b]);
        out[4 * i + 1] = Clamped(y + ((t.green[b] + t.greenFromCr[r]) >> 16));
        out[4 * i + 2] = Clamped(y + t.red[r]);
        out[4 * i + 3] = 255;
    }
}

// Decodes the MCUs [begin, end) of an MCU row from the coefficients into `strip` as B,G,R,A
// pixels: each block by the inverse transform with its component's table, chroma repeated
// over the pixels it stands for (a pixel's chroma comes back unchanged when averaged
// again), converted as libjpeg converts JFIF YCbCr.
bool DecodeMcus(Session& s, const Strip& strip, int mcuRow, int begin, int end,
                const std::vector<BlockDequantiser>& dequantisers) {
    const jpeg_decompress_struct& info = s.coefficients;
    const int maxH = info.max_h_samp_factor, maxV = info.max_v_samp_factor;
    const int mcuWidth = maxH * DCTSIZE;
    JBLOCKARRAY rows[MAX_COMPONENTS];
    for (int c = 0; c < info.num_components; ++c)
        if (!(rows[c] = AccessBlockRows(s, c, mcuRow * info.comp_info[c].v_samp_factor, info.comp_info[c].v_samp_factor)))
            return false;
    McuSamples mcuSamples;
    int shiftX[MAX_COMPONENTS], shiftY[MAX_COMPONENTS], planeWidth[MAX_COMPONENTS];
    for (int c = 0; c < info.num_components; ++c) {
        shiftX[c] = std::countr_zero(unsigned(maxH / info.comp_info[c].h_samp_factor));
        shiftY[c] = std::countr_zero(unsigned(maxV / info.comp_info[c].v_samp_factor));
        planeWidth[c] = info.comp_info[c].h_samp_factor * DCTSIZE;
    }
    for (int mcu = begin; mcu < end; ++mcu) {
        for (int c = 0; c < info.num_components; ++c) {
            const jpeg_component_info& component = info.comp_info[c];
            const int h = component.h_samp_factor, v = component.v_samp_factor;
            for (int by = 0; by < v && mcuRow * v + by < int(component.height_in_blocks); ++by)
                for (int bx = 0; bx < h && mcu * h + bx < int(component.width_in_blocks); ++bx) {
                    float samples[64];
                    dequantisers[size_t(c)].restore(rows[c][by][mcu * h + bx], samples);
                    std::uint8_t* out = mcuSamples.plane[c] + by * 8 * planeWidth[c] + bx * 8;
                    for (int j = 0; j < 8; ++j)
                        for (int i = 0; i < 8; ++i)
                            out[j * planeWidth[c] + i] = Limited(samples[j * 8 + i]);
                }
        }
        const int x0 = mcu * mcuWidth;
        const int columns = std::min(mcuWidth, int(info.image_width) - x0);
        for (int j = 0; j < strip.height; ++j) {
            auto* out = strip.bits + (size_t(j) * size_t(strip.width) + size_t(x0 - strip.x)) * 4;
            const std::uint8_t* first = mcuSamples.plane[0] + (j >> shiftY[0]) * planeWidth[0];
            if (info.num_components == 1) {
                for (int i = 0; i < columns; ++i) {
                    const std::uint8_t grey = first[i];
                    out[4 * i] = out[4 * i + 1] = out[4 * i + 2] = grey;
                    out[4 * i + 3] = 255;
                }
                continue;
            }
            const std::uint8_t* second = mcuSamples.plane[1] + (j >> shiftY[1]) * planeWidth[1];
            const std::uint8_t* third = mcuSamples.plane[2] + (j >> shiftY[2]) * planeWidth[2];
            if (info.num_components == 4) {
                // C,M,Y,K as libjpeg hands them out; YCCK's colour part is an inverted RGB.
                static const YccTables t;
                const std::uint8_t* fourth = mcuSamples.plane[3] + (j >> shiftY[3]) * planeWidth[3];
                for (int i = 0; i < columns; ++i) {
                    const int a = first[i >> shiftX[0]], b = second[i >> shiftX[1]], c = third[i >> shiftX[2]];
                    if (info.jpeg_color_space == JCS_YCCK) {
                        out[4 * i] = std::uint8_t(255 - Clamped(a + t.red[c]));
                        out[4 * i + 1] = std::uint8_t(255 - Clamped(a + ((t.green[b] + t.greenFromCr[c]) >> 16)));
                        out[4 * i + 2] = std::uint8_t(255 - Clamped(a + t.blue[b]));
                    } else {
                        out[4 * i] = std::uint8_t(a);
                        out[4 * i + 1] = std::uint8_t(b);
                        out[4 * i + 2] = std::uint8_t(c);
                    }
                    out[4 * i + 3] = fourth[i >> shiftX[3]];
                }
                continue;
            }
            const bool sharedChroma = shiftX[0] == 0 && shiftX[1] == shiftX[2];
            if (info.jpeg_color_space != JCS_RGB && sharedChroma && shiftX[1] == 1) {
                YccRow<1>(first, second, third, columns, out);
            } else if (info.jpeg_color_space != JCS_RGB && sharedChroma && shiftX[1] == 0) {
                YccRow<0>(first, second, third, columns, out);
            } else {
                static const YccTables t;
                for (int i = 0; i < columns; ++i) {
                    const int a = first[i >> shiftX[0]], b = second[i >> shiftX[1]], c = third[i >> shiftX[2]];
                    if (info.jpeg_color_space == JCS_RGB) {
                        out[4 * i] = std::uint8_t(c);
                        out[4 * i + 1] = std::uint8_t(b);
                        out[4 * i + 2] = std::uint8_t(a);
                    } else {
                        out[4 * i] = Clamped(a + t.blue[b]);
                        out[4 * i + 1] = Clamped(a + ((t.green[b] + t.greenFromCr[c]) >> 16));
                        out[4 * i + 2] = Clamped(a + t.red[c]);
                    }
                    out[4 * i + 3] = 255;
                }
            }
        }
    }
    return true;
}

// Lays the watermark onto a strip of stored pixels. Upright photographs blend in place;
// others are turned upright into `band` first and back afterwards.
void ComposeStrip(const Strip& strip, const PreparedWatermark& placed, int visibility, const Orientation& orientation,
                  std::vector<std::uint32_t>& band) {
    const std::int64_t stride = std::int64_t(strip.width) * 4;
    if (orientation.identity()) {
        const ImageView view{strip.bits, strip.width, strip.height, stride, false};
        BlendWatermark(view, {placed.layer, {placed.position.x - strip.x, placed.position.y - strip.y}, placed.tiles},
                       visibility);
        return;
    }
    const Point a = orientation.toUpright(strip.x, strip.y);
    const Point b = orientation.toUpright(strip.x + strip.width - 1, strip.y + strip.height - 1);
    const int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    const int width = std::abs(a.x - b.x) + 1, height = std::abs(a.y - b.y) + 1;
    band.resize(size_t(width) * size_t(height));
    auto* pixels = reinterpret_cast<std::uint32_t*>(strip.bits);
    for (int y = 0; y < strip.height; ++y)
        for (int x = 0; x < strip.width; ++x) {
            const Point u = orientation.toUpright(strip.x + x, strip.y + y);
            band[size_t(u.y - top) * size_t(width) + size_t(u.x - left)] = pixels[size_t(y) * size_t(strip.width) + size_t(x)];
        }
    const ImageView view{reinterpret_cast<std::uint8_t*>(band.data()), width, height, std::int64_t(width) * 4, false};
    BlendWatermark(view, {placed.layer, {placed.position.x - left, placed.position.y - top}, placed.tiles}, visibility);
    for (int y = 0; y < strip.height; ++y)
        for (int x = 0; x < strip.width; ++x) {
            const Point u = orientation.toUpright(strip.x + x, strip.y + y);
            pixels[size_t(y) * size_t(strip.width) + size_t(x)] = band[size_t(u.y - top) * size_t(width) + size_t(u.x - left)];
        }
}

// Huffman tables for the output, by slot.
struct HuffmanTables {
    bool haveDc[NUM_HUFF_TBLS] = {}, haveAc[NUM_HUFF_TBLS] = {};
    JHUFF_TBL dc[NUM_HUFF_TBLS] = {}, ac[NUM_HUFF_TBLS] = {};
};

// One MCU's pixels as component samples centred on 0, full resolution, row by row
// (component c at planes[c * count + y * mcuWidth + x]).
void ConvertMcu(const Strip& strip, J_COLOR_SPACE model, int components, int x0, int y0, int mcuWidth,
                int mcuHeight, int lastX, int lastY, float* planes) {
    const int count = mcuWidth * mcuHeight;
    // Beyond the photograph's edge its last row and column repeat, as libjpeg pads.
    const int inside = std::clamp(lastX + 1 - x0, 1, mcuWidth);
    for (int j = 0; j < mcuHeight; ++j) {
        const int y = std::min(y0 + j, lastY) - strip.y;
        const std::uint8_t* p = strip.bits + (size_t(y) * size_t(strip.width) + size_t(x0 - strip.x)) * 4;
        float* out = planes + j * mcuWidth;
        if (components == 1) {
            for (int i = 0; i < inside; ++i)
                out[i] = 0.299f * p[4 * i + 2] + 0.587f * p[4 * i + 1] + 0.114f * p[4 * i] - 128.f;
        } else if (model == JCS_CMYK) {
            for (int i = 0; i < inside; ++i)
                for (int c = 0; c < 4; ++c)
                    out[c * count + i] = p[4 * i + c] - 128.f;
        } else if (model == JCS_YCCK) {
            for (int i = 0; i < inside; ++i) {
                const float r = 255.f - p[4 * i], g = 255.f - p[4 * i + 1], b = 255.f - p[4 * i + 2];
                out[i] = 0.299f * r + 0.587f * g + 0.114f * b - 128.f;
                out[count + i] = -0.168736f * r - 0.331264f * g + 0.5f * b;
                out[2 * count + i] = 0.5f * r - 0.418688f * g - 0.081312f * b;
                out[3 * count + i] = p[4 * i + 3] - 128.f;
            }
        } else if (model == JCS_RGB) {
            for (int i = 0; i < inside; ++i) {
                out[i] = p[4 * i + 2] - 128.f;
                out[count + i] = p[4 * i + 1] - 128.f;
                out[2 * count + i] = p[4 * i] - 128.f;
            }
        } else {
            for (int i = 0; i < inside; ++i) {
                const float b = p[4 * i], g = p[4 * i + 1], r = p[4 * i + 2];
                out[i] = 0.299f * r + 0.587f * g + 0.114f * b - 128.f;
                out[count + i] = -0.168736f * r - 0.331264f * g + 0.5f * b;
                out[2 * count + i] = 0.5f * r - 0.418688f * g - 0.081312f * b;
            }
        }
        for (int c = 0; c < components; ++c)
            for (int i = inside; i < mcuWidth; ++i)
                out[c * count + i] = out[c * count + inside - 1];
    }
}

// The 8 x 8 samples of the block whose top-left full-resolution sample is `at`, each the
// average of the scaleX x scaleY samples it stands for.
void Downsample(const float* at, int stride, int scaleX, int scaleY, float samples[64]) {
    if (scaleX == 1 && scaleY == 1) {
        for (int j = 0; j < 8; ++j)
            for (int i = 0; i < 8; ++i)
                samples[j * 8 + i] = at[j * stride + i];
    } else if (scaleX == 2 && scaleY == 2) {
        for (int j = 0; j < 8; ++j) {
            const float* top = at + 2 * j * stride;
            const float* bottom = top + stride;
            for (int i = 0; i < 8; ++i)
                samples[j * 8 + i] = 0.25f * (top[2 * i] + top[2 * i + 1] + bottom[2 * i] + bottom[2 * i + 1]);
        }
    } else if (scaleX == 2 && scaleY == 1) {
        for (int j = 0; j < 8; ++j)
            for (int i = 0; i < 8; ++i)
                samples[j * 8 + i] = 0.5f * (at[j * stride + 2 * i] + at[j * stride + 2 * i + 1]);
    } else {
        const float share = 1.f / float(scaleX * scaleY);
        for (int j = 0; j < 8; ++j)
            for (int i = 0; i < 8; ++i) {
                float sum = 0;
                for (int dy = 0; dy < scaleY; ++dy)
                    for (int dx = 0; dx < scaleX; ++dx)
                        sum += at[(j * scaleY + dy) * stride + i * scaleX + dx];
                samples[j * 8 + i] = sum * share;
            }
    }
}

// Encodes the MCUs [begin, end) of the MCU row held in `strip` into the coefficient
// arrays: each component downsampled by averaging, as libjpeg does, with the edges of
// the photograph repeated into the blocks that reach beyond it.
bool EncodeMcus(Session& s, const Layout& layout, const Strip& strip, int mcuRow, int begin, int end,
                const std::vector<BlockQuantiser>& quantisers, std::vector<float>& planes) {
    const jpeg_decompress_struct& info = s.coefficients;
    const int maxH = layout.maxH, maxV = layout.maxV;
    const int mcuWidth = maxH * DCTSIZE, mcuHeight = maxV * DCTSIZE, count = mcuWidth * mcuHeight;
    const int lastX = int(info.image_width) - 1, lastY = int(info.image_height) - 1;
    planes.resize(size_t(count) * size_t(layout.components));
    JBLOCKARRAY rows[MAX_COMPONENTS];
    for (int c = 0; c < layout.components; ++c)
        if (!(rows[c] = AccessArray(s, s.written[c], mcuRow * layout.v[c], layout.v[c])))
            return false;
    for (int mcu = begin; mcu < end; ++mcu) {
        ConvertMcu(strip, layout.model, layout.components, mcu * mcuWidth, mcuRow * mcuHeight, mcuWidth, mcuHeight,
                   lastX, lastY, planes.data());
        for (int c = 0; c < layout.components; ++c) {
            const int h = layout.h[c], v = layout.v[c];
            const int scaleX = maxH / h, scaleY = maxV / v;
            const float* plane = planes.data() + size_t(c) * size_t(count);
            for (int by = 0; by < v && mcuRow * v + by < layout.heightInBlocks[c]; ++by)
                for (int bx = 0; bx < h && mcu * h + bx < layout.widthInBlocks[c]; ++bx) {
                    float samples[64];
                    Downsample(plane + by * 8 * scaleY * mcuWidth + bx * 8 * scaleX, mcuWidth, scaleX, scaleY, samples);
                    quantisers[size_t(c)].quantise(samples, rows[c][by][mcu * h + bx]);
                }
        }
    }
    return true;
}

bool IccFits(const jpeg_decompress_struct& info, const JOCTET* icc, unsigned int length) {
    if (length < 128)
        return false;
    const char* model = info.num_components == 1 ? "GRAY" : info.num_components == 4 ? "CMYK" : "RGB ";
    return std::memcmp(icc + 16, model, 4) == 0;
}

bool HasCode(const JHUFF_TBL& table, int symbol) {
    int count = 0;
    for (int length = 1; length <= 16; ++length)
        count += table.bits[length];
    return std::find(table.huffval, table.huffval + std::min(count, 256), UINT8(symbol)) != table.huffval + std::min(count, 256);
}

// Adds codes for `symbols` to a canonical Huffman table without disturbing its others
// beyond one bit: each time the last code of the longest length below 16 becomes two
// codes one bit longer, one for its symbol and one for the new. The sum over the codes of
// 2^-length stays as it was, so the all-ones code stays free. False if no code is short
// enough to split.
bool AddCodes(JHUFF_TBL& table, const bool symbols[256]) {
    std::vector<std::pair<int, int>> codes;  // length, symbol, in the table's order
    int at = 0;
    for (int length = 1; length <= 16; ++length)
        for (int i = 0; i < table.bits[length]; ++i)
            codes.emplace_back(length, table.huffval[at++]);
    for (int symbol = 0; symbol < 256; ++symbol) {
        if (!symbols[symbol])
            continue;
        int split = -1;
        for (int i = 0; i < int(codes.size()); ++i)
            if (codes[size_t(i)].first < 16 && (split < 0 || codes[size_t(i)].first >= codes[size_t(split)].first))
                split = i;
        if (split < 0 || codes.size() >= 256)
            return false;
        const int length = ++codes[size_t(split)].first;
        codes.emplace_back(length, symbol);
    }
    std::stable_sort(codes.begin(), codes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::fill(std::begin(table.bits), std::end(table.bits), UINT8(0));
    for (size_t i = 0; i < codes.size(); ++i) {
        ++table.bits[codes[i].first];
        table.huffval[i] = UINT8(codes[i].second);
    }
    return true;
}

// The source's own Huffman tables, each given a code for every symbol a block of 8-bit
// samples can need that it lacks (DC differences of up to 11 bits; AC runs of up to 15
// zeros before values of up to 10 bits). Blocks encoded anew are then always codable,
// and the output is written in one pass, without gathering statistics for optimised
// tables. Cameras write the standard tables, which lack nothing; an optimised table gets
// its missing symbols as its longest codes. For one sequential scan; false: a table is
// missing or cannot take the codes.
bool CompletedSourceTables(const jpeg_decompress_struct& info, HuffmanTables& out) {
    bool possibleDc[256] = {}, possibleAc[256] = {};
    for (int size = 0; size <= 11; ++size)
        possibleDc[size] = true;
    possibleAc[0x00] = possibleAc[0xF0] = true;
    for (int run = 0; run < 16; ++run)
        for (int size = 1; size <= 10; ++size)
            possibleAc[(run << 4) | size] = true;
    for (int c = 0; c < info.num_components; ++c) {
        const int slot[2] = {info.comp_info[c].dc_tbl_no, info.comp_info[c].ac_tbl_no};
        for (int kind = 0; kind < 2; ++kind) {
            // A scan header's selector is four bits; only the first four name a table.
            if (slot[kind] < 0 || slot[kind] >= NUM_HUFF_TBLS)
                return false;
            const JHUFF_TBL* source = kind == 0 ? info.dc_huff_tbl_ptrs[slot[kind]] : info.ac_huff_tbl_ptrs[slot[kind]];
            bool& have = kind == 0 ? out.haveDc[slot[kind]] : out.haveAc[slot[kind]];
            if (have)
                continue;
            if (!source)
                return false;
            JHUFF_TBL* tables = kind == 0 ? out.dc : out.ac;
            JHUFF_TBL& table = tables[slot[kind]];
            table = *source;
            bool missing[256] = {};
            for (int symbol = 0; symbol < 256; ++symbol)
                missing[symbol] = (kind == 0 ? possibleDc : possibleAc)[symbol] && !HasCode(table, symbol);
            if (!AddCodes(table, missing))
                return false;
            have = true;
        }
    }
    return true;
}

JHUFF_TBL* CopiedTable(Session& s, const JHUFF_TBL& source) {
    JHUFF_TBL* table = jpeg_alloc_huff_table(reinterpret_cast<j_common_ptr>(&s.output));
    std::memcpy(table->bits, source.bits, sizeof table->bits);
    std::memcpy(table->huffval, source.huffval, sizeof table->huffval);
    table->sent_table = FALSE;
    return table;
}

// Starts the output with the source's quantisation tables, sampling and progression, and
// its comments and fitting colour profile; the other metadata go in afterwards. Without
// `huffman` the output gets optimised tables (two passes over the held coefficients).
bool BeginOutput(Session& s, const HuffmanTables* huffman, bool fromRings) {
    if (setjmp(s.error.jump))
        return false;
    UseErrors(s, *reinterpret_cast<jpeg_common_struct*>(&s.output));
    jpeg_create_compress(&s.output);
    s.outputCreated = true;
    s.output.client_data = &s;
    if (fromRings)
        s.output.mem->access_virt_barray = AccessRing;
    // About the source's size: libjpeg's own buffer starts at 4 KB and doubles, holding the
    // old and the new copy at each step.
    if (!s.encoded) {
        struct stat source {};
        const unsigned long sourceSize =
            ::fstat(fileno(s.coefficientFile), &source) == 0 ? static_cast<unsigned long>(source.st_size) : 0;
        const unsigned long capacity = sourceSize / 8 * 9 + (64UL << 10);
        s.presized = s.encoded = static_cast<unsigned char*>(std::malloc(capacity));
        s.encodedSize = s.encoded ? capacity : 0;
    }
    jpeg_mem_dest(&s.output, &s.encoded, &s.encodedSize);
    jpeg_copy_critical_parameters(&s.coefficients, &s.output);
    // Adobe's marker tells viewers that CMYK is stored inverted: one without it stays so.
    if (s.coefficients.num_components == 4)
        s.output.write_Adobe_marker = s.coefficients.saw_Adobe_marker;
    if (s.toColour) {
        const jpeg_component_info& grey = s.coefficients.comp_info[0];
        jpeg_set_colorspace(&s.output, JCS_YCbCr);
        for (int c = 0; c < 3; ++c) {
            jpeg_component_info& component = s.output.comp_info[c];
            component.h_samp_factor = grey.h_samp_factor;
            component.v_samp_factor = grey.v_samp_factor;
            component.quant_tbl_no = grey.quant_tbl_no;  // chroma is only where the mark is
            // Chroma takes the standard tables (complete for every symbol) in a slot the grey leaves free.
            component.dc_tbl_no = c == 0 ? grey.dc_tbl_no : grey.dc_tbl_no == 0 ? 1 : 0;
            component.ac_tbl_no = c == 0 ? grey.ac_tbl_no : grey.ac_tbl_no == 0 ? 1 : 0;
        }
    }
    if (huffman) {
        for (int c = 0; c < s.coefficients.num_components; ++c) {
            s.output.comp_info[c].dc_tbl_no = s.coefficients.comp_info[c].dc_tbl_no;
            s.output.comp_info[c].ac_tbl_no = s.coefficients.comp_info[c].ac_tbl_no;
        }
        for (int slot = 0; slot < NUM_HUFF_TBLS; ++slot) {
            if (huffman->haveDc[slot])
                s.output.dc_huff_tbl_ptrs[slot] = CopiedTable(s, huffman->dc[slot]);
            if (huffman->haveAc[slot])
                s.output.ac_huff_tbl_ptrs[slot] = CopiedTable(s, huffman->ac[slot]);
        }
    } else {
        s.output.optimize_coding = TRUE;  // a source with optimised tables must not grow
    }
    if (s.coefficients.progressive_mode)
        jpeg_simple_progression(&s.output);
    s.output.restart_interval = s.coefficients.restart_interval;
    if (s.toColour && !fromRings) {
        s.libjpegAccess = s.output.mem->access_virt_barray;
        s.output.mem->access_virt_barray = AccessEither;
    }
    jpeg_write_coefficients(&s.output, s.written);
    for (jpeg_saved_marker_ptr marker = s.coefficients.marker_list; marker; marker = marker->next)
        if (marker->marker == JPEG_COM && s.keepComments)
            jpeg_write_marker(&s.output, JPEG_COM, marker->data, marker->data_length);
    JOCTET* icc = nullptr;
    unsigned int iccLength = 0;
    if (s.toColour) {
        if (!s.colourIcc.isEmpty())
            jpeg_write_icc_profile(&s.output, reinterpret_cast<const JOCTET*>(s.colourIcc.constData()),
                                   unsigned(s.colourIcc.size()));
    } else if (detail::ReadIccChunks(&s.coefficients, &icc, &iccLength)) {
        if (IccFits(s.coefficients, icc, iccLength))
            jpeg_write_icc_profile(&s.output, icc, iccLength);
        std::free(icc);
    }
    return true;
}

// The held coefficients, written whole.
bool FinishOutput(Session& s) {
    if (setjmp(s.error.jump))
        return false;
    jpeg_finish_compress(&s.output);
    jpeg_finish_decompress(&s.coefficients);
    return true;
}

// The row-by-row counterpart of jpeg_read_coefficients and jpeg_finish_compress, which
// each run through the whole photograph at once. For one interleaved sequential scan
// read in and written out in the same order, with the rings as coefficient arrays.
bool StartInput(Session& s) {
    if (setjmp(s.error.jump))
        return s.inputStarted && s.coefficients.coef && s.coefficients.coef->coef_arrays;
    s.coefficients.client_data = &s;
    s.realizeOwnArrays = s.coefficients.mem->realize_virt_arrays;
    s.coefficients.mem->request_virt_barray = RequestRing;
    s.coefficients.mem->realize_virt_arrays = RealizeRings;
    s.coefficients.mem->access_virt_barray = AccessRing;
    s.stopBeforeFirstRow.progress_monitor = StopBeforeFirstRow;
    s.coefficients.progress = &s.stopBeforeFirstRow;
    jpeg_read_coefficients(&s.coefficients);
    return false;  // StopBeforeFirstRow did not come: nothing to read
}

bool ReadRow(Session& s, bool last) {
    if (setjmp(s.error.jump))
        return false;
    const int code = (*s.coefficients.inputctl->consume_input)(&s.coefficients);
    return code == (last ? JPEG_SCAN_COMPLETED : JPEG_ROW_COMPLETED);
}

// What follows the scan must be its end: another scan would change rows already written.
bool ReadToEnd(Session& s) {
    if (setjmp(s.error.jump))
        return false;
    return (*s.coefficients.inputctl->consume_input)(&s.coefficients) == JPEG_REACHED_EOI;
}

bool StartOutputPass(Session& s) {
    if (setjmp(s.error.jump))
        return false;
    (*s.output.master->prepare_for_pass)(&s.output);
    return s.output.master->is_last_pass;
}

bool WriteRow(Session& s) {
    if (setjmp(s.error.jump))
        return false;
    return (*s.output.coef->compress_data)(&s.output, nullptr);
}

bool FinishOutputPass(Session& s) {
    if (setjmp(s.error.jump))
        return false;
    (*s.output.master->finish_pass)(&s.output);
    jpeg_finish_compress(&s.output);
    return true;
}

// An eighth-size picture from the blocks' average values (their DC coefficients), made an
// MCU row at a time, of what is written. A CMYK photograph's rows hold its C,M,Y,K bytes
// until DisplayInSrgb.
bool AddDisplayRows(Session& s, const Layout& layout, QImage& image, int mcuRow) {
    const jpeg_decompress_struct& info = s.coefficients;
    const int maxV = layout.maxV;
    const int first = mcuRow * maxV, end = std::min(first + maxV, image.height());
    const JBLOCKROW* rows[MAX_COMPONENTS];
    float scale[MAX_COMPONENTS];
    int scaleX[MAX_COMPONENTS], scaleY[MAX_COMPONENTS];
    for (int c = 0; c < layout.components; ++c) {
        if (!(rows[c] = AccessArray(s, s.written[c], mcuRow * layout.v[c], layout.v[c])))
            return false;
        const JQUANT_TBL* table = info.quant_tbl_ptrs[info.comp_info[layout.sourceComponent[c]].quant_tbl_no];
        scale[c] = float(table->quantval[0]) / 8.f;
        scaleX[c] = layout.maxH / layout.h[c];
        scaleY[c] = maxV / layout.v[c];
    }
    const auto clamp = [](float value) { return std::clamp(int(std::lround(value + 128.f)), 0, 255); };
    for (int y = first; y < end; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        JBLOCKROW blocks[MAX_COMPONENTS];
        for (int c = 0; c < layout.components; ++c)
            blocks[c] = rows[c][std::min(y / scaleY[c], layout.heightInBlocks[c] - 1) - mcuRow * layout.v[c]];
        for (int x = 0; x < image.width(); ++x) {
            float p[MAX_COMPONENTS];
            for (int c = 0; c < layout.components; ++c) {
                const int blockColumn = std::min(x / scaleX[c], layout.widthInBlocks[c] - 1);
                p[c] = float(blocks[c][blockColumn][0]) * scale[c];
            }
            if (layout.components == 1) {
                line[x] = qRgb(clamp(p[0]), clamp(p[0]), clamp(p[0]));
            } else if (layout.components == 4) {
                std::uint8_t cmyk[4];
                if (layout.model == JCS_YCCK) {
                    cmyk[0] = std::uint8_t(255 - clamp(p[0] + 1.402f * p[2]));
                    cmyk[1] = std::uint8_t(255 - clamp(p[0] - 0.344136f * p[1] - 0.714136f * p[2]));
                    cmyk[2] = std::uint8_t(255 - clamp(p[0] + 1.772f * p[1]));
                } else {
                    for (int c = 0; c < 3; ++c)
                        cmyk[c] = std::uint8_t(clamp(p[c]));
                }
                cmyk[3] = std::uint8_t(clamp(p[3]));
                std::memcpy(line + x, cmyk, 4);
            } else if (layout.model == JCS_RGB) {
                line[x] = qRgb(clamp(p[0]), clamp(p[1]), clamp(p[2]));
            } else {
                line[x] = qRgb(clamp(p[0] + 1.402f * p[2]), clamp(p[0] - 0.344136f * p[1] - 0.714136f * p[2]),
                               clamp(p[0] + 1.772f * p[1]));
            }
        }
    }
    return true;
}

void DisplayInSrgb(QImage& display, const CmykToSrgb& colours) {
    for (int y = 0; y < display.height(); ++y)
        colours.convert(display.scanLine(y), display.scanLine(y), display.width());
}

bool ReadIcc(Session& s, JOCTET** icc, unsigned int* length) {
    if (setjmp(s.error.jump))
        return false;
    return detail::ReadIccChunks(&s.coefficients, icc, length);
}

// The photograph's ICC profile as stored (empty: none).
QByteArray IccOf(Session& s) {
    JOCTET* icc = nullptr;
    unsigned int length = 0;
    if (!ReadIcc(s, &icc, &length))
        return {};
    QByteArray bytes(reinterpret_cast<const char*>(icc), qsizetype(length));
    std::free(icc);
    return bytes;
}

BlockKeepingResult NotApplied(const QString& path, const char* reason) {
    qCDebug(lcJpegPath) << "full decode and encode for" << path << "-" << reason;
    return {};
}

// Whether every pixel the layer covers is grey (R = G = B, give or take the rounding of a
// colour conversion, which the luma of a grey photograph does not resolve anyway).
bool Neutral(const PreparedWatermark& placed) {
    const ImageView layer = placed.layer.view();
    for (int y = 0; y < layer.height; ++y) {
        const std::uint8_t* p = layer.row(y);
        for (int x = 0; x < layer.width; ++x, p += 4)
            if (p[3] != 0 && (std::abs(p[0] - p[1]) > 1 || std::abs(p[1] - p[2]) > 1))
                return false;
    }
    return true;
}

// The mark's layers for one photograph: its colour, and for a CMYK photograph its black.
struct MarkLayers {
    std::shared_ptr<const PreparedWatermark> colour;
    std::shared_ptr<const PreparedWatermark> black;
};

// Lays the mark onto the MCU rows it touches: decoded from the coefficients, composed,
// and encoded again in their place.
class MarkedRows {
public:
    MarkedRows(const jpeg_decompress_struct& info, const Layout& layout, const MarkLayers& layers, int visibility,
               const Orientation& orientation, std::vector<TouchedColumns> touched)
        : layout_(layout), layers_(layers), visibility_(visibility), orientation_(orientation),
          touched_(std::move(touched)), mcuWidth_(info.max_h_samp_factor * DCTSIZE),
          mcuHeight_(info.max_v_samp_factor * DCTSIZE) {
        int firstColumn = 0, endColumn = 0;
        for (int row = 0; row < int(touched_.size()); ++row) {
            const TouchedColumns& columns = touched_[size_t(row)];
            if (columns.begin == columns.end)
                continue;
            if (firstRow_ < 0) {
                firstRow_ = row;
                firstColumn = columns.begin;
                endColumn = columns.end;
            }
            lastRow_ = row;
            firstColumn = std::min(firstColumn, columns.begin);
            endColumn = std::max(endColumn, columns.end);
        }
        if (firstRow_ < 0)
            return;
        // The tables as the scan will take them: comp_info's own copy is made only when it starts.
        for (int c = 0; c < info.num_components; ++c)
            dequantisers_.emplace_back(info.quant_tbl_ptrs[info.comp_info[c].quant_tbl_no]->quantval);
        for (int c = 0; c < layout.components; ++c)
            quantisers_.emplace_back(info.quant_tbl_ptrs[info.comp_info[layout.sourceComponent[c]].quant_tbl_no]->quantval);
        strip_.x = firstColumn * mcuWidth_;
        strip_.width = std::min(endColumn * mcuWidth_, orientation.width) - strip_.x;
        stripPixels_.resize(size_t(strip_.width) * size_t(mcuHeight_) * 4);
        strip_.bits = stripPixels_.data();
        if (layers_.black) {
            blackPixels_.resize(stripPixels_.size());
            black_ = strip_;
            black_.bits = blackPixels_.data();
        }
    }

    int firstRow() const { return firstRow_; }
    int lastRow() const { return lastRow_; }

    // False: the coefficients could not be reached.
    bool apply(Session& s, int row) {
        if (row < firstRow_ || row > lastRow_)
            return true;
        const TouchedColumns& columns = touched_[size_t(row)];
        if (columns.begin == columns.end)
            return true;
        strip_.y = black_.y = row * mcuHeight_;
        strip_.height = black_.height = std::min(mcuHeight_, orientation_.height - strip_.y);
        if (!DecodeMcus(s, strip_, row, columns.begin, columns.end, dequantisers_))
            return false;
        ComposeStrip(strip_, *layers_.colour, visibility_, orientation_, band_);
        if (layers_.black)
            ComposeBlack();
        return EncodeMcus(s, layout_, strip_, row, columns.begin, columns.end, quantisers_, planes_);
    }

private:
    // K is the fourth byte, which a blend leaves alone: it takes the black layer in a
    // strip of its own.
    void ComposeBlack() {
        const size_t pixels = size_t(strip_.width) * size_t(strip_.height);
        for (size_t i = 0; i < pixels; ++i) {
            const std::uint8_t k = stripPixels_[4 * i + 3];
            blackPixels_[4 * i] = blackPixels_[4 * i + 1] = blackPixels_[4 * i + 2] = k;
            blackPixels_[4 * i + 3] = 255;
        }
        ComposeStrip(black_, *layers_.black, visibility_, orientation_, band_);
        for (size_t i = 0; i < pixels; ++i)
            stripPixels_[4 * i + 3] = blackPixels_[4 * i];
    }

    Layout layout_;
    MarkLayers layers_;
    int visibility_;
    Orientation orientation_;
    std::vector<TouchedColumns> touched_;
    int mcuWidth_, mcuHeight_;
    int firstRow_ = -1, lastRow_ = -1;
    std::vector<BlockQuantiser> quantisers_;
    std::vector<BlockDequantiser> dequantisers_;
    Strip strip_{nullptr, 0, 0, 0, 0};
    Strip black_{nullptr, 0, 0, 0, 0};
    std::vector<std::uint8_t> stripPixels_, blackPixels_;
    std::vector<std::uint32_t> band_;
    std::vector<float> planes_;
};

// The arrays the output takes: the source's, with neutral chroma for a grey photograph
// written in colour.
bool ChooseWritten(Session& s, const Layout& layout, bool whole) {
    if (s.toColour)
        return AddChromaRings(s, layout, whole);
    std::copy_n(s.arrays, layout.components, s.written);
    return true;
}

// Zeroes (makes neutral) the chroma rows of a grey photograph written in colour that
// the MCU row at hand writes, before the mark and the encoder reach them.
bool StartChromaRows(Session& s, const Layout& layout, int row) {
    for (int c = 1; s.toColour && c < layout.components; ++c)
        if (!AccessArray(s, s.written[c], row * layout.v[c], layout.v[c]))
            return false;
    return true;
}

// One interleaved sequential scan (what cameras write): read, marked and written an MCU row
// at a time, with the source's Huffman tables completed. Only one MCU row of coefficients
// is ever held.
const char* StreamRows(Session& s, const Layout& layout, MarkedRows& marked, QImage& display) {
    auto huffman = std::make_unique<HuffmanTables>();
    if (!CompletedSourceTables(s.coefficients, *huffman))
        return "Huffman tables cannot take the codes";
    s.error.countWarnings = true;
    if (!StartInput(s))
        return "damaged data";
    s.arrays = s.coefficients.coef->coef_arrays;
    if (!ChooseWritten(s, layout, false))
        return "coefficients cannot be written";
    if (!BeginOutput(s, huffman.get(), true) || !StartOutputPass(s))
        return "coefficients cannot be written";
    const int rows = int(s.coefficients.total_iMCU_rows);
    if (rows != int(s.output.total_iMCU_rows))
        return "MCU rows do not match";
    for (int row = 0; row < rows; ++row) {
        if (!ReadRow(s, row + 1 == rows))
            return "damaged data";
        if (!StartChromaRows(s, layout, row) || !marked.apply(s, row) ||
            (!display.isNull() && !AddDisplayRows(s, layout, display, row)))
            return "coefficients not accessible";
        if (!WriteRow(s))
            return "coefficients cannot be written";
    }
    if (!FinishOutputPass(s))
        return "coefficients cannot be written";
    if (!ReadToEnd(s) || s.error.warnings != 0 || s.coefficients.marker->discarded_bytes != 0)
        return "damaged data";
    return nullptr;
}

// Other scans (progressive, one scan per component): the coefficients are read whole,
// marked, and written with optimised tables.
const char* HoldWhole(Session& s, const Layout& layout, MarkedRows& marked, QImage& display) {
    if (!ReadCoefficients(s))
        return "damaged data";
    s.coefficients.client_data = &s;
    if (!ChooseWritten(s, layout, true))
        return "coefficients cannot be written";
    // The output is set up before the mark goes on: it reads the coefficients only when it finishes.
    if (!BeginOutput(s, nullptr, false))
        return "coefficients cannot be written";
    for (int row = marked.firstRow(); row >= 0 && row <= marked.lastRow(); ++row)
        if (!marked.apply(s, row))
            return "coefficients not accessible";
    for (int row = 0; row < int(s.coefficients.total_iMCU_rows) && !display.isNull(); ++row)
        if (!AddDisplayRows(s, layout, display, row))
            return "coefficients not accessible";
    if (!FinishOutput(s))
        return "coefficients cannot be written";
    return nullptr;
}

}  // namespace

BlockKeepingResult WriteJpegKeepingBlocks(const QString& sourcePath, const QString& targetPath,
                                          const PlacedMarkFor& placedMark, const std::string& markIcc, int visibility,
                                          int maxLongestSide, const WriteOptions& options) {
    if (FormatForFileName(targetPath) != "jpeg")
        return NotApplied(sourcePath, "output is no JPEG");
    auto owner = std::make_unique<Session>();
    Session& s = *owner;
    const QByteArray name = QFile::encodeName(sourcePath);
    s.coefficientFile = std::fopen(name.constData(), "rbe");
    if (!s.coefficientFile)
        return NotApplied(sourcePath, "cannot open");
    UseErrors(s, *reinterpret_cast<jpeg_common_struct*>(&s.coefficients));
    if (!ReadCoefficientHeader(s))
        return NotApplied(sourcePath, "no JPEG header");
    if (const char* reason = Unsuitable(s.coefficients))
        return NotApplied(sourcePath, reason);
    TakeGreyAsOneByOne(s.coefficients);
    if (maxLongestSide > 0 && int(std::max(s.coefficients.image_width, s.coefficients.image_height)) > maxLongestSide)
        return NotApplied(sourcePath, "reduced in size");
    s.keepComments = options.metadata != MetadataChoice::AuthorAndCopyright;

    QImageReader header(sourcePath, "jpeg");
    const Orientation orientation(header.transformation(), int(s.coefficients.image_width),
                                  int(s.coefficients.image_height));
    const int mcuWidth = s.coefficients.max_h_samp_factor * DCTSIZE;
    const int mcuHeight = s.coefficients.max_v_samp_factor * DCTSIZE;
    const QByteArray icc = IccOf(s);
    const bool cmyk = s.coefficients.num_components == 4;
    // Adobe's applications store CMYK inverted and mark it so; libjpeg hands it out as stored.
    const bool inverted = cmyk && s.coefficients.saw_Adobe_marker;
    MarkLayers layers;
    if (cmyk) {
        const auto colour = MarkCmykConversionFor(icc, markIcc, inverted, CmykPart::Cmy);
        const auto black = MarkCmykConversionFor(icc, markIcc, inverted, CmykPart::Black);
        layers.colour = placedMark(orientation.upright(), colour.get());
        layers.black = layers.colour ? placedMark(orientation.upright(), black.get()) : nullptr;
        if (!layers.black)
            layers.colour = nullptr;
    } else {
        layers.colour = placedMark(orientation.upright(), MarkConversionFor(icc, markIcc).get());
    }
    visibility = std::clamp(visibility, 0, 255);
    std::vector<TouchedColumns> touched;
    if (layers.colour && visibility > 0)
        touched = FindTouchedMcus(*layers.colour, orientation, mcuWidth, mcuHeight);
    // A grey photograph stays grey under a grey mark; a coloured one makes it YCbCr.
    const bool marked = std::any_of(touched.begin(), touched.end(), [](TouchedColumns t) { return t.begin != t.end; });
    s.toColour = s.coefficients.num_components == 1 && marked && !Neutral(*layers.colour);
    if (s.toColour)
        s.colourIcc = RgbProfileForGrey(icc);
    const Layout layout = LayoutOf(s.coefficients, s.toColour);
    MarkedRows rows(s.coefficients, layout, layers, visibility, orientation, std::move(touched));

    BlockKeepingResult result;
    result.display = QImage(int((s.coefficients.image_width + 7) / 8), int((s.coefficients.image_height + 7) / 8),
                            QImage::Format_RGB32);
    const bool streamed = !s.coefficients.progressive_mode && s.coefficients.comps_in_scan == s.coefficients.num_components;
    if (const char* reason = streamed ? StreamRows(s, layout, rows, result.display)
                                      : HoldWhole(s, layout, rows, result.display))
        return NotApplied(sourcePath, reason);
    if (!s.encoded || s.encodedSize == 0)
        return NotApplied(sourcePath, "nothing written");
    s.releaseCoefficients();
    if (cmyk)
        DisplayInSrgb(result.display, CmykToSrgb(icc, inverted, false));  // the mark's conversion told of the profile
    detail::MakeUpright(result.display, header.transformation());
    // libjpeg's buffer itself (the session frees it), not a copy of the whole photograph.
    const QByteArray encoded = QByteArray::fromRawData(reinterpret_cast<const char*>(s.encoded), qsizetype(s.encodedSize));
    qCDebug(lcJpegPath) << "kept the blocks of" << sourcePath << "- re-encoded MCU rows" << rows.firstRow() << "to"
                        << rows.lastRow()
                        << (streamed ? "row by row, the source's Huffman tables" : "held whole, optimised Huffman tables")
                        << (s.toColour ? "- grey written in colour for the mark" : "");
    result.applied = true;
    result.report = WriteEncodedJpegNoOverwrite(encoded, QSize(orientation.width, orientation.height), targetPath,
                                                sourcePath, options, !orientation.identity());
    if (result.report.outcome == WriteOutcome::Failed && result.report.result.message.isEmpty())
        return NotApplied(sourcePath, "orientation tag cannot be carried over");
    if (result.report.outcome != WriteOutcome::Written)
        result.display = {};
    return result;
}

BlockKeepingResult WriteJpegKeepingBlocks(const QString& sourcePath, const QString& targetPath,
                                          WatermarkCache& watermark, const WatermarkSettings& settings,
                                          int maxLongestSide, const WriteOptions& options) {
    const auto placed = [&](Size upright, const ColourConversion* colours) -> std::shared_ptr<const PreparedWatermark> {
        if (watermark.watermark().empty())
            return nullptr;
        return watermark.prepared(upright, settings, colours);
    };
    return WriteJpegKeepingBlocks(sourcePath, targetPath, placed, watermark.colourProfile(), settings.visibility,
                                  maxLongestSide, options);
}

}  // namespace bildsiegel::imaging
