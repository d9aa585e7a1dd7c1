/*
 * Turns paths from outside the window into one folder, the photographs chosen in it, and messages
 * about everything that was dropped. ResolvePhotoPaths takes the first usable folder or
 * photograph's folder as the folder. It checks each later entry against that folder, and it
 * collects a problem text for each entry it does not use. PathsFromArguments prepares command-line
 * arguments for it: it converts file URLs and makes the remaining paths absolute against the
 * working folder.
 */
#include "app/PhotoPaths.h"

#include "imaging/ImageFormats.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace bildsiegel {

namespace {

// The context of this file's texts in the translations.
class PhotoPaths {
    Q_DECLARE_TR_FUNCTIONS(PhotoPaths)
};

QString Shown(const QString& path) { return QDir::toNativeSeparators(path); }

// Why `file` cannot be chosen as a photograph; empty when it can.
QString PhotoProblem(const QFileInfo& file) {
    // The checks run in order: existence first, then the file name's type, then readability. Only
    // the first failing check is reported.
    if (!file.exists()) return PhotoPaths::tr("„%1“ gibt es nicht.").arg(Shown(file.filePath()));
    if (!imaging::IsSupportedImageName(file.fileName()))
        return PhotoPaths::tr("„%1“ ist kein Foto, das Bildsiegel lesen kann.").arg(Shown(file.filePath()));
    if (!file.isReadable()) return PhotoPaths::tr("„%1“ kann nicht gelesen werden.").arg(Shown(file.filePath()));
    return {};
}

QString SameFolderKey(const QString& folder) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // The canonical path resolves symbolic links but is empty for a path that does not exist, so
    // the cleaned path is used as a fallback.
    return canonical.isEmpty() ? QDir::cleanPath(folder) : canonical;
}

}  // namespace

PhotosToOpen ResolvePhotoPaths(const QStringList& paths) {
    PhotosToOpen open;
    for (const QString& path : paths) {
        const QFileInfo entry(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
        if (entry.isDir()) {
            // Only the first usable folder is kept. An unreadable folder is reported and skipped
            // without being taken, so a later folder can still become the folder.
            if (open.folder.isEmpty()) {
                if (!entry.isReadable() || !entry.isExecutable()) {
                    open.problems
                        << PhotoPaths::tr("Der Ordner „%1“ kann nicht gelesen werden.").arg(Shown(entry.filePath()));
                    continue;
                }
                open.folder = entry.filePath();
            } else {
                open.problems << PhotoPaths::tr("„%1“ wurde nicht geöffnet: es wird immer nur ein Ordner gezeigt.")
                                     .arg(Shown(entry.filePath()));
            }
            continue;
        }
        if (const QString problem = PhotoProblem(entry); !problem.isEmpty()) {
            open.problems << problem;
            continue;
        }
        // The first acceptable photograph fixes the folder when none is set yet. For ["/a/x.jpg",
        // "/b"], the folder is /a and /b is reported as a second folder.
        if (open.folder.isEmpty()) open.folder = entry.absolutePath();
        // The two folders are compared by their resolved form, so a photograph reached through a
        // symbolic link to the same folder still counts.
        if (SameFolderKey(entry.absolutePath()) == SameFolderKey(open.folder))
            open.photos << entry.filePath();
        else
            open.problems << PhotoPaths::tr("„%1“ liegt nicht im Ordner „%2“ und wurde nicht gewählt.")
                                 .arg(Shown(entry.filePath()), Shown(open.folder));
    }
    return open;
}

QStringList PathsFromArguments(const QStringList& arguments, const QString& workingFolder) {
    QStringList paths;
    const QDir base(workingFolder);
    // The loop starts at 1 because the first argument is the program itself. "--" is skipped
    // wherever it appears.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QStringLiteral("--")) continue;
        // A "file:" argument becomes its local path. A URL without a local path gives an empty
        // string, and that argument is dropped.
        const QString local = argument.startsWith(QStringLiteral("file:")) ? QUrl(argument).toLocalFile() : argument;
        if (!local.isEmpty()) paths << QDir::cleanPath(base.absoluteFilePath(local));
    }
    return paths;
}

}  // namespace bildsiegel
