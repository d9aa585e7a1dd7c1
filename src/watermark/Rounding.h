#pragma once
// The one rounding of every size and position rule: to the nearest integer, ties to even.

#include <cmath>
#include <cstdint>

namespace bildsiegel {

// std::nearbyint honours the current rounding mode, which nothing in this program
// changes from round-half-to-even; spelling the tie out keeps the result independent of it.
inline int RoundHalfToEven(double value) {
    const double lower = std::floor(value);
    const double fraction = value - lower;
    double rounded = lower;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(lower, 2.0) != 0.0))
        rounded = lower + 1.0;
    return static_cast<int>(rounded);
}

// numerator / denominator rounded the same way, exactly, for the integer rules (percent
// and per-mille of a pixel count). The denominator is positive; the numerator not negative.
inline std::int64_t DivideRoundingHalfToEven(std::int64_t numerator, std::int64_t denominator) {
    const std::int64_t quotient = numerator / denominator;
    const std::int64_t twiceRemainder = 2 * (numerator % denominator);
    if (twiceRemainder > denominator || (twiceRemainder == denominator && quotient % 2 != 0))
        return quotient + 1;
    return quotient;
}

}  // namespace bildsiegel
