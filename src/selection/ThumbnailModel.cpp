/*
 * Holds one folder's image files as rows, with each full path joined once and a hash from path
 * back to row. Thumbnails arrive asynchronously from the loader through onThumbnailReady and go
 * into a bounded cache, or into the broken set when the file could not be read. data derives each
 * row's state from those two containers. requestThumbnails turns the grid's visible range into the
 * loader's wish list, leaving out rows already done. setFolder and setThumbnailSize reset the
 * loader first, so results of earlier jobs are dropped.
 */
#include "selection/ThumbnailModel.h"

#include "selection/FolderListing.h"

#include <QDir>

#include <algorithm>

namespace bildsiegel::selection {

ThumbnailModel::ThumbnailModel(QObject* parent) : QAbstractListModel(parent) {
    // Each thumbnail is inserted at the default cost of 1, so the cost limit counts thumbnails.
    cache_.setMaxCost(kDefaultCacheCapacity);
    connect(&loader_, &ThumbnailLoader::thumbnailReady, this, &ThumbnailModel::onThumbnailReady);
}

void ThumbnailModel::setFolder(const QString& folder) {
    beginResetModel();
    // Reset before the names change, so jobs still running for the old folder deliver nothing.
    loader_.reset();
    cache_.clear();
    broken_.clear();
    folder_ = folder;
    names_ = ListImageFiles(folder);
    paths_.clear();
    paths_.reserve(names_.size());
    rowOfPath_.clear();
    rowOfPath_.reserve(names_.size());
    const QDir dir(folder_);
    for (int i = 0; i < names_.size(); ++i) {
        paths_.append(dir.filePath(names_[i]));
        rowOfPath_.insert(paths_.back(), i);
    }
    endResetModel();
}

QString ThumbnailModel::pathAt(int row) const {
    if (row < 0 || row >= paths_.size()) return {};
    return paths_[row];
}

void ThumbnailModel::setThumbnailSize(int pixels) {
    if (pixels == thumbnailSize_) return;
    thumbnailSize_ = pixels;
    loader_.reset();
    cache_.clear();
    // Every row goes back to the placeholder and is repainted; broken entries stay, since the file
    // is no more readable at another size.
    if (!names_.isEmpty()) emit dataChanged(index(0), index(int(names_.size()) - 1));
}

void ThumbnailModel::setCacheCapacity(int thumbnails) {
    // Never below 100, whatever the grid asks for.
    cache_.setMaxCost(std::max(kDefaultCacheCapacity, thumbnails));
}

bool ThumbnailModel::isDone(int row) const {
    const QString path = pathAt(row);
    // Broken files are not asked for again until a new folder is set.
    return cache_.contains(path) || broken_.contains(path);
}

void ThumbnailModel::requestThumbnails(int first, int last, int prefetch) {
    const int n = int(names_.size());
    QStringList wanted;
    if (n == 0) {
        loader_.setWanted(wanted, QSize(thumbnailSize_, thumbnailSize_));
        return;
    }
    // Rows outside the folder are pulled in, e.g. last 500 in a 300-file folder becomes 299.
    first = std::clamp(first, 0, n - 1);
    last = std::clamp(last, first, n - 1);
    for (int r = first; r <= last; ++r)
        if (!isDone(r)) wanted.append(pathAt(r));
    // What comes next when scrolling down is likelier than what lies above.
    for (int r = last + 1; r < n && r <= last + prefetch; ++r)
        if (!isDone(r)) wanted.append(pathAt(r));
    // Half as far upward: with first 20, last 39 and prefetch 12, rows 40 to 51 follow, then 19
    // down to 14.
    for (int r = first - 1; r >= 0 && r >= first - prefetch / 2; --r)
        if (!isDone(r)) wanted.append(pathAt(r));
    loader_.setWanted(wanted, QSize(thumbnailSize_, thumbnailSize_));
}

void ThumbnailModel::onThumbnailReady(const QString& path, const QImage& image) {
    const auto it = rowOfPath_.constFind(path);
    // A result for a path not in the current folder is ignored.
    if (it == rowOfPath_.constEnd()) return;
    const int row = it.value();
    if (image.isNull()) {
        broken_.insert(path);
    } else {
        // The cache owns the pixmap and may evict the least recently used one to make room.
        cache_.insert(path, new QPixmap(QPixmap::fromImage(image)));
    }
    const QModelIndex i = index(row);
    emit dataChanged(i, i, {Qt::DecorationRole, StateRole});
    emit thumbnailMade(row, !image.isNull());
}

int ThumbnailModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(names_.size());
}

QVariant ThumbnailModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= names_.size()) return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return names_[row];
    case PathRole:
        return pathAt(row);
    case Qt::DecorationRole:
        if (const QPixmap* p = cache_.object(pathAt(row))) return *p;
        return {};
    case StateRole: {
        const QString path = pathAt(row);
        if (cache_.contains(path)) return int(ThumbnailState::Ready);
        if (broken_.contains(path)) return int(ThumbnailState::Broken);
        return int(ThumbnailState::Pending);
    }
    default:
        return {};
    }
}

Qt::ItemFlags ThumbnailModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace bildsiegel::selection
