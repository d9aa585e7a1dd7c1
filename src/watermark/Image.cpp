#include "watermark/Image.h"

#include <cstring>
#include <limits>
#include <new>

namespace bildsiegel {

Image Image::allocate(int width, int height, bool hasAlpha) {
    Image image;
    if (width <= 0 || height <= 0)
        return image;
    const std::int64_t bytes = static_cast<std::int64_t>(width) * height * 4;
    if (static_cast<std::uint64_t>(bytes) > std::numeric_limits<std::size_t>::max() / 2)
        return image;
    image.pixels_.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(bytes)]);
    if (!image.pixels_)
        return image;
    image.width_ = width;
    image.height_ = height;
    image.hasAlpha_ = hasAlpha;
    return image;
}

Image Image::copyOf(const ImageView& source) {
    Image copy = allocate(source.width, source.height, source.hasAlpha);
    if (copy.empty() || source.empty())
        return copy;
    const auto rowBytes = static_cast<std::size_t>(source.width) * 4;
    for (int y = 0; y < source.height; ++y)
        std::memcpy(copy.view().row(y), source.row(y), rowBytes);
    return copy;
}

}  // namespace bildsiegel
