#include "watermark/LanczosResample.h"

#include "watermark/VectorKernels.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if BILDSIEGEL_AVX2_KERNELS
#include <immintrin.h>
#endif

namespace bildsiegel {

namespace {

// Premultiplied channels and alpha share one scale, 255 * 255 for full coverage, so that
// a straight colour comes back exactly from a flat area.
constexpr float kFullScale = 255.0f * 255.0f;
constexpr double kLobes = 3.0;
// Where single precision is computed wider (the x87 unit of an i386 build), the A lane
// alone could be rounded differently from the four together; there every channel is
// computed even when only the A bytes are asked for.
constexpr bool kAlphaAlone = FLT_EVAL_METHOD == 0;

double Sinc(double x) {
    if (x == 0.0)
        return 1.0;
    x *= std::numbers::pi;
    return std::sin(x) / x;
}

double Lanczos3(double x) {
    if (x <= -kLobes || x >= kLobes)
        return 0.0;
    return Sinc(x) * Sinc(x / kLobes);
}

// For every output position, the first source index and the weights of the source pixels
// it reads, normalised to sum to one so that a flat image stays flat.
struct FilterTable {
    int taps = 0;               // weights stored per output (the widest window)
    std::vector<int> first;     // first source index per output
    std::vector<int> count;     // used weights per output
    std::vector<float> weights; // taps per output, unused ones zero
};

FilterTable BuildFilterTable(int sourceSize, int targetSize) {
    const double scale = static_cast<double>(sourceSize) / targetSize;
    const double filterScale = std::max(scale, 1.0);
    const double support = kLobes * filterScale;

    FilterTable table;
    table.taps = static_cast<int>(std::ceil(support)) * 2 + 1;
    table.first.resize(targetSize);
    table.count.resize(targetSize);
    table.weights.assign(static_cast<std::size_t>(targetSize) * table.taps, 0.0f);

    std::vector<double> real(table.taps);
    for (int x = 0; x < targetSize; ++x) {
        const double centre = (x + 0.5) * scale;
        const int begin = std::max(static_cast<int>(centre - support + 0.5), 0);
        const int end = std::min(static_cast<int>(centre + support + 0.5), sourceSize);
        const int count = std::max(end - begin, 1);
        double sum = 0.0;
        for (int k = 0; k < count; ++k) {
            real[k] = Lanczos3((begin + k - centre + 0.5) / filterScale);
            sum += real[k];
        }
        // Taps too small to matter are dropped (an unchanged axis keeps a single tap).
        int lead = 0, used = count;
        const double negligible = 1e-7 * std::abs(sum);
        while (lead < used - 1 && std::abs(real[lead]) <= negligible) sum -= real[lead++];
        while (used - 1 > lead && std::abs(real[used - 1]) <= negligible) sum -= real[--used];
        float* weights = &table.weights[static_cast<std::size_t>(x) * table.taps];
        for (int k = lead; k < used; ++k)
            weights[k - lead] = static_cast<float>(sum != 0.0 ? real[k] / sum : 1.0 / (used - lead));
        table.first[x] = begin + lead;
        table.count[x] = used - lead;
    }
    return table;
}

void PremultiplyRow(const std::uint8_t* source, int width, bool hasAlpha, float* out) {
    for (int x = 0; x < width; ++x) {
        const int a = hasAlpha ? source[4 * x + 3] : 255;
        out[4 * x + 0] = static_cast<float>(source[4 * x + 0] * a);
        out[4 * x + 1] = static_cast<float>(source[4 * x + 1] * a);
        out[4 * x + 2] = static_cast<float>(source[4 * x + 2] * a);
        out[4 * x + 3] = static_cast<float>(255 * a);
    }
}

void ResampleRow(const float* source, const FilterTable& table, int targetWidth, float* out) {
    for (int x = 0; x < targetWidth; ++x) {
        const float* weights = &table.weights[static_cast<std::size_t>(x) * table.taps];
        const float* in = source + 4 * static_cast<std::ptrdiff_t>(table.first[x]);
        float b = 0, g = 0, r = 0, a = 0;
        const int count = table.count[x];
        for (int k = 0; k < count; ++k) {
            const float w = weights[k];
            b += in[4 * k + 0] * w;
            g += in[4 * k + 1] * w;
            r += in[4 * k + 2] * w;
            a += in[4 * k + 3] * w;
        }
        out[4 * x + 0] = std::clamp(b, 0.0f, kFullScale);
        out[4 * x + 1] = std::clamp(g, 0.0f, kFullScale);
        out[4 * x + 2] = std::clamp(r, 0.0f, kFullScale);
        out[4 * x + 3] = std::clamp(a, 0.0f, kFullScale);
    }
}

// The A lane of PremultiplyRow alone.
void PremultiplyAlpha(const std::uint8_t* source, int width, bool hasAlpha, float* out) {
    for (int x = 0; x < width; ++x)
        out[x] = static_cast<float>(255 * (hasAlpha ? source[4 * x + 3] : 255));
}

// The A lane of ResampleRow alone, from one float per pixel.
void ResampleAlpha(const float* source, const FilterTable& table, int targetWidth, float* out) {
    for (int x = 0; x < targetWidth; ++x) {
        const float* weights = &table.weights[static_cast<std::size_t>(x) * table.taps];
        const float* in = source + table.first[x];
        float a = 0;
        const int count = table.count[x];
        for (int k = 0; k < count; ++k)
            a += in[k] * weights[k];
        out[x] = std::clamp(a, 0.0f, kFullScale);
    }
}

// Turns one row of premultiplied sums into straight BGRA bytes. Ringing can push a
// colour above its own coverage; it is cut back to it. Both paths compute the same values.
void UnpremultiplyRow(const float* sums, int width, bool hasAlpha, std::uint8_t* out) {
    int x = 0;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps(), full = _mm_set1_ps(kFullScale), half = _mm_set1_ps(0.5f);
    const __m128i opaque = _mm_set1_epi32(hasAlpha ? 0 : static_cast<int>(0xFF000000u));
    for (; x + 4 <= width; x += 4) {
        __m128i values[4];
        for (int k = 0; k < 4; ++k) {
            const __m128 sum = _mm_loadu_ps(sums + 4 * (x + k));  // B, G, R, A
            const __m128 alpha = _mm_min_ps(_mm_max_ps(_mm_shuffle_ps(sum, sum, _MM_SHUFFLE(3, 3, 3, 3)), zero), full);
            const float a = _mm_cvtss_f32(alpha);
            const float toColour = a > 0.5f ? 255.0f / a : 0.0f;
            // Colours times 255 / alpha; the A lane, which holds alpha itself, times 1 / 255.
            const __m128 factor = _mm_set_ps(1.0f / 255.0f, toColour, toColour, toColour);
            const __m128 limited = _mm_min_ps(_mm_max_ps(sum, zero), alpha);
            values[k] = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(limited, factor), half));
        }
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(values[0], values[1]), _mm_packs_epi32(values[2], values[3]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), _mm_or_si128(packed, opaque));
    }
