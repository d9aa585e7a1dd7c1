#pragma once
// The folder tree beside the thumbnails: folders only, the file system's roots at the top.

#include <QFileInfo>
#include <QString>
#include <QTimer>
#include <QTreeView>

class QFileSystemModel;

namespace bildsiegel::selection {

// The folder shown at start: the user's Pictures folder when it exists, else home.
QString StartFolder();

// The kernel's and the system's own file systems (/proc, /sys, /dev, /run): no photographs
// live there, and listing them only clutters the tree.
bool IsSystemFolder(const QString& path);
// Whether the tree lists `folder`: not a system folder, and one the user can open.
bool OffersPhotos(const QFileInfo& folder);

class FolderTree : public QTreeView {
    Q_OBJECT
public:
    explicit FolderTree(QWidget* parent = nullptr);

    // Opens the tree down to `path` and makes it the current folder, as a click would.
    void selectFolder(const QString& path);
    QFileSystemModel* fileSystemModel() const { return model_; }

signals:
    void folderSelected(const QString& path);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The user has taken over the tree: loading folders no longer scrolls it.
    void stopFollowing() { pendingScrollTo_.clear(); }

    QFileSystemModel* model_;
    QString pendingScrollTo_;
    QTimer followTimer_;
};

}  // namespace bildsiegel::selection
