#include "app/MainWindow.h"

#include "app/FormLayout.h"
#include "app/PhotoPaths.h"
#include "app/PlacedWidgets.h"
#include "app/RememberedSettings.h"
#include "app/ProcessingPage.h"
#include "app/SelectionPage.h"
#include "app/UserGuide.h"
#include "app/WatermarkPage.h"
#include "batch/BatchRunner.h"
#include "batch/OutputChoices.h"
#include "batch/SamePhoto.h"
#include "language/ProblemText.h"
#include "selection/FolderTree.h"
#include "selection/ThumbnailGrid.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>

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

bool AskQuestion(QWidget* parent, const QString& text) {
    return QMessageBox::question(parent, QStringLiteral("Bildsiegel"), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes) == QMessageBox::Yes;
}

// How many photographs would find themselves in `folder` under the name they are to be
// written as, and so be skipped: those lying there whose name neither a suffix nor another
// format changes. A taken name given a new number skips none.
int PhotosSkippedInOwnFolder(const QString& folder, const QStringList& photos, const OutputChoices& choices) {
    const QString target = QFileInfo(folder).canonicalFilePath();
    if (target.isEmpty() || choices.onConflict != imaging::NameConflict::Skip) return 0;
    int skipped = 0;
    for (const QString& photo : photos) {
        const QFileInfo file(photo);
        if (QFileInfo(file.absolutePath()).canonicalFilePath() == target &&
            OutputFileName(photo, choices) == file.fileName())
            ++skipped;
    }
    return skipped;
}

// The local files among the addresses of a drag; other addresses (web pages) are not ours.
QStringList LocalPaths(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    return paths;
}

// Long lists of paths left out are cut short: the first few say what went wrong.
QString ProblemList(const QStringList& problems) {
    constexpr qsizetype kShown = 8;
    QStringList shown = problems.mid(0, kShown);
    if (problems.size() > kShown)
        shown << MainWindow::tr("… und %n weitere.", nullptr, int(problems.size() - kShown));
    return shown.join(QLatin1Char('\n'));
}

const QString kLastOutputFolderKey = QStringLiteral("output/lastFolder");

}  // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent), homePage_(DefaultHomePageEntry()), urlOpener_(DesktopUrlOpener()) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Bildsiegel"));
    setMinimumSize(kMinimumSize);
    setAcceptDrops(true);
    lastOutputFolder_ = OpenSettings()->value(kLastOutputFolderKey).toString();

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
    connect(processingPage, &ProcessingPage::openFolderRequested, this, [this](const QString& folder) {
        // Without a file manager nothing would happen at all: the message names the folder,
        // so it can be found by hand.
        if (urlOpener_ && urlOpener_(QUrl::fromLocalFile(folder))) return;
        const MessageDialog& complain = errorBox_ ? errorBox_ : MessageDialog(ShowError);
        complain(this, tr("Der Ordner „%1“ kann nicht geöffnet werden: es ist kein Dateimanager eingerichtet, "
                          "der ihn zeigen könnte.")
                           .arg(QDir::toNativeSeparators(folder)));
    });

    // The pages are laid out while the watermark page is in front, as designed; then the
    // first page is brought forward.
    pageStack->setCurrentIndex(SetWatermark);
    // Client area 816 x 608 below the menu bar, centred on the screen: the views keep their
    // designed height beside the step bar, the variants' row and the two output rows.
    resize(816, 608 + menuBar()->sizeHint().height());
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r(QPoint(0, 0), size());
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
    pageStack->setCurrentIndex(ChoosePhotos);
    // The settings below the preview sit at fixed places: the window must keep the
    // rightmost of them in reach.
    int settingsRight = 0;
    for (const QWidget* control : watermarkPage->settingsPanel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        settingsRight = std::max(settingsRight, control->geometry().right() + 1);
    setMinimumSize(std::max(kMinimumSize.width(), settingsRight + kSettingsMargin), kMinimumSize.height());
    restoreRemembered();
}

