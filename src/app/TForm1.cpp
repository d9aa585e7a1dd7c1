/*
 * Builds the main window as three stacked pages (choosing photographs, setting the watermark,
 * processing), each made of docked panels holding controls at fixed design positions, plus a
 * "Datei" menu. The constructor builds the pages, then the menu and the tab chains, sizes and
 * centres the window, and then lets FormCreate bring the first page to the front. On every resize,
 * FormResize feeds the current widget sizes into ComputeFormLayout and moves the bar, the buttons
 * and the preview widths to its result. The selection handlers keep the caption's count in step
 * with the thumbnail grid, and the page buttons switch between pages.
 */
#include "app/TForm1.h"

#include "app/DockLayout.h"
#include "app/FormLayout.h"
#include "app/WindowState.h"
#include "preview/ZoomImageView.h"
#include "selection/FolderTree.h"
#include "selection/SelectionCaption.h"
#include "selection/ThumbnailGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTreeWidget>

#include <algorithm>

namespace bildsiegel {

namespace {

// Passes the parent as the last constructor argument, as Qt widgets take it, so the parent owns
// the widget; the object name lets findChild locate it.
template <typename T, typename... Args>
T* make(const char* name, QWidget* parent, Args&&... args) {
    T* w = new T(std::forward<Args>(args)..., parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// A control placed at its design position inside a parent without a layout.
template <typename T, typename... Args>
T* place(const char* name, QWidget* parent, QRect bounds, Args&&... args) {
    // The geometry is absolute: the parent has no layout that would override it.
    T* w = make<T>(name, parent, std::forward<Args>(args)...);
    w->setGeometry(bounds);
    return w;
}

// A label that takes the size of its caption, wherever it is placed.
QLabel* autoLabel(const char* name, QWidget* parent, QPoint at, const QString& caption) {
    QLabel* l = make<QLabel>(name, parent, caption);
    // Sized before moving, so the label's width follows its caption rather than a design width.
    l->adjustSize();
    l->move(at);
    return l;
}

QWidget* panel(const char* name, QWidget* parent, QSize design) {
    QWidget* w = make<QWidget>(name, parent);
    w->resize(design);
    return w;
}

ZoomImageView* imageView(const char* name, QWidget* parent, QSize design, bool border) {
    auto* v = make<ZoomImageView>(name, parent);
    v->resize(design);
    // `border` true gives a styled frame (only the processing page's view asks for one); false
    // draws none.
    v->setFrameShape(border ? QFrame::StyledPanel : QFrame::NoFrame);
    // The views sit on the window's face colour, not on a white field.
    v->setBackgroundRole(QPalette::Window);
    // A scroll area's viewport paints its own background, so it needs the same role as the view
    // itself.
    v->viewport()->setBackgroundRole(QPalette::Window);
    return v;
}

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent), webPage_(DefaultWebPageEntry()), urlOpener_(DesktopUrlOpener()) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Bildsiegel"));

    PageControl1 = make<QStackedWidget>("PageControl1", this);
    TabSheet1 = make<QWidget>("TabSheet1", PageControl1);
    TabSheet2 = make<QWidget>("TabSheet2", PageControl1);
    TabSheet3 = make<QWidget>("TabSheet3", PageControl1);
    // 816 × 498 is the design size the docked panels are laid out against until the first resize.
    for (QWidget* page : {TabSheet1, TabSheet2, TabSheet3}) {
        page->resize(816, 498);
        PageControl1->addWidget(page);
    }
    setCentralWidget(PageControl1);
    StatusBar1 = make<QStatusBar>("StatusBar1", this);
    // These fixed 19 pixels plus the pages' 498 make up the 517-pixel client area used below.
    StatusBar1->setFixedHeight(19);
    setStatusBar(StatusBar1);

    buildSelectionPage();
    buildWatermarkPage();
    buildProcessingPage();
    // The tab chains come last, since they link controls from every page, which must all exist by
    // then.
    buildMenu();
    setTabOrders();
    // The stored design leaves the watermark page in front; FormCreate brings back the first.
    PageControl1->setCurrentIndex(1);

    // Client area 816 x 517 below the menu bar, centred on the screen.
    resize(816, 517 + menuBar()->sizeHint().height());
    // With no primary screen, the window keeps whatever position the platform gives it.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r(QPoint(0, 0), size());
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }

