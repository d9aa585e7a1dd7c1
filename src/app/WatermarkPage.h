#pragma once
// The second page: the chosen photograph before and after, with a zoom bar between the
// views, and below them the watermark choice and its settings. Every change asks for a
// new preview rendering, which runs on the renderer's own thread.

#include "app/ColourChoice.h"
#include "app/PhotoStepper.h"
#include "batch/OutputChoices.h"
#include "presets/MarkList.h"
#include "presets/Preset.h"
#include "textmark/TextMark.h"
#include "watermark/WatermarkSettings.h"

#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QCheckBox;
class QSettings;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;

namespace bildsiegel {

class DockLayout;
class MarkListPanel;
class OutputChoicesRow;
class PresetBar;
struct FormLayout;
class PreviewRenderer;
class ViewMessage;
class TextMarkPanel;
class ZoomImageView;

// What the zoom bar's reading says: "Einpassen" for 0 (fitted), else "<n> %".
QString ZoomText(int percent);

class WatermarkPage : public QWidget {
    Q_OBJECT
public:
    explicit WatermarkPage(QWidget* parent = nullptr);

    // Shows the page for these photographs (full paths, at least one): the first is read
    // afresh and previewed.
    void showPhotos(const QStringList& photos);
    // All chosen photographs, whichever is shown: a run takes them all.
    const QStringList& photos() const { return stepper_.photos(); }
    // The photograph in the views, and stepping through the chosen ones ("◀ Foto 3 von 48 ▶").
    QString shownPhoto() const { return stepper_.current(); }
    void showNextPhoto();
    void showPreviousPhoto();

    // The chosen mark's settings as the controls show them now.
    WatermarkSettings settingsSnapshot() const;
    // The choices for the written files, JPEG quality included, as the "Ausgabe" rows show them.
    OutputChoices outputChoices() const;
    // Every setting of the page as a preset, and the page set from one (the preview
    // follows when photographs are shown).
    Preset currentPreset() const;
    void applyPreset(const Preset& preset);

    // The marks of the list, the chosen one as the controls show it.
    MarkList currentMarks() const;

    // The chosen mark's watermark file; empty until one is chosen or previewed.
    QString watermarkFile() const { return watermarkFile_; }
    void setWatermarkFile(const QString& path) { watermarkFile_ = path; }
    // The watermark a run uses: the chosen one, else the first example.
    QString effectiveWatermarkFile() const;
    // The chosen mark's text, while "Text …" is chosen; it is then laid on instead of the file.
    std::optional<textmark::TextMark> textMark() const;
    // Every mark a run lays on, in the list's order.
    std::vector<MarkChoice> markChoices() const;

    // Asks for the user's own watermark file, starting in `startFolder`; nothing when the
    // dialog was dismissed.
    using OpenImageDialog = std::function<std::optional<QString>(QWidget* parent, const QString& startFolder)>;
    // Tests put a stand-in here in place of the file dialog.
    void setOpenImageDialog(OpenImageDialog dialog) { openImageDialog_ = std::move(dialog); }
    // The same for an SVG file ("+ SVG …" in the mark list).
    void setOpenSvgDialog(OpenImageDialog dialog) { openSvgDialog_ = std::move(dialog); }
    // The same for a picture mark's dark variant ("Dunkle Fassung …").
    void setOpenDarkDialog(OpenImageDialog dialog) { openDarkDialog_ = std::move(dialog); }
    // The same for the plate's colour.
    void setColourDialog(ColourDialog dialog) { colourDialog_ = std::move(dialog); }
    // The folder of the example watermarks; the program's own folder unless set.
    void setProgramDir(const QString& dir) { programDir_ = dir; }
    QString programDir() const;
    // Created with the first preview request.
    PreviewRenderer* previewRenderer() const { return previewRenderer_; }
    // A preview rendering runs or waits to run.
    bool previewBusy() const;

    // The own watermark file the list offers by its name; empty until one was chosen.
    QString ownWatermarkFile() const { return ownWatermarkFile_; }
    // Where the dialog for an own watermark opens: the folder of the last one, else the
    // Pictures folder.
    QString ownWatermarkFolder() const;
    void setOwnWatermarkFolder(const QString& folder) { ownWatermarkFolder_ = folder; }

    // Brings back the page's settings of the last session; from then on every setting is
    // written for the next start when it changes, only those this window changed (see
    // RememberedSettings). A setting that no longer applies (a deleted own watermark)
    // keeps its default, without a message.
    void restoreRemembered(const QSettings& settings);
    // Writes what changed since the last call; changes come through here on their own,
    // this is for the window's closing (a change made without a signal, in tests).
    void rememberChanges();

    // The width the zoom bar takes between the views.
    int zoomBarWidth() const;
    // Gives both views their width for the window's size and fits them.
    void applyLayout(const FormLayout& layout);

