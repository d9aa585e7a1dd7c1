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
// (a * factor + 2^14) >> 15, exactly: libjpeg's rounded fixed-point product.
BILDSIEGEL_TARGET_AVX2 inline __m256i Rounded(__m256i a, short factor) {
    return _mm256_mulhrs_epi16(a, _mm256_set1_epi16(factor));
}

// The green shares' sum for eight pixels (a 16-bit lane pair each), shifted: -22554 Cb
// - 46802 Cr (as -23401 * 2 Cr), plus the rounded fractions and the rounding half (as
// 2 * 16384).
BILDSIEGEL_TARGET_AVX2 inline __m256i GreenShare(__m256i cbAndTwiceCr, __m256i fractionsAndTwo) {
    return _mm256_srai_epi32(
        _mm256_add_epi32(_mm256_madd_epi16(cbAndTwiceCr, _mm256_set1_epi32(int(0xA497'A7E6u))),
                         _mm256_madd_epi16(fractionsAndTwo, _mm256_set1_epi32((16384 << 16) | 1))),
        16);
}

// Sixteen B,G,R,A pixels (as two registers: pixels 0-3 and 8-11, 4-7 and 12-15) from
// luma and chroma centred on 0, in 16-bit lanes. The plain loop's table entries are
// computed rather than looked up: each fixed-point form below gives exactly its table's
// 256 entries (a test compares every colour); the green shares are a whole multiple plus
// the rounded fraction, as their factors are not whole. A gather from the tables would be
// slower than the arithmetic on most processors.
BILDSIEGEL_TARGET_AVX2 inline void YccSixteen(__m256i y, __m256i b, __m256i r, __m256i& low, __m256i& high) {
    const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi16(255), two = _mm256_set1_epi16(2);
    const __m256i twiceB = _mm256_add_epi16(b, b), twiceR = _mm256_add_epi16(r, r);
    const __m256i blue = _mm256_add_epi16(y, Rounded(twiceB, 29033));  // (Cb * 29033 + 2^13) >> 14
    const __m256i red = _mm256_add_epi16(y, Rounded(twiceR, 22970));   // (Cr * 22970 + 2^13) >> 14
    const __m256i fractions = _mm256_add_epi16(Rounded(_mm256_add_epi16(twiceB, twiceB), 5759),  // >> 13
                                               Rounded(r, 12553));                                // >> 15
    const __m256i green = _mm256_add_epi16(
        y, _mm256_packs_epi32(GreenShare(_mm256_unpacklo_epi16(b, twiceR), _mm256_unpacklo_epi16(fractions, two)),
                              GreenShare(_mm256_unpackhi_epi16(b, twiceR), _mm256_unpackhi_epi16(fractions, two))));
    const __m256i blueGreen = _mm256_or_si256(_mm256_min_epi16(_mm256_max_epi16(blue, zero), top),
                                              _mm256_slli_epi16(_mm256_min_epi16(_mm256_max_epi16(green, zero), top), 8));
    const __m256i redAlpha =
        _mm256_or_si256(_mm256_min_epi16(_mm256_max_epi16(red, zero), top), _mm256_set1_epi16(short(0xFF00)));
    low = _mm256_unpacklo_epi16(blueGreen, redAlpha);
    high = _mm256_unpackhi_epi16(blueGreen, redAlpha);
}

BILDSIEGEL_TARGET_AVX2 inline __m256i Widened(__m128i bytes) { return _mm256_cvtepu8_epi16(bytes); }

BILDSIEGEL_TARGET_AVX2 inline __m256i Centred(__m128i bytes) {
    return _mm256_sub_epi16(_mm256_cvtepu8_epi16(bytes), _mm256_set1_epi16(128));
}

// The chroma of `pixels` pixels (8 or 16) from `at`, each repeated over 1 << Shift of them.
template <int Shift>
BILDSIEGEL_TARGET_AVX2 inline __m256i ChromaLanes(const std::uint8_t* at, int pixels) {
    __m128i bytes;
    if (pixels >> Shift == 16) {
        bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    } else if (pixels >> Shift == 8) {
        bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
    } else {
        std::int32_t four;
        std::memcpy(&four, at, 4);
        bytes = _mm_cvtsi32_si128(four);
    }
    if constexpr (Shift == 1)
        bytes = _mm_unpacklo_epi8(bytes, bytes);
    return Centred(bytes);
}

template <int Shift>
BILDSIEGEL_TARGET_AVX2 int YccRowAvx2(const std::uint8_t* luma, const std::uint8_t* cb, const std::uint8_t* cr,
                                      int columns, std::uint8_t* out) {
    int i = 0;
    __m256i low, high;
    for (; i + 16 <= columns; i += 16) {
        YccSixteen(Widened(_mm_loadu_si128(reinterpret_cast<const __m128i*>(luma + i))),
                   ChromaLanes<Shift>(cb + (i >> Shift), 16), ChromaLanes<Shift>(cr + (i >> Shift), 16), low, high);
        auto* to = reinterpret_cast<__m128i*>(out + 4 * i);
        _mm_storeu_si128(to, _mm256_castsi256_si128(low));
        _mm_storeu_si128(to + 1, _mm256_castsi256_si128(high));
        _mm_storeu_si128(to + 2, _mm256_extracti128_si256(low, 1));
        _mm_storeu_si128(to + 3, _mm256_extracti128_si256(high, 1));
    }
    // Eight more in the lower halves (an MCU of 4:4:4 is eight pixels wide).
    if (i + 8 <= columns) {
        YccSixteen(Widened(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(luma + i))),
                   ChromaLanes<Shift>(cb + (i >> Shift), 8), ChromaLanes<Shift>(cr + (i >> Shift), 8), low, high);
        auto* to = reinterpret_cast<__m128i*>(out + 4 * i);
        _mm_storeu_si128(to, _mm256_castsi256_si128(low));
        _mm_storeu_si128(to + 1, _mm256_castsi256_si128(high));
        i += 8;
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
