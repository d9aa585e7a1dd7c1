#pragma once
// The image files of one folder, each with its thumbnail once made. At most a bounded
// number of thumbnails is held (least recently shown go first); the others are made again
// when they come back into view.

#include "selection/ThumbnailLoader.h"

#include <QAbstractListModel>
#include <QCache>
#include <QPixmap>
#include <QSet>
#include <QStringList>

namespace bildsiegel::selection {

enum class ThumbnailState { Pending, Ready, Broken };

class ThumbnailModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        PathRole = Qt::UserRole + 1,  // QString, the full path
        StateRole,                    // int, a ThumbnailState
    };
    static constexpr int kDefaultCacheCapacity = 100;

    explicit ThumbnailModel(QObject* parent = nullptr);

    // Lists the folder's image files (no decoding) and drops every pending thumbnail job
    // of the previous folder.
    void setFolder(const QString& folder);
    QString folder() const { return folder_; }
    QString pathAt(int row) const;

    void setThumbnailSize(int pixels);  // forgets the thumbnails made at the old size
    int thumbnailSize() const { return thumbnailSize_; }
    void setCacheCapacity(int thumbnails);
    int cacheCapacity() const { return int(cache_.maxCost()); }
    int cachedCount() const { return int(cache_.count()); }

    // Asks for the thumbnails of rows first..last (what is in view) and then of up to
    // `prefetch` rows after and before them. Replaces the previous request.
    void requestThumbnails(int first, int last, int prefetch);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    ThumbnailLoader& loader() { return loader_; }

signals:
    void thumbnailMade(int row, bool ok);

private:
    void onThumbnailReady(const QString& path, const QImage& image);
    bool isDone(int row) const;

    QString folder_;
    QStringList names_;
    QStringList paths_;  // joined once: painting and every scroll step look rows up by path
    QHash<QString, int> rowOfPath_;
    mutable QCache<QString, QPixmap> cache_;  // looking up refreshes an entry's age
    QSet<QString> broken_;
    ThumbnailLoader loader_;
    int thumbnailSize_ = 130;
};

}  // namespace bildsiegel::selection
