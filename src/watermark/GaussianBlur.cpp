#include "watermark/GaussianBlur.h"

#include "watermark/VectorKernels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

#if BILDSIEGEL_AVX2_KERNELS
#include <immintrin.h>
#endif

namespace bildsiegel {

namespace {

// The filter has unit gain, so lifting every input by one lifts every output by one. This
// keeps the decaying tails over black areas away from denormal floats, which would slow
// the recursion down many times over.
constexpr float kLift = 1.0f;

// y[n] = sum causal[i] x[n-i] - sum feedback[i] y[n-1-i]            (i = 0..3)
// z[n] = sum anticausal[i] x[n+1+i] - sum feedback[i] z[n+1+i]
// output = y + z; both start from the steady state of a repeated edge pixel.
struct RecursiveGaussian {
    std::array<float, 4> causal{};
    std::array<float, 4> anticausal{};
    std::array<float, 4> feedback{};
    float causalGain = 0;      // steady output of the causal half for a constant input of 1
    float anticausalGain = 0;  // likewise for the anti-causal half
};

using Polynomial = std::vector<std::complex<double>>;

Polynomial Multiply(const Polynomial& a, const Polynomial& b) {
    Polynomial r(a.size() + b.size() - 1);
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < b.size(); ++j)
            r[i + j] += a[i] * b[j];
    return r;
}

std::complex<double> Evaluate(const Polynomial& p, double x) {
    std::complex<double> sum = 0, power = 1;
    for (const auto& c : p) {
        sum += c * power;
        power *= x;
    }
    return sum;
}

RecursiveGaussian MakeRecursiveGaussian(double sigma) {
    // Deriche (1993): for n >= 0 the Gaussian is approximated by
    // (a0 cos(w0 n/s) + a1 sin(w0 n/s)) e^(-b0 n/s) + (c0 cos(w1 n/s) + c1 sin(w1 n/s)) e^(-b1 n/s),
    // written here as four complex exponentials r_k z_k^n.
    const double a0 = 1.680, a1 = 3.735, w0 = 0.6318, b0 = 1.783;
    const double c0 = -0.6803, c1 = -0.2598, w1 = 1.997, b1 = 1.723;
    const std::complex<double> p0 = std::exp(std::complex<double>(-b0, w0) / sigma);
    const std::complex<double> p1 = std::exp(std::complex<double>(-b1, w1) / sigma);
    const std::array<std::complex<double>, 4> poles{p0, std::conj(p0), p1, std::conj(p1)};
    const std::array<std::complex<double>, 4> residues{std::complex<double>(a0, -a1) / 2.0, std::complex<double>(a0, a1) / 2.0,
                                                       std::complex<double>(c0, -c1) / 2.0, std::complex<double>(c0, c1) / 2.0};

    Polynomial denominator{1.0};
    for (const auto& z : poles)
        denominator = Multiply(denominator, {1.0, -z});
    Polynomial causal(4), anticausal(5);
    for (std::size_t k = 0; k < poles.size(); ++k) {
        Polynomial others{1.0};
        for (std::size_t j = 0; j < poles.size(); ++j)
            if (j != k)
                others = Multiply(others, {1.0, -poles[j]});
        for (std::size_t i = 0; i < others.size(); ++i) {
            causal[i] += residues[k] * others[i];
            anticausal[i + 1] += residues[k] * poles[k] * others[i];
        }
    }
    const double denominatorAtOne = Evaluate(denominator, 1.0).real();
    const double causalSum = Evaluate(causal, 1.0).real() / denominatorAtOne;
    const double anticausalSum = Evaluate(anticausal, 1.0).real() / denominatorAtOne;
    const double total = causalSum + anticausalSum;

    RecursiveGaussian g;
    for (int i = 0; i < 4; ++i) {
        g.causal[i] = static_cast<float>(causal[i].real() / total);
        g.anticausal[i] = static_cast<float>(anticausal[i + 1].real() / total);
        g.feedback[i] = static_cast<float>(denominator[i + 1].real());
    }
    g.causalGain = static_cast<float>(causalSum / total);
    g.anticausalGain = static_cast<float>(anticausalSum / total);
    return g;
}

// The loops below are written once and compiled twice where the AVX2 forms exist: inlined
// into a plain function and into one built for AVX2, where the same loops run eight floats
// at a time. Elsewhere they stay ordinary functions.
#if BILDSIEGEL_AVX2_KERNELS
#define BILDSIEGEL_KERNEL_BODY [[gnu::always_inline]] inline
#else
#define BILDSIEGEL_KERNEL_BODY
#endif

// Several lines at once, interleaved (element kLanes * i + lane): the recursion along a
// line is one long chain of dependent multiply-adds, and independent chains side by side
// keep the processor busy instead of waiting on each. Four fill an SSE register, eight an
// AVX2 one; each line's values do not depend on how many run beside it.
template <int kLanes>
BILDSIEGEL_KERNEL_BODY void FilterLines(float* lines, float* scratch, int n, const RecursiveGaussian& g) {
    const auto& b = g.causal;
    const auto& m = g.anticausal;
    const auto& d = g.feedback;
    float x1[kLanes], x2[kLanes], x3[kLanes], x4[kLanes], y1[kLanes], y2[kLanes], y3[kLanes], y4[kLanes];
    for (int l = 0; l < kLanes; ++l) {
        x1[l] = x2[l] = x3[l] = lines[l];
        y1[l] = y2[l] = y3[l] = y4[l] = lines[l] * g.causalGain;
    }
    for (int i = 0; i < n; ++i) {
        float* x0 = lines + kLanes * i;
        float* out = scratch + kLanes * i;
        for (int l = 0; l < kLanes; ++l) {
            const float y = b[0] * x0[l] + b[1] * x1[l] + b[2] * x2[l] + b[3] * x3[l] - d[0] * y1[l] - d[1] * y2[l] -
                            d[2] * y3[l] - d[3] * y4[l];
            out[l] = y;
            x3[l] = x2[l]; x2[l] = x1[l]; x1[l] = x0[l];
            y4[l] = y3[l]; y3[l] = y2[l]; y2[l] = y1[l]; y1[l] = y;
        }
    }
    for (int l = 0; l < kLanes; ++l) {
        const float last = lines[kLanes * (n - 1) + l];
        x1[l] = x2[l] = x3[l] = x4[l] = last;
        y1[l] = y2[l] = y3[l] = y4[l] = last * g.anticausalGain;
    }
    for (int i = n - 1; i >= 0; --i) {
        float* x0 = lines + kLanes * i;
        const float* causal = scratch + kLanes * i;
        for (int l = 0; l < kLanes; ++l) {
            const float y = m[0] * x1[l] + m[1] * x2[l] + m[2] * x3[l] + m[3] * x4[l] - d[0] * y1[l] - d[1] * y2[l] -
                            d[2] * y3[l] - d[3] * y4[l];
            x4[l] = x3[l]; x3[l] = x2[l]; x2[l] = x1[l]; x1[l] = x0[l];
            y4[l] = y3[l]; y3[l] = y2[l]; y2[l] = y1[l]; y1[l] = y;
            x0[l] = causal[l] + y;
        }
    }
}

}  // namespace

