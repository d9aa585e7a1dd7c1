#include "preview/PreviewRenderer.h"

#include "batch/PhotoMark.h"
#include "imaging/EngineView.h"
#include "imaging/ImageReader.h"
#include "imaging/MarkColours.h"
#include "language/ProblemText.h"
#include "preview/ProcessButtonCaption.h"
#include "watermark/ComposeWatermark.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QRegion>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

namespace bildsiegel {

struct PreviewRenderer::WorkerState {
    // The first chosen photograph, flattened over the background once per reload, and
    // its reduced copies; each rendering composes on a copy of it.
    std::vector<QImage> photo;

    // Two result images with their reduced copies, used in turn. While the window shows
    // one, the other is free again and only the parts that differ from the photograph
    // (the last watermark) are restored before composing anew: a full copy of a 24 MP
    // photograph is what would otherwise dominate a drag of the visibility bar.
    struct Canvas {
        std::vector<QImage> levels;
        QRegion dirty;  // where levels[0] may differ from the photograph: a rectangle per mark
    };
    Canvas canvases[2];
    int nextCanvas = 0;

    // Per mark of the list, by its place: the watermark read last, with the layers
    // prepared from it (or the SVG drawing), kept while the file (path, modification time and size) is
    // unchanged; or the text mark's layers, kept while its style is unchanged.
    struct MarkSlot {
        QString watermarkPath;
        QDateTime watermarkModified;
        qint64 watermarkBytes = -1;
        std::shared_ptr<WatermarkCache> watermark;
        std::shared_ptr<svgmark::SvgMarkCache> svg;  // instead of `watermark` for an SVG file
        std::shared_ptr<textmark::TextMarkCache> text;
        textmark::ParsedTemplate parsed;
        // The dark variant while the mark adapts, made again when the mark or its dark
        // file changes (`darkOf` holds the mark it was made for).
        LoadedMark dark;
        std::shared_ptr<const void> darkOf;
        QString darkFile;
    };
    std::vector<MarkSlot> marks;

    // The photograph the text marks' fields are filled from.
    QString photoPath;
    QByteArray photoIcc;  // the photograph's profile as stored, for the mark's colours

