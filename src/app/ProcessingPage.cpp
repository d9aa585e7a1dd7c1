#include "app/ProcessingPage.h"

#include "app/DockLayout.h"
#include "app/FormLayout.h"
#include "app/PlacedWidgets.h"
#include "batch/BatchRunner.h"
#include "preview/ImagePyramid.h"
#include "preview/ZoomImageView.h"

#include <QFutureWatcher>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

namespace bildsiegel {

namespace {

QString Duration(qint64 seconds) {
    if (seconds >= 3600)
        return QStringLiteral("%1:%2:%3").arg(seconds / 3600).arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The command-line tool's status words stay German for scripts; the window's list is read
// by people and speaks the window's language.
QString StatusCaption(FileStatus outcome, const QString& message) {
    switch (outcome) {
    case FileStatus::Written: return ProcessingPage::tr("ok");
    case FileStatus::Skipped: return ProcessingPage::tr("übersprungen, Datei vorhanden");
    case FileStatus::Failed: break;
    }
    const QString reason = message.simplified();
    return ProcessingPage::tr("Fehler: %1").arg(reason.isEmpty() ? ProcessingPage::tr("unbekannter Grund") : reason);
}

}  // namespace

QString ProgressText(int number, int count, int done, qint64 elapsedMs) {
    const QString counted = QStringLiteral("%1/%2").arg(number).arg(count);
    // The first photographs say little about the pace (files cached, workers starting).
    constexpr int kDoneBeforeEstimate = 3;
    if (done < kDoneBeforeEstimate || done >= count || elapsedMs <= 0) return counted;
    const qint64 left = (elapsedMs * (count - done) / done + 999) / 1000;
    return ProcessingPage::tr("%1 – noch etwa %2").arg(counted, Duration(left));
}

QString RunSummary(int written, int skipped, int failed) {
    return ProcessingPage::tr("%1 geschrieben, %2 übersprungen, %3 Fehler").arg(written).arg(skipped).arg(failed);
}

ProcessingPage::ProcessingPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("processingPage"));
    resize(816, 498);
    auto* layout = new DockLayout(this);

    controlPanel = DesignPanel("controlPanel", this, {808, 81});
    auto* frame = new QFrame(controlPanel);  // the raised bevel of the panel
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    frame->setLineWidth(1);
    auto* bevel = new DockLayout(controlPanel);
    bevel->addWidget(frame, Dock::Client);
    frame->lower();
    progressBar = PlaceNamed<QProgressBar>("progressBar", controlPanel, {256, 8, 401, 17});
    progressBar->setTextVisible(false);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressLabel = AutoSizedLabel("progressLabel", controlPanel, {192, 36}, QString());
    cancelButton = PlaceNamed<QPushButton>("cancelButton", controlPanel, {632, 31, 75, 25}, tr("&Abbruch"));
    quitButton = PlaceNamed<QPushButton>("quitButton", controlPanel, {463, 31, 163, 25},
                                         tr("Programm &beenden"));
    newFilesButton = PlaceNamed<QPushButton>("newFilesButton", controlPanel, {256, 31, 161, 25},
                                             tr("&Weitere Dateien bearbeiten"));
    openFolderButton = PlaceNamed<QPushButton>("openFolderButton", controlPanel, {110, 31, 140, 25},
                                               tr("&Zielordner öffnen"));
    openFolderButton->hide();
    layout->addWidget(controlPanel, Dock::Bottom);

    resultList = MakeNamed<QTreeWidget>("resultList", this);
    resultList->resize(377, 389);
    resultList->setColumnCount(2);
    resultList->setHeaderLabels({tr("Datei"), tr("Status")});
    resultList->header()->setStretchLastSection(false);
    resultList->setColumnWidth(0, 150);
    resultList->setColumnWidth(1, 200);
    resultList->setRootIsDecorated(false);
    resultList->setItemsExpandable(false);
    resultList->setUniformRowHeights(true);
    resultList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    resultList->setSelectionBehavior(QAbstractItemView::SelectRows);
    resultList->setAllColumnsShowFocus(true);
    layout->addWidget(resultList, Dock::Right);

    processedView = ImageView("processedView", this, {431, 389}, true);
    layout->addWidget(processedView, Dock::Client);

