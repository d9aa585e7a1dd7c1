/*
 * Reduces one component's full-resolution float samples to an 8 x 8 block, each output the box
 * average of the scaleX x scaleY samples under it. Downsample chooses the path: with AVX2 kernels
 * built and enabled, a horizontal halving, alone or with a vertical one, goes through HalveAvx2,
 * eight outputs per step; every other case runs the scalar loops. Both paths add the same samples
 * in the same order and multiply by the same factor, so they give the same floats.
 */
#include "imaging/JpegDownsample.h"

#include "watermark/VectorKernels.h"

#if BILDSIEGEL_AVX2_KERNELS
#include <immintrin.h>
#endif

namespace bildsiegel::imaging::blocks {

namespace {

#if BILDSIEGEL_AVX2_KERNELS
// The even and the odd samples of sixteen, in the same scrambled order (pairs of outputs
// 0 1, 4 5 | 2 3, 6 7), which InOrder undoes once they are summed.
BILDSIEGEL_TARGET_AVX2 inline void EvenAndOdd(const float* at, __m256& even, __m256& odd) {
    // Sixteen consecutive samples: the row segment under eight outputs when halving horizontally.
    const __m256 first = _mm256_loadu_ps(at), second = _mm256_loadu_ps(at + 8);
    // The shuffle works within each 128-bit half, so even holds samples 0 2 8 10 | 4 6 12 14,
    // which belong to outputs 0 1 4 5 | 2 3 6 7.
    even = _mm256_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0));
    odd = _mm256_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1));
}

BILDSIEGEL_TARGET_AVX2 inline __m256 InOrder(__m256 v) {
    // Moves the middle two 64-bit pairs: (0 1)(4 5)(2 3)(6 7) becomes (0 1)(2 3)(4 5)(6 7).
    return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(v), _MM_SHUFFLE(3, 1, 2, 0)));
}

// The halvings with the plain loops' sums in the same order, none fused.
BILDSIEGEL_TARGET_AVX2 void HalveAvx2(const float* at, int stride, bool rowsToo, float samples[64]) {
    for (int j = 0; j < 8; ++j) {
        __m256 even, odd;
        if (rowsToo) {
            const float* top = at + 2 * j * stride;
            __m256 belowEven, belowOdd;
            EvenAndOdd(top, even, odd);
            EvenAndOdd(top + stride, belowEven, belowOdd);
            // Added as top[2i] + top[2i+1] + bottom[2i] + bottom[2i+1], the scalar 2 x 2 loop's
            // order, so the rounding matches.
            const __m256 sum = _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(even, odd), belowEven), belowOdd);
            _mm256_storeu_ps(samples + j * 8, InOrder(_mm256_mul_ps(_mm256_set1_ps(0.25f), sum)));
        } else {
            EvenAndOdd(at + j * stride, even, odd);
            _mm256_storeu_ps(samples + j * 8, InOrder(_mm256_mul_ps(_mm256_set1_ps(0.5f), _mm256_add_ps(even, odd))));
        }
    }
}
#endif

}  // namespace

void Downsample(const float* at, int stride, int scaleX, int scaleY, float samples[64]) {
#if BILDSIEGEL_AVX2_KERNELS
    if (scaleX == 2 && scaleY <= 2 && UseAvx2Kernels())
        return HalveAvx2(at, stride, scaleY == 2, samples);
#endif
    if (scaleX == 1 && scaleY == 1) {
        for (int j = 0; j < 8; ++j)
            for (int i = 0; i < 8; ++i)
                samples[j * 8 + i] = at[j * stride + i];
    } else if (scaleX == 2 && scaleY == 2) {
        for (int j = 0; j < 8; ++j) {
            const float* top = at + 2 * j * stride;
            const float* bottom = top + stride;
            for (int i = 0; i < 8; ++i)
                samples[j * 8 + i] = 0.25f * (top[2 * i] + top[2 * i + 1] + bottom[2 * i] + bottom[2 * i + 1]);
        }
    } else if (scaleX == 2 && scaleY == 1) {
        for (int j = 0; j < 8; ++j)
            for (int i = 0; i < 8; ++i)
                samples[j * 8 + i] = 0.5f * (at[j * stride + 2 * i] + at[j * stride + 2 * i + 1]);
    } else {
        // One reciprocal multiplied in, as in the halving cases; a 4 x 2 block sums eight samples
        // and multiplies by 0.125.
        const float share = 1.f / float(scaleX * scaleY);
        for (int j = 0; j < 8; ++j)
            for (int i = 0; i < 8; ++i) {
                float sum = 0;
                for (int dy = 0; dy < scaleY; ++dy)
                    for (int dx = 0; dx < scaleX; ++dx)
                        sum += at[(j * scaleY + dy) * stride + i * scaleX + dx];
                samples[j * 8 + i] = sum * share;
            }
    }
}

}  // namespace bildsiegel::imaging::blocks