    QWidget* viewPanel;
    ZoomImageView* originalView;
    QWidget* zoomColumn;
    QSlider* zoomSlider;
    QLabel* zoomLabel;  // "Einpassen" or the views' zoom in percent
    ZoomImageView* previewView;
    QProgressBar* previewProgressBar;
    QWidget* photoStepBar;  // under the views: which photograph they show
    QPushButton* previousPhotoButton;
    QLabel* photoCaptionLabel;  // "Foto 3 von 48"
    QLabel* photoNameLabel;
    QPushButton* nextPhotoButton;
    QWidget* settingsPanel;
    QLabel* watermarkLabel;
    QComboBox* watermarkList;
    QLabel* positionLabel;
    std::array<QRadioButton*, 9> positionButtons;  // top left to bottom right, row by row
    QLabel* visibilityLabel;
    QSlider* visibilitySlider;
    QCheckBox* shadowCheckBox;
    QCheckBox* fitCheckBox;
    // Size relative to the photograph (only while fitting), margin from the edges, tiling.
    QSpinBox* sizeSpinBox;
    QComboBox* sizeReferenceList;  // "vom Bild", "von der kürzeren Seite"
    QDoubleSpinBox* marginSpinBox;
    QCheckBox* tileCheckBox;
    // In a row of their own under the placement: the light or dark variant per photograph,
    // a picture's own dark variant (else it is derived), and the plate behind the mark.
    QCheckBox* adaptCheckBox;
    QPushButton* darkFileButton;  // "Dunkle Fassung …": a picture's or an SVG's own dark variant
    QLabel* darkFileLabel;  // its name, or "abgeleitet" while there is none
    QPushButton* clearDarkFileButton;  // back to the derived variant
    QCheckBox* plateCheckBox;
    QPushButton* plateColourButton;
    QSpinBox* platePaddingSpinBox;  // percent of the mark's height
    QDoubleSpinBox* angleSpinBox;  // degrees, counter-clockwise
    MarkListPanel* markListPanel;  // above the settings: the marks, the chosen one shown below
    PresetBar* presetBar;
    OutputChoicesRow* outputRow;
    QPushButton* backButton;
    QPushButton* startButton;
    QLabel* startBlockedLabel;  // beside the start button: why it cannot be pressed, else hidden
    ViewMessage* originalMessage;  // over the views: loading, or why they are empty
    ViewMessage* previewMessage;
    TextMarkPanel* textMarkPanel;  // shown above the settings while "Text …" is chosen

signals:
    void backRequested();
    void startRequested();

private:
    void ensurePreviewRenderer();
    void watermarkChosen();
    void startPreview(bool reload);
    void showTextMarkPanel(bool shown, bool focus);
    void applyZoom();
    // Fits both views to their size; the zoom bar then reads "Einpassen".
    void fitViews();
    void showZoom(double percent);
    void useOwnWatermark(const QString& path);
    // Selects the list entry that stands for the current watermark.
    void showCurrentWatermarkInList();
    void updateListToolTip();
    void renderFailed(const QString& reason);
    // Empties the views and has the photograph now shown read and previewed.
    void loadShownPhoto();
    void updatePhotoStepBar();
    // Disables the start button, with the reason beside it, while the run could only write
    // photographs without their mark (an empty text).
    void updateStartButton();
    void describeControls();
    void buildViewPanel();
    void connectMarkList();
    // The chosen mark as the controls show it, and the controls set to show `mark`.
    PresetMark shownMark() const;
    void showMark(const PresetMark& mark);
    // The dark variant's and the plate's controls, enabled where they mean something for
    // the mark as the controls show it.
    void showAdaptControls();
    void chooseDarkFile();
    void choosePlateColour();
    // Takes the controls' state into the list, makes `step` and shows the mark then chosen.
    void editMarks(const std::function<bool(MarkList&)>& step);
    // A picture or SVG mark from the dialog; nothing when it was dismissed.
    void addFileMark(const OpenImageDialog& ask);
    // The dialog for an own picture: the stand-in a test put there, else the file dialog.
    OpenImageDialog imageDialog() const;
    DockLayout* viewLayout_ = nullptr;
    PhotoStepper stepper_;
    QString watermarkFile_;
    bool textChosen_ = false;
    // The list; its chosen mark is stale while the controls edit it (see currentMarks()).
    MarkList marks_;
    Preset rememberedPreset() const;
    // What this window last read or wrote, to tell its own changes from another window's.
    bool remembering_ = false;
    Preset rememberedPreset_;
    struct OwnFileKeys {
        QString file;
        bool inUse = false;
        QString folder;
    } rememberedOwn_;
    textmark::TextMark rememberedText_;
    // The photograph shown could not be read, and why: kept until another is shown.
    bool photoUnreadable_ = false;
    QString photoProblem_;
    PreviewRenderer* previewRenderer_ = nullptr;  // a child: its destructor waits for a rendering
    OpenImageDialog openImageDialog_;
    OpenImageDialog openSvgDialog_;
    OpenImageDialog openDarkDialog_;
    ColourDialog colourDialog_;
    // The chosen mark's dark variant and the source it was chosen for: another picture
    // chosen in the list does not take it along.
    QString darkFile_;
    PresetWatermark darkFileFor_;
    QColor plateColour_;
    QString programDir_;
    QString ownWatermarkFile_;
    QString ownWatermarkFolder_;
    int ownWatermarkEntry_ = -1;  // the list entry that names the own file, once there is one
};

}  // namespace bildsiegel
