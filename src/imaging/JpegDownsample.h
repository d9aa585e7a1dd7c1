#pragma once
// Private to the block-keeping JPEG path: a component's block from the full-resolution
// samples, each the average of those it stands for, as libjpeg downsamples. Where the
// processor has AVX2 the common halvings go a block row at a time, to the same values.

namespace bildsiegel::imaging::blocks {

// The 8 x 8 samples of the block whose top-left full-resolution sample is `at`, each the
// average of the scaleX x scaleY samples it stands for.
void Downsample(const float* at, int stride, int scaleX, int scaleY, float samples[64]);

}  // namespace bildsiegel::imaging::blocks
