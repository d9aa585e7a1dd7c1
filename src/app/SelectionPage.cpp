#include "app/SelectionPage.h"

#include "app/DockLayout.h"
#include "app/FormLayout.h"
#include "app/PlacedWidgets.h"
#include "selection/FolderTree.h"
#include "selection/SelectionCaption.h"
#include "selection/ThumbnailGrid.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>

namespace bildsiegel {

SelectionPage::SelectionPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("selectionPage"));
    resize(816, 498);
    auto* layout = new DockLayout(this);

    promptLabel = MakeNamed<QLabel>("promptLabel", this, selection::SelectionPrompt());
    promptLabel->setAlignment(Qt::AlignCenter);
    promptLabel->resize(808, 41);
    layout->addWidget(promptLabel, Dock::Top);

    buttonPanel = DesignPanel("buttonPanel", this, {92, 429});
    selectAllButton = PlaceNamed<QPushButton>("selectAllButton", buttonPanel, {6, 6, 83, 25},
                                              tr("&alle wählen"));
    selectNoneButton = PlaceNamed<QPushButton>("selectNoneButton", buttonPanel, {6, 47, 83, 25},
                                               tr("&keinen wählen"));
    forwardButton = PlaceNamed<QPushButton>("forwardButton", buttonPanel, {6, 346, 75, 81},
                                            tr(">>&Weiter"));
    layout->addWidget(buttonPanel, Dock::Right);

    folderTree = MakeNamed<selection::FolderTree>("folderTree", this);
    folderTree->resize(225, 429);
    layout->addWidget(folderTree, Dock::Left);

    thumbnailGrid = MakeNamed<selection::ThumbnailGrid>("thumbnailGrid", this);
    layout->addWidget(thumbnailGrid, Dock::Client);

    connect(selectAllButton, &QPushButton::clicked, this, &SelectionPage::selectAll);
    connect(selectNoneButton, &QPushButton::clicked, this, &SelectionPage::clearChoice);
    connect(forwardButton, &QPushButton::clicked, this, &SelectionPage::goForward);
    connect(thumbnailGrid, &selection::ThumbnailGrid::selectionChangedByUser, this, &SelectionPage::updateCaption);
    connect(thumbnailGrid, &selection::ThumbnailGrid::gridDoubleClicked, this, &SelectionPage::goForward);
    connect(folderTree, &selection::FolderTree::folderSelected, this, &SelectionPage::openFolder);
    // However the choice changes (mouse, keys, a new folder, a drop), ">>Weiter" says
    // whether it can go on.
    connect(thumbnailGrid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SelectionPage::updateForwardButton);

    // Enter goes on, as ">>Weiter" does, wherever the focus is while the page shows (also
    // when nothing on the page has it yet, as after a drop from outside).
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* enter = new QShortcut(QKeySequence(key), this, this, &SelectionPage::goForward);
        enter->setContext(Qt::WindowShortcut);
    }
    // Reading order: the folders on the left, their photos, then the buttons on the right.
    ChainTabOrder({folderTree, thumbnailGrid, selectAllButton, selectNoneButton, forwardButton});
    describeControls();

    const QString start = selection::StartFolder();
    folderTree->selectFolder(start);
    if (thumbnailGrid->folder().isEmpty()) thumbnailGrid->setFolder(start);
    started_ = true;
    updateForwardButton();
}

void SelectionPage::describeControls() {
    Describe(folderTree, tr("Ordner"), tr("Der Ordner, dessen Fotos rechts daneben gezeigt werden"));
    Describe(thumbnailGrid, tr("Fotos"),
             tr("Die Fotos des Ordners; Leertaste oder Klick wählt, Strg und Umschalttaste wählen dazu"));
    Describe(selectAllButton, {}, tr("Alle Fotos des Ordners wählen"));
    Describe(selectNoneButton, {}, tr("Kein Foto wählen"));
}

// A disabled button alone leaves the user guessing why: its tooltip and description say.
void SelectionPage::updateForwardButton() {
    const bool chosen = chosenCount() > 0;
    forwardButton->setEnabled(chosen);
    const QString hint = chosen ? tr("Weiter zum Einstellen des Bildsiegels")
                                : tr("Zuerst mindestens ein Foto wählen (anklicken, oder „alle wählen“)");
    forwardButton->setToolTip(hint);
    forwardButton->setAccessibleDescription(hint);
}

int SelectionPage::chosenCount() const { return thumbnailGrid->MultiSelectedImagesCount(); }

QStringList SelectionPage::chosenFiles() const { return thumbnailGrid->SelectedFilenames(); }

void SelectionPage::clearChoice() {
    thumbnailGrid->Deselect();
    updateCaption();
}

void SelectionPage::openFolderWith(const QString& folder, const QStringList& photos) {
    const auto shown = [this, &folder] { return QDir::cleanPath(thumbnailGrid->folder()) == QDir::cleanPath(folder); };
    const bool alreadyShown = shown();
    folderTree->selectFolder(folder);
    // The tree leaves out hidden folders and does nothing for the folder already open: the
    // grid is told directly then, and starts afresh with the first photograph chosen.
    if (alreadyShown || !shown()) thumbnailGrid->setFolder(folder);
    if (!photos.isEmpty()) {
        QStringList names;
        for (const QString& photo : photos) names << QFileInfo(photo).fileName();
        thumbnailGrid->selectNames(names);
    }
    updateCaption();
}

void SelectionPage::applyLayout(const FormLayout& layout) {
    forwardButton->move(forwardButton->x(), layout.forwardButtonTop);
}

void SelectionPage::goForward() {
    if (chosenCount() == 0) return;
    emit forwardRequested();
}

void SelectionPage::updateCaption() { promptLabel->setText(selection::SelectionCaption(chosenCount())); }

void SelectionPage::selectAll() {
    thumbnailGrid->SelectAll();
    updateCaption();
}

void SelectionPage::openFolder(const QString& folder) {
    thumbnailGrid->setFolder(folder);
    // A new folder selects its first photograph; say so, rather than keep the old count.
    // At start the caption keeps its prompt without a count.
    if (started_) updateCaption();
}

}  // namespace bildsiegel
