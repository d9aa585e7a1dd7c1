#pragma once
// Renders the watermark preview of the first chosen photograph off the UI thread.
//
// Lives on the UI thread. At most one rendering works at a time, on a thread of its
// own; a request that arrives meanwhile waits, replacing any request that waited
// before it (newest wins, a reload is never lost), and starts as soon as the running
// one ends. So requests never pile up and the preview always ends at the newest
// settings. Everything reaches the window through signals emitted on the UI thread.
//
// The rendering runs the batch run's engine call on the full-size photograph, so at
// 100 % the preview shows the batch run's pixels. Between renderings it keeps the
// photograph (flattened) and the prepared watermark, so a drag of the visibility bar
// costs only a copy and the blend.

#include "preview/ImagePyramid.h"
#include "preview/PreviewRequest.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace bildsiegel {

class PreviewRenderer : public QObject {
    Q_OBJECT
public:
    explicit PreviewRenderer(QObject* parent = nullptr);
    // Waits for a running rendering (it is cut short at its next step).
    ~PreviewRenderer() override;

    // Asks for one rendering and returns at once. Returns the request's number, which
    // the signals of the rendering that serves it carry.
    quint64 requestPreview(PreviewRequest request);

    // A rendering runs or waits to run.
    bool isBusy() const { return running_ || pending_.has_value(); }

signals:
    void renderingStarted(quint64 request);
    // The photograph as read (reloading renderings only); an empty pyramid when it
    // could not be read, so the original view shows nothing.
    void originalReady(const bildsiegel::ImagePyramid& original, quint64 request);
    // The caption for the processing button, after the photograph has been read.
    void captionReady(const QString& caption, quint64 request);
    void previewReady(const bildsiegel::ImagePyramid& preview, quint64 request);
    void progressChanged(int percent);
    // No preview this time (missing photograph or watermark, ...). The window shows
    // no message; `reason` is for tests and diagnostics.
    void renderFailed(const QString& reason, quint64 request);
    void renderingFinished(quint64 request);
    // No rendering runs and none waits.
    void idle();

private:
    struct Job {
        quint64 id = 0;
        PreviewRequest request;
    };
    struct WorkerState;

    void start(Job job);
    void onFinished(quint64 id);
    void render(const Job& job);  // worker thread
    void post(std::function<void()> toUiThread);

    quint64 nextId_ = 1;
    bool running_ = false;
    std::optional<Job> pending_;
    // Touched only by the one rendering in flight (and never by the UI thread).
    std::unique_ptr<WorkerState> state_;
    std::atomic<bool> stopping_{false};
    QThreadPool bandHelpers_;  // split the copying and reducing of one rendering
    QThreadPool pool_;         // one thread: renderings never overlap
};

}  // namespace bildsiegel
