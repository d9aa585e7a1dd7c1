/*
 * Reads and writes PNG thumbnails in a per-user cache folder shared with other programs. stampOf
 * turns a photo path into a stamp (file URI, modification time in seconds, byte size), and a null
 * stamp means the photo is not cached at all. pathFor names the cache file by the MD5 of the URI
 * inside the folder of a size. read accepts a stored file only when its embedded Thumb texts match
 * the stamp. write scales, tags and renames a finished file into place.
 */
#include "selection/ThumbnailCache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryFile>

#include <array>
#include <cstdio>

#include <sys/stat.h>

namespace bildsiegel::selection {

namespace {

// One thumbnail size: the longest edge in pixels and the sub-folder of the root it is stored in.
struct Flavour {
    int edge;
    const char* folder;
};
constexpr std::array<Flavour, 4> kFlavours{{{128, "normal"}, {256, "large"}, {512, "x-large"}, {1024, "xx-large"}}};

// An edge not in the table, such as 300, gives null, which write turns into a refusal.
const char* FolderOf(int flavour) {
    for (const Flavour& f : kFlavours)
        if (f.edge == flavour)
            return f.folder;
    return nullptr;
}

// The standard asks for folders only the user can enter.
bool MakePrivateFolder(const QString& path) {
    // Climbs toward the root until an existing folder is found, then creates each missing one on
    // the way back down with mode 0700.
    if (QFileInfo(path).isDir())
        return true;
    const QString parent = QFileInfo(path).path();
    // At the file system root, path() of "/" is "/" itself, which ends the recursion.
    if (parent != path && !MakePrivateFolder(parent))
        return false;
    // The isDir retry accepts a folder that appeared between the check and mkdir, for example one
    // made by another process.
    return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0 || QFileInfo(path).isDir();
}

}  // namespace

ThumbnailCache::ThumbnailCache(QString root) : root_(std::move(root)) {}

QString ThumbnailCache::DefaultRoot() {
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!QDir::isAbsolutePath(cache))  // the standard says to ignore a relative value
        cache = QDir::homePath() + QStringLiteral("/.cache");
    return QDir::cleanPath(cache + QStringLiteral("/thumbnails"));
}

QByteArray ThumbnailCache::FileUri(const QString& absolutePath) {
    // GLib's g_filename_to_uri() keeps letters, digits and !$&'()*+,-./:=@_~ and writes
    // every other byte of the file name as %XX with capital hex digits.
    static constexpr char kKept[] = "!$&'()*+,-./:=@_~";
    const QByteArray bytes = QFile::encodeName(QDir::cleanPath(absolutePath));
    QByteArray uri("file://");
    // At most every byte becomes three characters.
    uri.reserve(uri.size() + bytes.size() * 3);
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        const bool kept = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                          (u != 0 && std::char_traits<char>::find(kKept, sizeof kKept - 1, c) != nullptr);
        if (kept) {
            uri += c;
        } else {
            uri += '%';
            // High nibble, then low nibble: a space, byte 0x20, becomes %20.
            uri += "0123456789ABCDEF"[u >> 4];
            uri += "0123456789ABCDEF"[u & 15];
        }
    }
    return uri;
}

int ThumbnailCache::FlavourFor(QSize bounds) {
    // Worked cases: 130×98 gives edge 130, not over 144, so 128; 300×200 gives 512; 2000×1500 is
    // beyond every size and gives 1024.
    const int edge = std::max(bounds.width(), bounds.height());
    // The grid's 130 pixels take the common 128 ones: a 2 % enlargement nobody sees, and the
    // thumbnails file managers make most often.
    if (edge <= 144)
        return 128;
    for (const Flavour& f : kFlavours)
        if (edge <= f.edge)
            return f.edge;
    return kFlavours.back().edge;
}