std::uint8_t BlurredByte(float value) {
    return static_cast<std::uint8_t>(std::clamp(value + 0.5f, 0.0f, 255.0f));
}

namespace {

// Columns in strips narrow enough that the strip's causal half stays in cache while the
// anti-causal half runs back up over it. Every inner loop runs along a row. The results
// overwrite the plane, so the anti-causal half keeps the inputs it still needs (the four
// rows below) in a ring of saved rows.
BILDSIEGEL_KERNEL_BODY void FilterColumnsInPlace(float* plane, int width, int height, std::int64_t rowStride,
                                                 const RecursiveGaussian& g) {
    constexpr int kStrip = 256;
    constexpr int kSaved = 5;  // row y and the four below it
    const auto& b = g.causal;
    const auto& m = g.anticausal;
    const auto& d = g.feedback;
    std::vector<float> causal(static_cast<std::size_t>(kStrip) * height);
    std::vector<float> edgeState(kStrip), ring(static_cast<std::size_t>(kStrip) * 4);
    std::vector<float> saved(static_cast<std::size_t>(kStrip) * kSaved);

    for (int x0 = 0; x0 < width; x0 += kStrip) {
        const int n = std::min(kStrip, width - x0);
        auto row = [&](int y) { return plane + static_cast<std::ptrdiff_t>(y) * rowStride + x0; };
        auto input = [&](int y) { return row(std::clamp(y, 0, height - 1)); };
        auto savedInput = [&](int y) { return &saved[static_cast<std::size_t>(std::min(y, height - 1) % kSaved) * kStrip]; };

        for (int i = 0; i < n; ++i)
            edgeState[i] = input(0)[i] * g.causalGain;
        for (int y = 0; y < height; ++y) {
            const float* xr[4] = {input(y), input(y - 1), input(y - 2), input(y - 3)};
            const float* yr[4];
            for (int k = 0; k < 4; ++k)
                yr[k] = y - 1 - k >= 0 ? &causal[static_cast<std::size_t>(y - 1 - k) * kStrip] : edgeState.data();
            float* out = &causal[static_cast<std::size_t>(y) * kStrip];
            for (int i = 0; i < n; ++i)
                out[i] = b[0] * xr[0][i] + b[1] * xr[1][i] + b[2] * xr[2][i] + b[3] * xr[3][i] - d[0] * yr[0][i] -
                         d[1] * yr[1][i] - d[2] * yr[2][i] - d[3] * yr[3][i];
        }

        // Anti-causal half: the last four results live in a ring of rows.
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < n; ++i)
                ring[static_cast<std::size_t>(k) * kStrip + i] = input(height - 1)[i] * g.anticausalGain;
        int newest = 0;  // ring row holding z[y + 1]
        for (int y = height - 1; y >= 0; --y) {
            float* target = row(y);
            float* keep = savedInput(y);
            for (int i = 0; i < n; ++i)
                keep[i] = target[i];
            const float* xr[4] = {savedInput(y + 1), savedInput(y + 2), savedInput(y + 3), savedInput(y + 4)};
            const float* zr[4];
            for (int k = 0; k < 4; ++k)
                zr[k] = &ring[static_cast<std::size_t>((newest + k) % 4) * kStrip];
            const int slot = (newest + 3) % 4;  // z[y + 4] is no longer needed
            float* z = &ring[static_cast<std::size_t>(slot) * kStrip];
            const float* c = &causal[static_cast<std::size_t>(y) * kStrip];
            for (int i = 0; i < n; ++i) {
                const float v = m[0] * xr[0][i] + m[1] * xr[1][i] + m[2] * xr[2][i] + m[3] * xr[3][i] - d[0] * zr[0][i] -
                                d[1] * zr[1][i] - d[2] * zr[2][i] - d[3] * zr[3][i];
                z[i] = v;
                target[i] = c[i] + v - kLift;
            }
            newest = slot;
        }
    }
}

