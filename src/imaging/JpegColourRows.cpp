#include "imaging/JpegColourRows.h"

#include "watermark/VectorKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if BILDSIEGEL_AVX2_KERNELS
#include <immintrin.h>
#endif

namespace bildsiegel::imaging::blocks {

YccTables::YccTables() {
    for (int value = 0; value < 256; ++value) {
        const double c = value - 128;
        red[value] = int(std::lround(1.402 * c));                        // from Cr
        blue[value] = int(std::lround(1.772 * c));                       // from Cb
        green[value] = int(std::lround(-0.344136 * 65536 * c)) + 32768;  // from Cb, with the rounding half
        greenFromCr[value] = int(std::lround(-0.714136 * 65536 * c));
    }
}

const YccTables& Ycc() {
    static const YccTables tables;
    return tables;
}

namespace {

std::uint8_t Clamped(int value) { return std::uint8_t(std::clamp(value, 0, 255)); }

#if BILDSIEGEL_AVX2_KERNELS
// Eight chroma samples, centred on 0, as 32-bit lanes, each repeated over 1 << Shift pixels.
template <int Shift>
BILDSIEGEL_TARGET_AVX2 inline __m256i ChromaLanes(const std::uint8_t* chroma) {
    __m128i bytes;
    if constexpr (Shift == 0) {
        bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(chroma));
    } else {
        std::int32_t four;
        std::memcpy(&four, chroma, 4);
        bytes = _mm_cvtsi32_si128(four);
        bytes = _mm_unpacklo_epi8(bytes, bytes);
    }
    return _mm256_sub_epi32(_mm256_cvtepu8_epi32(bytes), _mm256_set1_epi32(128));
}

// (c * factor) / 2^shift, rounded: one table's entries computed rather than looked up.
BILDSIEGEL_TARGET_AVX2 inline __m256i Fixed(__m256i c, int factor, int shift) {
    return _mm256_srai_epi32(
        _mm256_add_epi32(_mm256_mullo_epi32(c, _mm256_set1_epi32(factor)), _mm256_set1_epi32(1 << (shift - 1))), shift);
}

BILDSIEGEL_TARGET_AVX2 inline __m256i Clamped(__m256i v) {
    return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_setzero_si256()), _mm256_set1_epi32(255));
}

// The plain loop's table entries computed: each fixed-point form below gives exactly its
// table's 256 entries. The green shares are a whole multiple plus the rounded fraction, as
// a single 32-bit product cannot hold the factor finely enough. A gather from the tables
// would be slower than the arithmetic on most processors.
template <int Shift>
BILDSIEGEL_TARGET_AVX2 int YccRowAvx2(const std::uint8_t* luma, const std::uint8_t* cb, const std::uint8_t* cr,
                                      int columns, std::uint8_t* out) {
    const __m256i alpha = _mm256_set1_epi32(255 << 24);
    int i = 0;
    for (; i + 8 <= columns; i += 8) {
        const __m256i y = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(luma + i)));
        const __m256i b = ChromaLanes<Shift>(cb + (i >> Shift)), r = ChromaLanes<Shift>(cr + (i >> Shift));
        const __m256i green = _mm256_add_epi32(
            _mm256_add_epi32(_mm256_mullo_epi32(b, _mm256_set1_epi32(-22554)), Fixed(b, 5759, 13)),
            _mm256_set1_epi32(32768));
        const __m256i greenFromCr = _mm256_add_epi32(_mm256_mullo_epi32(r, _mm256_set1_epi32(-46802)), Fixed(r, 12553, 15));
        const __m256i blue = Clamped(_mm256_add_epi32(y, Fixed(b, 29033, 14)));
        const __m256i greenValue = Clamped(_mm256_add_epi32(y, _mm256_srai_epi32(_mm256_add_epi32(green, greenFromCr), 16)));
        const __m256i red = Clamped(_mm256_add_epi32(y, Fixed(r, 22970, 14)));
        const __m256i pixels = _mm256_or_si256(_mm256_or_si256(blue, _mm256_slli_epi32(greenValue, 8)),
                                               _mm256_or_si256(_mm256_slli_epi32(red, 16), alpha));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i), pixels);
    }
    return i;
}

BILDSIEGEL_TARGET_AVX2 inline __m256 Times(float factor, __m256 v) { return _mm256_mul_ps(_mm256_set1_ps(factor), v); }

// BgraRowToYcc eight pixels at a time: the same single-precision products and sums in the
// same order, none fused.
BILDSIEGEL_TARGET_AVX2 int BgraRowToYccAvx2(const std::uint8_t* pixels, int columns, float* y, float* cb, float* cr) {
    const __m256i byte = _mm256_set1_epi32(0xff);
    int i = 0;
    for (; i + 8 <= columns; i += 8) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + 4 * i));
        const __m256 b = _mm256_cvtepi32_ps(_mm256_and_si256(p, byte));
        const __m256 g = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(p, 8), byte));
        const __m256 r = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(p, 16), byte));
        _mm256_storeu_ps(y + i, _mm256_sub_ps(_mm256_add_ps(_mm256_add_ps(Times(0.299f, r), Times(0.587f, g)),
                                                            Times(0.114f, b)),
                                              _mm256_set1_ps(128.f)));
        _mm256_storeu_ps(cb + i, _mm256_add_ps(_mm256_sub_ps(Times(-0.168736f, r), Times(0.331264f, g)), Times(0.5f, b)));
        _mm256_storeu_ps(cr + i, _mm256_sub_ps(_mm256_sub_ps(Times(0.5f, r), Times(0.418688f, g)), Times(0.081312f, b)));
    }
    return i;
}
#endif

template <int Shift>
void YccRow(const std::uint8_t* luma, const std::uint8_t* cb, const std::uint8_t* cr, int columns, std::uint8_t* out) {
    const YccTables& t = Ycc();
    int i = 0;
#if BILDSIEGEL_AVX2_KERNELS
    if (UseAvx2Kernels())
        i = YccRowAvx2<Shift>(luma, cb, cr, columns, out);
#endif
    for (; i < columns; ++i) {
        const int y = luma[i], b = cb[i >> Shift], r = cr[i >> Shift];
        out[4 * i] = Clamped(y + t.blue[b]);
        out[4 * i + 1] = Clamped(y + ((t.green[b] + t.greenFromCr[r]) >> 16));
        out[4 * i + 2] = Clamped(y + t.red[r]);
        out[4 * i + 3] = 255;
    }
}

}  // namespace

void YccRowToBgra(const std::uint8_t* luma, const std::uint8_t* cb, const std::uint8_t* cr, int chromaShift,
                  int columns, std::uint8_t* out) {
    if (chromaShift == 0)
        YccRow<0>(luma, cb, cr, columns, out);
    else
        YccRow<1>(luma, cb, cr, columns, out);
}

void BgraRowToYcc(const std::uint8_t* pixels, int columns, float* y, float* cb, float* cr) {
    int i = 0;
#if BILDSIEGEL_AVX2_KERNELS
    if (UseAvx2Kernels())
        i = BgraRowToYccAvx2(pixels, columns, y, cb, cr);
#endif
    for (; i < columns; ++i) {
        const float b = pixels[4 * i], g = pixels[4 * i + 1], r = pixels[4 * i + 2];
        y[i] = 0.299f * r + 0.587f * g + 0.114f * b - 128.f;
        cb[i] = -0.168736f * r - 0.331264f * g + 0.5f * b;
        cr[i] = 0.5f * r - 0.418688f * g - 0.081312f * b;
    }
}

}  // namespace bildsiegel::imaging::blocks
