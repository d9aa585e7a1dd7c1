#include "selection/FolderTree.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardPaths>

namespace bildsiegel::selection {

QString StartFolder() {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir()) return QDir::cleanPath(pictures);
    return QDir::homePath();
}

bool IsSystemFolder(const QString& path) {
    static const QStringList kSystemFolders{QStringLiteral("/proc"), QStringLiteral("/sys"), QStringLiteral("/dev"),
                                            QStringLiteral("/run")};
    const QString clean = QDir::cleanPath(path);
    for (const QString& system : kSystemFolders)
        if (clean == system || clean.startsWith(system + QLatin1Char('/'))) return true;
    return false;
}

bool OffersPhotos(const QFileInfo& folder) {
    if (IsSystemFolder(folder.absoluteFilePath())) return false;
    // A drive that is not mounted yet may not answer; it stays, as the user may mean it.
    if (folder.isRoot()) return true;
    return folder.isReadable() && folder.isExecutable();
}

FolderTree::FolderTree(QWidget* parent) : QTreeView(parent), model_(new QFileSystemModel(this)) {
    // Without QDir::Hidden the tree leaves out hidden folders.
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    model_->setReadOnly(true);
    model_->setRootPath(QString());
    setModel(model_);
    for (int c = 1; c < model_->columnCount(); ++c) hideColumn(c);
    header()->hide();
    setIndentation(19);
    setUniformRowHeights(true);
    setSortingEnabled(true);
    sortByColumn(0, Qt::AscendingOrder);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (!current.isValid()) return;
                const QString path = model_->filePath(current);
                if (path != pendingScrollTo_) pendingScrollTo_.clear();
                emit folderSelected(path);
            });
    // Folders load in the background: keep the chosen folder in sight while its parents fill,
    // but only until the user scrolls, clicks or types in the tree; otherwise opening another
    // folder, or any folder changing on disk, would pull the view back.
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()})
        connect(bar, &QAbstractSlider::actionTriggered, this, [this] { stopFollowing(); });
    // The model sorts a loaded folder a moment after announcing it, and rows keep arriving:
    // follow every change of rows, once per pass of the event loop.
    followTimer_.setSingleShot(true);
    followTimer_.setInterval(0);
    connect(&followTimer_, &QTimer::timeout, this, [this] {
        if (pendingScrollTo_.isEmpty()) return;
        const QModelIndex idx = model_->index(pendingScrollTo_);
        if (idx.isValid()) scrollTo(idx, QAbstractItemView::PositionAtCenter);
    });
    const auto follow = [this] {
        if (!pendingScrollTo_.isEmpty()) followTimer_.start();
    };
    connect(model_, &QFileSystemModel::directoryLoaded, this, follow);
    connect(model_, &QAbstractItemModel::layoutChanged, this, follow);
    connect(model_, &QAbstractItemModel::rowsInserted, this, follow);
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& folder, int first, int last) {
        for (int row = first; row <= last; ++row)
            if (!OffersPhotos(model_->fileInfo(model_->index(row, 0, folder)))) setRowHidden(row, folder, true);
    });
}

void FolderTree::selectFolder(const QString& path) {
    const QModelIndex idx = model_->index(QDir::cleanPath(path));
    if (!idx.isValid()) return;
    for (QModelIndex p = idx.parent(); p.isValid(); p = p.parent()) expand(p);
    pendingScrollTo_ = model_->filePath(idx);
    setCurrentIndex(idx);
    scrollTo(idx, QAbstractItemView::PositionAtCenter);
}

void FolderTree::mousePressEvent(QMouseEvent* event) {
    stopFollowing();
    QTreeView::mousePressEvent(event);
}

void FolderTree::keyPressEvent(QKeyEvent* event) {
    stopFollowing();
    QTreeView::keyPressEvent(event);
}

}  // namespace bildsiegel::selection