void MainWindow::restoreRemembered() {
    const std::unique_ptr<QSettings> settings = OpenSettings();
    if (settings->contains(QStringLiteral("window/geometry")))
        restoreGeometry(settings->value(QStringLiteral("window/geometry")).toByteArray());
    const QString folder = settings->value(QStringLiteral("selection/folder")).toString();
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) selectionPage->folderTree->selectFolder(folder);
    bool known = false;
    const int thumbnailSize = settings->value(QStringLiteral("selection/thumbnailSize")).toInt(&known);
    if (known) selectionPage->thumbnailGrid->setThumbnailSize(thumbnailSize);
    rememberedFolder_ = selectionPage->thumbnailGrid->folder();
    rememberedThumbnailSize_ = selectionPage->thumbnailGrid->thumbnailSize();
    watermarkPage->restoreRemembered(*settings);
}

// Only what this window changed: the window closed last must not take back what another
// one set. The watermark page has written its changes as they were made.
void MainWindow::saveRemembered() {
    const std::unique_ptr<QSettings> settings = OpenSettings();
    settings->setValue(QStringLiteral("window/geometry"), saveGeometry());
    RememberIfChanged(*settings, QStringLiteral("selection/folder"), rememberedFolder_,
                      selectionPage->thumbnailGrid->folder());
    RememberIfChanged(*settings, QStringLiteral("selection/thumbnailSize"), rememberedThumbnailSize_,
                      selectionPage->thumbnailGrid->thumbnailSize());
    watermarkPage->rememberChanges();
}

void MainWindow::buildMenu() {
    menuBar()->setObjectName(QStringLiteral("menuBar"));
    fileMenu = menuBar()->addMenu(tr("Datei"));
    fileMenu->setObjectName(QStringLiteral("fileMenu"));
    userGuideAction = fileMenu->addAction(tr("Benutzerhandbuch"));
    userGuideAction->setObjectName(QStringLiteral("userGuideAction"));
    userGuideAction->setShortcut(QKeySequence::HelpContents);
    connect(userGuideAction, &QAction::triggered, this, [this] { ShowUserGuide(this); });
    // The guide is built in; the entry for an address stays for when one is configured.
    homePageAction = fileMenu->addAction(homePage_.caption);
    homePageAction->setObjectName(QStringLiteral("homePageAction"));
    homePageAction->setVisible(homePage_.url.scheme().startsWith(QStringLiteral("http")));
    fileMenu->addSeparator();
    saveReportAction = fileMenu->addAction(tr("Bericht speichern …"));
    saveReportAction->setObjectName(QStringLiteral("saveReportAction"));
    saveReportAction->setEnabled(false);
    connect(saveReportAction, &QAction::triggered, this, &MainWindow::saveReport);
    fileMenu->addSeparator();
    quitAction = fileMenu->addAction(tr("Beenden"));
    quitAction->setObjectName(QStringLiteral("quitAction"));
    connect(homePageAction, &QAction::triggered, this, &MainWindow::openHomePage);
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
    // The window's own size, not its frame: the frame is known only once the window
    // manager has decorated the window, and a layout from it would move with that.
    in.outer = size();
    in.zoomWidth = watermarkPage->zoomBarWidth();
    in.forwardButtonHeight = selectionPage->forwardButton->height();
    in.progressBarWidth = processingPage->progressBarWidth();
    in.endButtonWidth = processingPage->quitButtonWidth();
    const FormLayout out = ComputeFormLayout(in);
    selectionPage->applyLayout(out);
    watermarkPage->applyLayout(out);
    processingPage->applyLayout(out);
}

void MainWindow::openHomePage() {
    // Failure to open is not reported, as with any link that goes nowhere.
    if (homePage_.url.isValid() && !homePage_.url.isEmpty() && urlOpener_) urlOpener_(homePage_.url);
}

// ---- Page flow -----------------------------------------------------------------------