    connect(cancelButton, &QPushButton::clicked, this, &ProcessingPage::cancelRun);
    connect(quitButton, &QPushButton::clicked, this, &ProcessingPage::quitRequested);
    connect(newFilesButton, &QPushButton::clicked, this, &ProcessingPage::newFilesRequested);
    connect(openFolderButton, &QPushButton::clicked, this, [this] { emit openFolderRequested(outputFolder_); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, this, [this] {
        if (isRunning()) cancelRun();
    });
    // Wherever the focus is while the page shows: a run must be stoppable at once.
    escape->setContext(Qt::WindowShortcut);

    processedView->setAccessibleName(tr("Verarbeitetes Foto"));
    ChainTabOrder({progressBar, cancelButton, openFolderButton, newFilesButton, quitButton, processedView, resultList});
}

int ProcessingPage::progressBarWidth() const { return progressBar->width(); }

int ProcessingPage::quitButtonWidth() const { return quitButton->width(); }

void ProcessingPage::applyLayout(const FormLayout& layout) {
    progressBar->move(layout.progressBarLeft, progressBar->y());
    cancelButton->move(layout.cancelButtonLeft, cancelButton->y());
    newFilesButton->move(layout.newFilesButtonLeft, newFilesButton->y());
    openFolderButton->move(layout.newFilesButtonLeft - openFolderButton->width() - 8, openFolderButton->y());
    quitButton->move(layout.endButtonLeft, quitButton->y());
}

BatchRunner* ProcessingPage::batchRunner() {
    if (batchRunner_) return batchRunner_;
    batchRunner_ = new BatchRunner(this);
    connect(batchRunner_, &BatchRunner::fileStarted, this, &ProcessingPage::fileStarted);
    connect(batchRunner_, &BatchRunner::fileFinished, this,
            [this](int, const QString& fileName, FileStatus status, const QString& message, const QImage& composed,
                   const QString& writtenName) { fileFinished(fileName, status, message, composed, writtenName); });
    connect(batchRunner_, &BatchRunner::finished, this, &ProcessingPage::runFinished);
    return batchRunner_;
}

bool ProcessingPage::isRunning() const { return batchRunner_ && batchRunner_->isRunning(); }

void ProcessingPage::showRunning(bool running) {
    cancelButton->setVisible(running);
    quitButton->setVisible(!running);
    newFilesButton->setVisible(!running);
    openFolderButton->setVisible(!running && !outputFolder_.isEmpty());
}

void ProcessingPage::prepareRun() {
    resultList->clear();
    showRunning(true);
    // The caption k/n lies over the bar, centred, and lets clicks through.
    if (progressLabel->parentWidget() != progressBar) {
        progressLabel->setParent(progressBar);
        progressLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        progressLabel->setAutoFillBackground(false);
        progressLabel->setAlignment(Qt::AlignCenter);
    }
    progressLabel->setGeometry(progressBar->contentsRect());
    progressLabel->clear();
    progressLabel->show();
}

void ProcessingPage::start(const BatchRequest& request) {
    const int count = int(request.files.size());
    progressBar->setRange(0, std::max(count, 1));  // a range of 0..0 would show a busy bar
    progressBar->setValue(0);
    processedView->clear();
    pendingShown_ = QImage();
    written_ = skipped_ = failed_ = 0;
    outputFolder_ = request.outputFolder;
    outputChoices_ = request.output;
    clock_.start();
    batchRunner()->start(request);
}

void ProcessingPage::cancelRun() {
    if (batchRunner_) batchRunner_->cancel();
}

void ProcessingPage::fileStarted(int index, int count) {
    progressBar->setMaximum(std::max(count, 1));
    progressBar->setValue(index + 1);
    progressLabel->setText(ProgressText(index + 1, count, written_ + skipped_ + failed_, clock_.elapsed()));
}

void ProcessingPage::fileFinished(const QString& fileName, FileStatus outcome, const QString& message,
                                  const QImage& composed, const QString& writtenName) {
    switch (outcome) {
    case FileStatus::Written: ++written_; break;
    case FileStatus::Skipped: ++skipped_; break;
    case FileStatus::Failed: ++failed_; break;
    }
    QString status = StatusCaption(outcome, message);
    // A file that found its name taken and got a numbered one says which: the status word
    // stays first.
    if (outcome == FileStatus::Written && !writtenName.isEmpty() &&
        writtenName != OutputFileName(fileName, outputChoices_))
        status += QStringLiteral(" → ") + writtenName;
    auto* row = new QTreeWidgetItem(QStringList{fileName, status});
    // The columns are narrow for a long file name or a failure's reason: hovering shows all.
    row->setToolTip(0, fileName);
    row->setToolTip(1, status);
    resultList->insertTopLevelItem(0, row);
    if (!composed.isNull()) showProcessedPhoto(composed);
}

// Reducing a large photograph for the view takes longer than a frame: a worker does it.
// While one is busy only the newest photograph waits; those in between are never shown.
void ProcessingPage::showProcessedPhoto(const QImage& composed) {
    pendingShown_ = composed;
    if (reducingShown_) return;
    reducingShown_ = true;
    const QImage image = std::exchange(pendingShown_, QImage());
    auto* watcher = new QFutureWatcher<ImagePyramid>(this);
    connect(watcher, &QFutureWatcher<ImagePyramid>::finished, this, [this, watcher] {
        watcher->deleteLater();
        reducingShown_ = false;
        processedView->setImage(watcher->result());
        processedView->fit(true);
        if (!pendingShown_.isNull()) showProcessedPhoto(std::exchange(pendingShown_, QImage()));
    });
    watcher->setFuture(QtConcurrent::run([image] { return MakeImagePyramid(image); }));
}

void ProcessingPage::runFinished(RunEnd end, const QString& message) {
    const QString summary = RunSummary(written_, skipped_, failed_);
    auto* row = new QTreeWidgetItem(QStringList{tr("Ergebnis"), summary});
    QFont bold = row->font(0);
    bold.setBold(true);
    row->setFont(0, bold);
    row->setFont(1, bold);
    row->setToolTip(1, summary);
    resultList->insertTopLevelItem(0, row);
    // The time left has run out: only the count stays (none when no photograph started).
    if (progressBar->value() > 0)
        progressLabel->setText(ProgressText(progressBar->value(), progressBar->maximum(), 0, 0));
    showRunning(false);
    emit runEnded(end, message, summary);
}

}  // namespace bildsiegel
