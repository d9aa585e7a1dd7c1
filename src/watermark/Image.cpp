#include "watermark/Image.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <utility>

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

constexpr std::size_t kLargeBlock = 4 * kLargePage;

// One freed photo-size block, kept: having the kernel clear fresh pages for every new
// layer was a sixth of a first preparation. It is only reused for a request of at least
// half its size, and dropped before any fresh block is asked for, so it never adds to
// the peak.
struct Spare {
    std::mutex mutex;
    void* pixels = nullptr;
    std::size_t bytes = 0;
};

Spare& TheSpare() {
    static Spare* const spare = new Spare;  // never destroyed: images may outlive static destructors
    return *spare;
}

std::uint8_t* AllocateLarge(std::size_t rounded) {
    Spare& spare = TheSpare();
    void* dropped = nullptr;
    {
        const std::lock_guard lock(spare.mutex);
        if (spare.pixels && spare.bytes >= rounded && spare.bytes / 2 <= rounded) {
            void* pixels = spare.pixels;
            spare.pixels = nullptr;
            spare.bytes = 0;
            return static_cast<std::uint8_t*>(pixels);
        }
        dropped = std::exchange(spare.pixels, nullptr);
        spare.bytes = 0;
    }
    std::free(dropped);
    void* pixels = std::aligned_alloc(kLargePage, rounded);
#if defined(MADV_HUGEPAGE)
    if (pixels)
        ::madvise(pixels, rounded, MADV_HUGEPAGE);  // only advice: without it, small pages
#endif
    return static_cast<std::uint8_t*>(pixels);
}

}  // namespace

void Image::FreePixels::operator()(std::uint8_t* pixels) const noexcept {
    void* dropped = pixels;
    if (largeBytes >= kLargeBlock && pixels) {
        Spare& spare = TheSpare();
        const std::lock_guard lock(spare.mutex);
        dropped = std::exchange(spare.pixels, pixels);  // the block kept before, if any
        spare.bytes = largeBytes;
    }
    std::free(dropped);
}

void Image::releaseSpareMemory() {
    Spare& spare = TheSpare();
    void* dropped = nullptr;
    {
        const std::lock_guard lock(spare.mutex);
        dropped = std::exchange(spare.pixels, nullptr);
        spare.bytes = 0;
    }
    std::free(dropped);
}

Image Image::allocate(int width, int height, bool hasAlpha) {
    Image image;
    if (width <= 0 || height <= 0)
        return image;
    const std::int64_t bytes = static_cast<std::int64_t>(width) * height * 4;
    if (static_cast<std::uint64_t>(bytes) > std::numeric_limits<std::size_t>::max() / 2)
        return image;
    const auto size = static_cast<std::size_t>(bytes);
    if (size < kLargeBlock) {
        image.pixels_.reset(static_cast<std::uint8_t*>(std::malloc(size)));
    } else {
        const std::size_t rounded = (size + kLargePage - 1) / kLargePage * kLargePage;
        image.pixels_ = std::unique_ptr<std::uint8_t[], FreePixels>(AllocateLarge(rounded), FreePixels{rounded});
    }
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
