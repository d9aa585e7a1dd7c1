#pragma once
// How bright a colour looks, the way the accessibility guidelines measure it: each sRGB
// channel brought into linear light, then weighted 0.2126 R + 0.7152 G + 0.0722 B; and
// the contrast between two such luminances, (lighter + 0.05) / (darker + 0.05), from
// 1:1 (the same) to 21:1 (black against white).
//
// The channels are linearised through a table of integers, so sums over many pixels are
// exact integer sums and the same photograph gives the same figure on every machine.

#include "Image.h"

#include <array>
#include <cstdint>

namespace bildsiegel {

// Linear light of an sRGB channel value, scaled so that 255 is kLinearOne.
inline constexpr std::uint32_t kLinearOne = 65535;
extern const std::array<std::uint16_t, 256> kSrgbToLinear;

// The luminance weights in ten-thousandths (they add up to 10000).
inline constexpr std::uint32_t kWeightRed = 2126, kWeightGreen = 7152, kWeightBlue = 722;

// Linear light in each channel, summed over pixels and each pixel weighted (by a mark's
// coverage); a mean colour in linear light with `weight` as its divisor.
struct LinearSums {
    std::uint64_t red = 0, green = 0, blue = 0;
    std::uint64_t weight = 0;  // sum of the weights, 255 for a fully covered pixel

    bool empty() const { return weight == 0; }
    // Relative luminance 0..1 of the mean colour; 0 when empty.
    double luminance() const;
    friend bool operator==(const LinearSums&, const LinearSums&) = default;
};

// Relative luminance 0..1 of one colour.
double RelativeLuminance(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// (lighter + 0.05) / (darker + 0.05), whichever of the two is the lighter.
double ContrastRatio(double luminance1, double luminance2);

}  // namespace bildsiegel
