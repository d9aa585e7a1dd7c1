#pragma once
// The thumbnail grid in which the photographs are chosen: the image files of one folder,
// each with its file name beneath, any number of them selectable.

#include <QListView>
#include <QStringList>
#include <QTimer>

namespace bildsiegel::selection {

class ThumbnailDelegate;
class ThumbnailModel;

class ThumbnailGrid : public QListView {
    Q_OBJECT
public:
    static constexpr int kDefaultThumbnailSize = 130;
    static constexpr int kMinThumbnailSize = 64;
    static constexpr int kMaxThumbnailSize = 256;
    static constexpr int kSpacing = 8;

    explicit ThumbnailGrid(QWidget* parent = nullptr);

    // Shows the image files of `folder` and selects the first. Not a user change.
    void setFolder(const QString& folder);
    QString folder() const;

    // The full paths of the selected thumbnails in display order, whatever order they
    // were selected in. Fills `dest` (emptied first) and returns how many.
    int SelectedFilenames(QStringList& dest) const;
    QStringList SelectedFilenames() const;
    int MultiSelectedImagesCount() const;
    // Neither announces itself as a change by the user.
    void SelectAll();
    // Selects exactly the photographs with these file names (names not listed are passed
    // over) and brings the first into view; not a change by the user either.
    void selectNames(const QStringList& names);
    void Deselect();

    int thumbnailSize() const;
    void setThumbnailSize(int pixels);
    ThumbnailModel* thumbnailModel() const { return model_; }
    // The rows at least partly in view, or {-1, -1} when none.
    std::pair<int, int> visibleRows();

signals:
    // The user's mouse or keyboard action changed the selection (also Ctrl+A).
    void selectionChangedByUser();
    // A double click anywhere in the grid, after the click has had its effect.
    void gridDoubleClicked();

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void scheduleThumbnails();
    void requestThumbnails();

    ThumbnailModel* model_;
    ThumbnailDelegate* delegate_;
    QTimer requestTimer_;
    bool programmaticChange_ = false;
};

}  // namespace bildsiegel::selection