bool MainWindow::openPaths(const QStringList& paths) {
    if (paths.isEmpty()) return false;
    const MessageDialog& complain = errorBox_ ? errorBox_ : MessageDialog(ShowError);
    if (processingPage->isRunning()) {
        complain(this, tr("Während der Verarbeitung können keine weiteren Fotos geöffnet werden."));
        return false;
    }
    const PhotosToOpen open = ResolvePhotoPaths(paths);
    if (!open.folder.isEmpty()) {
        showPage(ChoosePhotos);
        selectionPage->openFolderWith(open.folder, open.photos);
    }
    if (!open.problems.isEmpty()) {
        const QString heading = open.folder.isEmpty() ? tr("Es konnte nichts geöffnet werden:")
                                                      : tr("Nicht alles konnte geöffnet werden:");
        complain(this, heading + QStringLiteral("\n\n") + ProblemList(open.problems));
    }
    return !open.folder.isEmpty();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (LocalPaths(event->mimeData()).isEmpty()) return;
    // A run keeps the photos it started with; the refused drop says why instead of only
    // showing a barred cursor.
    if (processingPage->isRunning()) {
        statusBarWidget->showMessage(tr("Während der Verarbeitung können keine weiteren Fotos geöffnet werden."), 5000);
        return;
    }
    event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QStringList paths = LocalPaths(event->mimeData());
    if (paths.isEmpty()) return;
    event->acceptProposedAction();
    // A message box must not open while the file manager still waits for the drop to end.
    QTimer::singleShot(0, this, [this, paths] { openPaths(paths); });
}

void MainWindow::goToWatermarkPage() {
    // A link beside its file is one photograph, written once.
    const QStringList photos = WithoutRepeats(selectionPage->chosenFiles());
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

    // The photographs the page shows, whatever the preview has read of them so far.
    const QStringList photos = watermarkPage->photos();
    const std::optional<QString> folder = askOutputFolder(photos);
    if (!folder) {
        processingPage->showRunning(false);
        return;
    }
    lastOutputFolder_ = *folder;
    OpenSettings()->setValue(kLastOutputFolderKey, lastOutputFolder_);
    showPage(Processing);
    // Space or Enter then stop the run, as Esc does.
    processingPage->cancelButton->setFocus();

    BatchRequest request;
    request.files = photos;
    request.outputFolder = lastOutputFolder_;
    // The preview uses the first example until a watermark is chosen; so does the run.
    request.marks = watermarkPage->markChoices();
    request.output = watermarkPage->outputChoices();
    // One unreadable photograph must not end a run of hundreds; a folder that cannot be
    // written still does.
    request.continuePastBadPhoto = true;
    saveReportAction->setEnabled(false);  // until this run has ended
    processingPage->start(request);
}

std::optional<QString> MainWindow::askOutputFolder(const QStringList& photos) {
    // Open where the user wrote last time, else in the Pictures folder (opening in the
    // photographs' own folder invited writing where every photograph finds its own name),
    // never in the process's working directory.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QString startFolder = !lastOutputFolder_.isEmpty() && QFileInfo(lastOutputFolder_).isDir() ? lastOutputFolder_
                                : QFileInfo(pictures).isDir()                                       ? pictures
                                                                      : selectionPage->thumbnailGrid->folder();
    const FolderDialog ask = folderDialog_ ? folderDialog_ : FolderDialog([startFolder](QWidget* parent) {
        return AskForOutputFolder(parent, startFolder);
    });
    const std::optional<QString> folder = ask(this);
    if (!folder) return folder;
    const int skipped = PhotosSkippedInOwnFolder(*folder, photos, watermarkPage->outputChoices());
    if (skipped == 0) return folder;

    const QuestionDialog& question = questionBox_ ? questionBox_ : QuestionDialog(AskQuestion);
    const QString shown = QDir::toNativeSeparators(*folder);
    const QString consequence =
        skipped == photos.size()
            ? tr("Die Fotos behielten dort ihren Namen (kein Zusatz, gleiches Format); vorhandene Dateien werden "
                 "nie überschrieben, daher würde dort kein Foto geschrieben.")
            : tr("%1 von %2 Fotos behielten dort ihren Namen (kein Zusatz, gleiches Format); vorhandene Dateien "
                 "werden nie überschrieben, daher würden sie übersprungen.")
                  .arg(skipped)
                  .arg(photos.size());
    if (!question(this, tr("Der Zielordner „%1“ ist der Ordner der Fotos.").arg(shown) + QLatin1Char(' ') +
                            consequence + QStringLiteral("\n\n") +
                            tr("Den Unterordner „%1“ anlegen und verwenden?").arg(kSameFolderSubfolder)))
        return std::nullopt;
    const QString subfolder = QDir(*folder).filePath(kSameFolderSubfolder);
    if (!QDir().mkpath(subfolder)) {
        const MessageDialog& complain = errorBox_ ? errorBox_ : MessageDialog(ShowError);
        complain(this, tr("Der Ordner „%1“ kann nicht angelegt werden.").arg(QDir::toNativeSeparators(subfolder)));
        return std::nullopt;
    }
    return subfolder;
}

