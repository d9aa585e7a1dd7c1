// libFuzzer harness for the reader and, for what it decodes, the writer with the input as
// metadata source. Not part of the build: tests/imaging/fuzz/run.sh builds and runs it.
//
// The first input byte picks the file name's extension, so each format is also tried
// under a name that lies about it. HEIC and AVIF need no name of their own: the reader
// tells them by their content whatever the name says.

#include "imaging/ImageReader.h"
#include "imaging/ImageWriter.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>

using namespace bildsiegel::imaging;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const kExtensions[] = {"jpg", "png", "tif", "webp", "bmp", "gif", "JPG", "bin"};
    static const QString folder = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
        char pattern[] = "/tmp/read-image-fuzz-XXXXXX";
        return QString::fromLocal8Bit(::mkdtemp(pattern));
    }();
    if (size < 1)
        return 0;
    const QString input = folder + QStringLiteral("/in.") + QLatin1String(kExtensions[data[0] % 8]);
    {
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    }
    const LoadedImage loaded = ReadImage(input);
    if (loaded.result.ok == loaded.image.isNull())
        std::abort();  // success without pixels, or pixels with a failure
    if (!loaded.result.ok && loaded.result.message.isEmpty())
        std::abort();
    (void)ReadThumbnail(input, QSize(64, 64));
    if (loaded.result.ok && qint64(loaded.image.width()) * loaded.image.height() <= 4'000'000) {
        const QString output = folder + QStringLiteral("/out.jpg");
        const WriteReport report = WriteImageNoOverwrite(loaded.image, output, input);
        if (report.outcome == WriteOutcome::Failed && report.result.message.isEmpty())
            std::abort();  // JPEG cannot hold every size; a failure must still say why
        QFile::remove(output);
    }
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QGuiApplication* app = new QGuiApplication(*argc, *argv);
    (void)app;
    return 0;
}
