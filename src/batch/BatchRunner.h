#pragma once
// The batch run: lays the watermark onto every photograph of a request and writes each
// into the output folder, several at once, without ever blocking the thread it lives on.
//
// Order and meaning of the reports, whatever the number of workers:
// - before photograph i is started, cancel() is checked for; once it was called, nothing
//   more is started, the photographs under way are finished and reported, and the run
//   ends Cancelled with "Verarbeitung abgebrochen". A photograph not started gets no row
//   and no file.
// - fileStarted(i, n) comes in list order; fileFinished(i, ...) comes in list order too,
//   each after all rows before it, even when a later photograph finished first.
// - an error ends the run (unless continueAfterError): nothing more is started; every
//   photograph already started is finished and gets its row, the failing one a row
//   "Fehler: ..."; the run ends Failed with the message of the first failing photograph
//   in list order. So every file the run wrote has a row, and no row says "ok" for a
//   file that was not written.
// - a watermark that cannot be read, or a text template with an error or one that draws
//   nothing on any photograph (an empty text), ends the run at the first photograph,
//   without rows. A photograph on which the mark draws nothing gets a row "Fehler: ...".
// - before the first photograph, the output folder is cleared of temporary files that a
//   killed run left behind and checked once (exists, is a folder, writable, not full);
//   an unusable folder ends the run Failed before any photograph is started.
// - a photograph whose output name an earlier one in the list has is not processed: its
//   row says "Fehler: gleicher Dateiname wie „<the earlier one's path>“" (unless the
//   output choices give a taken name a new one; then it is started only once the earlier
//   one has finished, so the numbers "(2)", "(3)" follow the list).
// With one worker, the events come exactly as in a sequential run: check, started,
// compose and write, row, then the check before the next photograph.
//
// At most `workers` photographs are held by the run at once (being composed, or composed
// and waiting for their row); a photograph is released once its row has been reported.
// Signals are emitted on the thread the runner lives on.

#include "batch/BatchRequest.h"
#include "batch/PhotoFacts.h"

#include <QImage>
#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <memory>

namespace bildsiegel {

class BatchRunner : public QObject {
    Q_OBJECT
public:
    explicit BatchRunner(QObject* parent = nullptr);
    // Cancels a run in progress and waits for the photographs under way, without signals.
    ~BatchRunner() override;

    // Returns at once; false (and nothing happens) while a run is in progress.
    bool start(const BatchRequest& request);
    // Sets cancelRequested_; may be called from any thread, also from one that
    // waits for signals.
    void cancel();
    bool isRunning() const;
    // Runs the rest of the run on the calling thread (the runner's): reports and the
    // finished signal are emitted from inside this call. For the command-line tool, tests
    // and closing the window.
    void waitForFinished();

signals:
    void fileStarted(int index, int count);
    // `writtenName`: the name the file was written under (Written only); `writtenPath` the
    // same with its folder. `message` is German; `facts` carries the reason as data for
    // words in the user's language and for the run's report.
    void fileFinished(int index, const QString& fileName, bildsiegel::FileStatus status, const QString& message,
                      const QImage& composed, const QString& writtenName, const bildsiegel::PhotoFacts& facts,
                      const QString& writtenPath);
    // `message` is German; `problem` the same as data (code None when completed or cancelled).
    void finished(bildsiegel::RunEnd end, const QString& message, const bildsiegel::imaging::Problem& problem);

private:
    struct Run;
    void schedulePump(const std::shared_ptr<Run>& run);
    void pump();
    void startPhoto(const std::shared_ptr<Run>& run, int index);
    void refuse(const std::shared_ptr<Run>& run, int index, const QString& reason);

    std::shared_ptr<Run> run_;
    std::atomic<bool> cancelRequested_{false};  // cleared by start(); set from any thread
    QThreadPool pool_;
    bool pumping_ = false;
};

}  // namespace bildsiegel

Q_DECLARE_METATYPE(bildsiegel::FileStatus)
Q_DECLARE_METATYPE(bildsiegel::RunEnd)
