#pragma once
// The engine's image type. Plain C++ (no Qt), so the window, the preview, the batch run
// and the command-line tool share one compositing engine.
//
// Pixel layout: 4 bytes per pixel in memory order B, G, R, A, 8 bits per channel,
// straight (not premultiplied) alpha. This is the byte order of QImage::Format_ARGB32
// and QImage::Format_RGB32 on little-endian machines (x86-64, i386), so a QImage buffer
// of those formats can be viewed as an ImageView without a copy.
//
// Sizes in bytes and offsets use 64-bit integers: a 50000 x 50000 image has 10^10
// bytes, which overflows 32 bits even on a 64-bit build.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace bildsiegel {

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// A size that need not be whole pixels: a text mark's at its font size, before placing.
struct Extent {
    double width = 0.0;
    double height = 0.0;
};

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// A non-owning view of BGRA pixels.
struct ImageView {
    std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    std::int64_t stride = 0;  // bytes from one row to the next, at least 4 * width
    // false: the A byte carries no information and every pixel counts as opaque.
    bool hasAlpha = false;

    bool empty() const { return data == nullptr || width <= 0 || height <= 0; }
    Size size() const { return {width, height}; }
    std::uint8_t* row(int y) const { return data + static_cast<std::ptrdiff_t>(static_cast<std::int64_t>(y) * stride); }
};

// An owning BGRA image with tightly packed rows.
class Image {
public:
    Image() = default;
    // Returns an empty image when the size is not positive or the bytes cannot be
    // addressed on this platform (a 32-bit build cannot hold 10^10 bytes).
    static Image allocate(int width, int height, bool hasAlpha);

    bool empty() const { return !pixels_; }
    int width() const { return width_; }
    int height() const { return height_; }
    Size size() const { return {width_, height_}; }
    std::int64_t stride() const { return static_cast<std::int64_t>(width_) * 4; }
    bool hasAlpha() const { return hasAlpha_; }

    ImageView view() { return {pixels_.get(), width_, height_, stride(), hasAlpha_}; }
    // The engine never writes through a view of a const image; the cast keeps one view type.
    ImageView view() const { return {pixels_.get(), width_, height_, stride(), hasAlpha_}; }

    // A deep copy of any view (its rows may be padded).
    static Image copyOf(const ImageView& source);

    // The last photo-size block freed is kept for the next one of about its size, whose
    // pages are then already touched (a layer for a new photo size, the next batch's
    // first layer). This returns it to the system, e.g. when a batch has ended.
    static void releaseSpareMemory();

private:
    struct FreePixels {
        FreePixels() noexcept : largeBytes(0) {}
        explicit FreePixels(std::size_t bytes) noexcept : largeBytes(bytes) {}
        std::size_t largeBytes;  // the rounded size of a photo-size block, else 0
        void operator()(std::uint8_t* pixels) const noexcept;
    };
    std::unique_ptr<std::uint8_t[], FreePixels> pixels_;
    int width_ = 0;
    int height_ = 0;
    bool hasAlpha_ = false;
};

}  // namespace bildsiegel
