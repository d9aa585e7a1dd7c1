#pragma once
// The main window: the three pages without a tab strip (choosing photographs, the
// watermark with its preview, processing), the menu and the status bar. It moves between
// the pages, lays out what follows the window's size, starts the batch run with the
// pages' snapshots and alone shows dialogs and messages.

#include "app/HomePage.h"

#include <QMainWindow>
#include <QSize>

#include <functional>
#include <optional>

class QAction;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QMenu;
class QStackedWidget;
class QStatusBar;

namespace bildsiegel {

class BatchRunner;
enum class RunEnd;
class ProcessingPage;
class SelectionPage;
class WatermarkPage;

// The sub-folder offered when the output folder chosen is the photographs' own.
inline const QString kSameFolderSubfolder = QStringLiteral("mit Bildsiegel");

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    enum Page { ChoosePhotos = 0, SetWatermark = 1, Processing = 2 };
    Page currentPage() const;
    void showPage(Page page);

    // Tests put a recorder here in place of the desktop's default handler.
    void setUrlOpener(UrlOpener opener) { urlOpener_ = std::move(opener); }
    const HomePageEntry& homePageEntry() const { return homePage_; }

    // Asks for the output folder; nothing when the dialog was dismissed.
    using FolderDialog = std::function<std::optional<QString>(QWidget* parent)>;
    // Shows a message to the user and returns once it has been read.
    using MessageDialog = std::function<void(QWidget* parent, const QString& text)>;
    // Asks a yes/no question; true for yes.
    using QuestionDialog = std::function<bool(QWidget* parent, const QString& text)>;
    // Tests put stand-ins here in place of the folder dialog and the message boxes.
    void setFolderDialog(FolderDialog dialog) { folderDialog_ = std::move(dialog); }
    void setInformationBox(MessageDialog box) { informationBox_ = std::move(box); }
    void setErrorBox(MessageDialog box) { errorBox_ = std::move(box); }
    // For tests: where "Bericht speichern …" saves, in place of the file dialog.
    void setSaveReportPath(std::function<QString()> path) { saveReportPath_ = std::move(path); }
    void setQuestionBox(QuestionDialog box) { questionBox_ = std::move(box); }
    // Photographs or a folder from outside (dropped, or given on the command line): opens
    // the folder on the first page with the photographs chosen; what cannot be used is named
    // in one message. False when nothing could be opened.
    bool openPaths(const QStringList& paths);

    // The output folder of the latest run, remembered across starts; empty before the first.
    QString lastOutputFolder() const { return lastOutputFolder_; }

    // Below this every control of every page would no longer be reachable.
    // The window may be wider still, to keep the rightmost setting in reach.
    static constexpr QSize kMinimumSize{780, 480};
    static constexpr int kSettingsMargin = 12;

    QStackedWidget* pageStack;
    SelectionPage* selectionPage;
    WatermarkPage* watermarkPage;
    ProcessingPage* processingPage;
    QStatusBar* statusBarWidget;
    QMenu* fileMenu;
    QAction* userGuideAction;
    QAction* homePageAction;  // only while a home page is configured
    QAction* saveReportAction;  // enabled once a run has ended
    QAction* quitAction;

public slots:
    void goToWatermarkPage();
    void backToSelection();
    void startProcessing();
    void cancelProcessing();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenu();
    void applyLayout();
    void openHomePage();
    void restoreRemembered();
    void saveRemembered();
    void runEnded(RunEnd end, const QString& message, const QString& summary);
    void saveReport();
    // The folder to write into; nothing when the user changed their mind.
    std::optional<QString> askOutputFolder(const QStringList& photos);

    HomePageEntry homePage_;
    UrlOpener urlOpener_;
    FolderDialog folderDialog_;
    MessageDialog informationBox_;
    MessageDialog errorBox_;
    std::function<QString()> saveReportPath_;
    QuestionDialog questionBox_;
    QString lastOutputFolder_;
    // The selection's settings as read at the start, to write only those changed here.
    QString rememberedFolder_;
    int rememberedThumbnailSize_ = 0;
    bool closeAfterRun_ = false;  // the window was closed during a run
};

}  // namespace bildsiegel