    void forgetPhoto() {
        photo.clear();
        photoPath.clear();
        photoIcc.clear();
        for (Canvas& c : canvases)
            c = {};
    }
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

// Whether the canvas can be written in place: nobody (a view, a queued signal) still
// holds its images.
bool Unshared(const std::vector<QImage>& levels) {
    for (const QImage& level : levels)
        if (!level.isDetached())
            return false;
    std::atomic_thread_fence(std::memory_order_acquire);  // the last holder let go on the UI thread
    return !levels.empty();
}

std::vector<QImage> DeepCopy(const std::vector<QImage>& levels) {
    std::vector<QImage> copy;
    copy.reserve(levels.size());
    for (const QImage& level : levels) {
        copy.push_back(level.copy());
        if (copy.back().isNull())
            throw std::bad_alloc();
    }
    return copy;
}

void CopyRect(const QImage& from, QImage& to, QRect area) {
    area &= to.rect();
    if (area.isEmpty())
        return;
    const std::size_t bytes = std::size_t(area.width()) * 4;
    for (int y = area.top(); y <= area.bottom(); ++y)
        std::memcpy(to.scanLine(y) + std::size_t(area.left()) * 4, from.constScanLine(y) + std::size_t(area.left()) * 4,
                    bytes);
}

// Runs `work` on horizontal bands of `area` at once, one per core, the calling thread
// taking the first. Band edges are multiples of `align` rows, so the bands of every
// reduced level stay apart too.
template <typename Work>
void InBands(QThreadPool& helpers, QRect area, int align, Work work) {
    const int cores = helpers.maxThreadCount() + 1;
    const int units = (area.bottom() / align) - (area.top() / align) + 1;
    const int bands = std::min(cores, units);
    if (bands <= 1 || area.isEmpty()) {
        if (!area.isEmpty())
            work(area);
        return;
    }
    std::vector<QRect> parts;
    const int first = area.top() / align;
    for (int b = 0; b < bands; ++b) {
        const int top = std::max(area.top(), (first + units * b / bands) * align);
        const int end = std::min(area.bottom() + 1, (first + units * (b + 1) / bands) * align);
        if (end > top)
            parts.emplace_back(area.left(), top, area.width(), end - top);
    }
    std::vector<QFuture<void>> others;
    for (std::size_t i = 1; i < parts.size(); ++i)
        others.push_back(QtConcurrent::run(&helpers, [&work, part = parts[i]] { work(part); }));
    work(parts.front());
    for (QFuture<void>& f : others)
        f.waitForFinished();
}

}  // namespace

PreviewRenderer::PreviewRenderer(QObject* parent)
    : QObject(parent), state_(std::make_unique<WorkerState>()) {
    pool_.setMaxThreadCount(1);
    pool_.setExpiryTimeout(-1);  // keep the thread: a drag starts many renderings
    pool_.setObjectName(QStringLiteral("PreviewRenderer"));
    // Its own helpers, so a busy global pool (a batch run) cannot hold a preview up.
    bandHelpers_.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
    bandHelpers_.setObjectName(QStringLiteral("PreviewRendererBands"));
}

PreviewRenderer::~PreviewRenderer() {
    stopping_ = true;
    pending_.reset();
    pool_.waitForDone();
    bandHelpers_.waitForDone();
}

quint64 PreviewRenderer::requestPreview(PreviewRequest request) {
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
            state.forgetPhoto();
            if (request.photoPath.isEmpty() || request.photoCount < 1) {
                post([this, id] { emit originalReady(ImagePyramid{}, id); });
                fail(tr("Es ist kein Foto gewählt."));
                return;
            }
            imaging::LoadedImage loaded = imaging::ReadImage(request.photoPath);
            if (!loaded.result) {
                // A photograph that is there but cannot be decoded has still been read:
                // the button must count the photographs chosen now, not those of an
                // earlier visit. Only one that cannot be opened leaves the caption alone.
                const QFileInfo photo(request.photoPath);
                const bool opened = photo.isFile() && photo.isReadable();
                const QString caption = ProcessButtonCaption(request.photoCount);
                post([this, id, opened, caption] {
                    emit originalReady(ImagePyramid{}, id);
                    if (opened)
                        emit captionReady(caption, id);
                });
                fail(ReasonText(loaded.result.problem, loaded.result.message));
                return;
            }
            const QImage flat = FlattenedPhoto(loaded.image);
            if (flat.isNull())
                throw std::bad_alloc();
            ImagePyramid photo = MakeImagePyramid(flat);
            // An opaque photograph is shown as it is composed on: one set of images.
            ImagePyramid original = flat.constBits() == loaded.image.constBits() ? photo : MakeImagePyramid(loaded.image);
            state.photo = photo.levels;
            state.photoPath = request.photoPath;
            state.photoIcc = loaded.iccProfile;
            const QString caption = ProcessButtonCaption(request.photoCount);
            post([this, original = std::move(original), caption, id] {
                emit originalReady(original, id);
                emit captionReady(caption, id);
            });
            post([this] { emit progressChanged(40); });
        }
        if (stopping_)
            return;
        if (request.photoCount < 1 || state.photo.empty()) {
            fail(tr("Es ist kein Foto geladen."));
            return;
        }

        if (request.marks.empty()) {
            fail(tr("Es ist kein Bildsiegel gewählt."));
            return;
        }
        state.marks.resize(request.marks.size());
        for (size_t i = 0; i < request.marks.size(); ++i) {
            const MarkChoice& choice = request.marks[i];
            WorkerState::MarkSlot& slot = state.marks[i];
            if (choice.text) {
                slot.watermark.reset();
                slot.svg.reset();
                LoadedMark loaded = LoadMark(choice.text, {}, slot.text);
                if (!loaded.loaded()) {
                    fail(ReasonText(loaded.problem, loaded.error));
                    return;
                }
                slot.text = std::move(loaded.text);
                slot.parsed = std::move(loaded.parsed);
                continue;
            }
            slot.text.reset();
            const QFileInfo watermarkFile(choice.file);
            if (!watermarkFile.isFile()) {
                slot.watermark.reset();
                slot.svg.reset();
                fail(tr("Das Bildsiegel „%1“ ist nicht vorhanden.").arg(QDir::toNativeSeparators(choice.file)));
                return;
            }
            const QDateTime modified = watermarkFile.lastModified();
            const qint64 bytes = watermarkFile.size();
            if ((!slot.watermark && !slot.svg) || slot.watermarkPath != choice.file || slot.watermarkModified != modified ||
                slot.watermarkBytes != bytes) {
                slot.watermark.reset();
                slot.svg.reset();
                LoadedMark loaded = LoadMark(std::nullopt, choice.file);
                if (!loaded.loaded()) {
                    fail(ReasonText(loaded.problem, loaded.error));
                    return;
                }
                slot.watermark = std::move(loaded.image);
                slot.svg = std::move(loaded.svg);
                slot.watermarkPath = choice.file;
                slot.watermarkModified = modified;
                slot.watermarkBytes = bytes;
            }
        }
        // The variant the run would choose is shown: both are had as the run has them.
        for (size_t i = 0; i < request.marks.size(); ++i) {
            const MarkChoice& choice = request.marks[i];
            WorkerState::MarkSlot& slot = state.marks[i];
            const std::shared_ptr<const void> of = slot.text  ? std::shared_ptr<const void>(slot.text)
                                                   : slot.svg ? std::shared_ptr<const void>(slot.svg)
                                                              : std::shared_ptr<const void>(slot.watermark);
            if (choice.settings.adapt == MarkAdaptation::Off) {
                slot.dark = {};
                slot.darkOf.reset();
                continue;
            }
            if (slot.darkOf == of && slot.darkFile == choice.darkFile)
                continue;
            LoadedMark loaded;
            loaded.image = slot.watermark;
            loaded.text = slot.text;
            loaded.svg = slot.svg;
            if (!LoadDarkVariant(loaded, choice.settings, choice.darkFile)) {
                slot.darkOf.reset();
                fail(ReasonText(loaded.problem, loaded.error));
                return;
            }
            slot.dark = std::move(loaded);
            slot.darkOf = of;
            slot.darkFile = choice.darkFile;
        }
        if (stopping_)
            return;
        post([this] { emit progressChanged(60); });