std::optional<PhotoStamp> ThumbnailCache::stampOf(const QString& photoPath) const {
    const QFileInfo info(photoPath);
    if (!info.isFile())
        return std::nullopt;
    const QString absolute = QDir::cleanPath(info.absoluteFilePath());
    // The trailing slash keeps a sibling such as "thumbnails-old" from matching the root.
    if (absolute.startsWith(root_ + QLatin1Char('/')))  // never thumbnails of thumbnails
        return std::nullopt;
    return PhotoStamp{QString::fromLatin1(FileUri(absolute)), info.lastModified().toSecsSinceEpoch(), info.size()};
}

QString ThumbnailCache::pathFor(const PhotoStamp& stamp, int flavour) const {
    // FileUri emits only ASCII, so toLatin1 loses nothing before hashing.
    const QByteArray md5 = QCryptographicHash::hash(stamp.uri.toLatin1(), QCryptographicHash::Md5).toHex();
    return QStringLiteral("%1/%2/%3.png").arg(root_, QLatin1String(FolderOf(flavour)), QLatin1String(md5));
}

QImage ThumbnailCache::read(const PhotoStamp& stamp, QSize bounds) const {
    for (const Flavour& f : kFlavours) {
        // Only the fitting size and larger ones are tried, smallest first.
        if (f.edge < FlavourFor(bounds))
            continue;
        QImageReader reader(pathFor(stamp, f.edge), "png");
        reader.setDecideFormatFromContent(false);
        const QSize stored = reader.size();
        // size() reads only the header, so a stored image over twice its size's edge is skipped
        // before any decoding.
        if (!stored.isValid() || stored.width() > 2 * f.edge || stored.height() > 2 * f.edge)
            continue;
        // QImageReader::text() cuts keys at their first colon, so the stamp is read from the
        // image, which keeps the keys whole.
        QImage image = reader.read();
        if (image.isNull())
            continue;
        bool mtimeOk = false;
        const qint64 mtime = image.text(QStringLiteral("Thumb::MTime")).toLongLong(&mtimeOk);
        // A missing MTime, another time or another URI means the file belongs to an earlier
        // version of the photo or to another file, so the next size is tried.
        if (image.text(QStringLiteral("Thumb::URI")) != stamp.uri || !mtimeOk || mtime != stamp.mtime)
            continue;
        const QString size = image.text(QStringLiteral("Thumb::Size"));
        // Size is optional: when absent it passes; when present it must equal the photo's byte
        // count.
        if (!size.isEmpty() && size.toLongLong() != stamp.size)
            continue;
        return image;
    }
    return {};
}

bool ThumbnailCache::write(const PhotoStamp& stamp, const QImage& image, int flavour) const {
    const char* folderName = FolderOf(flavour);
    if (!folderName || image.isNull())
        return false;
    const QString folder = root_ + QLatin1Char('/') + QLatin1String(folderName);
    if (!MakePrivateFolder(folder))
        return false;
    // Only shrinks, keeping the proportions: 4000×3000 at size 256 becomes 256×192.
    QImage thumbnail = image.width() > flavour || image.height() > flavour
                           ? image.scaled(flavour, flavour, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                           : image;
    thumbnail.setText(QStringLiteral("Thumb::URI"), stamp.uri);
    thumbnail.setText(QStringLiteral("Thumb::MTime"), QString::number(stamp.mtime));
    thumbnail.setText(QStringLiteral("Thumb::Size"), QString::number(stamp.size));
    thumbnail.setText(QStringLiteral("Software"), QStringLiteral("Bildsiegel"));

    // A private temporary file beside the target, renamed over it: readers see the old
    // thumbnail or the new one, never a part.
    QTemporaryFile file(folder + QStringLiteral("/bildsiegel-XXXXXX.png"));
    if (!file.open())
        return false;
    QImageWriter writer(&file, "png");
    if (!writer.write(thumbnail) || !file.flush())
        return false;
    const QString target = pathFor(stamp, flavour);
    // On failure the temporary file is still auto-removed when it goes out of scope.
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        return false;
    // The file now lives under the target name, so the destructor must not remove it.
    file.setAutoRemove(false);
    return true;
}

}  // namespace bildsiegel::selection
