#include "watermark/LanczosResample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace bildsiegel {

namespace {

// Premultiplied channels and alpha share one scale: 255 * 255 is full coverage.
constexpr std::int32_t kFullScale = 255 * 255;
// 14 fractional bits keep one tap times a full-scale value, summed over the positive
// lobes of the kernel (at most about 1.3), well inside a 32-bit accumulator.
constexpr int kCoefficientBits = 14;
constexpr std::int32_t kCoefficientOne = 1 << kCoefficientBits;
constexpr std::int32_t kRoundingHalf = 1 << (kCoefficientBits - 1);
constexpr double kLobes = 3.0;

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

// For every output position, the first source index and the fixed-point weights of the
// source pixels it reads. The weights of one output sum to exactly kCoefficientOne, so a
// flat image stays flat to the last bit.
struct FilterTable {
    int taps = 0;                        // weights stored per output (the widest window)
    std::vector<int> first;              // first source index per output
    std::vector<int> count;              // used weights per output
    std::vector<std::int32_t> weights;   // taps per output, unused ones zero
};

FilterTable BuildFilterTable(int sourceSize, int targetSize) {
    const double scale = static_cast<double>(sourceSize) / targetSize;
    const double filterScale = std::max(scale, 1.0);
    const double support = kLobes * filterScale;

    FilterTable table;
    table.taps = static_cast<int>(std::ceil(support)) * 2 + 1;
    table.first.resize(targetSize);
    table.count.resize(targetSize);
    table.weights.assign(static_cast<std::size_t>(targetSize) * table.taps, 0);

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
        std::int32_t* weights = &table.weights[static_cast<std::size_t>(x) * table.taps];
        std::int32_t fixedSum = 0;
        int largest = 0;
        for (int k = 0; k < count; ++k) {
            const double normalised = sum != 0.0 ? real[k] / sum : (k == 0 ? 1.0 : 0.0);
            weights[k] = static_cast<std::int32_t>(std::lround(normalised * kCoefficientOne));
            fixedSum += weights[k];
            if (weights[k] > weights[largest])
                largest = k;
        }
        // The rounding error goes to the centre tap, where it matters least.
        weights[largest] += kCoefficientOne - fixedSum;
        // Taps that rounded to nothing are dropped (an unchanged axis keeps a single tap).
        int lead = 0, used = count;
        while (lead < used - 1 && weights[lead] == 0) ++lead;
        while (used - 1 > lead && weights[used - 1] == 0) --used;
        if (lead > 0) {
            std::copy(weights + lead, weights + used, weights);
            std::fill(weights + (used - lead), weights + count, 0);
        }
        table.first[x] = begin + lead;
        table.count[x] = used - lead;
    }
    return table;
}

// Reciprocals for turning premultiplied values back into straight colour:
// colour = (value * table[alpha] + 2^15) >> 16, with value <= alpha.
const std::vector<std::uint32_t>& UnpremultiplyTable() {
    static const std::vector<std::uint32_t> table = [] {
        std::vector<std::uint32_t> t(kFullScale + 1, 0);
        for (std::uint32_t a = 1; a <= static_cast<std::uint32_t>(kFullScale); ++a)
            t[a] = (255u * 65536u + a / 2) / a;
        return t;
    }();
    return table;
}

void PremultiplyRow(const std::uint8_t* source, int width, bool hasAlpha, std::uint16_t* out) {
    for (int x = 0; x < width; ++x) {
        const std::uint32_t a = hasAlpha ? source[4 * x + 3] : 255u;
        out[4 * x + 0] = static_cast<std::uint16_t>(source[4 * x + 0] * a);
        out[4 * x + 1] = static_cast<std::uint16_t>(source[4 * x + 1] * a);
        out[4 * x + 2] = static_cast<std::uint16_t>(source[4 * x + 2] * a);
        out[4 * x + 3] = static_cast<std::uint16_t>(255u * a);
    }
}

std::int32_t ClampFullScale(std::int32_t v) {
    return std::clamp<std::int32_t>(v, 0, kFullScale);
}