#endif
    for (; x < width; ++x) {
        const float alpha = std::clamp(sums[4 * x + 3], 0.0f, kFullScale);
        const float factor = alpha > 0.5f ? 255.0f / alpha : 0.0f;
        for (int c = 0; c < 3; ++c) {
            const float value = std::clamp(sums[4 * x + c], 0.0f, alpha);
            out[4 * x + c] = static_cast<std::uint8_t>(std::min(value * factor + 0.5f, 255.0f));
        }
        out[4 * x + 3] = hasAlpha ? static_cast<std::uint8_t>(alpha / 255.0f + 0.5f) : 255;
    }
}

// The A bytes UnpremultiplyRow writes, from one float per pixel, computed in the same
// form pixel for pixel (its SSE form and its plain one round alike, but each is kept).
void UnpremultiplyAlpha(const float* sums, int width, bool hasAlpha, std::uint8_t* out) {
    int x = 0;
#if defined(__SSE2__)
    for (const int grouped = width / 4 * 4; x < grouped; ++x) {
        const float alpha = std::min(std::max(sums[x], 0.0f), kFullScale);
        out[4 * x + 3] = hasAlpha ? static_cast<std::uint8_t>(static_cast<int>(alpha * (1.0f / 255.0f) + 0.5f)) : 255;
    }
#endif
    for (; x < width; ++x) {
        const float alpha = std::clamp(sums[x], 0.0f, kFullScale);
        out[4 * x + 3] = hasAlpha ? static_cast<std::uint8_t>(alpha / 255.0f + 0.5f) : 255;
    }
}