void MainWindow::cancelProcessing() { processingPage->cancelRun(); }

void MainWindow::runEnded(RunEnd end, const QString& message, const QString& summary) {
    saveReportAction->setEnabled(processingPage->hasReport());
    const MessageDialog& inform = informationBox_ ? informationBox_ : MessageDialog(ShowInformation);
    const MessageDialog& complain = errorBox_ ? errorBox_ : MessageDialog(ShowError);
    switch (end) {
    case RunEnd::Completed:
        if (!closeAfterRun_) inform(this, summary);
        break;
    case RunEnd::Cancelled:
        // Also when closing: the user must learn how many photographs were not written.
        // The runner's word for it is German data; the window says it in its own language.
        inform(this, tr("Verarbeitung abgebrochen") + QStringLiteral("\n\n") + summary);
        break;
    case RunEnd::Failed:
        // Shown even while closing: the user must learn that a photograph was not written.
        complain(this, message + QStringLiteral("\n\n") + summary);
        break;
    }
    // Not from inside the runner's report: close once it has returned.
    if (closeAfterRun_) QTimer::singleShot(0, this, &MainWindow::close);
}

// The last run's report, as the command-line tool writes it with --report.
void MainWindow::saveReport() {
    if (!processingPage->hasReport()) return;
    const QString path = saveReportPath_
                             ? saveReportPath_()
                             : QFileDialog::getSaveFileName(this, tr("Bericht speichern"),
                                                            QDir::home().filePath(QStringLiteral("bildsiegel-bericht.jsonl")),
                                                            tr("JSON Lines (*.jsonl);;Alle Dateien (*)"));
    if (path.isEmpty()) return;
    if (const int error = processingPage->saveReport(path); error != 0) {
        const MessageDialog& complain = errorBox_ ? errorBox_ : MessageDialog(ShowError);
        complain(this, tr("Der Bericht „%1“ kann nicht gespeichert werden: %2.")
                           .arg(QDir::toNativeSeparators(path), ErrnoReason(error, false)));
    }
}

// Closing during a run: nothing more is started, the photographs under way are finished
// and written whole, then the window closes. The window stays responsive meanwhile.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (processingPage->isRunning()) {
        event->ignore();
        if (closeAfterRun_) return;  // asked already: the photographs under way are being finished
        const QuestionDialog& question = questionBox_ ? questionBox_ : QuestionDialog(AskQuestion);
        if (!question(this, tr("Die Verarbeitung läuft noch. Abbrechen und schließen?"))) return;
        // The run may have ended while the question was open.
        if (!processingPage->isRunning()) {
            close();
            return;
        }
        closeAfterRun_ = true;
        cancelProcessing();
        return;
    }
    saveRemembered();
    QMainWindow::closeEvent(event);
}

}  // namespace bildsiegel