#if BILDSIEGEL_AVX2_KERNELS
// Rows to columns of an 8 x 8 block of floats.
BILDSIEGEL_TARGET_AVX2 inline void Transpose8(__m256 (&r)[8]) {
    __m256 t[8], u[8];
    for (int i = 0; i < 4; ++i) {
        t[2 * i] = _mm256_unpacklo_ps(r[2 * i], r[2 * i + 1]);
        t[2 * i + 1] = _mm256_unpackhi_ps(r[2 * i], r[2 * i + 1]);
    }
    for (int i = 0; i < 2; ++i) {
        u[4 * i + 0] = _mm256_shuffle_ps(t[4 * i], t[4 * i + 2], _MM_SHUFFLE(1, 0, 1, 0));
        u[4 * i + 1] = _mm256_shuffle_ps(t[4 * i], t[4 * i + 2], _MM_SHUFFLE(3, 2, 3, 2));
        u[4 * i + 2] = _mm256_shuffle_ps(t[4 * i + 1], t[4 * i + 3], _MM_SHUFFLE(1, 0, 1, 0));
        u[4 * i + 3] = _mm256_shuffle_ps(t[4 * i + 1], t[4 * i + 3], _MM_SHUFFLE(3, 2, 3, 2));
    }
    for (int i = 0; i < 4; ++i) {
        r[i] = _mm256_permute2f128_ps(u[i], u[i + 4], 0x20);
        r[i + 4] = _mm256_permute2f128_ps(u[i], u[i + 4], 0x31);
    }
}

// FilterRows' interleaving of eight rows, lifted, and its way back, a block of eight
// columns at a time: the compiler's own form of those loops gathered every lane from the
// whole buffer once per row. Columns beyond the last whole block are left to the caller.
BILDSIEGEL_TARGET_AVX2 int InterleaveEightAvx2(const float* const (&rows)[8], int width, float* lines) {
    const __m256 lift = _mm256_set1_ps(kLift);
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        __m256 r[8];
        for (int l = 0; l < 8; ++l)
            r[l] = _mm256_add_ps(_mm256_loadu_ps(rows[l] + x), lift);
        Transpose8(r);
        for (int k = 0; k < 8; ++k)
            _mm256_storeu_ps(lines + 8 * (x + k), r[k]);
    }
    return x;
}