// Columns: one output row from the `count` rows it reads, `values` floats each, as the sum
// of input times weight taken in the order of the rows, starting from zero.
void AccumulateRows(const float* const* inputs, const float* weights, int count, std::size_t values, float* sums) {
    // Whole rows are accumulated at once, which keeps the inner loop contiguous.
    std::fill(sums, sums + values, 0.0f);
    for (int k = 0; k < count; ++k) {
        const float w = weights[k];
        const float* in = inputs[k];
        for (std::size_t i = 0; i < values; ++i)
            sums[i] += in[i] * w;
    }
}

#if BILDSIEGEL_AVX2_KERNELS
// ResampleRow with a pixel's four channels in one register. The clamp keeps the sign of a
// zero as std::clamp does: max(0, v) returns v when both are zero.
BILDSIEGEL_TARGET_AVX2 void ResampleRowAvx2(const float* source, const FilterTable& table, int targetWidth, float* out) {
    const __m128 zero = _mm_setzero_ps(), full = _mm_set1_ps(kFullScale);
    for (int x = 0; x < targetWidth; ++x) {
        const float* weights = &table.weights[static_cast<std::size_t>(x) * table.taps];
        const float* in = source + 4 * static_cast<std::ptrdiff_t>(table.first[x]);
        __m128 sum = _mm_setzero_ps();
        const int count = table.count[x];
        for (int k = 0; k < count; ++k)
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_loadu_ps(in + 4 * k), _mm_set1_ps(weights[k])));
        _mm_storeu_ps(out + 4 * x, _mm_min_ps(_mm_max_ps(zero, sum), full));
    }
}

// UnpremultiplyRow's SSE form two pixels to a register, the division a vector one.
BILDSIEGEL_TARGET_AVX2 void UnpremultiplyRowAvx2(const float* sums, int width, bool hasAlpha, std::uint8_t* out) {
    const __m256 zero = _mm256_setzero_ps(), full = _mm256_set1_ps(kFullScale), half = _mm256_set1_ps(0.5f);
    const __m256 colourScale = _mm256_set1_ps(255.0f), alphaFactor = _mm256_set1_ps(1.0f / 255.0f);
    const __m256i opaque = _mm256_set1_epi32(hasAlpha ? 0 : static_cast<int>(0xFF000000u));
    // packs and packus work within each 128-bit half: this puts the pixels back in order.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        __m256 sum[4], alpha[4];
        for (int k = 0; k < 4; ++k) {
            sum[k] = _mm256_loadu_ps(sums + 4 * (x + 2 * k));  // B, G, R, A of pixels 2k and 2k + 1
            alpha[k] = _mm256_min_ps(_mm256_max_ps(_mm256_shuffle_ps(sum[k], sum[k], _MM_SHUFFLE(3, 3, 3, 3)), zero), full);
        }
        // One division for the eight pixels: the low half holds the even ones, the high half
        // the odd ones, pixel 2k + half in element k of its half.
        const __m256 alphas = _mm256_shuffle_ps(_mm256_shuffle_ps(alpha[0], alpha[1], _MM_SHUFFLE(0, 0, 0, 0)),
                                                _mm256_shuffle_ps(alpha[2], alpha[3], _MM_SHUFFLE(0, 0, 0, 0)),
                                                _MM_SHUFFLE(2, 0, 2, 0));
        const __m256 toColours = _mm256_and_ps(_mm256_div_ps(colourScale, alphas), _mm256_cmp_ps(alphas, half, _CMP_GT_OQ));
        const __m256 toColour[4] = {_mm256_permute_ps(toColours, 0x00), _mm256_permute_ps(toColours, 0x55),
                                    _mm256_permute_ps(toColours, 0xAA), _mm256_permute_ps(toColours, 0xFF)};
        __m256i values[4];
        for (int k = 0; k < 4; ++k) {
            const __m256 factor = _mm256_blend_ps(toColour[k], alphaFactor, 0x88);
            const __m256 limited = _mm256_min_ps(_mm256_max_ps(sum[k], zero), alpha[k]);
            values[k] = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(limited, factor), half));
        }
        const __m256i packed = _mm256_packus_epi16(_mm256_packs_epi32(values[0], values[1]), _mm256_packs_epi32(values[2], values[3]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x),
                            _mm256_or_si256(_mm256_permutevar8x32_epi32(packed, order), opaque));
    }
    if (x < width)
        UnpremultiplyRow(sums + 4 * x, width - x, hasAlpha, out + 4 * x);
}

