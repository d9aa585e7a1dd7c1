#include "imaging/JpegBlockTransform.h"

#include "watermark/VectorKernels.h"

#include <algorithm>

#if BILDSIEGEL_AVX2_KERNELS
#include <immintrin.h>
#endif

namespace bildsiegel::imaging {

namespace {

// The transforms are written once for a single value and compiled twice where the AVX2
// forms exist: for floats, and for vectors of eight floats (a whole block row or column
// per value, one operator per instruction, none fused), so both give the same bits.
#if BILDSIEGEL_AVX2_KERNELS
#define BILDSIEGEL_KERNEL_BODY [[gnu::always_inline]] inline
#else
#define BILDSIEGEL_KERNEL_BODY inline
#endif

// cos(k pi / 16) * sqrt(2) for k = 0..7 (k = 0: 1): the AAN output's scale per frequency.
constexpr double kAanScale[8] = {1.0, 1.387039845, 1.306562965, 1.175875602, 1.0, 0.785694958, 0.541196100, 0.275899379};

// One 8-point AAN forward transform over `d[0], d[step], ... d[7 * step]`, in place.
template <typename T>
BILDSIEGEL_KERNEL_BODY void ForwardAan(T* d, int step) {
    const T tmp0 = d[0] + d[7 * step], tmp7 = d[0] - d[7 * step];
    const T tmp1 = d[step] + d[6 * step], tmp6 = d[step] - d[6 * step];
    const T tmp2 = d[2 * step] + d[5 * step], tmp5 = d[2 * step] - d[5 * step];
    const T tmp3 = d[3 * step] + d[4 * step], tmp4 = d[3 * step] - d[4 * step];

    const T tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3;
    const T tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
    d[0] = tmp10 + tmp11;
    d[4 * step] = tmp10 - tmp11;
    const T z1 = (tmp12 + tmp13) * 0.707106781f;
    d[2 * step] = tmp13 + z1;
    d[6 * step] = tmp13 - z1;

    const T odd10 = tmp4 + tmp5, odd11 = tmp5 + tmp6, odd12 = tmp6 + tmp7;
    const T z5 = (odd10 - odd12) * 0.382683433f;
    const T z2 = 0.541196100f * odd10 + z5;
    const T z4 = 1.306562965f * odd12 + z5;
    const T z3 = odd11 * 0.707106781f;
    const T z11 = tmp7 + z3, z13 = tmp7 - z3;
    d[5 * step] = z13 + z2;
    d[3 * step] = z13 - z2;
    d[step] = z11 + z4;
    d[7 * step] = z11 - z4;
}

// One 8-point AAN inverse transform over `d[0], d[step], ... d[7 * step]`, in place.
template <typename T>
BILDSIEGEL_KERNEL_BODY void InverseAan(T* d, int step) {
    const T even10 = d[0] + d[4 * step], even11 = d[0] - d[4 * step];
    const T even13 = d[2 * step] + d[6 * step];
    const T even12 = (d[2 * step] - d[6 * step]) * 1.414213562f - even13;
    const T tmp0 = even10 + even13, tmp3 = even10 - even13;
    const T tmp1 = even11 + even12, tmp2 = even11 - even12;

    const T z13 = d[5 * step] + d[3 * step], z10 = d[5 * step] - d[3 * step];
    const T z11 = d[step] + d[7 * step], z12 = d[step] - d[7 * step];
    const T tmp7 = z11 + z13;
    const T odd11 = (z11 - z13) * 1.414213562f;
    const T z5 = (z10 + z12) * 1.847759065f;
    const T odd10 = 1.082392200f * z12 - z5;
    const T odd12 = -2.613125930f * z10 + z5;
    const T tmp6 = odd12 - tmp7;
    const T tmp5 = odd11 - tmp6;
    const T tmp4 = odd10 + tmp5;

    d[0] = tmp0 + tmp7;
    d[7 * step] = tmp0 - tmp7;
    d[step] = tmp1 + tmp6;
    d[6 * step] = tmp1 - tmp6;
    d[2 * step] = tmp2 + tmp5;
    d[5 * step] = tmp2 - tmp5;
    d[4 * step] = tmp3 + tmp4;
    d[3 * step] = tmp3 - tmp4;
}

#if BILDSIEGEL_AVX2_KERNELS
// Transposing the four 4 x 4 quarters in place within the registers' 128-bit halves,
// once the halves hold rows 0-3 beside rows 4-7 of the same four columns.
BILDSIEGEL_TARGET_AVX2 inline void TransposeQuarters(__m256 (&r)[8]) {
    __m256 t[8];
    for (int i = 0; i < 8; i += 2) {
        t[i] = _mm256_unpacklo_ps(r[i], r[i + 1]);
        t[i + 1] = _mm256_unpackhi_ps(r[i], r[i + 1]);
    }
    for (int i = 0; i < 8; i += 4) {
        r[i] = _mm256_shuffle_ps(t[i], t[i + 2], _MM_SHUFFLE(1, 0, 1, 0));
        r[i + 1] = _mm256_shuffle_ps(t[i], t[i + 2], _MM_SHUFFLE(3, 2, 3, 2));
        r[i + 2] = _mm256_shuffle_ps(t[i + 1], t[i + 3], _MM_SHUFFLE(1, 0, 1, 0));
        r[i + 3] = _mm256_shuffle_ps(t[i + 1], t[i + 3], _MM_SHUFFLE(3, 2, 3, 2));
    }
}

// Rows to columns of an 8 x 8 block of floats, one row per register. The halves are
// exchanged by inserts and extracts rather than by whole-register permutes, which some
// processors (the first Zen) split into many more operations.
BILDSIEGEL_TARGET_AVX2 inline void Transpose8(__m256 (&r)[8]) {
    __m256 h[8];
    for (int i = 0; i < 4; ++i) {
        h[i] = _mm256_insertf128_ps(r[i], _mm256_castps256_ps128(r[i + 4]), 1);
        h[i + 4] = _mm256_insertf128_ps(r[i + 4], _mm256_extractf128_ps(r[i], 1), 0);
    }
    for (int i = 0; i < 8; ++i)
        r[i] = h[i];
    TransposeQuarters(r);
}

// The columns of an 8 x 8 block of floats in memory, one per register.
BILDSIEGEL_TARGET_AVX2 inline void LoadTransposed(const float* block, __m256 (&r)[8]) {
    for (int i = 0; i < 4; ++i) {
        r[i] = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(block + i * 8)), _mm_loadu_ps(block + i * 8 + 32), 1);
        r[i + 4] = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(block + i * 8 + 4)),
                                        _mm_loadu_ps(block + i * 8 + 36), 1);
    }
    TransposeQuarters(r);
}

