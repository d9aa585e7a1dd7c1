#include "imaging/JpegFootprint.h"

#include "imaging/JpegErrors.h"
#include "imaging/JpegMcuGeometry.h"
#include "watermark/MarkVariant.h"

#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <memory>
#include <vector>

namespace bildsiegel::imaging {

namespace {

using blocks::Orientation;

struct Decoder {
    jpeg_decompress_struct info{};
    detail::JpegErrorManager error;
    FILE* file = nullptr;
    bool created = false;
    std::vector<std::uint8_t> row;  // here, not on the stack, which an error's jump leaves
    ~Decoder() {
        if (created)
            jpeg_destroy_decompress(&info);
        if (file)
            std::fclose(file);
    }
};

// The part of the placed copies that lies on the photograph, in the upright frame.
bool UprightBounds(const PreparedWatermark& placed, Size upright, int& left, int& top, int& right, int& bottom) {
    const LayerBounds bounds = PlacedBounds(placed);
    left = std::max(0, bounds.topLeft.x);
    top = std::max(0, bounds.topLeft.y);
    right = static_cast<int>(std::min<std::int64_t>(upright.width, std::int64_t(bounds.topLeft.x) + bounds.size.width));
    bottom = static_cast<int>(std::min<std::int64_t>(upright.height, std::int64_t(bounds.topLeft.y) + bounds.size.height));
    return left < right && top < bottom;
}

// Adds one decoded stored row (columns [x, x + width)) in the upright frame. A stored row
// is an upright row, or with a quarter turn an upright column; mirrored, it runs backwards.
void AddStoredRow(LinearSums& sums, std::uint8_t* pixels, int x, int width, int y, const Orientation& orientation,
                  const PreparedWatermark& placed) {
    const Point first = orientation.toUpright(x, y), last = orientation.toUpright(x + width - 1, y);
    const bool backwards = orientation.rotate ? first.y > last.y : first.x > last.x;
    if (backwards) {
        auto* begin = reinterpret_cast<std::uint32_t*>(pixels);
        std::reverse(begin, begin + width);
    }
    const Point origin{std::min(first.x, last.x), std::min(first.y, last.y)};
    const ImageView view = orientation.rotate ? ImageView{pixels, 1, width, 4, false}
                                              : ImageView{pixels, width, 1, std::int64_t(width) * 4, false};
    AddFootprint(sums, view, origin, placed);
}

}  // namespace

std::optional<LinearSums> MeasureJpegUnderMark(const QString& path, const PreparedWatermark& placed) {
    QImageReader header(path, "jpeg");
    const QImageIOHandler::Transformations transformation = header.transformation();
    auto owner = std::make_unique<Decoder>();  // its jump buffer is large, and a longjmp must not skip destructors
    Decoder& d = *owner;
    const QByteArray name = QFile::encodeName(path);
    d.file = std::fopen(name.constData(), "rbe");
    if (!d.file)
        return std::nullopt;
    detail::UseJpegErrors(d.info, d.error);
    if (setjmp(d.error.jump))
        return std::nullopt;
    jpeg_create_decompress(&d.info);
    d.created = true;
    jpeg_stdio_src(&d.info, d.file);
    if (jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK)
        return std::nullopt;
    d.error.countWarnings = true;
    if (d.info.jpeg_color_space != JCS_YCbCr && d.info.jpeg_color_space != JCS_GRAYSCALE &&
        d.info.jpeg_color_space != JCS_RGB)
        return std::nullopt;
    const Orientation orientation(transformation, int(d.info.image_width), int(d.info.image_height));
    int left, top, right, bottom;
    if (!UprightBounds(placed, orientation.upright(), left, top, right, bottom))
        return LinearSums{};
    const Point a = orientation.toStored(left, top), b = orientation.toStored(right - 1, bottom - 1);
    const int storedLeft = std::min(a.x, b.x), storedTop = std::min(a.y, b.y);
    const int storedRight = std::max(a.x, b.x) + 1, storedBottom = std::max(a.y, b.y) + 1;

    d.info.out_color_space = JCS_EXT_BGRX;
    d.info.do_fancy_upsampling = FALSE;
    d.info.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&d.info);
    // Cropping widens the columns to whole MCUs; the extra ones are decoded but not counted.
    JDIMENSION x = JDIMENSION(storedLeft), width = JDIMENSION(storedRight - storedLeft);
    jpeg_crop_scanline(&d.info, &x, &width);
    if (storedTop > 0 && jpeg_skip_scanlines(&d.info, JDIMENSION(storedTop)) != JDIMENSION(storedTop))
        return std::nullopt;
    d.row.resize(std::size_t(width) * 4);
    LinearSums sums;
    for (int y = storedTop; y < storedBottom; ++y) {
        JSAMPROW rows[1] = {d.row.data()};
        if (jpeg_read_scanlines(&d.info, rows, 1) != 1)
            return std::nullopt;
        const int skip = storedLeft - int(x);
        AddStoredRow(sums, d.row.data() + 4 * skip, storedLeft, storedRight - storedLeft, y, orientation, placed);
    }
    if (d.error.warnings != 0)
        return std::nullopt;
    jpeg_abort_decompress(&d.info);
    return sums;
}

}  // namespace bildsiegel::imaging
