// bench_jpeg_outside: how much a watermarked JPEG differs from its source outside the
// mark. Both are decoded without fancy upsampling (as `djpeg -nosmooth`), so a block whose
// coefficients were kept decodes to exactly the source's pixels.
//
//   bench_jpeg_outside WATERMARK ANCHOR(0-8) FIT(0|1) SHADOW(0|1) SOURCE OUTPUT [SOURCE OUTPUT ...]
//
// One line per pair and a last line "mean": PSNR outside the mark's rectangle (dB), the
// share of 8 x 8 blocks wholly outside it that changed at all, and the largest channel
// difference outside the 16 x 16 MCUs the rectangle reaches. Photos must be upright.

#include "imaging/WatermarkFile.h"
#include "watermark/WatermarkCache.h"

#include <QFile>
#include <QRect>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <cstdlib>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

namespace {

// Pixels are stored as packed RGB, three bytes per pixel, row after row. An empty pixels vector
// means the file could not be opened.
struct Rgb {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;
};

// If the file cannot be opened, an empty Rgb comes back. Once the file is open, libjpeg's standard
// error manager handles any decode error, and its default reaction ends the process.
Rgb Decode(const char* path) {
    Rgb out;
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return out;
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    // Without fancy upsampling, chroma is replicated instead of interpolated across block edges. A
    // kept block therefore cannot pick up changes from a neighbouring block that was re-encoded.
    info.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&info);
    out.width = int(info.output_width);
    out.height = int(info.output_height);
    out.pixels.resize(size_t(out.width) * size_t(out.height) * 3);
    while (info.output_scanline < info.output_height) {
        // The destination row comes from output_scanline, so each call writes exactly the next
        // row.
        JSAMPROW row = out.pixels.data() + size_t(info.output_scanline) * size_t(out.width) * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    // The count is the program name, four parameters and then whole SOURCE OUTPUT pairs. For
    // example, seven arguments make one pair and eight are rejected. This also guarantees that the
    // mean at the end divides by at least one.
    if (argc < 7 || (argc - 5) % 2 != 0) {
        std::fprintf(stderr, "usage: %s WATERMARK ANCHOR FIT SHADOW SOURCE OUTPUT [SOURCE OUTPUT ...]\n", argv[0]);
        return 2;
    }
    bildsiegel::Image mark;
    if (const auto loaded = bildsiegel::imaging::LoadWatermark(QString::fromLocal8Bit(argv[1]), mark); !loaded) {
        std::fprintf(stderr, "%s\n", qPrintable(loaded.message));
        return 1;
    }
    bildsiegel::WatermarkCache cache(std::move(mark));
    bildsiegel::WatermarkSettings settings;
    settings.anchor = bildsiegel::WatermarkAnchor(std::atoi(argv[2]));
    settings.fitToPhoto = std::atoi(argv[3]) != 0;
    settings.shadow = std::atoi(argv[4]) != 0;

    double psnrSum = 0, shareSum = 0;
    int worst = 0, pairs = 0;
    for (int i = 5; i + 1 < argc; i += 2) {
        const Rgb source = Decode(argv[i]);
        const Rgb output = Decode(argv[i + 1]);
        // Only equal sizes can be compared. An empty source means its file could not be opened.
        if (source.pixels.empty() || source.width != output.width || source.height != output.height) {
            std::fprintf(stderr, "cannot compare %s and %s\n", argv[i], argv[i + 1]);
            return 1;
        }
        // The layer is prepared for the source's size and these settings, so its position and
        // extent give the mark's rectangle. That rectangle is then clipped to the photograph.
        const auto placed = cache.prepared({source.width, source.height}, settings);
        const QRect markRect = QRect(placed->position.x, placed->position.y, placed->layer.width(), placed->layer.height())
                                   .intersected(QRect(0, 0, source.width, source.height));
        // The rectangle is widened outward to the 16-pixel MCU grid. For example, left 5 and right
        // 20 give x 0 and width (20 / 16 + 1) * 16 - 0 = 32.
        const QRect mcus(markRect.left() / 16 * 16, markRect.top() / 16 * 16,
                         (markRect.right() / 16 + 1) * 16 - markRect.left() / 16 * 16,
                         (markRect.bottom() / 16 + 1) * 16 - markRect.top() / 16 * 16);
        double squares = 0;
        long counted = 0, blocks = 0, changedBlocks = 0;
        int maxOutsideMcus = 0;
        for (int by = 0; by < source.height; by += 8)
            for (int bx = 0; bx < source.width; bx += 8) {
                // Blocks on the right and bottom edges are cut to what remains of the image.
                const QRect block(bx, by, std::min(8, source.width - bx), std::min(8, source.height - by));
                const bool outsideMark = !block.intersects(markRect);
                const bool outsideMcus = !block.intersects(mcus);
                bool changed = false;
                for (int y = block.top(); y <= block.bottom(); ++y)
                    for (int x = block.left(); x <= block.right(); ++x) {
                        // PSNR counts every pixel outside the rectangle, including pixels in
                        // blocks that touch it. The changed-block share counts only blocks wholly
                        // outside it.
                        const bool pixelOutside = !markRect.contains(x, y);
                        for (int c = 0; c < 3; ++c) {
                            const size_t at = (size_t(y) * size_t(source.width) + size_t(x)) * 3 + size_t(c);
                            const int d = int(output.pixels[at]) - int(source.pixels[at]);
                            changed |= d != 0;
                            if (pixelOutside) {
                                squares += double(d) * d;
                                ++counted;
                            }
                            // This maximum skips every block that touches the widened MCU
                            // rectangle. Those blocks may be re-encoded around the mark.
                            if (outsideMcus)
                                maxOutsideMcus = std::max(maxOutsideMcus, std::abs(d));
                        }
                    }
                if (outsideMark) {
                    ++blocks;
                    changedBlocks += changed ? 1 : 0;
                }
            }
        // With no counted pixels, the MSE is taken as 0.
        const double mse = counted ? squares / double(counted) : 0;
        // A zero MSE is reported as 99 dB instead of infinity. For example, an MSE of 1 gives 10 *
        // log10(65025), about 48.13 dB.
        const double psnr = mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
        const double share = blocks ? double(changedBlocks) / double(blocks) : 0;
        std::printf("%s\t%.2f\t%.4f\t%d\n", argv[i + 1], psnr, share, maxOutsideMcus);
        psnrSum += psnr;
        shareSum += share;
        worst = std::max(worst, maxOutsideMcus);
        ++pairs;
    }
    // PSNR and share are plain means over the pairs. The last column is the largest difference
    // seen in any pair.
    std::printf("mean\t%.2f\t%.4f\t%d\n", psnrSum / pairs, shareSum / pairs, worst);
    return 0;
}
