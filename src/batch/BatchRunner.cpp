#include "batch/BatchRunner.h"

#include "batch/OutputPlan.h"
#include "batch/ProcessPhoto.h"
#include "imaging/ImageWriter.h"

#include <QDir>
#include <QSet>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

namespace bildsiegel {

struct BatchRunner::Run {
    explicit Run(const BatchRequest& r)
        : request(r), plan(PlanOutputs(r)), outcomes(static_cast<size_t>(r.files.size())),
          finished(static_cast<size_t>(r.files.size()), 0) {}

    const BatchRequest request;
    const std::vector<PlannedOutput> plan;
    int workers = 1;
    std::atomic<bool> pumpScheduled{false};

    // Shared with the workers.
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t events = 0;  // counts completions, so a waiting thread misses none
    bool prepared = false;
    QString folderError;  // the output folder cannot take any photograph
    imaging::Problem folderProblem;
    // Every mark of the request, loaded; empty, with the reason, when one cannot be had
    // (then the run has none).
    std::vector<LoadedMark> marks;
    QString markError;
    QString markErrorFile;  // the file of the mark that failed, for the problem's data
    imaging::Problem markProblem;  // the same as data, when it has a code (the watermark file's)
    std::vector<MarkToLay> laid;  // points into `marks`
    std::vector<std::optional<PhotoOutcome>> outcomes;
    std::vector<char> finished;  // per photograph: its outcome is known (kept after its row)
    bool failureSeen = false;  // stops starting as soon as a worker fails, before its row

