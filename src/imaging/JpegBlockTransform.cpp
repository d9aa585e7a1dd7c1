#include "imaging/JpegBlockTransform.h"

namespace bildsiegel::imaging {

namespace {

// cos(k pi / 16) * sqrt(2) for k = 0..7 (k = 0: 1): the AAN output's scale per frequency.
constexpr double kAanScale[8] = {1.0, 1.387039845, 1.306562965, 1.175875602, 1.0, 0.785694958, 0.541196100, 0.275899379};

// One 8-point AAN forward transform over `d[0], d[step], ... d[7 * step]`, in place.
inline void ForwardAan(float* d, int step) {
    const float tmp0 = d[0] + d[7 * step], tmp7 = d[0] - d[7 * step];
    const float tmp1 = d[step] + d[6 * step], tmp6 = d[step] - d[6 * step];
    const float tmp2 = d[2 * step] + d[5 * step], tmp5 = d[2 * step] - d[5 * step];
    const float tmp3 = d[3 * step] + d[4 * step], tmp4 = d[3 * step] - d[4 * step];

    const float tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3;
    const float tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
    d[0] = tmp10 + tmp11;
    d[4 * step] = tmp10 - tmp11;
    const float z1 = (tmp12 + tmp13) * 0.707106781f;
    d[2 * step] = tmp13 + z1;
    d[6 * step] = tmp13 - z1;

    const float odd10 = tmp4 + tmp5, odd11 = tmp5 + tmp6, odd12 = tmp6 + tmp7;
    const float z5 = (odd10 - odd12) * 0.382683433f;
    const float z2 = 0.541196100f * odd10 + z5;
    const float z4 = 1.306562965f * odd12 + z5;
    const float z3 = odd11 * 0.707106781f;
    const float z11 = tmp7 + z3, z13 = tmp7 - z3;
    d[5 * step] = z13 + z2;
    d[3 * step] = z13 - z2;
    d[step] = z11 + z4;
    d[7 * step] = z11 - z4;
}

// One 8-point AAN inverse transform over `d[0], d[step], ... d[7 * step]`, in place.
inline void InverseAan(float* d, int step) {
    const float even10 = d[0] + d[4 * step], even11 = d[0] - d[4 * step];
    const float even13 = d[2 * step] + d[6 * step];
    const float even12 = (d[2 * step] - d[6 * step]) * 1.414213562f - even13;
    const float tmp0 = even10 + even13, tmp3 = even10 - even13;
    const float tmp1 = even11 + even12, tmp2 = even11 - even12;

    const float z13 = d[5 * step] + d[3 * step], z10 = d[5 * step] - d[3 * step];
    const float z11 = d[step] + d[7 * step], z12 = d[step] - d[7 * step];
    const float tmp7 = z11 + z13;
    const float odd11 = (z11 - z13) * 1.414213562f;
    const float z5 = (z10 + z12) * 1.847759065f;
    const float odd10 = 1.082392200f * z12 - z5;
    const float odd12 = -2.613125930f * z10 + z5;
    const float tmp6 = odd12 - tmp7;
    const float tmp5 = odd11 - tmp6;
    const float tmp4 = odd10 + tmp5;

    d[0] = tmp0 + tmp7;
    d[7 * step] = tmp0 - tmp7;
    d[step] = tmp1 + tmp6;
    d[6 * step] = tmp1 - tmp6;
    d[2 * step] = tmp2 + tmp5;
    d[5 * step] = tmp2 - tmp5;
    d[4 * step] = tmp3 + tmp4;
    d[3 * step] = tmp3 - tmp4;
}

}  // namespace

BlockQuantiser::BlockQuantiser(const std::uint16_t table[64]) {
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u)
            // A damaged file may hold a zero step: a decoder multiplies that coefficient by
            // zero whatever it is, so it is stored as 0 rather than divided by zero.
            factor_[v * 8 + u] = table[v * 8 + u] == 0
                                     ? 0.f
                                     : float(1.0 / (double(table[v * 8 + u]) * kAanScale[v] * kAanScale[u] * 8.0));
}

void BlockQuantiser::quantise(float samples[64], std::int16_t out[64]) const {
    for (int row = 0; row < 8; ++row)
        ForwardAan(samples + row * 8, 1);
    for (int column = 0; column < 8; ++column)
        ForwardAan(samples + column, 8);
    for (int i = 0; i < 64; ++i) {
        const float scaled = samples[i] * factor_[i];
        // Truncation after adding a half of the value's sign rounds half away from zero.
        out[i] = std::int16_t(scaled + (scaled < 0 ? -0.5f : 0.5f));
    }
}

BlockDequantiser::BlockDequantiser(const std::uint16_t table[64]) {
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u)
            factor_[v * 8 + u] = float(double(table[v * 8 + u]) * kAanScale[v] * kAanScale[u] / 8.0);
}

void BlockDequantiser::restore(const std::int16_t coefficients[64], float samples[64]) const {
    for (int i = 0; i < 64; ++i)
        samples[i] = float(coefficients[i]) * factor_[i];
    for (int column = 0; column < 8; ++column)
        InverseAan(samples + column, 8);
    for (int row = 0; row < 8; ++row)
        InverseAan(samples + row * 8, 1);
}

}  // namespace bildsiegel::imaging
