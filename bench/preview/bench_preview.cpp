// How quickly the preview follows a setting, and how long a rendering ever holds up
// the UI thread, for a 6000 x 4000 photograph shown in two views the way the window
// shows them (result into the view, fitted, painted).
//
// Usage: bench_preview [photo or -] [watermark]   (defaults: a drawn 6000 x 4000 photograph,
//        example 1 beside the program). Targets: visibility < 50 ms, anchor/shadow/fit
//        < 500 ms, UI thread never blocked > 20 ms.

#include "preview/PreviewRenderer.h"
#include "preview/WatermarkSource.h"
#include "preview/ZoomImageView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <vector>

using namespace bildsiegel;

namespace {

QTextStream out(stdout);

qint64 ThreadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Longest gap between ticks of a 1 ms timer on the UI thread: in wall time, and in CPU
// time the UI thread itself spent between two ticks. On a machine loaded by other
// programs the wall gap includes waiting for a core; the CPU gap is the UI thread's own
// work, i.e. how long our code held it.
class UiGapMeter : public QObject {
public:
    UiGapMeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        connect(&timer_, &QTimer::timeout, this, [this] {
            const qint64 now = clock_.nsecsElapsed();
            const qint64 cpu = ThreadCpuNs();
            if (last_ >= 0) {
                longest_ = std::max(longest_, now - last_);
                longestCpu_ = std::max(longestCpu_, cpu - lastCpu_);
            }
            last_ = now;
            lastCpu_ = cpu;
        });
    }
    void start() {
        longest_ = longestCpu_ = 0;
        last_ = -1;
        clock_.start();
        timer_.start();
    }
    void stop() { timer_.stop(); }
    double wallMs() const { return longest_ / 1e6; }
    double cpuMs() const { return longestCpu_ / 1e6; }
    QString text() const {
        return QStringLiteral("UI-Lücke max %1 ms (davon UI-Thread rechnend %2 ms)")
            .arg(wallMs(), 0, 'f', 1)
            .arg(cpuMs(), 0, 'f', 1);
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = -1, lastCpu_ = 0;
    qint64 longest_ = 0, longestCpu_ = 0;
};

QImage DrawnPhoto(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(42);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int n = int(rng.generate() & 15);
            line[x] = qRgb((x * 255 / w + n) & 255, (y * 255 / h + n) & 255, ((x + y) / 40 * 9 + n) & 255);
        }
    }
    return image;
}

struct Stats {
    std::vector<double> ms;
    void add(double v) { ms.push_back(v); }
    QString text() {
        std::sort(ms.begin(), ms.end());
        return QStringLiteral("median %1 ms, max %2 ms (n=%3)")
            .arg(ms[ms.size() / 2], 0, 'f', 1)
            .arg(ms.back(), 0, 'f', 1)
            .arg(ms.size());
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir tmp;
    QString photo = argc > 1 && QByteArray(argv[1]) != "-" ? QString::fromLocal8Bit(argv[1]) : QString();
    const QString mark = argc > 2 ? QString::fromLocal8Bit(argv[2]) : DefaultWatermarkPath(QStringLiteral(EXAMPLES_DIR));
    if (photo.isEmpty()) {
        photo = tmp.filePath(QStringLiteral("foto.png"));
        DrawnPhoto(6000, 4000).save(photo, "PNG", 100);  // fast, lossless
    }

    ZoomImageView original, preview;
    for (ZoomImageView* v : {&original, &preview}) {
        v->resize(380, 420);
        v->show();
    }
    PreviewRenderer renderer;
    QObject::connect(&renderer, &PreviewRenderer::originalReady, &original, [&](const ImagePyramid& p) {
        original.setImage(p);
        original.fit(true);
    });
    QObject::connect(&renderer, &PreviewRenderer::previewReady, &preview, [&](const ImagePyramid& p) {
        preview.setImage(p);
        preview.fit(true);
    });
    QObject::connect(&renderer, &PreviewRenderer::renderFailed, &app,
                     [](const QString& why) { out << "Fehler: " << why << Qt::endl; });

    QElapsedTimer clock;
    qint64 requestedAt = 0;
    double lastLatency = 0;
    QObject::connect(&renderer, &PreviewRenderer::previewReady, &app,
                     [&] { lastLatency = (clock.nsecsElapsed() - requestedAt) / 1e6; });
    clock.start();

    PreviewRequest request;

    request.marks.resize(1);
    request.marks[0].file = mark;
    request.photoCount = 1;
    request.photoPath = photo;
    auto renderAndWait = [&](PreviewRequest r) {
        QEventLoop loop;
        QObject::connect(&renderer, &PreviewRenderer::idle, &loop, &QEventLoop::quit);
        requestedAt = clock.nsecsElapsed();
        renderer.requestPreview(r);
        loop.exec();
        QCoreApplication::processEvents();  // let the views paint
        return lastLatency;
    };

    UiGapMeter gaps;
    double longestGap = 0, longestCpu = 0;
    auto account = [&] {
        gaps.stop();
        longestGap = std::max(longestGap, gaps.wallMs());
        longestCpu = std::max(longestCpu, gaps.cpuMs());
    };
    gaps.start();
    request.reload = true;
    out << "Foto laden und erste Vorschau: " << QString::number(renderAndWait(request), 'f', 1) << " ms" << Qt::endl;
    request.reload = false;
    renderAndWait(request);  // warm the prepared watermark for this size
    account();

    auto measure = [&](const char* name, auto change, int count) {
        Stats stats;
        gaps.start();
        for (int i = 0; i < count; ++i) {
            change(i);
            stats.add(renderAndWait(request));
        }
        account();
        out << name << ": " << stats.text() << "; " << gaps.text() << Qt::endl;
    };
    measure("Sichtbarkeit", [&](int i) { request.marks[0].settings.visibility = 40 + (i * 37) % 215; }, 20);
    measure("Anker", [&](int i) { request.marks[0].settings.anchor = WatermarkAnchor(i % 9); }, 18);
    measure("Schatten", [&](int i) { request.marks[0].settings.shadow = i % 2 == 0; }, 10);
    request.marks[0].settings.shadow = false;
    measure("Groesse anpassen", [&](int i) { request.marks[0].settings.fitToPhoto = i % 2 == 1; }, 10);

    // A drag of the visibility bar: a change every 16 ms; the preview must end at the
    // last position soon after the drag stops.
    {
        gaps.start();
        QEventLoop loop;
        QObject::connect(&renderer, &PreviewRenderer::idle, &loop, &QEventLoop::quit);
        int step = 0;
        QTimer drag;
        drag.setInterval(16);
        QObject::connect(&drag, &QTimer::timeout, &app, [&] {
            request.marks[0].settings.visibility = 255 - step * 4;
            requestedAt = clock.nsecsElapsed();
            renderer.requestPreview(request);
            if (++step == 50)
                drag.stop();
        });
        drag.start();
        loop.exec();
        account();
        out << "Ziehen (50 Schritte, 16 ms): letzte Stellung nach " << QString::number(lastLatency, 'f', 1)
            << " ms; " << gaps.text() << Qt::endl;
    }
    out << "Laengste UI-Lücke insgesamt: " << QString::number(longestGap, 'f', 1)
        << " ms, davon UI-Thread rechnend: " << QString::number(longestCpu, 'f', 1) << " ms" << Qt::endl;
    return 0;
}
