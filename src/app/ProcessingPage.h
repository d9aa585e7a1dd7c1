#pragma once
// The third page: the batch run. A row for every photograph, the one written last in the
// view, a bar with "k/n" over it, and the buttons for cancelling, going on and quitting.
// The runner composes and writes on its own threads; this page only starts it with a
// snapshot and shows what it reports, so the window stays responsive for the whole run.

#include "app/RunPace.h"
#include "batch/OutputChoices.h"
#include "batch/PhotoReport.h"

#include <QElapsedTimer>
#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace bildsiegel {

class BatchRunner;
struct BatchRequest;
enum class RunEnd;
enum class FileStatus;
class DockLayout;
struct FormLayout;
class ZoomImageView;

// The caption over the bar: "12/48", and with an estimate the time left,
// "12/48 – noch etwa 0:40" (see RunPace).
QString ProgressText(int number, int count, std::optional<qint64> secondsLeft);
// What a run did: "48 geschrieben, 2 übersprungen, 1 Fehler", and after a cancel or an
// error how many photographs were never started: ", 7 nicht geschrieben".
QString RunSummary(int written, int skipped, int failed, int notWritten = 0);

class ProcessingPage : public QWidget {
    Q_OBJECT
public:
    explicit ProcessingPage(QWidget* parent = nullptr);

    // Empties the page of an earlier run and shows the buttons of a running one, while
    // the output folder is still being asked for.
    void prepareRun();
    // The buttons of a run that is not (or no longer) running.
    void showRunning(bool running);
    void start(const BatchRequest& request);
    // Nothing more is started; the button says so at once ("Wird abgebrochen …") and the
    // caption that the photographs under way are still finished.
    void cancelRun();
    bool isRunning() const;
    bool isCancelling() const { return cancelling_; }
    // Created with the first run; its signals report every photograph of a run.
    BatchRunner* batchRunner();
    // The last run's report (batch/PhotoReport.h), once it has ended: false before.
    bool hasReport() const { return reportEnd_.has_value(); }
    // Writes it to `path`: the errno on failure, else 0.
    int saveReport(const QString& path) const;

    // The width the bar keeps, and the width of "Programm beenden" at its right end.
    int progressBarWidth() const;
    int quitButtonWidth() const;
    // Centres the bar and its buttons for the window's size.
    void applyLayout(const FormLayout& layout);

    QWidget* controlPanel;
    QProgressBar* progressBar;
    QLabel* progressLabel;
    QPushButton* cancelButton;
    QPushButton* quitButton;
    QPushButton* newFilesButton;
    QPushButton* openFolderButton;  // "Zielordner öffnen", once a run has ended
    ZoomImageView* processedView;
    // Photograph, status and the name written, a row each, newest on top; the columns share
    // the width the window gives, and Ctrl+C copies the chosen rows.
    QTreeWidget* resultList;
    QTimer* paceTimer;  // renews the time left every second while a run goes

    // The caption over the bar, renewed now rather than at the next tick (for tests).
    void updateProgressText();
    // Tests put a clock here that they move themselves: milliseconds since the run started.
    void setRunClock(std::function<qint64()> clock) { runClock_ = std::move(clock); }

signals:
    void newFilesRequested();
    void quitRequested();
    void openFolderRequested(const QString& folder);
    // The run has ended; `message` says why it ended early (empty when it completed),
    // `summary` what it did (RunSummary).
    void runEnded(bildsiegel::RunEnd end, const QString& message, const QString& summary);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fileStarted(int index, int count);
    void fileFinished(int index, const QString& fileName, FileStatus status, const QString& message,
                      const QImage& composed, const QString& writtenName, const PhotoFacts& facts,
                      const QString& writtenPath);
    void runFinished(RunEnd end, const QString& message, const imaging::Problem& problem);
    void showProcessedPhoto(const QImage& composed, const QString& writtenPath);
    void fitResultColumns();
    void copyChosenRows();
    qint64 runTimeMs() const;

    DockLayout* pageLayout_ = nullptr;
    BatchRunner* batchRunner_ = nullptr;  // a child: its destructor waits for the photographs under way
    // The photograph shown is reduced off the UI thread; only the newest waits its turn.
    QImage pendingShown_;
    QString pendingShownPath_;
    bool reducingShown_ = false;
    QElapsedTimer clock_;
    int count_ = 0;
    int started_ = 0;
    int written_ = 0;
    int skipped_ = 0;
    int failed_ = 0;
    bool cancelling_ = false;
    // Each photograph's pixels (its header's size; the mean of the known ones where the
    // header could not be read), measured off the UI thread when a run starts.
    std::vector<qint64> pixels_;
    std::function<qint64()> runClock_;
    RunPace pace_;
    enum class PhotoState { Waiting, UnderWay, Done };
    std::vector<PhotoState> donePhotos_;
    QStringList files_;               // the run's photographs, full paths
    QList<PhotoRecord> records_;      // the run's rows for its report, in the order they came
    std::optional<RunEnd> reportEnd_;  // set when the run has ended
    QString reportMessage_;
    imaging::Problem reportProblem_;
    quint64 runNumber_ = 0;  // a measurement of an earlier run is not used
    QString outputFolder_;
    OutputChoices outputChoices_;  // of the run under way: the names its files are planned to get
};

}  // namespace bildsiegel
