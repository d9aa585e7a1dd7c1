#pragma once
// Gaussian blur of one 8-bit channel in time independent of the radius.
//
// A fourth-order recursive filter (Deriche's approximation of the Gaussian as two damped
// cosine pairs) runs causally and anti-causally along each row, then along each column.
// Its error against a sampled Gaussian stays below one grey level, where stacked box
// filters of the same cost stray by several levels near corners. Beyond the edges the
// edge pixel is repeated; the filter state starts at its steady value for that constant,
// which is exact rather than padded.

#include <cstdint>

namespace bildsiegel {

// Blurs `height` rows of `width` bytes at `pixels` (rows `stride` bytes apart) in place.
// `pixelStep` is the distance between the channel's bytes within a row (4 for the alpha
// of a BGRA image, 1 for a plane).
void GaussianBlurChannel(std::uint8_t* pixels, int width, int height, std::int64_t stride, int pixelStep,
                         double sigma);

// Blurs `height` rows of `width` floats at `plane` (rows `rowStride` floats apart) in place,
// with the same filter and results as GaussianBlurChannel before its rounding to bytes.
// Besides the plane it needs only a strip of columns, so a caller that lends the memory
// of its own result needs no second full-size buffer.
void GaussianBlurPlane(float* plane, int width, int height, std::int64_t rowStride, double sigma);

// A blurred plane value as the byte GaussianBlurChannel stores: rounded, clamped to 0..255.
std::uint8_t BlurredByte(float value);

}  // namespace bildsiegel
