// libFuzzer harness for the JPEG writer that keeps the source's blocks: the input (after
// one byte that chooses the placement) is the photograph, a small coloured mark goes onto
// it, and at the corners and the centre a second one at the opposite place. Built and run by tests/imaging/fuzz/run.sh; its seeds are keeping-blocks-corpus/.
//
// What must hold for any input: no crash, no leak, no undefined behaviour; a file appears
// under the target name only when the writer says Written, and then it decodes; a
// refusal always says why (or hands the photo to the full path, leaving nothing behind).

#include "imaging/EngineView.h"
#include "imaging/ImageReader.h"
#include "imaging/JpegKeepingBlocks.h"
#include "watermark/WatermarkCache.h"

#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLoggingCategory>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <new>

using namespace bildsiegel;
using namespace bildsiegel::imaging;

namespace {

Image MakeMark() {
    QImage mark(37, 23, QImage::Format_ARGB32);
    for (int y = 0; y < mark.height(); ++y)
        for (int x = 0; x < mark.width(); ++x)
            mark.setPixel(x, y, qRgba(255 - 6 * x, 10 * y, 128, x * 7 % 256));
    return Image::copyOf(ViewOf(mark));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString folder = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
        char pattern[] = "/tmp/keeping-blocks-fuzz-XXXXXX";
        return QString::fromLocal8Bit(::mkdtemp(pattern));
    }();
    if (size < 2)
        return 0;
    const QString source = folder + QStringLiteral("/in.jpg");
    const QString target = folder + QStringLiteral("/out.jpg");
    {
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    }
    const uint8_t choice = data[0];
    WatermarkSettings settings;
    settings.anchor = WatermarkAnchor(choice % 9);
    settings.fitToPhoto = choice & 0x10;
    settings.shadow = choice & 0x20;
    settings.tile = choice & 0x40;
    settings.marginPerMille = (choice & 0x80) ? 25 : 0;
    settings.sizePercent = (choice & 0x80) ? 40 : 100;
    settings.visibility = 200;

    WatermarkCache cache(MakeMark());
    WatermarkSettings opposite;
    opposite.anchor = WatermarkAnchor(8 - choice % 9);
    opposite.fitToPhoto = false;
    opposite.visibility = 120;
    const auto placed = [&cache](const WatermarkSettings& chosen) {
        return [&cache, chosen](Size upright, const ColourConversion* colours) {
            return cache.prepared(upright, chosen, colours);
        };
    };
    const MarkForBlocks marks[] = {{placed(settings), {}, settings.visibility}, {placed(opposite), {}, opposite.visibility}};
    BlockKeepingResult result;
    try {
        if (choice % 9 % 2 == 0)  // a corner or the centre
            result = WriteJpegKeepingBlocks(source, target, marks, 4000);
        else
            result = WriteJpegKeepingBlocks(source, target, cache, settings, 4000);
    } catch (const std::bad_alloc&) {
        if (QFile::exists(target))
            std::abort();  // out of memory must leave nothing behind either
        return 0;
    }
    const bool written = result.applied && result.report.outcome == WriteOutcome::Written;
    if (QFile::exists(target) != written)
        std::abort();  // a file without "written", or "written" without a file
    if (result.applied && result.report.outcome == WriteOutcome::Failed && result.report.result.message.isEmpty() &&
        result.report.result.ok)
        std::abort();
    if (written) {
        const LoadedImage back = ReadImage(target);
        if (!back.result.ok)
            std::abort();  // the writer produced a JPEG that does not decode
        QFile::remove(target);
    }
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QGuiApplication* app = new QGuiApplication(*argc, *argv);
    (void)app;
    return 0;
}
