#pragma once
// Private to the block-keeping JPEG path: the photograph's coefficients as a stream. The
// source is read and the output written through libjpeg's coefficient interfaces; a
// photograph in one sequential scan goes an MCU row at a time, through rings of our own
// in place of libjpeg's coefficient memory, driving libjpeg's input and output
// controllers row by row. Everything that reaches into libjpeg's private state is in
// JpegCoefficientStream.cpp.

#include "imaging/JpegErrors.h"

#include <QByteArray>

#include <cstdlib>

namespace bildsiegel::imaging::blocks {

struct HuffmanTables;
struct Layout;

// One component's coefficients for the MCU row at hand only. A photograph in one sequential
// scan is decoded, marked and encoded again row by row, so its coefficients never have to
// be held whole (72 MB for 24 megapixels at 4:2:0, twice that at 4:4:4): libjpeg's
// coefficient arrays are these rings, which the decompressor fills and the compressor
// empties before the next row overwrites them.
struct BlockRing {
    JDIMENSION blocksPerRow = 0;
    JDIMENSION rows = 0;       // of the whole component, as libjpeg counts them
    JDIMENSION rowsPerMcuRow = 0;  // the rows one access asks for
    JDIMENSION rowsHeld = 0;       // the slots: rowsPerMcuRow for each MCU row held at once
    JDIMENSION firstUnfilled = 0;
    JBLOCKROW storage = nullptr;
    JBLOCKROW* rowPointers = nullptr;  // per row of the component, into storage
};

// Plain data only below this point and inside the libjpeg calls, so that a longjmp out
// of libjpeg skips no destructor.
struct Session {
    detail::JpegErrorManager error{};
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
    // The MCU rows a stream holds at once from `firstRowHeld` on: one, or the rows a mark
    // that adapts waits for before it chooses (see MarkChoice). Rows outside them are
    // written before the next is read.
    int firstRowHeld = 0;
    int mcuRowsHeld = 1;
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

// Whose error manager `info` reports to; before jpeg_create_*.
void UseErrors(Session& s, jpeg_common_struct& info);
// Opens the source and reads its header, saving its comments and ICC profile.
bool ReadCoefficientHeader(Session& s);
// The source's coefficients read whole; false on damage (counted warnings included).
bool ReadCoefficients(Session& s);

// `rows` block rows of an array from `firstRow` on, for writing; null on an error.
JBLOCKARRAY AccessArray(Session& s, jvirt_barray_ptr array, int firstRow, int rows);
JBLOCKARRAY AccessBlockRows(Session& s, int component, int firstRow, int rows);

// The arrays the output takes: the source's, with neutral chroma for a grey photograph
// written in colour.
bool ChooseWritten(Session& s, const Layout& layout, bool whole);
// Zeroes (makes neutral) the chroma rows of a grey photograph written in colour that
// the MCU row at hand writes, before the mark and the encoder reach them.
bool StartChromaRows(Session& s, const Layout& layout, int row);

// Starts the output with the source's quantisation tables, sampling and progression, and
// its comments and fitting colour profile; the other metadata go in afterwards. Without
// `huffman` the output gets optimised tables (two passes over the held coefficients).
bool BeginOutput(Session& s, const HuffmanTables* huffman, bool fromRings);
// The held coefficients, written whole.
bool FinishOutput(Session& s);

// The row-by-row counterpart of jpeg_read_coefficients and jpeg_finish_compress, which
// each run through the whole photograph at once. For one interleaved sequential scan
// read in and written out in the same order, with the rings as coefficient arrays.
bool StartInput(Session& s);
// The rings StartInput set up, which each ReadRow fills with the next MCU row.
jvirt_barray_ptr* StartedArrays(Session& s);
bool ReadRow(Session& s, bool last);
// What follows the scan must be its end: another scan would change rows already written.
bool ReadToEnd(Session& s);
bool StartOutputPass(Session& s);
bool WriteRow(Session& s);
bool FinishOutputPass(Session& s);

// The photograph's ICC profile as stored (empty: none).
QByteArray IccOf(Session& s);

}  // namespace bildsiegel::imaging::blocks
