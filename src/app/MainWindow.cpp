#include "app/MainWindow.h"

#include "app/FormLayout.h"
#include "app/PlacedWidgets.h"
#include "app/ProcessingPage.h"
#include "app/SelectionPage.h"
#include "app/WatermarkPage.h"
#include "batch/BatchRunner.h"
#include "selection/ThumbnailGrid.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>

namespace bildsiegel {

namespace {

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

}  // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent), webPage_(DefaultWebPageEntry()), urlOpener_(DesktopUrlOpener()) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Bildsiegel"));

    pageStack = MakeNamed<QStackedWidget>("pageStack", this);
    selectionPage = new SelectionPage(pageStack);
    watermarkPage = new WatermarkPage(pageStack);
    processingPage = new ProcessingPage(pageStack);
    pageStack->addWidget(selectionPage);
    pageStack->addWidget(watermarkPage);
    pageStack->addWidget(processingPage);
    setCentralWidget(pageStack);
    statusBarWidget = MakeNamed<QStatusBar>("statusBar", this);
    statusBarWidget->setFixedHeight(19);
    setStatusBar(statusBarWidget);
    buildMenu();

    connect(selectionPage, &SelectionPage::forwardRequested, this, &MainWindow::goToWatermarkPage);
    connect(watermarkPage, &WatermarkPage::backRequested, this, &MainWindow::backToSelection);
    connect(watermarkPage, &WatermarkPage::startRequested, this, &MainWindow::startProcessing);
    connect(processingPage, &ProcessingPage::newFilesRequested, this, &MainWindow::backToSelection);
    connect(processingPage, &ProcessingPage::quitRequested, this, &MainWindow::close);
    connect(processingPage, &ProcessingPage::runEnded, this, &MainWindow::runEnded);

    // The pages are laid out while the watermark page is in front, as designed; then the
    // first page is brought forward.
    pageStack->setCurrentIndex(SetWatermark);
    // Client area 816 x 517 below the menu bar, centred on the screen.
    resize(816, 517 + menuBar()->sizeHint().height());
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r(QPoint(0, 0), size());
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
    pageStack->setCurrentIndex(ChoosePhotos);
}

void MainWindow::buildMenu() {
    menuBar()->setObjectName(QStringLiteral("menuBar"));
    fileMenu = menuBar()->addMenu(QStringLiteral("Datei"));
    fileMenu->setObjectName(QStringLiteral("fileMenu"));
    webPageAction = fileMenu->addAction(webPage_.caption);
    webPageAction->setObjectName(QStringLiteral("webPageAction"));
    fileMenu->addSeparator();
    quitAction = fileMenu->addAction(QStringLiteral("Beenden"));
    quitAction->setObjectName(QStringLiteral("quitAction"));
    connect(webPageAction, &QAction::triggered, this, &MainWindow::openWebPage);
    connect(quitAction, &QAction::triggered, this, &MainWindow::close);
}

MainWindow::Page MainWindow::currentPage() const { return Page(pageStack->currentIndex()); }

void MainWindow::showPage(Page page) { pageStack->setCurrentIndex(page); }

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    applyLayout();
}

void MainWindow::applyLayout() {
    FormLayoutInput in;
    in.outer = frameGeometry().size();
    in.zoomWidth = watermarkPage->zoomBarWidth();
    in.forwardButtonHeight = selectionPage->forwardButton->height();
    in.progressBarWidth = processingPage->progressBarWidth();
    in.endButtonWidth = processingPage->quitButtonWidth();
    const FormLayout out = ComputeFormLayout(in);
    selectionPage->applyLayout(out);
    watermarkPage->applyLayout(out);
    processingPage->applyLayout(out);
}

void MainWindow::openWebPage() {
    // Failure to open is not reported, as with any link that goes nowhere.
    if (webPage_.url.isValid() && !webPage_.url.isEmpty() && urlOpener_) urlOpener_(webPage_.url);
}

// ---- Page flow -----------------------------------------------------------------------

void MainWindow::goToWatermarkPage() {
    const QStringList photos = selectionPage->chosenFiles();
    if (photos.isEmpty()) return;
    showPage(SetWatermark);
    watermarkPage->showPhotos(photos);
}

void MainWindow::backToSelection() {
    selectionPage->clearChoice();
    showPage(ChoosePhotos);
}

// ---- The batch run -------------------------------------------------------------------

void MainWindow::startProcessing() {
    // One run at a time: the button is out of reach during a run, but this may be called
    // all the same.
    if (processingPage->isRunning()) return;
    // A name suffix the file system refuses is named before the folder is asked for.
    if (const QString problem = OutputChoicesProblem(watermarkPage->outputChoices()); !problem.isEmpty()) {
        const MessageDialog& complain = errorBox_ ? errorBox_ : MessageDialog(ShowError);
        complain(this, problem);
        return;
    }
    processingPage->prepareRun();

    // Open where the user is likely to want the results: the previous output folder, else
    // the photographs' folder (a sub-folder is one click away), never the process's
    // working directory.
    const QString startFolder = !lastOutputFolder_.isEmpty() && QFileInfo(lastOutputFolder_).isDir()
                                    ? lastOutputFolder_
                                    : selectionPage->thumbnailGrid->folder();
    const FolderDialog ask = folderDialog_ ? folderDialog_ : FolderDialog([startFolder](QWidget* parent) {
        return AskForOutputFolder(parent, startFolder);
    });
    const std::optional<QString> folder = ask(this);
    if (!folder) {
        processingPage->showRunning(false);
        return;
    }
    lastOutputFolder_ = *folder;
    showPage(Processing);

    BatchRequest request;
    request.files = selectionPage->chosenFiles();
    request.outputFolder = lastOutputFolder_;
    // The preview uses the first example until a watermark is chosen; so does the run.
    request.watermarkFile = watermarkPage->effectiveWatermarkFile();
    request.textMark = watermarkPage->textMark();
    request.settings = watermarkPage->settingsSnapshot();
    request.output = watermarkPage->outputChoices();
    processingPage->start(request);
}

void MainWindow::cancelProcessing() { processingPage->cancelRun(); }

void MainWindow::runEnded(RunEnd end, const QString& message) {
    const MessageDialog& inform = informationBox_ ? informationBox_ : MessageDialog(ShowInformation);
    const MessageDialog& complain = errorBox_ ? errorBox_ : MessageDialog(ShowError);
    switch (end) {
    case RunEnd::Completed:
        break;
    case RunEnd::Cancelled:
        // Closing the window cancels the run too; that needs no message.
        if (!closeAfterRun_) inform(this, message);
        break;
    case RunEnd::Failed:
        // Shown even while closing: the user must learn that a photograph was not written.
        complain(this, message);
        break;
    }
    // Not from inside the runner's report: close once it has returned.
    if (closeAfterRun_) QTimer::singleShot(0, this, &MainWindow::close);
}

// Closing during a run: nothing more is started, the photographs under way are finished
// and written whole, then the window closes. The window stays responsive meanwhile.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (processingPage->isRunning()) {
        closeAfterRun_ = true;
        cancelProcessing();
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

}  // namespace bildsiegel
