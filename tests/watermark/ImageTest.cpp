#include "watermark/Image.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace bildsiegel;

TEST(Image, RefusesSizesThatCannotBeAddressed) {
    EXPECT_TRUE(Image::allocate(0, 10, true).empty());
    EXPECT_TRUE(Image::allocate(10, -1, true).empty());
    // 50000 x 50000 x 4 bytes does not fit a 32-bit address space; a 64-bit build may
    // or may not get the memory, but the byte count must not wrap around.
    if (sizeof(void*) == 4) {
        EXPECT_TRUE(Image::allocate(50000, 50000, true).empty());
    }
}

TEST(Image, CopyOfPaddedViewIsTight) {
    std::uint8_t buffer[2 * 12] = {};
    for (int i = 0; i < 24; ++i) buffer[i] = static_cast<std::uint8_t>(i);
    ImageView padded{buffer, 2, 2, 12, true};  // 4 bytes of padding per row
    Image copy = Image::copyOf(padded);
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(copy.stride(), 8);
    EXPECT_EQ(0, std::memcmp(copy.view().row(1), buffer + 12, 8));
}

// A freed photo-size block serves the next image of about its size, but never two images
// at once, and not one far smaller.
TEST(Image, FreedPhotoSizeBlockIsReusedOnce) {
    Image::releaseSpareMemory();
    Image first = Image::allocate(2000, 2000, true);
    ASSERT_FALSE(first.empty());
    const std::uint8_t* block = first.view().data;
    first = Image();
    Image reused = Image::allocate(1900, 2000, false);
    ASSERT_FALSE(reused.empty());
    EXPECT_EQ(reused.view().data, block);
    Image fresh = Image::allocate(1900, 2000, false);
    ASSERT_FALSE(fresh.empty());
    EXPECT_NE(fresh.view().data, reused.view().data);
    std::memset(fresh.view().data, 7, static_cast<std::size_t>(fresh.stride()) * fresh.height());
    std::memset(reused.view().data, 9, static_cast<std::size_t>(reused.stride()) * reused.height());
    EXPECT_EQ(fresh.view().row(1999)[4 * 1899 + 3], 7);

    reused = Image();  // kept
    Image small = Image::allocate(1000, 1000, true);
    ASSERT_FALSE(small.empty());
    EXPECT_NE(small.view().data, block);
    Image::releaseSpareMemory();
}