// UnpremultiplyAlpha eight pixels at a time in UnpremultiplyRow's SSE form; the colour
// bytes it writes are zero.
BILDSIEGEL_TARGET_AVX2 void UnpremultiplyAlphaAvx2(const float* sums, int width, bool hasAlpha, std::uint8_t* out) {
    const __m256 zero = _mm256_setzero_ps(), full = _mm256_set1_ps(kFullScale), half = _mm256_set1_ps(0.5f);
    const __m256 alphaFactor = _mm256_set1_ps(1.0f / 255.0f);
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        __m256i pixels = opaque;
        if (hasAlpha) {
            const __m256 alpha = _mm256_min_ps(_mm256_max_ps(_mm256_loadu_ps(sums + x), zero), full);
            pixels = _mm256_slli_epi32(_mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(alpha, alphaFactor), half)), 24);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x), pixels);
    }
    if (x < width)
        UnpremultiplyAlpha(sums + x, width - x, hasAlpha, out + 4 * x);
}

// The same sums, 32 values held in registers across all rows instead of sums read and
// written once per row.
BILDSIEGEL_TARGET_AVX2 void AccumulateRowsAvx2(const float* const* inputs, const float* weights, int count,
                                               std::size_t values, float* sums) {
    std::size_t i = 0;
    for (; i + 32 <= values; i += 32) {
        __m256 s0 = _mm256_setzero_ps(), s1 = _mm256_setzero_ps(), s2 = _mm256_setzero_ps(), s3 = _mm256_setzero_ps();
        for (int k = 0; k < count; ++k) {
            const __m256 w = _mm256_set1_ps(weights[k]);
            const float* in = inputs[k] + i;
            s0 = _mm256_add_ps(s0, _mm256_mul_ps(_mm256_loadu_ps(in), w));
            s1 = _mm256_add_ps(s1, _mm256_mul_ps(_mm256_loadu_ps(in + 8), w));
            s2 = _mm256_add_ps(s2, _mm256_mul_ps(_mm256_loadu_ps(in + 16), w));
            s3 = _mm256_add_ps(s3, _mm256_mul_ps(_mm256_loadu_ps(in + 24), w));
        }
        _mm256_storeu_ps(sums + i, s0);
        _mm256_storeu_ps(sums + i + 8, s1);
        _mm256_storeu_ps(sums + i + 16, s2);
        _mm256_storeu_ps(sums + i + 24, s3);
    }
    for (; i + 8 <= values; i += 8) {
        __m256 s0 = _mm256_setzero_ps();
        for (int k = 0; k < count; ++k)
            s0 = _mm256_add_ps(s0, _mm256_mul_ps(_mm256_loadu_ps(inputs[k] + i), _mm256_set1_ps(weights[k])));
        _mm256_storeu_ps(sums + i, s0);
    }
    for (; i < values; ++i) {
        float sum = 0.0f;
        for (int k = 0; k < count; ++k)
            sum += inputs[k][i] * weights[k];
        sums[i] = sum;
    }
}
#endif

}  // namespace

struct LanczosRows::State {
    ImageView source;
    Size target;
    bool alphaOnly;
    bool sameWidth;
    FilterTable horizontal;
    FilterTable vertical;
    std::size_t rowValues;
    int ringRows;
    // Rows first, kept in a ring of as many rows as one output row reads: the source rows an
    // output row reads move down monotonically, so each is filtered once, and the working
    // memory is a few rows rather than a plane of floats.
    std::vector<float> ring;
    std::vector<int> ringHolds;  // source row per slot
    std::vector<float> premultiplied;
    std::vector<float> sums;
    std::vector<const float*> inputs;
    int nextRow = 0;

