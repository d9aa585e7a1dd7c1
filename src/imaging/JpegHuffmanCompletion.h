#pragma once
// Private to the block-keeping JPEG path: the source's Huffman tables, completed so that
// blocks encoded anew can always be coded with them.

#include <cstdio>  // jpeglib.h needs FILE and size_t first

extern "C" {
#include <jpeglib.h>
}

namespace bildsiegel::imaging::blocks {

// Huffman tables for the output, by slot.
struct HuffmanTables {
    bool haveDc[NUM_HUFF_TBLS] = {}, haveAc[NUM_HUFF_TBLS] = {};
    JHUFF_TBL dc[NUM_HUFF_TBLS] = {}, ac[NUM_HUFF_TBLS] = {};
};

// The source's own Huffman tables, each given a code for every symbol a block of 8-bit
// samples can need that it lacks (DC differences of up to 11 bits; AC runs of up to 15
// zeros before values of up to 10 bits). Blocks encoded anew are then always codable,
// and the output is written in one pass, without gathering statistics for optimised
// tables. Cameras write the standard tables, which lack nothing; an optimised table gets
// its missing symbols as its longest codes. For one sequential scan; false: a table is
// missing or cannot take the codes.
bool CompletedSourceTables(const jpeg_decompress_struct& info, HuffmanTables& out);

}  // namespace bildsiegel::imaging::blocks
