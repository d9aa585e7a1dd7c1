#include "preview/PreviewRenderer.h"

#include "imaging/EngineView.h"
#include "imaging/ImageReader.h"
#include "preview/ProcessButtonCaption.h"
#include "watermark/ComposeWatermark.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMetaObject>

#include <exception>
#include <new>

namespace bildsiegel {

struct PreviewRenderer::WorkerState {
    // The first chosen photograph, flattened over the background once per reload; each
    // rendering composes on a copy of it.
    QImage photo;

    // The watermark read last, with the layers prepared from it. Kept while the file
    // (path, modification time and size) is unchanged.
    QString watermarkPath;
    QDateTime watermarkModified;
    qint64 watermarkBytes = -1;
    std::shared_ptr<WatermarkCache> watermark;
};

namespace {

// Photographs with transparency of their own are flattened once, as the engine's
// compose does; composing on the flattened copy then gives the same pixels.
QImage FlattenedPhoto(const QImage& photo) {
    if (photo.format() == QImage::Format_RGB32)
        return photo;
    QImage flat = photo.format() == QImage::Format_ARGB32 ? photo.copy()
                                                          : photo.convertToFormat(QImage::Format_ARGB32);
    if (flat.isNull())
        return flat;
    ImageView view = imaging::ViewOf(flat);
    FlattenOverBackground(view, kDefaultBackground);
    flat.reinterpretAsFormat(QImage::Format_RGB32);
    return flat;
}

}  // namespace

PreviewRenderer::PreviewRenderer(QObject* parent)
    : QObject(parent), state_(std::make_unique<WorkerState>()) {
    pool_.setMaxThreadCount(1);
    pool_.setExpiryTimeout(-1);  // keep the thread: a drag starts many renderings
    pool_.setObjectName(QStringLiteral("PreviewRenderer"));
}

PreviewRenderer::~PreviewRenderer() {
    stopping_ = true;
    pending_.reset();
    pool_.waitForDone();
}

quint64 PreviewRenderer::StarteVorschau(PreviewRequest request) {
    Job job{nextId_++, std::move(request)};
    if (running_) {
        if (pending_)
            job.request = Supersede(pending_->request, std::move(job.request));
        pending_ = std::move(job);
        return pending_->id;
    }
    const quint64 id = job.id;
    start(std::move(job));
    return id;
}

void PreviewRenderer::start(Job job) {
    running_ = true;
    emit renderingStarted(job.id);
    pool_.start([this, job = std::move(job)] {
        render(job);
        post([this, id = job.id] { onFinished(id); });
    });
}

void PreviewRenderer::onFinished(quint64 id) {
    running_ = false;
    emit renderingFinished(id);
    if (pending_) {
        Job next = std::move(*pending_);
        pending_.reset();
        start(std::move(next));
        return;
    }
    emit idle();
}

void PreviewRenderer::post(std::function<void()> toUiThread) {
    QMetaObject::invokeMethod(this, std::move(toUiThread), Qt::QueuedConnection);
}

void PreviewRenderer::render(const Job& job) {
    const PreviewRequest& request = job.request;
    const quint64 id = job.id;
    WorkerState& state = *state_;
    auto fail = [&](const QString& reason) {
        post([this, reason, id] { emit renderFailed(reason, id); });
    };

    try {
        if (request.reload) {
            state.photo = QImage();
            if (request.photoPath.isEmpty() || request.photoCount < 1) {
                post([this, id] { emit originalReady(ImagePyramid{}, id); });
                fail(QStringLiteral("Es ist kein Foto gewählt."));
                return;
            }
            imaging::LoadedImage loaded = imaging::ReadImage(request.photoPath);
            if (!loaded.result) {
                post([this, id] { emit originalReady(ImagePyramid{}, id); });
                fail(loaded.result.message);
                return;
            }
            ImagePyramid original = MakeImagePyramid(loaded.image);
            const QString caption = ProcessButtonCaption(request.photoCount);
            post([this, original = std::move(original), caption, id] {
                emit originalReady(original, id);
                emit captionReady(caption, id);
            });
            state.photo = FlattenedPhoto(loaded.image);
            if (state.photo.isNull()) {
                fail(QStringLiteral("Für das Foto \"%1\" reicht der Speicher nicht.").arg(request.photoPath));
                return;
            }
            post([this] { emit progressChanged(40); });
        }
        if (stopping_)
            return;
        if (request.photoCount < 1 || state.photo.isNull()) {
            fail(QStringLiteral("Es ist kein Foto geladen."));
            return;
        }

        const QFileInfo watermarkFile(request.watermarkPath);
        if (!watermarkFile.isFile()) {
            state.watermark.reset();
            fail(QStringLiteral("Das Bildsiegel \"%1\" ist nicht vorhanden.").arg(request.watermarkPath));
            return;
        }
        const QDateTime modified = watermarkFile.lastModified();
        const qint64 bytes = watermarkFile.size();
        if (!state.watermark || state.watermarkPath != request.watermarkPath ||
            state.watermarkModified != modified || state.watermarkBytes != bytes) {
            state.watermark.reset();
            imaging::LoadedImage mark = imaging::ReadImage(request.watermarkPath);
            if (!mark.result) {
                fail(mark.result.message);
                return;
            }
            state.watermark = std::make_shared<WatermarkCache>(Image::copyOf(imaging::ViewOf(mark.image)));
            state.watermarkPath = request.watermarkPath;
            state.watermarkModified = modified;
            state.watermarkBytes = bytes;
        }
        if (stopping_)
            return;
        post([this] { emit progressChanged(60); });

        QImage preview = state.photo.copy();
        if (preview.isNull()) {
            fail(QStringLiteral("Für die Vorschau reicht der Speicher nicht."));
            return;
        }
        ImageView view = imaging::ViewOf(preview);
        ComposeWatermark(view, *state.watermark, request.settings);
        if (stopping_)
            return;
        post([this] { emit progressChanged(90); });

        ImagePyramid pyramid = MakeImagePyramid(preview);
        post([this, pyramid = std::move(pyramid), id] {
            emit previewReady(pyramid, id);
            emit progressChanged(100);
        });
    } catch (const std::bad_alloc&) {
        fail(QStringLiteral("Für die Vorschau reicht der Speicher nicht."));
    } catch (const std::exception& e) {
        fail(QString::fromLocal8Bit(e.what()));
    }
}

}  // namespace bildsiegel
