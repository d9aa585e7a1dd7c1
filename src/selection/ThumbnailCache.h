#pragma once
// The desktop's shared thumbnail cache (freedesktop.org Thumbnail Managing Standard):
// $XDG_CACHE_HOME/thumbnails/{normal,large,x-large,xx-large}/<md5 of the file's URI>.png,
// each stamped with the URI and modification time of the photograph it shows. File
// managers and image viewers read and write the same files, so a folder browsed in any of
// them comes up at once in the others. Safe to use from several threads at once.

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace bildsiegel::selection {

// What a cached thumbnail must match to stand for a photograph.
struct PhotoStamp {
    QString uri;
    qint64 mtime = 0;  // seconds since the epoch
    qint64 size = 0;   // bytes
};

class ThumbnailCache {
public:
    // `root` is the "thumbnails" folder; by default the user's, from XDG_CACHE_HOME.
    explicit ThumbnailCache(QString root = DefaultRoot());
    static QString DefaultRoot();

    // "file:///..." escaped exactly as GLib escapes it: the cache file's name is the MD5 of
    // these bytes, so any other spelling would miss the thumbnails other programs made.
    static QByteArray FileUri(const QString& absolutePath);
    // The edge of the flavour that serves thumbnails within `bounds`: 128 (normal) up to a
    // small enlargement, then 256 (large), 512 (x-large), 1024 (xx-large).
    static int FlavourFor(QSize bounds);

    // Empty for a file that does not exist, and for the cache's own files.
    std::optional<PhotoStamp> stampOf(const QString& photoPath) const;
    QString pathFor(const PhotoStamp& stamp, int flavour) const;

    // The cached thumbnail of the flavour for `bounds` or a larger one (it may exceed
    // `bounds`); null when there is none, or it is corrupt, or stamped for another file
    // or an older version of it.
    QImage read(const PhotoStamp& stamp, QSize bounds) const;
    // Stores `image` (scaled down to the flavour when larger) with the standard's
    // attributes; atomically, so a reader never sees half a file, and readable by the
    // user alone. False when it could not be stored; nothing else depends on it.
    bool write(const PhotoStamp& stamp, const QImage& image, int flavour) const;

private:
    QString root_;
};

}  // namespace bildsiegel::selection
