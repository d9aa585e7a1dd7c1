#include "selection/ThumbnailGrid.h"

#include "selection/ThumbnailDelegate.h"
#include "selection/ThumbnailModel.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace bildsiegel::selection {

namespace {

// Restores a flag on every way out, so an exception cannot leave the grid deaf.
class FlagGuard {
public:
    explicit FlagGuard(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
    ~FlagGuard() { flag_ = old_; }

private:
    bool& flag_;
    bool old_;
};

bool isNavigationKey(int key) {
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

}  // namespace

ThumbnailGrid::ThumbnailGrid(QWidget* parent)
    : QListView(parent), model_(new ThumbnailModel(this)), delegate_(new ThumbnailDelegate(this)) {
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setSpacing(kSpacing);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionRectVisible(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    setItemDelegate(delegate_);
    setModel(model_);
    delegate_->setThumbnailSize(kDefaultThumbnailSize);
    model_->setThumbnailSize(kDefaultThumbnailSize);
    verticalScrollBar()->setSingleStep(40);

    requestTimer_.setSingleShot(true);
    requestTimer_.setInterval(0);
    connect(&requestTimer_, &QTimer::timeout, this, &ThumbnailGrid::requestThumbnails);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!programmaticChange_) emit selectionChangedByUser();
    });
    connect(model_, &QAbstractItemModel::modelReset, this, &ThumbnailGrid::scheduleThumbnails);
}

void ThumbnailGrid::setFolder(const QString& folder) {
    FlagGuard guard(programmaticChange_);
    model_->setFolder(folder);
    scrollToTop();
    if (model_->rowCount() > 0) {
        const QModelIndex first = model_->index(0);
        selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect);
    }
    scheduleThumbnails();
}

QString ThumbnailGrid::folder() const { return model_->folder(); }

int ThumbnailGrid::SelectedFilenames(QStringList& dest) const {
    dest.clear();
    QModelIndexList rows = selectionModel()->selectedIndexes();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& i : rows) {
        const QString path = model_->pathAt(i.row());
        if (!path.isEmpty()) dest.append(path);
    }
    return int(dest.size());
}

QStringList ThumbnailGrid::SelectedFilenames() const {
    QStringList list;
    SelectedFilenames(list);
    return list;
}

int ThumbnailGrid::MultiSelectedImagesCount() const {
    return int(selectionModel()->selectedIndexes().size());
}

void ThumbnailGrid::SelectAll() {
    FlagGuard guard(programmaticChange_);
    QListView::selectAll();
}

void ThumbnailGrid::selectNames(const QStringList& names) {
    FlagGuard guard(programmaticChange_);
    QItemSelection chosen;
    QModelIndex first;
    for (int row = 0; row < model_->rowCount(); ++row) {
        const QModelIndex index = model_->index(row);
        if (!names.contains(QFileInfo(model_->pathAt(row)).fileName())) continue;
        chosen.select(index, index);
        if (!first.isValid()) first = index;
    }
    selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect);
    if (first.isValid()) {
        selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
        scrollTo(first);
    }
}

void ThumbnailGrid::Deselect() {
    FlagGuard guard(programmaticChange_);
    selectionModel()->clearSelection();
}

int ThumbnailGrid::thumbnailSize() const { return delegate_->thumbnailSize(); }

void ThumbnailGrid::setThumbnailSize(int pixels) {
    pixels = std::clamp(pixels, kMinThumbnailSize, kMaxThumbnailSize);
    if (pixels == delegate_->thumbnailSize()) return;
    delegate_->setThumbnailSize(pixels);
    model_->setThumbnailSize(pixels);
    // Cells change size: lay the grid out anew and keep the current thumbnail in sight.
    doItemsLayout();
    if (currentIndex().isValid()) scrollTo(currentIndex());
    scheduleThumbnails();
}

