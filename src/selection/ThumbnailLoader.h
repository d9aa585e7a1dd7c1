#pragma once
// Makes thumbnails on worker threads, most urgent first. The grid tells it which files it
// wants now (what is in view first); work nobody wants any more is dropped before it
// starts, so scrolling quickly through a large folder never builds a backlog. Thumbnails
// come from the desktop's shared cache when it has them, and go there when they had to be
// made from the photograph.

#include "selection/ThumbnailCache.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <deque>

namespace bildsiegel::selection {

class ThumbnailLoader : public QObject {
    Q_OBJECT
public:
    explicit ThumbnailLoader(QObject* parent = nullptr);
    ~ThumbnailLoader() override;  // drops pending work and waits for the running jobs

    // Forgets every wish; results of jobs started before still arrive at the workers but
    // are discarded (a new folder or a new thumbnail size).
    void reset();
    // Replaces the wish list. `paths` is in order of urgency; jobs already running finish.
    void setWanted(const QStringList& paths, QSize bounds);

    int pendingCount() const { return int(pending_.size()); }
    int maxRunning() const { return pool_.maxThreadCount(); }

signals:
    // On the loader's thread. `image` is null when the file could not be read.
    void thumbnailReady(const QString& path, const QImage& image);

private:
    void startMore();
    void jobDone(quint64 generation, const QString& path, const QImage& image);

    const ThumbnailCache cache_;  // read once at start: XDG_CACHE_HOME
    QThreadPool pool_;
    std::deque<QString> pending_;
    QStringList runningPaths_;  // of the current generation
    QSize bounds_;
    quint64 generation_ = 0;
    int inFlight_ = 0;  // of every generation: they all occupy a worker
};

}  // namespace bildsiegel::selection
