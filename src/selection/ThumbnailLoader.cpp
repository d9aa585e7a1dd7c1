#include "selection/ThumbnailLoader.h"

#include "imaging/ImageReader.h"
#include "selection/ThumbnailCache.h"

#include <QMetaObject>

#include <algorithm>

namespace bildsiegel::selection {

namespace {

// The desktop's cached thumbnail when it has a current one; otherwise one made from the
// file and, when that meant decoding the photograph, left in the cache for the next visit
// and for other programs. A camera's embedded thumbnail is read as quickly as a cached one
// and is not stored again.
QImage Thumbnail(const ThumbnailCache& cache, const QString& path, QSize bounds) {
    const std::optional<PhotoStamp> stamp = cache.stampOf(path);
    if (stamp) {
        QImage cached = cache.read(*stamp, bounds);
        if (!cached.isNull()) return cached;
    }
    // Decoded at the cache's size, so what is stored serves every program that reads it.
    const int flavour = ThumbnailCache::FlavourFor(bounds);
    imaging::LoadedImage loaded = imaging::ReadThumbnail(path, bounds.expandedTo(QSize(flavour, flavour)));
    if (!loaded.result) return {};
    const QSize original = loaded.sizeInFile;
    if (stamp && !loaded.embedded && (original.width() > flavour || original.height() > flavour))
        cache.write(*stamp, loaded.image, flavour);
    return std::move(loaded.image);
}

}  // namespace

ThumbnailLoader::ThumbnailLoader(QObject* parent) : QObject(parent) {
    pool_.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    pool_.setExpiryTimeout(5000);
}

ThumbnailLoader::~ThumbnailLoader() {
    pending_.clear();
    // Jobs post their result to this object; none may outlive it.
    pool_.waitForDone();
}

void ThumbnailLoader::reset() {
    ++generation_;
    pending_.clear();
    runningPaths_.clear();
}

void ThumbnailLoader::setWanted(const QStringList& paths, QSize bounds) {
    if (bounds != bounds_) {
        reset();
        bounds_ = bounds;
    }
    pending_.clear();
    for (const QString& p : paths) {
        if (!runningPaths_.contains(p)) pending_.push_back(p);
    }
    startMore();
}

void ThumbnailLoader::startMore() {
    // Only as many jobs as there are workers go to the pool, so the order of the wish list
    // still decides what comes next when the user scrolls.
    while (inFlight_ < pool_.maxThreadCount() && !pending_.empty()) {
        const QString path = pending_.front();
        pending_.pop_front();
        runningPaths_.append(path);
        ++inFlight_;
        const quint64 generation = generation_;
        const QSize bounds = bounds_;
        pool_.start([this, generation, path, bounds] {
            QImage image;
            try {
                image = Thumbnail(cache_, path, bounds);
                if (!image.isNull() && (image.width() > bounds.width() || image.height() > bounds.height()))
                    image = image.scaled(bounds, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            } catch (...) {
                // Out of memory on a worker: this one thumbnail shows as unreadable.
                image = QImage();
            }
            QMetaObject::invokeMethod(
                this, [this, generation, path, image] { jobDone(generation, path, image); },
                Qt::QueuedConnection);
        });
    }
}

void ThumbnailLoader::jobDone(quint64 generation, const QString& path, const QImage& image) {
    --inFlight_;
    if (generation == generation_) {
        runningPaths_.removeOne(path);
        emit thumbnailReady(path, image);
    }
    startMore();
}

}  // namespace bildsiegel::selection