QItemSelectionModel::SelectionFlags ThumbnailGrid::selectionCommand(const QModelIndex& index,
                                                                    const QEvent* event) const {
    if (event && index.isValid()) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* me = static_cast<const QMouseEvent*>(event);
            // A plain click on a member of a larger selection keeps the selection until the
            // button is released, so a press that becomes a drag loses nothing; the release
            // then reduces the selection to this thumbnail.
            if (me->button() == Qt::LeftButton && !(me->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) &&
                selectionModel()->isSelected(index) && selectionModel()->selectedIndexes().size() > 1)
                return QItemSelectionModel::NoUpdate;
            // Shift+click: the range from the last click without Shift, in place of the
            // whole selection; Qt would keep what an earlier Ctrl+click added.
            if (me->button() == Qt::LeftButton && (me->modifiers() & Qt::ShiftModifier) &&
                !(me->modifiers() & Qt::ControlModifier))
                return QItemSelectionModel::Clear | QItemSelectionModel::SelectCurrent;
            // A right click on a thumbnail that is not selected selects it like a left click;
            // on a selected one it keeps the selection.
            if (me->button() == Qt::RightButton) {
                if (selectionModel()->isSelected(index)) return QItemSelectionModel::NoUpdate;
                return QItemSelectionModel::ClearAndSelect;
            }
        } else if (event->type() == QEvent::KeyPress) {
            const auto* ke = static_cast<const QKeyEvent*>(event);
            // Ctrl with a movement key extends the selection rather than only moving focus.
            if ((ke->modifiers() & Qt::ControlModifier) && !(ke->modifiers() & Qt::ShiftModifier) &&
                isNavigationKey(ke->key()))
                return QItemSelectionModel::Select;
        }
    }
    return QListView::selectionCommand(index, event);
}

void ThumbnailGrid::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        const int steps = event->angleDelta().y() / 120;
        const int delta = steps != 0 ? steps : (event->angleDelta().y() > 0 ? 1 : -1);
        if (event->angleDelta().y() != 0) setThumbnailSize(thumbnailSize() + 16 * delta);
        event->accept();
        return;
    }
    QListView::wheelEvent(event);
}

void ThumbnailGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    QListView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) emit gridDoubleClicked();
}

void ThumbnailGrid::scrollContentsBy(int dx, int dy) {
    QListView::scrollContentsBy(dx, dy);
    scheduleThumbnails();
}

void ThumbnailGrid::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    scheduleThumbnails();
}

void ThumbnailGrid::scheduleThumbnails() {
    // Many scroll steps in one pass of the event loop make one request.
    if (!requestTimer_.isActive()) requestTimer_.start();
}

std::pair<int, int> ThumbnailGrid::visibleRows() {
    const int n = model_->rowCount();
    if (n == 0) return {-1, -1};
    executeDelayedItemsLayout();
    const int height = viewport()->height();
    // Rows run left to right, top to bottom, so a cell's top never decreases with its row.
    int lo = 0, hi = n;  // first row whose cell reaches into view
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (visualRect(model_->index(mid)).bottom() < 0) lo = mid + 1; else hi = mid;
    }
    const int first = lo;
    lo = first;
    hi = n;  // first row whose cell starts below the view
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (visualRect(model_->index(mid)).top() < height) lo = mid + 1; else hi = mid;
    }
    const int last = lo - 1;
    if (first >= n || last < first) return {-1, -1};
    return {first, last};
}

void ThumbnailGrid::requestThumbnails() {
    const auto [first, last] = visibleRows();
    if (first < 0) {
        model_->loader().setWanted({}, QSize(thumbnailSize(), thumbnailSize()));
        return;
    }
    const int visible = last - first + 1;
    // Everything in view must fit in the cache, or it would evict itself while painting.
    model_->setCacheCapacity(visible + visible / 2);
    const int prefetch = std::max(0, model_->cacheCapacity() - visible) * 2 / 3;
    model_->requestThumbnails(first, last, prefetch);
}

}  // namespace bildsiegel::selection