    // Runs after every page, connection and tab chain exists.
    FormCreate();
}

void TForm1::buildSelectionPage() {
    auto* layout = new DockLayout(TabSheet1);

    Panel1 = make<QLabel>("Panel1", TabSheet1, selection::SelectionPrompt());
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->resize(808, 41);
    layout->addWidget(Panel1, Dock::Top);

    Panel2 = panel("Panel2", TabSheet1, {92, 429});
    // The buttons sit at fixed positions in Panel2; FormResize later moves only
    // BTN_Weiler_Vorschau, and only vertically.
    Alle_waehlen = place<QPushButton>("Alle_waehlen", Panel2, {6, 6, 83, 25}, QStringLiteral("alle wählen"));
    Keinen_waehlen = place<QPushButton>("Keinen_waehlen", Panel2, {6, 47, 83, 25}, QStringLiteral("keinen wählen"));
    BTN_Weiler_Vorschau = place<QPushButton>("BTN_Weiler_Vorschau", Panel2, {6, 346, 75, 81},
                                             QStringLiteral(">>Weiter"));
    layout->addWidget(Panel2, Dock::Right);

    IEFolderTree1 = make<selection::FolderTree>("IEFolderTree1", TabSheet1);
    IEFolderTree1->resize(225, 429);
    layout->addWidget(IEFolderTree1, Dock::Left);

    ImageEnFolderMView1 = make<selection::ThumbnailGrid>("ImageEnFolderMView1", TabSheet1);
    layout->addWidget(ImageEnFolderMView1, Dock::Client);

    connect(Alle_waehlen, &QPushButton::clicked, this, &TForm1::Alle_waehlenClick);
    connect(Keinen_waehlen, &QPushButton::clicked, this, &TForm1::Keinen_waehlenClick);
    connect(BTN_Weiler_Vorschau, &QPushButton::clicked, this, &TForm1::BTN_Weiler_VorschauClick);
    connect(ImageEnFolderMView1, &selection::ThumbnailGrid::selectionChangedByUser, this,
            &TForm1::ImageEnFolderMView1SelectionChanging);
    connect(ImageEnFolderMView1, &selection::ThumbnailGrid::gridDoubleClicked, this,
            &TForm1::ImageEnFolderMView1DblClick);
    connect(IEFolderTree1, &selection::FolderTree::folderSelected, this, &TForm1::IEFolderTree1Change);

    // The tree is asked for the start folder first; if selecting it there left the grid without a
    // folder, the grid is given the folder directly.
    const QString start = selection::StartFolder();
    IEFolderTree1->selectFolder(start);
    if (ImageEnFolderMView1->folder().isEmpty()) ImageEnFolderMView1->setFolder(start);
    // From here on, folder changes update the caption; during the selection above,
    // IEFolderTree1Change leaves the prompt as it is.
    started_ = true;
}

void TForm1::buildWatermarkPage() {
    auto* layout = new DockLayout(TabSheet2);

    Panel4 = panel("Panel4", TabSheet2, {808, 199});
    Label4 = autoLabel("Label4", Panel4, {30, 23}, QStringLiteral("Bildsiegel wählen:"));
    ComboBox1 = place<QComboBox>("ComboBox1", Panel4, {30, 42, 232, 21});
    ComboBox1->addItem(QStringLiteral("Auswahl einer eigenen Datei..."));
    // Item 0 chooses an own file and items 1 to 10 are the examples, so an example's number equals
    // its index.
    for (int i = 1; i <= 10; ++i) ComboBox1->addItem(QStringLiteral("Beispiel %1").arg(i));
    // -1 shows no choice until FormCreate picks the first example.
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setToolTip(QStringLiteral("Bildsiegel wählen"));
    // Eleven rows show every item without scrolling.
    ComboBox1->setMaxVisibleItems(11);
    Label1 = autoLabel("Label1", Panel4, {30, 77}, QStringLiteral("Position:"));
    for (int i = 0; i < 9; ++i) {
        const QByteArray name = "RadioButton" + QByteArray::number(i + 1);
        // A 3 × 3 grid with 20-pixel steps, column i % 3 and row i / 3. Example: i = 4 gives (50,
        // 116), the middle button, which is checked below. All nine share one slot.
        RadioButtons[size_t(i)] = place<QRadioButton>(name.constData(), Panel4,
                                                      {30 + 20 * (i % 3), 96 + 20 * (i / 3), 17, 17});
        connect(RadioButtons[size_t(i)], &QRadioButton::clicked, this, &TForm1::RadioButton1Click);
    }
    RadioButtons[4]->setChecked(true);
    Label2 = autoLabel("Label2", Panel4, {134, 77}, QStringLiteral("Sichtbarkeit des Bildsiegels:"));
    TB_Sichtbarkeit = place<QSlider>("TB_Sichtbarkeit", Panel4, {126, 96, 217, 33}, Qt::Horizontal);
    TB_Sichtbarkeit->setRange(0, 255);
    TB_Sichtbarkeit->setValue(150);
    TB_Sichtbarkeit->setTickInterval(10);
    TB_Sichtbarkeit->setTickPosition(QSlider::TicksBelow);
    CB_Schatten = place<QCheckBox>("CB_Schatten", Panel4, {134, 135, 97, 17}, QStringLiteral("Schatten"));
    CB_Schatten->setToolTip(QStringLiteral("Bildsiegel einen Schatten hinzufügen"));
    CB_Groesse = place<QCheckBox>("CB_Groesse", Panel4, {237, 135, 140, 17},
                                  QStringLiteral("Größe an Bild anpassen"));
    CB_Groesse->setChecked(true);
    // The stand-in for Tahoma is wider: a caption must not be cut off.
    for (QCheckBox* box : {CB_Schatten, CB_Groesse})
        box->resize(std::max(box->width(), box->sizeHint().width()), box->height());
    CB_Groesse->setToolTip(QStringLiteral("Das Bildsiegel an die Größe des Bildes anpassen."));
    BTN_Zurueck = place<QPushButton>("BTN_Zurueck", Panel4, {430, 78, 75, 73}, QStringLiteral("<< zurück"));
    BTN_Verarbeitung = place<QPushButton>("BTN_Verarbeitung", Panel4, {536, 78, 225, 73},
                                          QStringLiteral("BTN_Verarbeitung"));
    layout->addWidget(Panel4, Dock::Bottom);

    Panel3 = panel("Panel3", TabSheet2, {808, 271});
    // Kept as a member because FormResize reads the Zoom slider's extent from it and sets the
    // preview widths through it.
    panel3Layout_ = new DockLayout(Panel3);
    ProgressBar1 = make<QProgressBar>("ProgressBar1", Panel3);
    ProgressBar1->resize(808, 5);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    panel3Layout_->addWidget(ProgressBar1, Dock::Bottom);
    IE_Original = imageView("IE_Original", Panel3, {313, 266}, false);
    IE_Original->setToolTip(QStringLiteral("Original"));
    panel3Layout_->addWidget(IE_Original, Dock::Left);
    Zoom = make<QSlider>("Zoom", Panel3, Qt::Vertical);
    Zoom->resize(45, 266);
    Zoom->setRange(0, 300);
    Zoom->setValue(0);
    Zoom->setTickInterval(10);
    Zoom->setTickPosition(QSlider::TicksBothSides);
    Zoom->setInvertedAppearance(true);  // 0 at the top, as a vertical track bar has it
    // Inverting the controls as well keeps keys and wheel moving the same way as the inverted
    // track.
    Zoom->setInvertedControls(true);
    Zoom->setToolTip(QStringLiteral("Zoom"));
    panel3Layout_->addWidget(Zoom, Dock::Left);
    IE_Vorschau = imageView("IE_Vorschau", Panel3, {305, 266}, false);
    IE_Vorschau->setToolTip(QStringLiteral("Vorschau"));
    panel3Layout_->addWidget(IE_Vorschau, Dock::Left);
    layout->addWidget(Panel3, Dock::Client);

    // activated is emitted only for a user's choice, not for setCurrentIndex, so indexes set in
    // code do not reach ComboBox1Change.
    connect(ComboBox1, &QComboBox::activated, this, &TForm1::ComboBox1Change);
    connect(TB_Sichtbarkeit, &QSlider::valueChanged, this, &TForm1::TB_SichtbarkeitChange);
    // clicked, unlike toggled, is not emitted by setChecked, so the initial check on CB_Groesse
    // calls no handler.
    connect(CB_Schatten, &QCheckBox::clicked, this, &TForm1::CB_SchattenClick);
    connect(CB_Groesse, &QCheckBox::clicked, this, &TForm1::CB_GroesseClick);
    connect(Zoom, &QSlider::valueChanged, this, &TForm1::ZoomChange);
    connect(BTN_Zurueck, &QPushButton::clicked, this, &TForm1::BTN_ZurueckClick);
    connect(BTN_Verarbeitung, &QPushButton::clicked, this, &TForm1::BTN_VerarbeitungClick);
}

void TForm1::buildProcessingPage() {
    auto* layout = new DockLayout(TabSheet3);

    Panel5 = panel("Panel5", TabSheet3, {808, 81});
    // Created before the controls and then lowered, so it stays behind them while its own
    // DockLayout stretches it over the whole panel.
    auto* frame = new QFrame(Panel5);  // the raised bevel of the panel
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    frame->setLineWidth(1);
    auto* bevel = new DockLayout(Panel5);
    bevel->addWidget(frame, Dock::Client);
    frame->lower();
    ProgressBar2 = place<QProgressBar>("ProgressBar2", Panel5, {256, 8, 401, 17});
    ProgressBar2->setTextVisible(false);
    ProgressBar2->setRange(0, 100);
    ProgressBar2->setValue(0);
    Label3 = autoLabel("Label3", Panel5, {192, 36}, QStringLiteral("Label3"));
    BTN_Abbruch = place<QPushButton>("BTN_Abbruch", Panel5, {632, 31, 75, 25}, QStringLiteral("Abbruch"));
    BTN_Ende = place<QPushButton>("BTN_Ende", Panel5, {463, 31, 163, 25}, QStringLiteral("Programm beenden"));
    // These x positions are design values: FormResize recomputes the x of the bar and of each
    // button and keeps their y.
    BTN_Neu = place<QPushButton>("BTN_Neu", Panel5, {256, 31, 161, 25},
                                 QStringLiteral("Weitere Dateien bearbeiten"));
    layout->addWidget(Panel5, Dock::Bottom);

    ListView1 = make<QTreeWidget>("ListView1", TabSheet3);
    ListView1->resize(377, 389);
    ListView1->setColumnCount(2);
    ListView1->setHeaderLabels({QStringLiteral("Datei"), QStringLiteral("Status")});
    // Without stretch, the columns keep 150 and 200 pixels, 350 of the list's 377-pixel design
    // width.
    ListView1->header()->setStretchLastSection(false);
    ListView1->setColumnWidth(0, 150);
    ListView1->setColumnWidth(1, 200);
    ListView1->setRootIsDecorated(false);
    ListView1->setItemsExpandable(false);
    ListView1->setUniformRowHeights(true);
    // The rows are read-only and are selected whole.
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setAllColumnsShowFocus(true);
    layout->addWidget(ListView1, Dock::Right);

    IE_Verarbeitung = imageView("IE_Verarbeitung", TabSheet3, {431, 389}, true);
    layout->addWidget(IE_Verarbeitung, Dock::Client);

    connect(BTN_Abbruch, &QPushButton::clicked, this, &TForm1::BTN_AbbruchClick);
    connect(BTN_Ende, &QPushButton::clicked, this, &TForm1::BTN_EndeClick);
    connect(BTN_Neu, &QPushButton::clicked, this, &TForm1::BTN_NeuClick);
}

void TForm1::buildMenu() {
    menuBar()->setObjectName(QStringLiteral("MainMenu1"));
    Datei1 = menuBar()->addMenu(QStringLiteral("Datei"));
    Datei1->setObjectName(QStringLiteral("Datei1"));
    Webseite1 = Datei1->addAction(webPage_.caption);
    Webseite1->setObjectName(QStringLiteral("Webseite1"));
    N1 = Datei1->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    Beenden1 = Datei1->addAction(QStringLiteral("Beenden"));
    Beenden1->setObjectName(QStringLiteral("Beenden1"));
    connect(Webseite1, &QAction::triggered, this, &TForm1::Webseite1Click);
    connect(Beenden1, &QAction::triggered, this, &TForm1::Beenden1Click);
}

void TForm1::setTabOrders() {
    // Links each widget to the next, so the first has no predecessor; each list is a separate
    // chain, one per page, with no link between pages.
    const auto chain = [](std::initializer_list<QWidget*> widgets) {
        QWidget* previous = nullptr;
        for (QWidget* w : widgets) {
            if (previous) setTabOrder(previous, w);
            previous = w;
        }
    };
    chain({Alle_waehlen, Keinen_waehlen, BTN_Weiler_Vorschau, IEFolderTree1, ImageEnFolderMView1});
    chain({Zoom, IE_Vorschau, IE_Original, ComboBox1, RadioButtons[0], RadioButtons[1], RadioButtons[2],
           RadioButtons[3], RadioButtons[4], RadioButtons[5], RadioButtons[6], RadioButtons[7],
           RadioButtons[8], TB_Sichtbarkeit, CB_Schatten, CB_Groesse, BTN_Zurueck, BTN_Verarbeitung});
    chain({ProgressBar2, BTN_Abbruch, BTN_Ende, BTN_Neu, IE_Verarbeitung, ListView1});
}

// ---- Start-up and layout -------------------------------------------------------------

void TForm1::FormCreate() {
    PageControl1->setCurrentIndex(0);
    {
        // Showing the first example must not load a watermark at start-up.
        const QSignalBlocker blocker(ComboBox1);
        ComboBox1->setCurrentIndex(1);
    }
    // BildsiegelDatei is emptied after the combo already shows the first example.
    BildsiegelDatei.clear();
}

void TForm1::resizeEvent(QResizeEvent* event) {
    // The base handler runs first, so the frame geometry read in FormResize is already current.
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TForm1::FormResize() {
    FormLayoutInput in;
    // The layout is computed from the outer frame size, title bar and borders included.
    in.outer = frameGeometry().size();

    // The inputs are sizes of widgets that FormResize only moves, never resizes, so repeated
    // resizes compute from the same values.
    in.zoomWidth = panel3Layout_->extent(Zoom);
    in.forwardButtonHeight = BTN_Weiler_Vorschau->height();
    in.progressBarWidth = ProgressBar2->width();
    in.endButtonWidth = BTN_Ende->width();
    const FormLayout out = ComputeFormLayout(in);

    // Both previews get the same computed width.
    panel3Layout_->setExtent(IE_Original, out.previewWidth);
    panel3Layout_->setExtent(IE_Vorschau, out.previewWidth);
    BTN_Weiler_Vorschau->move(BTN_Weiler_Vorschau->x(), out.forwardButtonTop);
    ProgressBar2->move(out.progressBarLeft, ProgressBar2->y());
    BTN_Abbruch->move(out.cancelButtonLeft, BTN_Abbruch->y());
    BTN_Neu->move(out.newFilesButtonLeft, BTN_Neu->y());
    BTN_Ende->move(out.endButtonLeft, BTN_Ende->y());
    // Fitting after the widths change keeps both images scaled to their new view sizes.
    IE_Original->fit(true);
    IE_Vorschau->fit(true);
}

// The menu's "Beenden" and the processing page's "Programm beenden" both end by closing the main
// window.
void TForm1::Beenden1Click() { close(); }

void TForm1::BTN_EndeClick() { close(); }

void TForm1::Webseite1Click() {
    // Failure to open is not reported, as with any link that goes nowhere.
    if (webPage_.url.isValid() && !webPage_.url.isEmpty() && urlOpener_) urlOpener_(webPage_.url);
}

// ---- Page flow -----------------------------------------------------------------------

void TForm1::BTN_Weiler_VorschauClick() {
    // With nothing chosen the page stays, and so does a double click on the grid, which arrives
    // here too.
    if (ImageEnFolderMView1->MultiSelectedImagesCount() == 0) return;
    PageControl1->setCurrentIndex(1);
    StarteVorschau(true);
}

void TForm1::ImageEnFolderMView1DblClick() { BTN_Weiler_VorschauClick(); }

void TForm1::BTN_ZurueckClick() { backToSelection(); }

void TForm1::BTN_NeuClick() { backToSelection(); }

// Shared by the watermark page's back button and the processing page's new-files button: both
// start the choice afresh, with the caption recounted before the first page shows.
void TForm1::backToSelection() {
    ImageEnFolderMView1->Deselect();
    updateSelectionCaption();
    PageControl1->setCurrentIndex(0);
}

// ---- Choosing photographs ------------------------------------------------------------

void TForm1::updateSelectionCaption() {
    // The caption follows the grid's count of multi-selected images.
    Panel1->setText(selection::SelectionCaption(ImageEnFolderMView1->MultiSelectedImagesCount()));
}

void TForm1::ImageEnFolderMView1SelectionChanging() { updateSelectionCaption(); }

void TForm1::Alle_waehlenClick() {
    ImageEnFolderMView1->SelectAll();
    updateSelectionCaption();
}

void TForm1::Keinen_waehlenClick() {
    ImageEnFolderMView1->Deselect();
    updateSelectionCaption();
}

// May be called while buildSelectionPage selects the start folder, before started_ is set.
void TForm1::IEFolderTree1Change(const QString& folder) {
    ImageEnFolderMView1->setFolder(folder);
    // A new folder selects its first photograph; say so, rather than keep the old count.
    // At start the caption keeps its prompt without a count.
    if (started_) updateSelectionCaption();
}

}  // namespace bildsiegel
