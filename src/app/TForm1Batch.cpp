// The processing page: the batch run in the window. The runner composes and writes on its
// own threads; this side only starts it with a snapshot and shows what it reports, so the
// window stays responsive for the whole run.
#include "app/TForm1.h"

#include "app/WindowState.h"
#include "batch/BatchRunner.h"
#include "preview/ImagePyramid.h"
#include "preview/WatermarkSource.h"
#include "preview/ZoomImageView.h"
#include "selection/ThumbnailGrid.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

namespace bildsiegel {

namespace {

constexpr int kProcessingPage = 2;

std::optional<QString> AskForOutputFolder(QWidget* parent, const QString& startFolder) {
    // The dialog offers to create a folder; only an existing folder can be confirmed.
    const QString folder = QFileDialog::getExistingDirectory(parent, QString(), startFolder, QFileDialog::ShowDirsOnly);
    if (folder.isEmpty()) return std::nullopt;
    return folder;
}

void ShowInformation(QWidget* parent, const QString& text) {
    QMessageBox::information(parent, QStringLiteral("Bildsiegel"), text);
}

void ShowError(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, QStringLiteral("Bildsiegel"), text);
}

QString ProgressText(int number, int count) { return QStringLiteral("%1/%2").arg(number).arg(count); }

}  // namespace

BatchRunner* TForm1::batchRunner() {
    if (batchRunner_) return batchRunner_;
    batchRunner_ = new BatchRunner(this);
    connect(batchRunner_, &BatchRunner::fileStarted, this, &TForm1::batchFileStarted);
    connect(batchRunner_, &BatchRunner::fileFinished, this,
            [this](int, const QString& fileName, FileStatus status, const QString& message, const QImage& composed) {
                batchFileFinished(fileName, StatusText(status, message), composed);
            });
    connect(batchRunner_, &BatchRunner::finished, this, &TForm1::batchFinished);
    return batchRunner_;
}

bool TForm1::batchRunning() const { return batchRunner_ && batchRunner_->isRunning(); }

void TForm1::setProcessingButtonsRunning(bool running) {
    BTN_Abbruch->setVisible(running);
    BTN_Ende->setVisible(!running);
    BTN_Neu->setVisible(!running);
}

void TForm1::BTN_VerarbeitungClick() {
    // One run at a time: the button is out of reach during a run, but its handler may be
    // called all the same.
    if (batchRunning()) return;

    ListView1->clear();
    setProcessingButtonsRunning(true);
    AbbruchAngefordert = false;

    // The caption k/n lies over the bar, centred, and lets clicks through.
    if (Label3->parentWidget() != ProgressBar2) {
        Label3->setParent(ProgressBar2);
        Label3->setAttribute(Qt::WA_TransparentForMouseEvents);
        Label3->setAutoFillBackground(false);
        Label3->setAlignment(Qt::AlignCenter);
    }
    Label3->setGeometry(ProgressBar2->contentsRect());
    Label3->clear();
    Label3->show();

    // Open where the user is likely to want the results: the previous output folder, else
    // the photographs' folder (a sub-folder is one click away), never the process's
    // working directory.
    const QString startFolder =
        !Zielordner.isEmpty() && QFileInfo(Zielordner).isDir() ? Zielordner : ImageEnFolderMView1->folder();
    const FolderDialog ask = folderDialog_ ? folderDialog_ : FolderDialog([startFolder](QWidget* parent) {
        return AskForOutputFolder(parent, startFolder);
    });
    const std::optional<QString> folder = ask(this);
    if (!folder) {
        setProcessingButtonsRunning(false);
        return;
    }
    Zielordner = *folder;
    PageControl1->setCurrentIndex(kProcessingPage);

    BatchRequest request;
    request.files = ImageEnFolderMView1->SelectedFilenames();
    request.outputFolder = Zielordner;
    // The preview uses the first example until a watermark is chosen; so does the run.
    request.watermarkFile = EffectiveWatermarkPath(BildsiegelDatei, programDir());
    request.settings = settingsSnapshot();

    const int count = int(request.files.size());
    ProgressBar2->setRange(0, std::max(count, 1));  // a range of 0..0 would show a busy bar
    ProgressBar2->setValue(0);
    IE_Verarbeitung->clear();
    pendingShown_ = QImage();

    batchRunner()->start(request);
}

void TForm1::BTN_AbbruchClick() {
    AbbruchAngefordert = true;
    if (batchRunner_) batchRunner_->cancel();
}

void TForm1::batchFileStarted(int index, int count) {
    ProgressBar2->setMaximum(std::max(count, 1));
    ProgressBar2->setValue(index + 1);
    Label3->setText(ProgressText(index + 1, count));
}

void TForm1::batchFileFinished(const QString& fileName, const QString& status, const QImage& composed) {
    auto* row = new QTreeWidgetItem(QStringList{fileName, status});
    // The columns are narrow for a long file name or a failure's reason: hovering shows all.
    row->setToolTip(0, fileName);
    row->setToolTip(1, status);
    ListView1->insertTopLevelItem(0, row);
    if (!composed.isNull()) showProcessedPhoto(composed);
}

// Reducing a large photograph for the view takes longer than a frame: a worker does it.
// While one is busy only the newest photograph waits; those in between are never shown.
void TForm1::showProcessedPhoto(const QImage& composed) {
    pendingShown_ = composed;
    if (reducingShown_) return;
    reducingShown_ = true;
    const QImage image = std::exchange(pendingShown_, QImage());
    auto* watcher = new QFutureWatcher<ImagePyramid>(this);
    connect(watcher, &QFutureWatcher<ImagePyramid>::finished, this, [this, watcher] {
        watcher->deleteLater();
        reducingShown_ = false;
        IE_Verarbeitung->setImage(watcher->result());
        IE_Verarbeitung->fit(true);
        if (!pendingShown_.isNull()) showProcessedPhoto(std::exchange(pendingShown_, QImage()));
    });
    watcher->setFuture(QtConcurrent::run([image] { return MakeImagePyramid(image); }));
}

void TForm1::batchFinished(RunEnd end, const QString& message) {
    const MessageDialog& inform = informationBox_ ? informationBox_ : MessageDialog(ShowInformation);
    const MessageDialog& complain = errorBox_ ? errorBox_ : MessageDialog(ShowError);
    switch (end) {
    case RunEnd::Completed:
        setProcessingButtonsRunning(false);
        break;
    case RunEnd::Cancelled:
        // Closing the window cancels the run too; that needs no message.
        if (!closeAfterRun_) inform(this, message);
        setProcessingButtonsRunning(false);
        break;
    case RunEnd::Failed:
        // Shown even while closing: the user must learn that a photograph was not written.
        setProcessingButtonsRunning(false);
        complain(this, message);
        break;
    }
    // Not from inside the runner's report: close once it has returned.
    if (closeAfterRun_) QTimer::singleShot(0, this, &TForm1::close);
}

// Closing during a run: nothing more is started, the photographs under way are finished
// and written whole, then the window closes. The window stays responsive meanwhile.
void TForm1::closeEvent(QCloseEvent* event) {
    if (batchRunning()) {
        closeAfterRun_ = true;
        BTN_AbbruchClick();
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

}  // namespace bildsiegel
