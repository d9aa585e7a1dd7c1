#include "app/ProcessingPage.h"

#include "app/DockLayout.h"
#include "app/FormLayout.h"
#include "app/PlacedWidgets.h"
#include "batch/BatchRunner.h"
#include "imaging/ImageReader.h"
#include "language/ProblemText.h"
#include "preview/ImagePyramid.h"
#include "preview/ZoomImageView.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFutureWatcher>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QTreeWidget>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <numeric>
#include <utility>

namespace bildsiegel {

namespace {

constexpr int kResultListDesignWidth = 377;
constexpr int kCancelButtonDesignWidth = 75;

QString Duration(qint64 seconds) {
    if (seconds >= 3600)
        return QStringLiteral("%1:%2:%3").arg(seconds / 3600).arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The command-line tool's status words stay German for scripts; the window's list is read
// by people and speaks the window's language.
QString StatusCaption(FileStatus outcome, const QString& message, const std::vector<MarkVariant>& variants) {
    switch (outcome) {
    case FileStatus::Written: {
        if (variants.empty())
            return ProcessingPage::tr("ok");
        QStringList words;
        for (const MarkVariant variant : variants)
            words << (variant == MarkVariant::Dark ? ProcessingPage::tr("dunkel") : ProcessingPage::tr("hell"));
        return ProcessingPage::tr("ok (%1)").arg(words.join(QStringLiteral(", ")));
    }
    case FileStatus::Skipped: return ProcessingPage::tr("übersprungen, Datei vorhanden");
    case FileStatus::Failed: break;
    }
    const QString reason = message.simplified();
    return ProcessingPage::tr("Fehler: %1").arg(reason.isEmpty() ? ProcessingPage::tr("unbekannter Grund") : reason);
}

// Each photograph's pixels as its header gives them, without decoding; a header that
// cannot be read counts as the mean of the others, so the estimate still covers it.
std::vector<qint64> PixelsOf(const QStringList& files) {
    std::vector<qint64> pixels;
    pixels.reserve(size_t(files.size()));
    qint64 known = 0;
    qint64 knownCount = 0;
    for (const QString& file : files) {
        const QSize size = QImageReader(file).size();
        const qint64 n = size.isValid() ? qint64(size.width()) * size.height() : 0;
        pixels.push_back(n);
        known += n;
        knownCount += n > 0;
    }
    const qint64 mean = knownCount > 0 ? known / knownCount : 1;
    for (qint64& n : pixels)
        if (n <= 0) n = mean;
    return pixels;
}

}  // namespace

QString ProgressText(int number, int count, std::optional<qint64> secondsLeft) {
    const QString counted = QStringLiteral("%1/%2").arg(number).arg(count);
    if (!secondsLeft) return counted;
    return ProcessingPage::tr("%1 – noch etwa %2").arg(counted, Duration(*secondsLeft));
}

QString RunSummary(int written, int skipped, int failed, int notWritten) {
    QString summary =
        ProcessingPage::tr("%1 geschrieben, %2 übersprungen, %3 Fehler").arg(written).arg(skipped).arg(failed);
    if (notWritten > 0) summary += ProcessingPage::tr(", %1 nicht geschrieben").arg(notWritten);
    return summary;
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
    resultList->resize(kResultListDesignWidth, 389);
    resultList->setColumnCount(3);
    resultList->setHeaderLabels({tr("Foto"), tr("Status"), tr("Geschrieben als")});
    // The names share the list's width, which follows the window's; the status takes what
    // it needs, up to a share of it (a long reason is in the tooltip).
    resultList->header()->setSectionResizeMode(QHeaderView::Stretch);
    resultList->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    resultList->setRootIsDecorated(false);
    resultList->setItemsExpandable(false);
    resultList->setUniformRowHeights(true);
    resultList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    resultList->setSelectionBehavior(QAbstractItemView::SelectRows);
    resultList->setAllColumnsShowFocus(true);
    resultList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    resultList->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* copyRows = new QAction(tr("Kopieren"), resultList);
    copyRows->setShortcut(QKeySequence::Copy);
    copyRows->setShortcutContext(Qt::WidgetShortcut);
    connect(copyRows, &QAction::triggered, this, &ProcessingPage::copyChosenRows);
    resultList->addAction(copyRows);
    layout->addWidget(resultList, Dock::Right);
    pageLayout_ = layout;

    processedView = ZoomView("processedView", this, {431, 389}, true);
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

    paceTimer = new QTimer(this);
    paceTimer->setInterval(1000);
    connect(paceTimer, &QTimer::timeout, this, &ProcessingPage::updateProgressText);

    Describe(processedView, tr("Verarbeitetes Foto"), tr("Das zuletzt geschriebene Foto"));
    Describe(resultList, tr("Ergebnisse"),
             tr("Eine Zeile je Foto: Foto, Status und geschriebener Name; Strg+C kopiert die gewählten Zeilen"));
    Describe(cancelButton, {}, tr("Nach den begonnenen Fotos aufhören; diese werden fertig geschrieben (Esc)"));
    Describe(quitButton, {}, tr("Bildsiegel beenden"));
    Describe(newFilesButton, {}, tr("Zurück zur Wahl der Fotos"));
    Describe(openFolderButton, {}, tr("Den Zielordner im Dateimanager zeigen"));
    // Reading order: the photo and the list above, the bar and its buttons below.
    ChainTabOrder({processedView, resultList, progressBar, cancelButton, openFolderButton, newFilesButton, quitButton});
}

void ProcessingPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Reasons and renamed files are long: the list takes a fixed share of a wide window.
    const int listWidth = std::max(kResultListDesignWidth, width() * 45 / 100);
    pageLayout_->setExtent(resultList, listWidth);
    resultList->header()->setMaximumSectionSize(listWidth * 2 / 5);
}

// Tab-separated, one row a line, so the rows paste into a spreadsheet or a mail.
void ProcessingPage::copyChosenRows() {
    QStringList lines;
    for (int i = 0; i < resultList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = resultList->topLevelItem(i);
        if (!item->isSelected()) continue;
        QStringList cells;
        const int columns = item->isFirstColumnSpanned() ? 1 : resultList->columnCount();
        for (int c = 0; c < columns; ++c) cells << item->text(c);
        lines << cells.join(QLatin1Char('\t'));
    }
    if (!lines.isEmpty()) QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

int ProcessingPage::progressBarWidth() const { return progressBar->width(); }

int ProcessingPage::quitButtonWidth() const { return quitButton->width(); }

void ProcessingPage::applyLayout(const FormLayout& layout) {
    progressBar->move(layout.progressBarLeft, progressBar->y());
    // "Wird abgebrochen …" widens the button to the left.
    cancelButton->move(layout.cancelButtonLeft + kCancelButtonDesignWidth - cancelButton->width(), cancelButton->y());
    newFilesButton->move(layout.newFilesButtonLeft, newFilesButton->y());
    openFolderButton->move(layout.newFilesButtonLeft - openFolderButton->width() - 8, openFolderButton->y());
    quitButton->move(layout.endButtonLeft, quitButton->y());
}

BatchRunner* ProcessingPage::batchRunner() {
    if (batchRunner_) return batchRunner_;
    batchRunner_ = new BatchRunner(this);
    connect(batchRunner_, &BatchRunner::fileStarted, this, &ProcessingPage::fileStarted);
    connect(batchRunner_, &BatchRunner::fileFinished, this, &ProcessingPage::fileFinished);
    connect(batchRunner_, &BatchRunner::finished, this, &ProcessingPage::runFinished);
    return batchRunner_;
}

bool ProcessingPage::isRunning() const { return batchRunner_ && batchRunner_->isRunning(); }

void ProcessingPage::showRunning(bool running) {
    cancelButton->setVisible(running);
    quitButton->setVisible(!running);
    newFilesButton->setVisible(!running);
    openFolderButton->setVisible(!running && !outputFolder_.isEmpty());
    if (!running) paceTimer->stop();
}

void ProcessingPage::prepareRun() {
    resultList->clear();
    cancelling_ = false;
    cancelButton->setText(tr("&Abbruch"));
    cancelButton->setEnabled(true);
    cancelButton->setGeometry(cancelButton->geometry().right() + 1 - kCancelButtonDesignWidth, cancelButton->y(),
                              kCancelButtonDesignWidth, cancelButton->height());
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
    count_ = int(request.files.size());
    progressBar->setRange(0, std::max(count_, 1));  // a range of 0..0 would show a busy bar
    progressBar->setValue(0);
    processedView->clear();
    pendingShown_ = QImage();
    pendingShownPath_.clear();
    started_ = written_ = skipped_ = failed_ = 0;
    files_ = request.files;
    records_.clear();
    reportEnd_.reset();
    reportMessage_.clear();
    outputFolder_ = request.outputFolder;
    outputChoices_ = request.output;
    // Until the headers are read every photograph counts alike.
    pixels_.assign(size_t(count_), 1);
    donePhotos_.assign(size_t(count_), PhotoState::Waiting);
    pace_ = {};
    pace_.totalPixels = count_;
    const quint64 run = ++runNumber_;
    // Reading the headers of thousands of photographs takes a moment, off the UI thread.
    auto* watcher = new QFutureWatcher<std::vector<qint64>>(this);
    connect(watcher, &QFutureWatcher<std::vector<qint64>>::finished, this, [this, watcher, run] {
        watcher->deleteLater();
        if (run != runNumber_ || !isRunning()) return;
        pixels_ = watcher->result();
        // What has happened so far, counted again in pixels.
        pace_.totalPixels = std::accumulate(pixels_.begin(), pixels_.end(), qint64(0));
        pace_.donePixels = pace_.inFlightPixels = 0;
        for (size_t i = 0; i < donePhotos_.size() && i < pixels_.size(); ++i) {
            if (donePhotos_[i] == PhotoState::Done) pace_.donePixels += pixels_[i];
            if (donePhotos_[i] == PhotoState::UnderWay) pace_.inFlightPixels += pixels_[i];
        }
        updateProgressText();
    });
    watcher->setFuture(QtConcurrent::run([files = request.files] { return PixelsOf(files); }));
    clock_.start();
    paceTimer->start();
    batchRunner()->start(request);
}

void ProcessingPage::cancelRun() {
    if (!batchRunner_) return;
    batchRunner_->cancel();
    if (!isRunning() || cancelling_) return;
    cancelling_ = true;
    // The photographs under way are written whole, which for a large HEIC takes a while:
    // the button and the caption say at once that the cancel was heard.
    const QRect was = cancelButton->geometry();
    cancelButton->setText(tr("Wird abgebrochen …"));
    cancelButton->setEnabled(false);
    const int width = std::max(was.width(), cancelButton->sizeHint().width());
    cancelButton->setGeometry(was.right() + 1 - width, was.y(), width, was.height());
    updateProgressText();
}

qint64 ProcessingPage::runTimeMs() const { return runClock_ ? runClock_() : clock_.elapsed(); }

void ProcessingPage::updateProgressText() {
    if (!isRunning()) return;
    const int underWay = started_ - (written_ + skipped_ + failed_);
    if (cancelling_) {
        // Short enough for the bar; the button says that it is cancelling.
        progressLabel->setText(underWay > 1 ? tr("Die %1 begonnenen Fotos werden noch fertig geschrieben …").arg(underWay)
                                            : tr("Das begonnene Foto wird noch fertig geschrieben …"));
        return;
    }
    if (started_ == 0) return;
    progressLabel->setText(ProgressText(progressBar->value(), count_, SecondsLeft(pace_, runTimeMs())));
}

void ProcessingPage::fileStarted(int index, int count) {
    progressBar->setMaximum(std::max(count, 1));
    progressBar->setValue(index + 1);
    ++started_;
    if (size_t(index) < donePhotos_.size()) {
        donePhotos_[size_t(index)] = PhotoState::UnderWay;
        pace_.inFlightPixels += pixels_[size_t(index)];
    }
    updateProgressText();
}

void ProcessingPage::fileFinished(int index, const QString& fileName, FileStatus outcome, const QString& message,
                                  const QImage& composed, const QString& writtenName, const PhotoFacts& facts,
                                  const QString& writtenPath) {
    const QString reason =
        outcome == FileStatus::Written ? NoteText(facts.note, message) : ReasonText(facts.problem, message);
    records_.append({index < files_.size() ? files_.at(index) : fileName, outcome,
                     outcome == FileStatus::Skipped ? facts.problem.file : writtenPath,
                     outcome == FileStatus::Skipped ? ProblemText(facts.problem) : reason,
                     facts});
    switch (outcome) {
    case FileStatus::Written: ++written_; break;
    case FileStatus::Skipped: ++skipped_; break;
    case FileStatus::Failed: ++failed_; break;
    }
    if (size_t(index) < donePhotos_.size() && donePhotos_[size_t(index)] != PhotoState::Done) {
        if (donePhotos_[size_t(index)] == PhotoState::UnderWay) pace_.inFlightPixels -= pixels_[size_t(index)];
        pace_.donePixels += pixels_[size_t(index)];
        donePhotos_[size_t(index)] = PhotoState::Done;
    }
    pace_.lastFinishedAtMs = runTimeMs();
    const QString status = StatusCaption(outcome, reason, facts.variants);
    // The name written shows a taken name that got a numbered one ("IMG_0001 (2).jpg").
    const QString written = outcome != FileStatus::Written ? QString()
                            : !writtenName.isEmpty()       ? writtenName
                                                           : OutputFileName(fileName, outputChoices_);
    auto* row = new QTreeWidgetItem(QStringList{fileName, status, written});
    // A long file name or a failure's reason is cut off in its column: hovering shows all.
    for (int c = 0; c < 3; ++c) row->setToolTip(c, row->text(c));
    resultList->insertTopLevelItem(0, row);
    if (!composed.isNull())
        showProcessedPhoto(composed, written.isEmpty() ? QString() : QDir(outputFolder_).filePath(written));
    updateProgressText();
}

// Reducing a large photograph for the view takes longer than a frame: a worker does it.
// While one is busy only the newest photograph waits; those in between are never shown.
// A JPEG that kept its blocks reports only an eighth of its size: blown up to the view it
// would look smeared, as if the file were ruined, so the written file is read again at the
// size the view shows it.
void ProcessingPage::showProcessedPhoto(const QImage& composed, const QString& writtenPath) {
    pendingShown_ = composed;
    pendingShownPath_ = writtenPath;
    if (reducingShown_) return;
    reducingShown_ = true;
    const QImage image = std::exchange(pendingShown_, QImage());
    const QString path = std::exchange(pendingShownPath_, QString());
    const QSize view = processedView->maximumViewportSize() * processedView->devicePixelRatioF();
    const int needed = std::max(view.width(), view.height());
    auto* watcher = new QFutureWatcher<ImagePyramid>(this);
    connect(watcher, &QFutureWatcher<ImagePyramid>::finished, this, [this, watcher] {
        watcher->deleteLater();
        reducingShown_ = false;
        processedView->setImage(watcher->result());
        processedView->fit(true);
        if (!pendingShown_.isNull())
            showProcessedPhoto(std::exchange(pendingShown_, QImage()), std::exchange(pendingShownPath_, QString()));
    });
    watcher->setFuture(QtConcurrent::run([image, path, needed] {
        if (!path.isEmpty() && std::max(image.width(), image.height()) < needed) {
            imaging::LoadedImage written = imaging::ReadImage(path, needed);
            if (written.result && written.image.width() > image.width()) return MakeImagePyramid(written.image);
        }
        return MakeImagePyramid(image);
    }));
}

void ProcessingPage::runFinished(RunEnd end, const QString& message, const imaging::Problem& problem) {
    // Photographs never started (a cancel, or an error that ended the run) were not written.
    const int notWritten = std::max(0, count_ - started_);
    const QString summary = RunSummary(written_, skipped_, failed_, notWritten);
    auto* row = new QTreeWidgetItem(QStringList{tr("Ergebnis: %1").arg(summary)});
    QFont bold = row->font(0);
    bold.setBold(true);
    row->setFont(0, bold);
    row->setToolTip(0, row->text(0));
    resultList->insertTopLevelItem(0, row);
    row->setFirstColumnSpanned(true);  // only once in the list
    // The time left has run out: only the count stays (none when no photograph started).
    paceTimer->stop();
    cancelling_ = false;
    if (progressBar->value() > 0)
        progressLabel->setText(ProgressText(progressBar->value(), progressBar->maximum(), std::nullopt));
    showRunning(false);
    // The runner's message is German: the reason as data is worded here, as in the rows.
    const QString worded = ReasonText(problem, message);
    reportEnd_ = end;
    reportMessage_ = worded;
    reportProblem_ = problem;
    emit runEnded(end, worded, summary);
}

int ProcessingPage::saveReport(const QString& path) const {
    return reportEnd_ ? WriteRunReport(path, records_, *reportEnd_, reportMessage_, reportProblem_) : EINVAL;
}

}  // namespace bildsiegel
