/*
 * Fills a display image with one pixel per block, using only the DC coefficient of each block in
 * the arrays being written, one MCU row at a time. A pixel's value is that DC times the
 * component's first quantisation step over eight, then centred on 128, which gives the block's
 * mean sample. For four components the pixel holds raw C,M,Y,K bytes, which DisplayInSrgb later
 * converts in place, line by line.
 */
#include "imaging/JpegDcPreview.h"

#include "imaging/MarkColours.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace bildsiegel::imaging::blocks {

bool AddDisplayRows(Session& s, const Layout& layout, QImage& image, int mcuRow) {
    const jpeg_decompress_struct& info = s.coefficients;
    const int maxV = layout.maxV;
    // Image rows are block rows of the tallest-sampled component, so MCU row 3 at maxV 2 covers
    // rows 6 and 7, clipped at the image's last row.
    const int first = mcuRow * maxV, end = std::min(first + maxV, image.height());
    const JBLOCKROW* rows[MAX_COMPONENTS];
    float scale[MAX_COMPONENTS];
    int scaleX[MAX_COMPONENTS], scaleY[MAX_COMPONENTS];
    for (int c = 0; c < layout.components; ++c) {
        // The rows come back indexed from this MCU row's first block row, which is why the lookup
        // below subtracts mcuRow times v.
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
                    // YCCK goes through the same YCbCr-to-RGB factors, then is inverted to C, M
                    // and Y; K is kept as stored.
                    cmyk[0] = std::uint8_t(255 - clamp(p[0] + 1.402f * p[2]));
                    cmyk[1] = std::uint8_t(255 - clamp(p[0] - 0.344136f * p[1] - 0.714136f * p[2]));
                    cmyk[2] = std::uint8_t(255 - clamp(p[0] + 1.772f * p[1]));
                } else {
                    for (int c = 0; c < 3; ++c)
                        cmyk[c] = std::uint8_t(clamp(p[c]));
                }
                cmyk[3] = std::uint8_t(clamp(p[3]));
                // The four bytes are copied into the QRgb slot as they are, not packed as a
                // colour.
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

}  // namespace bildsiegel::imaging::blocks