    // With alphaOnly, the ring, the premultiplied row and the sums hold one float per
    // pixel, the A lane of the four.
    State(const ImageView& s, Size t, bool alpha)
        : source(s), target(t), alphaOnly(alpha && kAlphaAlone), sameWidth(s.width == t.width),
          horizontal(sameWidth ? FilterTable{} : BuildFilterTable(s.width, t.width)),
          vertical(BuildFilterTable(s.height, t.height)),
          rowValues(static_cast<std::size_t>(t.width) * (alphaOnly ? 1 : 4)), ringRows(vertical.taps),
          ring(rowValues * static_cast<std::size_t>(ringRows)), ringHolds(static_cast<std::size_t>(ringRows), -1),
          premultiplied(static_cast<std::size_t>(s.width) * (alphaOnly ? 1 : 4)), sums(rowValues),
          inputs(static_cast<std::size_t>(ringRows)) {}

    const float* filteredRow(int y) {
        const auto slot = static_cast<std::size_t>(y % ringRows);
        float* out = &ring[rowValues * slot];
        if (ringHolds[slot] != y) {
            if (alphaOnly && sameWidth) {
                PremultiplyAlpha(source.row(y), source.width, source.hasAlpha, out);
            } else if (alphaOnly) {
                PremultiplyAlpha(source.row(y), source.width, source.hasAlpha, premultiplied.data());
                ResampleAlpha(premultiplied.data(), horizontal, target.width, out);
            } else if (sameWidth) {
                PremultiplyRow(source.row(y), source.width, source.hasAlpha, out);
            } else {
                PremultiplyRow(source.row(y), source.width, source.hasAlpha, premultiplied.data());
#if BILDSIEGEL_AVX2_KERNELS
                if (UseAvx2Kernels())
                    ResampleRowAvx2(premultiplied.data(), horizontal, target.width, out);
                else
#endif
                    ResampleRow(premultiplied.data(), horizontal, target.width, out);
            }
            ringHolds[slot] = y;
        }
        return out;
    }
};

LanczosRows::LanczosRows(const ImageView& source, Size target, bool alphaOnly)
    : state_(std::make_unique<State>(source, target, alphaOnly)) {}

LanczosRows::~LanczosRows() = default;

bool LanczosRows::next(std::uint8_t* out) {
    State& s = *state_;
    const int y = s.nextRow;
    if (y >= s.target.height)
        return false;
    ++s.nextRow;
    // The rows one output row reads are fewer than the ring's slots and consecutive, so
    // they never evict each other.
    for (int k = 0; k < s.vertical.count[y]; ++k)
        s.inputs[static_cast<std::size_t>(k)] = s.filteredRow(s.vertical.first[y] + k);
    const float* weights = &s.vertical.weights[static_cast<std::size_t>(y) * s.vertical.taps];
#if BILDSIEGEL_AVX2_KERNELS
    if (UseAvx2Kernels()) {
        AccumulateRowsAvx2(s.inputs.data(), weights, s.vertical.count[y], s.rowValues, s.sums.data());
        if (s.alphaOnly)
            UnpremultiplyAlphaAvx2(s.sums.data(), s.target.width, s.source.hasAlpha, out);
        else
            UnpremultiplyRowAvx2(s.sums.data(), s.target.width, s.source.hasAlpha, out);
        return true;
    }
#endif
    AccumulateRows(s.inputs.data(), weights, s.vertical.count[y], s.rowValues, s.sums.data());
    if (s.alphaOnly)
        UnpremultiplyAlpha(s.sums.data(), s.target.width, s.source.hasAlpha, out);
    else
        UnpremultiplyRow(s.sums.data(), s.target.width, s.source.hasAlpha, out);
    return true;
}

Image ResampleLanczos3(const ImageView& source, Size target) {
    if (source.empty() || target.width <= 0 || target.height <= 0)
        return {};
    Image result = Image::allocate(target.width, target.height, source.hasAlpha);
    if (result.empty())
        return result;
    LanczosRows rows(source, target);
    const ImageView out = result.view();
    for (int y = 0; y < target.height; ++y)
        rows.next(out.row(y));
    return result;
}

}  // namespace bildsiegel
