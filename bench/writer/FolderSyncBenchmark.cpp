// What making a written file's folder entry durable costs per photograph.
//
// The writer moves each finished file into place and then syncs the folder, so that a
// power cut cannot lose a file reported "ok". The floor is the same write without that
// folder sync (create, write, fsync, rename without replacing), done with the same calls
// in the same folder; the real writer on a small photograph gives the cost in context.
//
//   BENCH_FOLDER=/path/on/the/disk build/bin/bench_folder_sync   (3000 files a case, as
//   in a large run; default folder: a fresh one under the current folder)
//
// fsync is waiting for the disk, not CPU: the real time is the figure that matters here.

#include "imaging/ImageWriter.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cstdlib>

namespace {

QString BenchFolder() {
    const char* chosen = std::getenv("BENCH_FOLDER");
    return QString::fromLocal8Bit(chosen ? chosen : ".");
}

// A small photograph's worth of bytes (a 20 KB JPEG).
const QByteArray& Payload() {
    static const QByteArray bytes(20 * 1024, '\x5A');
    return bytes;
}

void WriteAndMove(const QByteArray& folder, int index, bool syncFolder) {
    const QByteArray temporary = folder + "/.bench.tmp";
    const QByteArray target = folder + "/photo" + QByteArray::number(index) + ".jpg";
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 || ::write(fd, Payload().constData(), size_t(Payload().size())) != Payload().size() || ::fsync(fd) != 0)
        std::abort();
    ::close(fd);
    if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) != 0)
        std::abort();
    if (syncFolder) {
        const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0 || ::fsync(dir) != 0)
            std::abort();
        ::close(dir);
    }
}

void BM_WriteFile(benchmark::State& state) {
    QTemporaryDir dir(BenchFolder() + QStringLiteral("/bench-folder-sync-XXXXXX"));
    const QByteArray folder = QFile::encodeName(dir.path());
    int index = 0;
    for (auto _ : state)
        WriteAndMove(folder, index++, state.range(0) != 0);
    state.SetItemsProcessed(index);
}
BENCHMARK(BM_WriteFile)->ArgName("syncFolder")->Arg(0)->Arg(1)->Iterations(3000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The writer itself (encode a 160 x 120 JPEG, temporary file, move, folder sync).
void BM_WriterSmallPhoto(benchmark::State& state) {
    QTemporaryDir dir(BenchFolder() + QStringLiteral("/bench-folder-sync-XXXXXX"));
    QImage photo(160, 120, QImage::Format_RGB32);
    photo.fill(qRgb(90, 120, 150));
    int index = 0;
    for (auto _ : state) {
        const auto report = bildsiegel::imaging::WriteImageNoOverwrite(
            photo, dir.filePath(QStringLiteral("photo%1.jpg").arg(index++)));
        if (report.outcome != bildsiegel::imaging::WriteOutcome::Written)
            std::abort();
    }
    state.SetItemsProcessed(index);
}
BENCHMARK(BM_WriterSmallPhoto)->Iterations(3000)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
