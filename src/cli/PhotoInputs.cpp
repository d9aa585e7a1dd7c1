/*
 * Builds the list of photos a call works on. AddInput takes one argument: a file goes in as it is,
 * and a folder through AddFolder, depth first, with photos in listing order before subfolders in
 * natural order. Every photo passes through AddPhoto, which drops a second path to the same photo
 * and keeps files, subfolders and keys index-aligned. SplitFileList turns a --files-from list into
 * paths.
 */
#include "cli/PhotoInputs.h"

#include "batch/SamePhoto.h"
#include "selection/FolderListing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace bildsiegel::cli {

namespace {

void AddPhoto(const QString& path, const QString& subfolder, const QString& shardKey, PhotoInputs& into) {
    // The key names the photo rather than the path, so the same file reached by another path is
    // left out.
    const QString key = SamePhotoKey(path);
    if (into.listed.contains(key))
        return;
    into.listed.insert(key);
    into.files << path;
    into.subfolders << subfolder;
    into.keys << shardKey;
}

void AddFolder(const QString& root, const QString& relative, bool recursive, const QString& skipped,
               PhotoInputs& into) {
    const QDir folder(relative.isEmpty() ? root : QDir(root).filePath(relative));
    for (const QString& name : selection::ListImageFiles(folder.path()))
        AddPhoto(folder.filePath(name), relative, relative.isEmpty() ? name : relative + QLatin1Char('/') + name, into);
    if (!recursive)
        return;
    // The entries come unsorted and are then put in natural order, so "9" comes before "10".
    QStringList subfolders = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::NoSort);
    selection::NaturalSort(subfolders);
    for (const QString& name : subfolders) {
        const QString path = folder.filePath(name);
        // Only the output folder itself is compared, by canonical path; an empty `skipped` never
        // matches.
        if (!skipped.isEmpty() && QFileInfo(path).canonicalFilePath() == skipped)
            continue;
        AddFolder(root, relative.isEmpty() ? name : relative + QLatin1Char('/') + name, recursive, skipped, into);
    }
}

}  // namespace

QStringList SplitFileList(const QByteArray& bytes, bool nullSeparated) {
    QStringList paths;
    // Example with newlines: "a.jpg\r\n\nb.jpg" gives "a.jpg" and "b.jpg". With NUL separators a
    // carriage return stays part of the name.
    for (QByteArray entry : bytes.split(nullSeparated ? '\0' : '\n')) {
        if (!nullSeparated && entry.endsWith('\r'))
            entry.chop(1);
        if (!entry.isEmpty())
            paths << QFile::decodeName(entry);
    }
    return paths;
}

void AddInput(const QString& input, bool recursive, const QString& outputFolder, PhotoInputs& into) {
    // A path that is not a directory is added as a photo even when it is missing, so the run can
    // report it.
    if (!QFileInfo(input).isDir()) {
        AddPhoto(input, QString(), QDir::cleanPath(input), into);
        return;
    }
    AddFolder(input, QString(), recursive, QFileInfo(outputFolder).canonicalFilePath(), into);
}

}  // namespace bildsiegel::cli