// With the rows in registers, one transform over the registers is the plain form's pass
// over the columns; transposed, it is the pass over the rows.
BILDSIEGEL_TARGET_AVX2 void QuantiseAvx2(const float samples[64], const float factor[64], std::int16_t out[64]) {
    __m256 r[8];
    LoadTransposed(samples, r);
    ForwardAan(r, 1);
    Transpose8(r);
    ForwardAan(r, 1);
    const __m256 sign = _mm256_set1_ps(-0.f), half = _mm256_set1_ps(0.5f);
    const __m256i low = _mm256_set1_epi32(0xffff);
    for (int row = 0; row < 8; row += 2) {
        __m256i q[2];
        for (int k = 0; k < 2; ++k) {
            const __m256 scaled = _mm256_mul_ps(r[row + k], _mm256_loadu_ps(factor + (row + k) * 8));
            // The half carries the value's sign: -0 gets -0.5 where the plain form adds
            // +0.5, and both truncate to 0.
            const __m256 rounded = _mm256_add_ps(scaled, _mm256_or_ps(_mm256_and_ps(scaled, sign), half));
            // Only the low 16 bits, as the plain form's conversion keeps them.
            q[k] = _mm256_and_si256(_mm256_cvttps_epi32(rounded), low);
        }
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(q[0], q[1]), _MM_SHUFFLE(3, 1, 2, 0));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + row * 8), packed);
    }
}

