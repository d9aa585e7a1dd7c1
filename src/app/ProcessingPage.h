#pragma once
// The third page: the batch run. A row for every photograph, the one written last in the
// view, a bar with "k/n" over it, and the buttons for cancelling, going on and quitting.
// The runner composes and writes on its own threads; this page only starts it with a
// snapshot and shows what it reports, so the window stays responsive for the whole run.

#include "batch/OutputChoices.h"

#include <QElapsedTimer>
#include <QImage>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace bildsiegel {

class BatchRunner;
struct BatchRequest;
enum class RunEnd;
enum class FileStatus;
struct FormLayout;
class ZoomImageView;

// The caption over the bar: "12/48", and once a few photographs are done the time left at
// their pace, "12/48 – noch etwa 0:40".
QString ProgressText(int number, int count, int done, qint64 elapsedMs);
// What a run did: "48 geschrieben, 2 übersprungen, 1 Fehler".
QString RunSummary(int written, int skipped, int failed);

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
    void cancelRun();
    bool isRunning() const;
    // Created with the first run; its signals report every photograph of a run.
    BatchRunner* batchRunner();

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
    QTreeWidget* resultList;

signals:
    void newFilesRequested();
    void quitRequested();
    void openFolderRequested(const QString& folder);
    // The run has ended; `message` says why it ended early (empty when it completed),
    // `summary` what it did (RunSummary).
    void runEnded(bildsiegel::RunEnd end, const QString& message, const QString& summary);

private:
    void fileStarted(int index, int count);
    void fileFinished(const QString& fileName, FileStatus status, const QString& message, const QImage& composed,
                      const QString& writtenName);
    void runFinished(RunEnd end, const QString& message);
    void showProcessedPhoto(const QImage& composed);

    BatchRunner* batchRunner_ = nullptr;  // a child: its destructor waits for the photographs under way
    // The photograph shown is reduced off the UI thread; only the newest waits its turn.
    QImage pendingShown_;
    bool reducingShown_ = false;
    QElapsedTimer clock_;
    int written_ = 0;
    int skipped_ = 0;
    int failed_ = 0;
    QString outputFolder_;
    OutputChoices outputChoices_;  // of the run under way: the names its files are planned to get
};

}  // namespace bildsiegel
