#include "watermark/Image.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace bildsiegel {

namespace {

// Photo-size images are asked for in whole 2 MiB pages where the kernel offers them: the
// first touch then costs one fault per 2 MiB instead of one per 4 KiB. On kernels where a
// fault is expensive (some VMs and sandboxes, ~12 us each) those faults were most of the
// time it took to prepare a photo-size layer.
constexpr std::size_t kLargePage = std::size_t(2) << 20;

std::uint8_t* AllocatePixels(std::size_t bytes) {
    if (bytes < 4 * kLargePage)
        return static_cast<std::uint8_t*>(std::malloc(bytes));
    const std::size_t rounded = (bytes + kLargePage - 1) / kLargePage * kLargePage;
    void* pixels = std::aligned_alloc(kLargePage, rounded);
#if defined(MADV_HUGEPAGE)
    if (pixels)
        ::madvise(pixels, rounded, MADV_HUGEPAGE);  // only advice: without it, small pages
#endif
    return static_cast<std::uint8_t*>(pixels);
}

}  // namespace

void Image::FreePixels::operator()(std::uint8_t* pixels) const noexcept { std::free(pixels); }

Image Image::allocate(int width, int height, bool hasAlpha) {
    Image image;
    if (width <= 0 || height <= 0)
        return image;
    const std::int64_t bytes = static_cast<std::int64_t>(width) * height * 4;
    if (static_cast<std::uint64_t>(bytes) > std::numeric_limits<std::size_t>::max() / 2)
        return image;
    image.pixels_.reset(AllocatePixels(static_cast<std::size_t>(bytes)));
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
