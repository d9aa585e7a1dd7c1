#include "imaging/JpegHuffmanCompletion.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace bildsiegel::imaging::blocks {

namespace {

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

}  // namespace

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

}  // namespace bildsiegel::imaging::blocks
