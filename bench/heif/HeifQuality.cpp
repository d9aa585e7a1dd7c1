// For each HEIC photo given: the program's HEIC (or AVIF) encoder at several libheif
// qualities, output size over input size and PSNR against the decoded source. The source
// is what the batch run starts from, and outside the mark the program writes the source's
// pixels again, so this is the loss the round trip adds there. The last rows give the
// mean over the photos per quality.
//
//   bench_heif_quality [--format heif|avif] [--qualities 50,60,70,80,90] photo.heic...

#include "imaging/HeifCodec.h"
#include "imaging/ImageReader.h"
#include "imaging/ImageWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace bildsiegel::imaging;

namespace {

double Psnr(const QImage& a, const QImage& b) {
    double squared = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const uchar*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const uchar*>(b.constScanLine(y));
        for (int x = 0; x < a.width() * 4; ++x) {
            if (x % 4 == 3)
                continue;  // the unused fourth byte
            const double d = double(p[x]) - double(q[x]);
            squared += d * d;
        }
    }
    const double mse = squared / (double(a.width()) * a.height() * 3);
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QList<int> qualities{50, 60, 70, 80, 90};
    QByteArray format = "heif";
    while (args.size() >= 2 && args[0].startsWith(QLatin1String("--"))) {
        if (args[0] == QLatin1String("--qualities")) {
            qualities.clear();
            for (const QString& q : args[1].split(QLatin1Char(',')))
                qualities << q.toInt();
        } else if (args[0] == QLatin1String("--format")) {
            format = args[1].toLatin1();
        } else {
            std::fprintf(stderr, "unknown option %s\n", qPrintable(args[0]));
            return 2;
        }
        args = args.mid(2);
    }
    const int chosen = format == "avif" ? kAvifQuality : kHeifQuality;
    std::vector<double> sizeSum(qualities.size()), psnrSum(qualities.size()), secondsSum(qualities.size());
    std::printf("%-28s %8s %10s %8s %9s %9s\n", "photo", "quality", "size/in", "PSNR dB", "encode s", "in MB");
    for (const QString& path : args) {
        const LoadedImage source = ReadImage(path);
        if (!source.result) {
            std::fprintf(stderr, "%s\n", qPrintable(source.result.message));
            return 1;
        }
        const double inBytes = double(QFileInfo(path).size());
        for (qsizetype i = 0; i < qualities.size(); ++i) {
            const int quality = qualities[i];
            const auto start = std::chrono::steady_clock::now();
            const auto encoded = detail::EncodeHeif(source.image, format, quality, {}, {}, {}, std::nullopt);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (!encoded)
                return 1;
            const detail::HeifDecodeResult decoded = detail::DecodeHeif(*encoded, {kMaxPixels, {}});
            if (decoded.status != detail::HeifDecodeStatus::Decoded)
                return 1;
            const double sizeRatio = double(encoded->size()) / inBytes;
            const double psnr = Psnr(source.image, decoded.image);
            sizeSum[i] += sizeRatio;
            psnrSum[i] += psnr;
            secondsSum[i] += seconds;
            std::printf("%-28s %8d %10.2f %8.2f %9.2f %9.2f%s\n", qPrintable(QFileInfo(path).fileName()), quality,
                        sizeRatio, psnr, seconds, inBytes / 1e6, quality == chosen ? "  <- chosen" : "");
            std::fflush(stdout);
        }
    }
    const double photos = double(args.size());
    for (qsizetype i = 0; i < qualities.size() && photos > 0; ++i)
        std::printf("%-28s %8d %10.2f %8.2f %9.2f %9s%s\n", "mean", qualities[i], sizeSum[i] / photos,
                    psnrSum[i] / photos, secondsSum[i] / photos, "", qualities[i] == chosen ? "  <- chosen" : "");
    return 0;
}
