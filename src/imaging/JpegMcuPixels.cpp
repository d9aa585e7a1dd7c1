/*
 * Moves the pixels of touched MCUs between libjpeg's coefficient arrays and a B,G,R,A strip.
 * DecodeMcus reads each block of an MCU row from the source coefficients, inverts it into
 * per-component 8-bit planes and converts those to pixels. EncodeMcus runs the other way:
 * ConvertMcu turns each MCU's pixels into centred component samples, which are averaged down to
 * each component's resolution and quantised into the written arrays. Both work on a half-open
 * range of MCU columns in one MCU row, and both return false only when that row's block rows
 * cannot be reached. The strip must hold that row's pixels at the stored frame's coordinates.
 */
#include "imaging/JpegMcuPixels.h"

#include "imaging/JpegColourRows.h"
#include "imaging/JpegDownsample.h"

#include <algorithm>
#include <bit>

namespace bildsiegel::imaging::blocks {

namespace {

// The component planes of one MCU, as 8-bit samples at the component's own resolution.
struct McuSamples {
    // Each plane has a row stride of the component's h factor times eight samples, so block (by,
    // bx) starts at by * 8 * stride + bx * 8. The 1024 bytes fit 4 x 4 blocks of 64 samples.
    std::uint8_t plane[MAX_COMPONENTS][4 * DCTSIZE2 * 4];  // up to 4 x 4 blocks per component
};

// Used on colour conversion sums, which can leave 0..255 once chroma terms are added to luma.
std::uint8_t Clamped(int value) { return std::uint8_t(std::clamp(value, 0, 255)); }

// One MCU's pixels as component samples centred on 0, full resolution, row by row
// (component c at planes[c * count + y * mcuWidth + x]).
void ConvertMcu(const Strip& strip, J_COLOR_SPACE model, int components, int x0, int y0, int mcuWidth,
                int mcuHeight, int lastX, int lastY, float* planes) {
    // Plane size in samples. With maxH = 2 and maxV = 2 an MCU is 16 x 16, so count is 256 and
    // component c begins at c * 256.
    const int count = mcuWidth * mcuHeight;
    // Beyond the photograph's edge its last row and column repeat, as libjpeg pads.
    const int inside = std::clamp(lastX + 1 - x0, 1, mcuWidth);
    for (int j = 0; j < mcuHeight; ++j) {
        // Rows past the last one reuse row lastY, so the strip must hold that row; subtracting
        // strip.y turns the frame row into a strip row.
        const int y = std::min(y0 + j, lastY) - strip.y;
        // Four bytes per pixel; x0 - strip.x is the MCU's first column within the strip.
        const std::uint8_t* p = strip.bits + (size_t(y) * size_t(strip.width) + size_t(x0 - strip.x)) * 4;
        float* out = planes + j * mcuWidth;
        // Grey writes only luma, weighted from R (p[2]), G (p[1]) and B (p[0]) and shifted by 128
        // to centre it on 0.
        if (components == 1) {
            for (int i = 0; i < inside; ++i)
                out[i] = 0.299f * p[4 * i + 2] + 0.587f * p[4 * i + 1] + 0.114f * p[4 * i] - 128.f;
        } else if (model == JCS_CMYK) {
            // CMYK takes the four stored bytes in order as the components, matching what
            // DecodeMcus writes for them.
            for (int i = 0; i < inside; ++i)
                for (int c = 0; c < 4; ++c)
                    out[c * count + i] = p[4 * i + c] - 128.f;
        } else if (model == JCS_YCCK) {
            for (int i = 0; i < inside; ++i) {
                // For YCCK the first three bytes hold inverted colour, with byte 0 the inverted
                // red that DecodeMcus stores. They are inverted back before the YCbCr weights;
                // chroma comes out already centred on 0, and K passes through.
                const float r = 255.f - p[4 * i], g = 255.f - p[4 * i + 1], b = 255.f - p[4 * i + 2];
                out[i] = 0.299f * r + 0.587f * g + 0.114f * b - 128.f;
                out[count + i] = -0.168736f * r - 0.331264f * g + 0.5f * b;
                out[2 * count + i] = 0.5f * r - 0.418688f * g - 0.081312f * b;
                out[3 * count + i] = p[4 * i + 3] - 128.f;
            }
        } else if (model == JCS_RGB) {
            // RGB components are written as R, G, B from the pixel's bytes 2, 1, 0.
            for (int i = 0; i < inside; ++i) {
                out[i] = p[4 * i + 2] - 128.f;
                out[count + i] = p[4 * i + 1] - 128.f;
                out[2 * count + i] = p[4 * i] - 128.f;
            }
        } else {
            // Any other model is taken as YCbCr, converted for the row's inside pixels at once
            // into the three planes.
            BgraRowToYcc(p, inside, out, out + count, out + 2 * count);
        }
        // Columns from inside onward copy the last real column. Example: with width 100 and
        // mcuWidth 16, MCU 6 starts at x0 = 96, so inside = 4 and columns 4 to 15 repeat column 3.
        // An MCU wholly past the edge still gets inside = 1.
        for (int c = 0; c < components; ++c)
            for (int i = inside; i < mcuWidth; ++i)
                out[c * count + i] = out[c * count + inside - 1];
    }
}

}  // namespace

// Decodes the MCUs [begin, end) of an MCU row from the coefficients into `strip` as B,G,R,A
// pixels: each block by the inverse transform with its component's table, chroma repeated
// over the pixels it stands for (a pixel's chroma comes back unchanged when averaged
// again), converted as libjpeg converts JFIF YCbCr.
bool DecodeMcus(Session& s, const Strip& strip, int mcuRow, int begin, int end,
                const std::vector<BlockDequantiser>& dequantisers) {
    // Decoding follows the source's own sampling factors as libjpeg read them, not a Layout.
    const jpeg_decompress_struct& info = s.coefficients;
    const int maxH = info.max_h_samp_factor, maxV = info.max_v_samp_factor;
    const int mcuWidth = maxH * DCTSIZE;
    JBLOCKARRAY rows[MAX_COMPONENTS];
    // Each component's block rows for this MCU row: v_samp_factor rows starting at mcuRow * v.
    for (int c = 0; c < info.num_components; ++c)
        if (!(rows[c] = AccessBlockRows(s, c, mcuRow * info.comp_info[c].v_samp_factor, info.comp_info[c].v_samp_factor)))
            return false;
    McuSamples mcuSamples;
    int shiftX[MAX_COMPONENTS], shiftY[MAX_COMPONENTS], planeWidth[MAX_COMPONENTS];
    for (int c = 0; c < info.num_components; ++c) {
        // The ratio of the largest factor to the component's, as a shift. A ratio of 2 gives 1, so
        // pixel i reads sample i >> 1; full-resolution components get 0.
        shiftX[c] = std::countr_zero(unsigned(maxH / info.comp_info[c].h_samp_factor));
        shiftY[c] = std::countr_zero(unsigned(maxV / info.comp_info[c].v_samp_factor));
        planeWidth[c] = info.comp_info[c].h_samp_factor * DCTSIZE;
    }
    for (int mcu = begin; mcu < end; ++mcu) {
        for (int c = 0; c < info.num_components; ++c) {
            const jpeg_component_info& component = info.comp_info[c];
            const int h = component.h_samp_factor, v = component.v_samp_factor;
            // Only blocks that exist in the component's arrays are restored, because at the right
            // and bottom edges the MCU's block grid can run past width_in_blocks or
            // height_in_blocks.
            for (int by = 0; by < v && mcuRow * v + by < int(component.height_in_blocks); ++by)
                for (int bx = 0; bx < h && mcu * h + bx < int(component.width_in_blocks); ++bx) {
                    // Dequantises and inverts one block into its 8 x 8 place in the component
                    // plane.
                    dequantisers[size_t(c)].restore(rows[c][by][mcu * h + bx],
                                                    mcuSamples.plane[c] + by * 8 * planeWidth[c] + bx * 8, planeWidth[c]);
                }
        }
        const int x0 = mcu * mcuWidth;
        // The last MCU of a row is clipped to the image width, so no pixel past the photograph is
        // written.
        const int columns = std::min(mcuWidth, int(info.image_width) - x0);
        // Pixel row j reads sample row j >> shiftY, so subsampled rows repeat over the pixel rows
        // they cover.
        for (int j = 0; j < strip.height; ++j) {
            auto* out = strip.bits + (size_t(j) * size_t(strip.width) + size_t(x0 - strip.x)) * 4;
            const std::uint8_t* first = mcuSamples.plane[0] + (j >> shiftY[0]) * planeWidth[0];
            // Grey goes to B, G and R alike, with opaque alpha.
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
                const YccTables& t = Ycc();
                const std::uint8_t* fourth = mcuSamples.plane[3] + (j >> shiftY[3]) * planeWidth[3];
                for (int i = 0; i < columns; ++i) {
                    // For YCCK, a, b and c are Y, Cb and Cr, turned to RGB and stored inverted as
                    // R, G, B. For CMYK, C, M and Y go straight into bytes 0 to 2.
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
                    // Byte 3 carries K rather than alpha for four-component photographs, and
                    // ConvertMcu reads it back as the fourth component.
                    out[4 * i + 3] = fourth[i >> shiftX[3]];
                }
                continue;
            }
            // The fast paths need full-resolution luma, with Cb and Cr at one shared horizontal
            // subsampling, either halved (shift 1) or none (shift 0). Other arrangements and RGB
            // take the per-pixel loop.
            const bool sharedChroma = shiftX[0] == 0 && shiftX[1] == shiftX[2];
            if (info.jpeg_color_space != JCS_RGB && sharedChroma && shiftX[1] == 1) {
                YccRowToBgra(first, second, third, 1, columns, out);
            } else if (info.jpeg_color_space != JCS_RGB && sharedChroma && shiftX[1] == 0) {
                YccRowToBgra(first, second, third, 0, columns, out);
            } else {
                const YccTables& t = Ycc();
                for (int i = 0; i < columns; ++i) {
                    const int a = first[i >> shiftX[0]], b = second[i >> shiftX[1]], c = third[i >> shiftX[2]];
                    if (info.jpeg_color_space == JCS_RGB) {
                        out[4 * i] = std::uint8_t(c);
                        out[4 * i + 1] = std::uint8_t(b);
                        out[4 * i + 2] = std::uint8_t(a);
                    } else {
                        out[4 * i] = Clamped(a + t.blue[b]);
                        // Green combines a Cb and a Cr table term in fixed point, shifted down 16
                        // bits before luma is added.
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

// Encodes the MCUs [begin, end) of the MCU row held in `strip` into the coefficient
// arrays: each component downsampled by averaging, as libjpeg does, with the edges of
// the photograph repeated into the blocks that reach beyond it.
bool EncodeMcus(Session& s, const Layout& layout, const Strip& strip, int mcuRow, int begin, int end,
                const std::vector<BlockQuantiser>& quantisers, std::vector<float>& planes) {
    const jpeg_decompress_struct& info = s.coefficients;
    const int maxH = layout.maxH, maxV = layout.maxV;
    // The MCU size comes from the written Layout, which for a grey source turned colour differs
    // from the source's factors.
    const int mcuWidth = maxH * DCTSIZE, mcuHeight = maxV * DCTSIZE, count = mcuWidth * mcuHeight;
    const int lastX = int(info.image_width) - 1, lastY = int(info.image_height) - 1;
    // planes is caller-owned scratch, reused across calls and sized to one MCU of every written
    // component.
    planes.resize(size_t(count) * size_t(layout.components));
    JBLOCKARRAY rows[MAX_COMPONENTS];
    for (int c = 0; c < layout.components; ++c)
        if (!(rows[c] = AccessArray(s, s.written[c], mcuRow * layout.v[c], layout.v[c])))
            return false;
    int scaleX[MAX_COMPONENTS], scaleY[MAX_COMPONENTS];
    for (int c = 0; c < layout.components; ++c) {
        // Pixels per sample of component c. With maxH = 2 and h = 1, scaleX = 2, so each chroma
        // block averages a 16-pixel-wide area into 8 samples.
        scaleX[c] = maxH / layout.h[c];
        scaleY[c] = maxV / layout.v[c];
    }
    for (int mcu = begin; mcu < end; ++mcu) {
        ConvertMcu(strip, layout.model, layout.components, mcu * mcuWidth, mcuRow * mcuHeight, mcuWidth, mcuHeight,
                   lastX, lastY, planes.data());
        for (int c = 0; c < layout.components; ++c) {
            const int h = layout.h[c], v = layout.v[c];
            const float* plane = planes.data() + size_t(c) * size_t(count);
            for (int by = 0; by < v && mcuRow * v + by < layout.heightInBlocks[c]; ++by)
                for (int bx = 0; bx < h && mcu * h + bx < layout.widthInBlocks[c]; ++bx) {
                    float samples[64];
                    // Block (by, bx) begins 8 * scale pixels per block step into the
                    // full-resolution plane; Downsample averages scale x scale areas into 64
                    // samples.
                    Downsample(plane + by * 8 * scaleY[c] * mcuWidth + bx * 8 * scaleX[c], mcuWidth, scaleX[c],
                               scaleY[c], samples);
                    // Transforms and quantises the samples straight into the written coefficient
                    // block, replacing what was there.
                    quantisers[size_t(c)].quantise(samples, rows[c][by][mcu * h + bx]);
                }
        }
    }
    return true;
}

}  // namespace bildsiegel::imaging::blocks