        // Compose on a free canvas: restore where the watermark lay last time, then
        // run the batch run's engine call on the full-size photograph.
        WorkerState::Canvas* canvas = nullptr;
        for (int i = 0; i < 2 && !canvas; ++i) {
            WorkerState::Canvas& c = state.canvases[(state.nextCanvas + i) % 2];
            if (Unshared(c.levels)) {
                canvas = &c;
                state.nextCanvas = (state.nextCanvas + i + 1) % 2;
            }
        }
        if (!canvas) {
            canvas = &state.canvases[state.nextCanvas];
            state.nextCanvas = (state.nextCanvas + 1) % 2;
            *canvas = {};
            canvas->levels = DeepCopy(state.photo);
        }
        QImage& full = canvas->levels.front();
        const QRegion previous = canvas->dirty;
        // Bands a multiple of 2^(reduced levels) rows high never share a reduced row.
        const int bandAlign = 1 << std::min<int>(int(canvas->levels.size()) - 1, 20);
        for (const QRect& area : previous)
            InBands(bandHelpers_, area, bandAlign, [&](QRect band) { CopyRect(state.photo.front(), full, band); });
        canvas->dirty = full.rect();  // until the compose has ended
        ImageView view = imaging::ViewOf(full);
        // The photograph's metadata once for every text mark, as the run reads it.
        std::optional<imaging::PhotoMetadataRead> read;
        QRegion changed;
        for (size_t i = 0; i < request.marks.size(); ++i) {
            const WorkerState::MarkSlot& slot = state.marks[i];
            PhotoMark mark = slot.text ? PhotoMark(*slot.text, slot.parsed)
                             : slot.svg ? PhotoMark(*slot.svg)
                                        : PhotoMark(*slot.watermark);
            mark.adaptWith(slot.dark.darkImage.get(), slot.dark.darkText.get(), slot.dark.lightLuminance,
                           slot.dark.darkLuminance, slot.dark.darkSvg.get());
            if (request.rights.any())
                mark.fallBackOnRights(&request.rights);
            if (mark.needsMetadata()) {
                if (!read)
                    read = imaging::ReadPhotoMetadata(state.photoPath);
                mark.useMetadata(&*read);
            }
            const auto colours = imaging::MarkConversionFor(state.photoIcc, mark.colourProfile());
            const PhotoMark::Composed composed = mark.compose(view, state.photoPath, request.marks[i].settings, colours.get());
            const auto& placed = composed.placed;
            if (composed.plate) {
                const LayerBounds bounds = PlacedBounds(*composed.plate);
                changed += QRect(bounds.topLeft.x, bounds.topLeft.y, bounds.size.width, bounds.size.height) & full.rect();
            }
            if (placed) {
                const LayerBounds bounds = PlacedBounds(*placed);
                changed += QRect(bounds.topLeft.x, bounds.topLeft.y, bounds.size.width, bounds.size.height) & full.rect();
            }
        }
        canvas->dirty = changed;
        post([this] { emit progressChanged(90); });

        for (const QRect& area : previous | changed)
            InBands(bandHelpers_, area, bandAlign, [&](QRect band) { RefreshReducedLevels(canvas->levels, band); });
        ImagePyramid pyramid{full, canvas->levels};
        post([this, pyramid = std::move(pyramid), id] {
            emit previewReady(pyramid, id);
            emit progressChanged(100);
        });
    } catch (const std::bad_alloc&) {
        fail(tr("Für die Vorschau reicht der Arbeitsspeicher nicht."));
    } catch (const std::exception& e) {
        fail(QString::fromLocal8Bit(e.what()));
    }
}

}  // namespace bildsiegel