BILDSIEGEL_TARGET_AVX2 inline void RestoreRowsAvx2(const std::int16_t coefficients[64], const float factor[64],
                                                    __m256 (&r)[8]) {
    for (int row = 0; row < 8; ++row) {
        const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coefficients + row * 8));
        r[row] = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(words)), _mm256_loadu_ps(factor + row * 8));
    }
    InverseAan(r, 1);
    Transpose8(r);
    InverseAan(r, 1);
    Transpose8(r);
}

BILDSIEGEL_TARGET_AVX2 void RestoreAvx2(const std::int16_t coefficients[64], const float factor[64], float samples[64]) {
    __m256 r[8];
    RestoreRowsAvx2(coefficients, factor, r);
    for (int row = 0; row < 8; ++row)
        _mm256_storeu_ps(samples + row * 8, r[row]);
}

// Saturating packs to 16 and then to 8 bits limit to 0..255 as the plain form's clamp.
BILDSIEGEL_TARGET_AVX2 void RestoreBytesAvx2(const std::int16_t coefficients[64], const float factor[64],
                                             std::uint8_t* rows, std::ptrdiff_t stride) {
    __m256 r[8];
    RestoreRowsAvx2(coefficients, factor, r);
    const __m256 lift = _mm256_set1_ps(128.5f);
    __m256i whole[8];
    for (int row = 0; row < 8; ++row)
        whole[row] = _mm256_cvttps_epi32(_mm256_add_ps(r[row], lift));
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    for (int row = 0; row < 8; row += 4) {
        // Rows row..row+3, four bytes at a time, interleaved within the halves; put in order.
        const __m256i bytes = _mm256_permutevar8x32_epi32(
            _mm256_packus_epi16(_mm256_packs_epi32(whole[row], whole[row + 1]),
                                _mm256_packs_epi32(whole[row + 2], whole[row + 3])),
            order);
        const __m128i low = _mm256_castsi256_si128(bytes), high = _mm256_extracti128_si256(bytes, 1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(rows + row * stride), low);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(rows + (row + 1) * stride), _mm_unpackhi_epi64(low, low));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(rows + (row + 2) * stride), high);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(rows + (row + 3) * stride), _mm_unpackhi_epi64(high, high));
    }
}
#endif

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
#if BILDSIEGEL_AVX2_KERNELS
    if (UseAvx2Kernels())
        return QuantiseAvx2(samples, factor_, out);
#endif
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
#if BILDSIEGEL_AVX2_KERNELS
    if (UseAvx2Kernels())
        return RestoreAvx2(coefficients, factor_, samples);
#endif
    for (int i = 0; i < 64; ++i)
        samples[i] = float(coefficients[i]) * factor_[i];
    for (int column = 0; column < 8; ++column)
        InverseAan(samples + column, 8);
    for (int row = 0; row < 8; ++row)
        InverseAan(samples + row * 8, 1);
}

void BlockDequantiser::restore(const std::int16_t coefficients[64], std::uint8_t* rows, std::ptrdiff_t stride) const {
#if BILDSIEGEL_AVX2_KERNELS
    if (UseAvx2Kernels())
        return RestoreBytesAvx2(coefficients, factor_, rows, stride);
#endif
    float samples[64];
    restore(coefficients, samples);
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i)
            rows[j * stride + i] = std::uint8_t(std::clamp(int(samples[j * 8 + i] + 128.5f), 0, 255));
}

}  // namespace bildsiegel::imaging