BILDSIEGEL_TARGET_AVX2 int DeinterleaveEightAvx2(const float* lines, int width, float* const (&rows)[8], int count) {
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        __m256 r[8];
        for (int k = 0; k < 8; ++k)
            r[k] = _mm256_loadu_ps(lines + 8 * (x + k));
        Transpose8(r);
        for (int l = 0; l < count; ++l)
            _mm256_storeu_ps(rows[l] + x, r[l]);
    }
    return x;
}
#endif

template <int kLanes>
BILDSIEGEL_KERNEL_BODY void FilterRows(float* plane, int width, int height, std::int64_t rowStride,
                                       const RecursiveGaussian& g) {
    // The values stay lifted between the passes; the column pass lowers them again.
    std::vector<float> lines(static_cast<std::size_t>(width) * kLanes), scratch(lines.size());
    for (int y0 = 0; y0 < height; y0 += kLanes) {
        // A short last group repeats its last row in the spare lanes.
        int done = 0;
#if BILDSIEGEL_AVX2_KERNELS
        if constexpr (kLanes == 8) {
            const float* in[8];
            for (int l = 0; l < 8; ++l)
                in[l] = plane + std::min(y0 + l, height - 1) * rowStride;
            done = InterleaveEightAvx2(in, width, lines.data());
        }
#endif
        for (int l = 0; l < kLanes; ++l) {
            const float* in = plane + std::min(y0 + l, height - 1) * rowStride;
            for (int x = done; x < width; ++x)
                lines[static_cast<std::size_t>(kLanes) * x + l] = in[x] + kLift;
        }
        FilterLines<kLanes>(lines.data(), scratch.data(), width, g);
        done = 0;
#if BILDSIEGEL_AVX2_KERNELS
        if constexpr (kLanes == 8) {
            float* out[8];
            for (int l = 0; l < 8; ++l)
                out[l] = plane + std::min(y0 + l, height - 1) * rowStride;
            done = DeinterleaveEightAvx2(lines.data(), width, out, std::min(8, height - y0));
        }
#endif
        for (int l = 0; l < kLanes && y0 + l < height; ++l) {
            float* line = plane + (y0 + l) * rowStride;
            for (int x = done; x < width; ++x)
                line[x] = lines[static_cast<std::size_t>(kLanes) * x + l];
        }
    }
}

void BlurPlain(float* plane, int width, int height, std::int64_t rowStride, const RecursiveGaussian& g) {
    FilterRows<4>(plane, width, height, rowStride, g);
    FilterColumnsInPlace(plane, width, height, rowStride, g);
}

#if BILDSIEGEL_AVX2_KERNELS
BILDSIEGEL_TARGET_AVX2 void BlurAvx2(float* plane, int width, int height, std::int64_t rowStride,
                                     const RecursiveGaussian& g) {
    FilterRows<8>(plane, width, height, rowStride, g);
    FilterColumnsInPlace(plane, width, height, rowStride, g);
}
#endif

}  // namespace

void GaussianBlurPlane(float* plane, int width, int height, std::int64_t rowStride, double sigma) {
    if (plane == nullptr || width <= 0 || height <= 0 || !(sigma > 0.0))
        return;
    const RecursiveGaussian g = MakeRecursiveGaussian(sigma);
#if BILDSIEGEL_AVX2_KERNELS
    if (UseAvx2Kernels())
        return BlurAvx2(plane, width, height, rowStride, g);
#endif
    BlurPlain(plane, width, height, rowStride, g);
}

void GaussianBlurChannel(std::uint8_t* pixels, int width, int height, std::int64_t stride, int pixelStep,
                         double sigma) {
    if (pixels == nullptr || width <= 0 || height <= 0 || !(sigma > 0.0))
        return;
    std::vector<float> plane(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = pixels + y * stride;
        float* out = &plane[static_cast<std::size_t>(y) * width];
        for (int x = 0; x < width; ++x)
            out[x] = in[static_cast<std::ptrdiff_t>(x) * pixelStep];
    }
    GaussianBlurPlane(plane.data(), width, height, width, sigma);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* out = pixels + y * stride;
        const float* in = &plane[static_cast<std::size_t>(y) * width];
        for (int x = 0; x < width; ++x)
            out[static_cast<std::ptrdiff_t>(x) * pixelStep] = BlurredByte(in[x]);
    }
}

}  // namespace bildsiegel