void ResampleRow(const std::uint16_t* source, const FilterTable& table, int targetWidth, std::uint16_t* out) {
    for (int x = 0; x < targetWidth; ++x) {
        const std::int32_t* weights = &table.weights[static_cast<std::size_t>(x) * table.taps];
        const std::uint16_t* in = source + 4 * static_cast<std::ptrdiff_t>(table.first[x]);
        std::int32_t b = kRoundingHalf, g = kRoundingHalf, r = kRoundingHalf, a = kRoundingHalf;
        const int count = table.count[x];
        for (int k = 0; k < count; ++k) {
            const std::int32_t w = weights[k];
            b += in[4 * k + 0] * w;
            g += in[4 * k + 1] * w;
            r += in[4 * k + 2] * w;
            a += in[4 * k + 3] * w;
        }
        out[4 * x + 0] = static_cast<std::uint16_t>(ClampFullScale(b >> kCoefficientBits));
        out[4 * x + 1] = static_cast<std::uint16_t>(ClampFullScale(g >> kCoefficientBits));
        out[4 * x + 2] = static_cast<std::uint16_t>(ClampFullScale(r >> kCoefficientBits));
        out[4 * x + 3] = static_cast<std::uint16_t>(ClampFullScale(a >> kCoefficientBits));
    }
}

// Turns one row of premultiplied sums (before the final shift) into straight BGRA bytes.
void UnpremultiplyRow(const std::int32_t* sums, int width, bool hasAlpha, std::uint8_t* out) {
    const std::vector<std::uint32_t>& reciprocal = UnpremultiplyTable();
    for (int x = 0; x < width; ++x) {
        const std::int32_t alpha = ClampFullScale(sums[4 * x + 3] >> kCoefficientBits);
        const std::uint32_t factor = reciprocal[alpha];
        for (int c = 0; c < 3; ++c) {
            // Ringing can push a colour above its own coverage; it is cut back to it.
            const auto value = static_cast<std::uint32_t>(std::clamp(sums[4 * x + c] >> kCoefficientBits, 0, alpha));
            out[4 * x + c] = static_cast<std::uint8_t>(std::min<std::uint32_t>((value * factor + 32768u) >> 16, 255u));
        }
        out[4 * x + 3] = hasAlpha ? static_cast<std::uint8_t>((alpha + 127) / 255) : 255;
    }
}

}  // namespace

Image ResampleLanczos3(const ImageView& source, Size target) {
    if (source.empty() || target.width <= 0 || target.height <= 0)
        return {};
    Image result = Image::allocate(target.width, target.height, source.hasAlpha);
    if (result.empty())
        return result;

    const bool sameWidth = source.width == target.width;
    const FilterTable horizontal = sameWidth ? FilterTable{} : BuildFilterTable(source.width, target.width);
    const FilterTable vertical = BuildFilterTable(source.height, target.height);

    // Rows first: only the source rows that some output row reads are filtered.
    int firstRow = source.height, lastRow = 0;
    for (int y = 0; y < target.height; ++y) {
        firstRow = std::min(firstRow, vertical.first[y]);
        lastRow = std::max(lastRow, vertical.first[y] + vertical.count[y]);
    }
    const std::size_t rowValues = static_cast<std::size_t>(target.width) * 4;
    std::vector<std::uint16_t> rows(rowValues * static_cast<std::size_t>(lastRow - firstRow));
    std::vector<std::uint16_t> premultiplied(static_cast<std::size_t>(source.width) * 4);
    for (int y = firstRow; y < lastRow; ++y) {
        std::uint16_t* out = &rows[rowValues * static_cast<std::size_t>(y - firstRow)];
        if (sameWidth) {
            PremultiplyRow(source.row(y), source.width, source.hasAlpha, out);
        } else {
            PremultiplyRow(source.row(y), source.width, source.hasAlpha, premultiplied.data());
            ResampleRow(premultiplied.data(), horizontal, target.width, out);
        }
    }

    // Columns: whole rows are accumulated at once, which keeps the inner loop contiguous.
    std::vector<std::int32_t> sums(rowValues);
    ImageView out = result.view();
    for (int y = 0; y < target.height; ++y) {
        std::fill(sums.begin(), sums.end(), kRoundingHalf);
        const std::int32_t* weights = &vertical.weights[static_cast<std::size_t>(y) * vertical.taps];
        for (int k = 0; k < vertical.count[y]; ++k) {
            const std::int32_t w = weights[k];
            const std::uint16_t* in = &rows[rowValues * static_cast<std::size_t>(vertical.first[y] + k - firstRow)];
            std::int32_t* acc = sums.data();
            for (std::size_t i = 0; i < rowValues; ++i)
                acc[i] += in[i] * w;
        }
        UnpremultiplyRow(sums.data(), target.width, source.hasAlpha, out.row(y));
    }
    return result;
}

}  // namespace bildsiegel