    // Only on the runner's thread.
    int nextToStart = 0;
    int nextToReport = 0;
    bool stopStarting = false;
    bool cancelled = false;
    QString failure;
    imaging::Problem failureProblem;  // the same as data
};

namespace {

// Removes what killed runs left in every folder this run writes to that exists already.
void RemoveStaleTemporaries(const std::vector<PlannedOutput>& plan) {
    QSet<QString> folders;
    for (const PlannedOutput& planned : plan)
        folders.insert(planned.folder);
    for (const QString& folder : folders)
        imaging::RemoveStaleTemporaries(folder);
}

int WorkerCount(int requested) {
    if (requested > 0)
        return requested;
    return std::max(1, QThread::idealThreadCount());
}

bool EndsRun(const BatchRequest& request, const PhotoOutcome& outcome) {
    if (outcome.status != FileStatus::Failed || request.continueAfterError) return false;
    return !request.continuePastBadPhoto || outcome.writeFailed;
}

}  // namespace

BatchRunner::BatchRunner(QObject* parent) : QObject(parent) {
    qRegisterMetaType<bildsiegel::FileStatus>();
    qRegisterMetaType<bildsiegel::RunEnd>();
}

BatchRunner::~BatchRunner() {
    cancelRequested_ = true;
    if (run_)
        run_->stopStarting = true;
    pool_.waitForDone();
}

bool BatchRunner::isRunning() const { return run_ != nullptr; }

void BatchRunner::cancel() { cancelRequested_ = true; }

bool BatchRunner::start(const BatchRequest& request) {
    if (run_)
        return false;
    cancelRequested_ = false;
    auto run = std::make_shared<Run>(request);
    run->workers = WorkerCount(request.workers);
    pool_.setMaxThreadCount(run->workers);
    run_ = run;
    if (request.files.isEmpty()) {
        run->prepared = true;
    } else {
        // Read once per run, off the caller's thread; a large watermark takes a moment,
        // and a folder on a network share may too.
        pool_.start([this, run] {
            // Before the check: what a killed run left behind may be what fills the disk.
            RemoveStaleTemporaries(run->plan);
            const imaging::Result folder = imaging::CheckOutputFolder(run->request.outputFolder);
            std::vector<LoadedMark> marks;
            // Choices that cannot work end the run before the first photograph, like a
            // watermark that cannot be read.
            QString error = OutputChoicesProblem(run->request.output);
            QString errorFile;
            imaging::Problem problem;
            if (error.isEmpty() && run->request.marks.empty())
                error = QStringLiteral("Es ist kein Bildsiegel gewählt.");
            if (!folder) {
                // The folder's message ends the run; the marks are not needed.
            } else if (error.isEmpty()) {
                for (const MarkChoice& choice : run->request.marks) {
                    LoadedMark mark = LoadMark(choice.text, choice.file);
                    // A text that draws nothing would only write unmarked photographs.
                    if (mark.text)
                        mark.error = textmark::BlankTemplateProblem(mark.parsed);
                    // Both variants are had once per run; a dark file that cannot be read ends it.
                    if (mark.error.isEmpty() && !LoadDarkVariant(mark, choice.settings, choice.darkFile)) {
                        error = mark.error;
                        problem = mark.problem;
                        errorFile = choice.darkFile;
                        marks.clear();
                        break;
                    }
                    if (!mark.loaded() || !mark.error.isEmpty()) {
                        error = mark.error;
                        problem = mark.problem;
                        errorFile = choice.text ? QString() : choice.file;
                        marks.clear();
                        break;
                    }
                    marks.push_back(std::move(mark));
                }
            }
            {
                std::lock_guard lock(run->mutex);
                run->marks = std::move(marks);
                // A text mark's handle points into its LoadedMark: made once that has its place.
                for (size_t i = 0; i < run->marks.size(); ++i)
                    run->laid.push_back({run->marks[i].photoMark(), run->request.marks[i].settings});
                run->markError = std::move(error);
                run->markErrorFile = std::move(errorFile);
                run->markProblem = problem;
                run->folderError = folder.message;
                run->folderProblem = folder.problem;
                run->prepared = true;
                ++run->events;
            }
            run->changed.notify_all();
            schedulePump(run);
        });
    }
    // Nothing is emitted from inside start().
    schedulePump(run);
    return true;
}

void BatchRunner::schedulePump(const std::shared_ptr<Run>& run) {
    if (run->pumpScheduled.exchange(true))
        return;
    QMetaObject::invokeMethod(this, [this] { pump(); }, Qt::QueuedConnection);
}

void BatchRunner::startPhoto(const std::shared_ptr<Run>& run, int index) {
    pool_.start([this, run, index] {
        const QString& folder = run->plan[static_cast<size_t>(index)].folder;
        PhotoOutcome outcome;
        if (!QDir().mkpath(folder)) {
            outcome.writeFailed = true;
            outcome.message = QStringLiteral("Der Ordner „%1“ kann nicht angelegt werden.").arg(QDir::toNativeSeparators(folder));
            outcome.facts.problem = {imaging::ProblemCode::Other, folder};
            outcome.facts.problem.detail = outcome.message;
        } else {
            outcome = ProcessPhoto(run->request.files.at(index), folder, run->laid, run->request.output,
                                   run->request.display);
        }
        {
            std::lock_guard lock(run->mutex);
            if (EndsRun(run->request, outcome))
                run->failureSeen = true;
            run->outcomes[static_cast<size_t>(index)] = std::move(outcome);
            run->finished[static_cast<size_t>(index)] = 1;
            ++run->events;
        }
        run->changed.notify_all();
        schedulePump(run);
    });
}

// A photograph decided against before the run gets its row like one that failed.
void BatchRunner::refuse(const std::shared_ptr<Run>& run, int index, const QString& reason) {
    PhotoOutcome outcome;
    outcome.status = FileStatus::Failed;
    outcome.message = reason;
    outcome.facts.problem.code = imaging::ProblemCode::Other;
    outcome.facts.problem.detail = reason;
    if (!run->request.continueAfterError)
        run->stopStarting = true;
    std::lock_guard lock(run->mutex);
    run->outcomes[static_cast<size_t>(index)] = std::move(outcome);
    run->finished[static_cast<size_t>(index)] = 1;
    ++run->events;
}

void BatchRunner::pump() {
    const std::shared_ptr<Run> run = run_;
    if (!run || pumping_)
        return;
    pumping_ = true;
    run->pumpScheduled = false;
    const int count = static_cast<int>(run->request.files.size());

    for (bool progress = true; progress;) {
        progress = false;

        // Rows, in list order.
        while (run->nextToReport < run->nextToStart) {
            PhotoOutcome outcome;
            {
                std::lock_guard lock(run->mutex);
                auto& slot = run->outcomes[static_cast<size_t>(run->nextToReport)];
                if (!slot)
                    break;
                outcome = std::move(*slot);
                slot.reset();  // the photograph leaves the run with its row
            }
            const int index = run->nextToReport;
            if (EndsRun(run->request, outcome)) {
                run->stopStarting = true;
                if (run->failure.isEmpty()) {
                    run->failure = outcome.message;
                    run->failureProblem = outcome.facts.problem;
                }
            }
            emit fileFinished(index, QFileInfo(run->request.files.at(index)).fileName(), outcome.status,
                              outcome.message, outcome.composed, QFileInfo(outcome.writtenPath).fileName(),
                              outcome.facts, outcome.writtenPath);
            ++run->nextToReport;
            progress = true;
        }

        // New photographs, while a worker is free.
        bool prepared = false;
        {
            std::lock_guard lock(run->mutex);
            prepared = run->prepared;
            if (run->failureSeen)
                run->stopStarting = true;
            if (prepared && !run->folderError.isEmpty() && !run->stopStarting) {
                run->stopStarting = true;
                run->failure = run->folderError;
                run->failureProblem = run->folderProblem;
            }
        }
        while (prepared && !run->stopStarting && run->nextToStart < count &&
               run->nextToStart - run->nextToReport < run->workers) {
            if (cancelRequested_) {
                run->stopStarting = true;
                run->cancelled = true;
                break;
            }
            const int index = run->nextToStart;
            // Its name is looked for only after the photograph before with the same name
            // has claimed one: the first listed keeps the plain name.
            if (const int after = run->plan[static_cast<size_t>(index)].after; after >= 0) {
                std::lock_guard lock(run->mutex);
                if (!run->finished[static_cast<size_t>(after)])
                    break;
            }
            emit fileStarted(index, count);
            if (run->laid.empty()) {
                run->stopStarting = true;
                run->failure = run->markError;
                run->failureProblem = run->markProblem;
                if (run->failureProblem.isNone()) {
                    run->failureProblem = {imaging::ProblemCode::Other, run->markErrorFile};
                    run->failureProblem.detail = run->markError;
                }
                break;
            }
            ++run->nextToStart;
            if (const QString& refusal = run->plan[static_cast<size_t>(index)].refusal; !refusal.isEmpty())
                refuse(run, index, refusal);
            else
                startPhoto(run, index);
            progress = true;
        }
    }

    const bool done = run->nextToReport == run->nextToStart && (run->stopStarting || run->nextToStart == count);
    pumping_ = false;
    if (done) {
        RunEnd end = RunEnd::Completed;
        QString message;
        imaging::Problem problem;
        if (!run->failure.isEmpty()) {
            end = RunEnd::Failed;
            message = run->failure;
            problem = run->failureProblem;
        } else if (run->cancelled) {
            end = RunEnd::Cancelled;
            message = CancelledMessage();
        }
        run_.reset();  // a handler of finished may start the next run
        emit finished(end, message, problem);
    }
}

void BatchRunner::waitForFinished() {
    for (;;) {
        const std::shared_ptr<Run> run = run_;
        if (!run || pumping_)
            return;
        std::uint64_t seen = 0;
        {
            std::lock_guard lock(run->mutex);
            seen = run->events;
        }
        pump();
        if (run_ != run)
            return;
        std::unique_lock lock(run->mutex);
        run->changed.wait(lock, [&] { return run->events != seen; });
    }
}

}  // namespace bildsiegel
