#pragma once
// The third page: the batch run. A row for every photograph, the one written last in the
// view, a bar with "k/n" over it, and the buttons for cancelling, going on and quitting.
// The runner composes and writes on its own threads; this page only starts it with a
// snapshot and shows what it reports, so the window stays responsive for the whole run.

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
struct FormLayout;
class ZoomImageView;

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
    ZoomImageView* processedView;
    QTreeWidget* resultList;

signals:
    void newFilesRequested();
    void quitRequested();
    // The run has ended; `message` says why it ended early (empty when it completed).
    void runEnded(bildsiegel::RunEnd end, const QString& message);

private:
    void fileStarted(int index, int count);
    void fileFinished(const QString& fileName, const QString& status, const QImage& composed);
    void runFinished(RunEnd end, const QString& message);
    void showProcessedPhoto(const QImage& composed);

    BatchRunner* batchRunner_ = nullptr;  // a child: its destructor waits for the photographs under way
    // The photograph shown is reduced off the UI thread; only the newest waits its turn.
    QImage pendingShown_;
    bool reducingShown_ = false;
};

}  // namespace bildsiegel
