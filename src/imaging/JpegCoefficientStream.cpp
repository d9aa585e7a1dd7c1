#include "imaging/JpegCoefficientStream.h"

#include "imaging/JpegDecoder.h"
#include "imaging/JpegHuffmanCompletion.h"
#include "imaging/JpegMcuGeometry.h"

#include <algorithm>
#include <cstring>

#include <sys/stat.h>

extern "C" {
#include <jerror.h>
// libjpeg's private controllers: this path drives the input controller, the compression
// master and the coefficient controllers itself, and reads the marker reader's state.
// Their structs are no interface and change between libjpeg-turbo's major versions (3.0
// reworked them for 12- and 16-bit data), so the build stops at any other than the one
// this file was written and checked against.
#include <jpegint.h>
}

#if JPEG_LIB_VERSION != 62 || !defined(LIBJPEG_TURBO_VERSION_NUMBER) || LIBJPEG_TURBO_VERSION_NUMBER < 2000000 || \
    LIBJPEG_TURBO_VERSION_NUMBER >= 3000000
#error "JpegCoefficientStream.cpp drives libjpeg-turbo 2.x's private controllers (jpegint.h, written against 2.1.5 with the libjpeg 6.2 interface, Debian's libjpeg62-turbo-dev): check the structs it uses against this libjpeg's jpegint.h before building with it"
#endif

namespace bildsiegel::imaging::detail {

unsigned long DiscardedBytes(const jpeg_decompress_struct& info) {
    return info.marker->discarded_bytes;
}

}  // namespace bildsiegel::imaging::detail

namespace bildsiegel::imaging::blocks {

namespace {

Session& SessionOf(j_common_ptr cinfo) { return *static_cast<Session*>(cinfo->client_data); }

// Where each block row lies in its ring. The MCU rows held for a choice each have slots of
// their own; every other row takes the first MCU row's slots, which it leaves before the
// next is read, so that a stream keeps working in the same few hundred kilobytes.
void PointRows(const Session& s, BlockRing& ring) {
    const JDIMENSION perMcuRow = ring.rowsPerMcuRow;
    const JDIMENSION heldFrom = JDIMENSION(s.firstRowHeld) * perMcuRow;
    const JDIMENSION heldEnd = heldFrom + JDIMENSION(s.mcuRowsHeld) * perMcuRow;
    for (JDIMENSION row = 0; row < ring.rows; ++row) {
        const JDIMENSION slot = row >= heldFrom && row < heldEnd ? row - heldFrom : row % perMcuRow;
        ring.rowPointers[row] = ring.storage + size_t(slot) * ring.blocksPerRow;
    }
}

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
    ring.rowsPerMcuRow = rowsPerAccess;
    ring.rowsHeld = std::max(rowsPerAccess, std::min(rows, rowsPerAccess * JDIMENSION(s.mcuRowsHeld)));
    return reinterpret_cast<jvirt_barray_ptr>(&ring);
}

static void RealizeRings(j_common_ptr cinfo) {
    Session& s = SessionOf(cinfo);
    for (int i = 0; i < s.ringCount; ++i) {
        BlockRing& ring = s.rings[i];
        if (ring.storage)
            continue;
        // Not zeroed here: AccessRing zeroes each row as it is first asked for, and a ring
        // that holds many rows would be written over twice.
        ring.storage = static_cast<JBLOCKROW>(std::malloc(size_t(ring.rowsHeld) * ring.blocksPerRow * sizeof(JBLOCK)));
        ring.rowPointers = static_cast<JBLOCKROW*>(std::malloc(size_t(ring.rows) * sizeof(JBLOCKROW)));
        if (!ring.storage || !ring.rowPointers)
            ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
        PointRows(s, ring);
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
        ring.rowsPerMcuRow = whole ? ring.rows : JDIMENSION(layout.v[c]);
        ring.rowsHeld = whole ? ring.rows : std::min(ring.rows, JDIMENSION(layout.v[c] * s.mcuRowsHeld));
        ring.storage = static_cast<JBLOCKROW>(std::calloc(size_t(ring.rowsHeld) * ring.blocksPerRow, sizeof(JBLOCK)));
        ring.rowPointers = static_cast<JBLOCKROW*>(std::malloc(size_t(ring.rows) * sizeof(JBLOCKROW)));
        if (!ring.storage || !ring.rowPointers)
            return false;
        if (whole) {
            for (JDIMENSION row = 0; row < ring.rows; ++row)
                ring.rowPointers[row] = ring.storage + size_t(row) * ring.blocksPerRow;
        } else {
            PointRows(s, ring);
        }
        ring.firstUnfilled = whole ? ring.rows : 0;
        s.written[c] = reinterpret_cast<jvirt_barray_ptr>(&ring);
    }
    return true;
}

bool IccFits(const jpeg_decompress_struct& info, const JOCTET* icc, unsigned int length) {
    if (length < 128)
        return false;
    const char* model = info.num_components == 1 ? "GRAY" : info.num_components == 4 ? "CMYK" : "RGB ";
    return std::memcmp(icc + 16, model, 4) == 0;
}

JHUFF_TBL* CopiedTable(Session& s, const JHUFF_TBL& source) {
    JHUFF_TBL* table = jpeg_alloc_huff_table(reinterpret_cast<j_common_ptr>(&s.output));
    std::memcpy(table->bits, source.bits, sizeof table->bits);
    std::memcpy(table->huffval, source.huffval, sizeof table->huffval);
    table->sent_table = FALSE;
    return table;
}



bool ReadIcc(Session& s, JOCTET** icc, unsigned int* length) {
    if (setjmp(s.error.jump))
        return false;
    return detail::ReadIccChunks(&s.coefficients, icc, length);
}


}  // namespace

void UseErrors(Session& s, jpeg_common_struct& info) {
    detail::UseJpegErrors(info, s.error);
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

bool ReadCoefficients(Session& s) {
    if (setjmp(s.error.jump))
        return false;
    s.error.countWarnings = true;
    s.arrays = jpeg_read_coefficients(&s.coefficients);
    s.error.countWarnings = false;
    return s.arrays && s.error.warnings == 0 && !detail::ProgressionIncomplete(s.coefficients) &&
           s.coefficients.marker->discarded_bytes == 0;
}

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

jvirt_barray_ptr* StartedArrays(Session& s) {
    return s.coefficients.coef->coef_arrays;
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

}  // namespace bildsiegel::imaging::blocks
