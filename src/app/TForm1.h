#pragma once
// The main window: three pages without a tab strip (choosing photographs, the watermark
// with its preview, processing), a menu and a status bar. Every control is a named member
// whose object name is its member name, so the parts that add behaviour later, and the
// tests, find each control by its name.

#include "app/WebPage.h"
#include "watermark/WatermarkSettings.h"

#include <QImage>
#include <QMainWindow>

#include <array>
#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QCheckBox;
class QSlider;
class QStackedWidget;
class QStatusBar;
class QTreeWidget;
class QCloseEvent;

namespace bildsiegel {

class BatchRunner;
enum class RunEnd;
class DockLayout;
class PreviewRenderer;
class ZoomImageView;
namespace selection {
class FolderTree;
class ThumbnailGrid;
}  // namespace selection

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);

    // Tests put a recorder here in place of the desktop's default handler.
    void setUrlOpener(UrlOpener opener) { urlOpener_ = std::move(opener); }
    const WebPageEntry& webPageEntry() const { return webPage_; }

    // The page control and its pages.
    QStackedWidget* PageControl1;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    QWidget* TabSheet3;
    QStatusBar* StatusBar1;

    // Selection page.
    QLabel* Panel1;
    QWidget* Panel2;
    QPushButton* Alle_waehlen;
    QPushButton* Keinen_waehlen;
    QPushButton* BTN_Weiler_Vorschau;
    selection::FolderTree* IEFolderTree1;
    selection::ThumbnailGrid* ImageEnFolderMView1;

    // Watermark page.
    QWidget* Panel3;
    ZoomImageView* IE_Original;
    QSlider* Zoom;
    ZoomImageView* IE_Vorschau;
    QProgressBar* ProgressBar1;
    QWidget* Panel4;
    QLabel* Label4;
    QComboBox* ComboBox1;
    QLabel* Label1;
    std::array<QRadioButton*, 9> RadioButtons;  // RadioButton1 .. RadioButton9
    QLabel* Label2;
    QSlider* TB_Sichtbarkeit;
    QCheckBox* CB_Schatten;
    QCheckBox* CB_Groesse;
    QPushButton* BTN_Zurueck;
    QPushButton* BTN_Verarbeitung;

    // Processing page.
    QWidget* Panel5;
    QProgressBar* ProgressBar2;
    QLabel* Label3;
    QPushButton* BTN_Abbruch;
    QPushButton* BTN_Ende;
    QPushButton* BTN_Neu;
    ZoomImageView* IE_Verarbeitung;
    QTreeWidget* ListView1;

    // Menu.
    QMenu* Datei1;
    QAction* Webseite1;
    QAction* N1;
    QAction* Beenden1;

protected:
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void FormCreate();
    void FormResize();
    void Beenden1Click();
    void BTN_EndeClick();
    void Webseite1Click();

    void BTN_Weiler_VorschauClick();
    void ImageEnFolderMView1DblClick();
    void BTN_ZurueckClick();
    void BTN_NeuClick();

    void ImageEnFolderMView1SelectionChanging();
    void Alle_waehlenClick();
    void Keinen_waehlenClick();
    void IEFolderTree1Change(const QString& folder);

    void ComboBox1Change();
    void TB_SichtbarkeitChange();
    void CB_SchattenClick();
    void CB_GroesseClick();
    void RadioButton1Click();
    void StarteVorschau(bool NeuLaden);
    void Vorschau(bool NeuLaden);
    void ZoomChange();
    void IE_VorschauProgress(int per);

    void BTN_VerarbeitungClick();
    void BTN_AbbruchClick();

private:
    void buildSelectionPage();
    void buildWatermarkPage();
    void buildProcessingPage();
    void buildMenu();
    void setTabOrders();
    void updateSelectionCaption();
    void backToSelection();

    DockLayout* panel3Layout_ = nullptr;
    WebPageEntry webPage_;
    UrlOpener urlOpener_;
    bool started_ = false;  // the start folder is shown; later folder changes are the user's

    // ---- Preview wiring (TForm1Preview.cpp) ----
public:
    // Asks for the user's own watermark file; nothing when the dialog was dismissed.
    using OpenImageDialog = std::function<std::optional<QString>(QWidget* parent)>;
    // Tests put a stand-in here in place of the file dialog.
    void setOpenImageDialog(OpenImageDialog dialog) { openImageDialog_ = std::move(dialog); }
    // The folder of the example watermarks; the program's own folder unless set.
    void setProgramDir(const QString& dir) { programDir_ = dir; }
    QString programDir() const;
    // Created with the first preview request.
    PreviewRenderer* previewRenderer() const { return previewRenderer_; }
    // The watermark settings as the controls show them now.
    WatermarkSettings settingsSnapshot() const;

private:
    void ensurePreviewRenderer();

    PreviewRenderer* previewRenderer_ = nullptr;  // a child: its destructor waits for a rendering
    OpenImageDialog openImageDialog_;
    QString programDir_;


    // ---- Batch wiring (TForm1Batch.cpp) ----
public:
    // Asks for the output folder; nothing when the dialog was dismissed.
    using FolderDialog = std::function<std::optional<QString>(QWidget* parent)>;
    // Shows a message to the user and returns once it has been read.
    using MessageDialog = std::function<void(QWidget* parent, const QString& text)>;
    // Tests put stand-ins here in place of the folder dialog and the message boxes.
    void setFolderDialog(FolderDialog dialog) { folderDialog_ = std::move(dialog); }
    void setInformationBox(MessageDialog box) { informationBox_ = std::move(box); }
    void setErrorBox(MessageDialog box) { errorBox_ = std::move(box); }
    // Created with the first run; its signals report every photograph of a run.
    BatchRunner* batchRunner();
    bool batchRunning() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setProcessingButtonsRunning(bool running);
    void batchFileStarted(int index, int count);
    void batchFileFinished(const QString& fileName, const QString& status, const QImage& composed);
    void batchFinished(RunEnd end, const QString& message);
    void showProcessedPhoto(const QImage& composed);

    BatchRunner* batchRunner_ = nullptr;  // a child: its destructor waits for the photographs under way
    FolderDialog folderDialog_;
    MessageDialog informationBox_;
    MessageDialog errorBox_;
    bool closeAfterRun_ = false;  // the window was closed during a run
    // The photograph shown is reduced off the UI thread; only the newest waits its turn.
    QImage pendingShown_;
    bool reducingShown_ = false;
};

}  // namespace bildsiegel
