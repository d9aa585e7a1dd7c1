/*
 * Turns a watched folder into batches of finished photos. The constructor watches the folder (and
 * with `recursive` its subfolders), and a change only sets `changed_`. Each arrived() relists the
 * tree through AddInput when a change was flagged, on the first call, or after rescanMs. It then
 * checks every waiting file's size, time and writers, and releases the ones that are whole.
 * `handedOut_` holds the size and time each path had when released, so a path comes out again only
 * after it is replaced. A caller alternates arrived() and wait(), which sleeps until the settle
 * time runs out or the folder changes.
 */
#include "cli/HotFolder.h"

#include "cli/CommandLine.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace bildsiegel::cli {

// A leading dot counts whatever the ending, so ".IMG_1.jpg" is skipped. The endings compare
// without case, so "IMG_1.JPG.PART" is skipped too.
bool IsTemporaryName(const QString& fileName) {
    if (fileName.startsWith(QLatin1Char('.')))
        return true;
    for (const char* ending : {".part", ".tmp", ".crdownload"})
        if (fileName.endsWith(QLatin1String(ending), Qt::CaseInsensitive))
            return true;
    return false;
}

Writers WritersOf(const QString& path) {
    // Read-only is the mode a read lease needs. O_NONBLOCK keeps the open from blocking on a
    // special file, and O_NOCTTY keeps a terminal from becoming the controlling one.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return Writers::Unknown;
    Writers writers = Writers::Unknown;
    // Linux grants a read lease only when no process has the file open for writing. Any other
    // failure than EAGAIN (another user's file, a file system without leases) leaves Unknown.
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
        // Given back at once: a writer opening the file now waits only for this.
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
        writers = Writers::None;
    } else if (errno == EAGAIN) {
        writers = Writers::Some;
    }
    ::close(fd);
    return writers;
}

QString HotFolderProblem(const QString& folder, const QString& outputFolder) {
    // canonicalFilePath() is empty for a path that does not exist, so a missing folder yields no
    // problem here.
    const QString watched = QFileInfo(folder).canonicalFilePath();
    const QString output = QFileInfo(outputFolder).canonicalFilePath();
    if (watched.isEmpty() || output.isEmpty())
        return {};
    // The '/' keeps prefixes apart: output "/a" holds watched "/a/in", but not "/ab".
    if (watched == output || watched.startsWith(output + QLatin1Char('/')))
        return CommandLine::tr("Der Zielordner „%1“ darf den beobachteten Ordner „%2“ nicht enthalten: "
                               "die Ergebnisse kämen als neue Fotos wieder herein.")
            .arg(QDir::toNativeSeparators(outputFolder), QDir::toNativeSeparators(folder));
    return {};
}

HotFolderTiming HotFolderTimingFromEnvironment() {
    HotFolderTiming timing;
    bool ok = false;
    // `ok` is false when the variable is unset or not a number. A value outside 10 to 60000 ms
    // keeps the default of 250.
    const int settle = qEnvironmentVariableIntValue("BILDSIEGEL_WATCH_POLL_MS", &ok);
    if (ok && settle >= 10 && settle <= 60000)
        timing.settleMs = settle;
    return timing;
}

HotFolder::HotFolder(const QString& folder, bool recursive, const QString& outputFolder, HotFolderTiming timing)
    : folder_(folder), recursive_(recursive), outputFolder_(outputFolder), timing_(timing) {
    // A change only starts a look; what changed is found by listing the folder.
    QObject::connect(&watcher_, &QFileSystemWatcher::directoryChanged, [this] { changed_ = true; });
    // The clock starts before the first look, so `since` and `lastListing_` share one origin.
    clock_.start();
    watchFolders();
}

void HotFolder::watchFolders() {
    QStringList folders{folder_};
    if (recursive_) {
        // Canonical paths are compared, so the output folder is left out even when the tree
        // reaches it under another spelling.
        const QString skipped = QFileInfo(outputFolder_).canonicalFilePath();
        QDirIterator it(folder_, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (QFileInfo(path).canonicalFilePath() != skipped)
                folders << path;
        }
    }
    // Only paths not yet watched are added, so a relisting that calls this again does not add a
    // folder twice.
    const QStringList watched = watcher_.directories();
    QStringList added;
    for (const QString& path : folders)
        if (!watched.contains(path))
            added << path;
    if (!added.isEmpty())
        watcher_.addPaths(added);  // a folder it cannot watch is still looked at by the rescan
}

void HotFolder::listFolder() {
    PhotoInputs listed;
    // A fresh PhotoInputs is used, so its duplicate filter starts empty and every file in the tree
    // is listed again.
    AddInput(folder_, recursive_, outputFolder_, listed);
    // Known candidates keep their size, time and `since`, so a file's settle progress survives a
    // relisting.
    QHash<QString, Candidate> before;
    for (const Candidate& candidate : std::as_const(waiting_))
        before.insert(candidate.path, candidate);
    // The list is rebuilt in listing order; a path no longer listed drops out here.
    waiting_.clear();
    for (qsizetype i = 0; i < listed.files.size(); ++i) {
        const QString& path = listed.files.at(i);
        // A file under a temporary name shows up once it is renamed to its final name.
        if (IsTemporaryName(QFileInfo(path).fileName()))
            continue;
        const auto known = before.constFind(path);
        // files, subfolders and keys are parallel lists, so one index serves all three.
        waiting_ << (known != before.constEnd() ? *known : Candidate{path, listed.subfolders.at(i), listed.keys.at(i)});
    }
    if (recursive_)
        watchFolders();  // new subfolders
}

PhotoInputs HotFolder::arrived() {
    const qint64 now = clock_.elapsed();
    // Example with rescanMs 5000: after a listing at 100 ms, a call at 5200 ms relists even
    // without a change.
    if (changed_ || lastListing_ < 0 || now - lastListing_ >= timing_.rescanMs) {
        // The flag is cleared before listing, so a change the watcher reports afterwards causes
        // another look.
        changed_ = false;
        lastListing_ = now;
        listFolder();
    }
    PhotoInputs ready;
    const qint64 wallClock = QDateTime::currentMSecsSinceEpoch();
    // `i` advances only when a candidate stays, because removeAt shifts the rest down.
    for (qsizetype i = 0; i < waiting_.size();) {
        Candidate& candidate = waiting_[i];
        const QFileInfo info(candidate.path);
        if (!info.exists()) {
            waiting_.removeAt(i);
            continue;
        }
        const qint64 size = info.size();
        const qint64 modified = info.lastModified().toMSecsSinceEpoch();
        const auto handed = handedOut_.constFind(candidate.path);
        // The same size and time as when the file was released means it is the file already handed
        // out. A replacement differs in one of them and passes.
        if (handed != handedOut_.constEnd() && *handed == std::pair{size, modified}) {
            waiting_.removeAt(i);
            continue;
        }
        // A new candidate starts with size -1, so its first look always records values and starts
        // its settle time at `now`.
        if (size != candidate.size || modified != candidate.modified) {
            candidate.size = size;
            candidate.modified = modified;
            candidate.since = now;
        }
        // Whole: nobody writes it, and it is unchanged for the settle time. Where writers
        // cannot be seen, two looks a settle time apart must agree; where they can, a file
        // last written a settle time ago (one renamed into place, one there before the
        // start) needs no second look.
        const bool quiet = now - candidate.since >= timing_.settleMs;
        bool whole = false;
        // Example with settleMs 250: a file first seen at 1000 ms that was last modified ten
        // seconds ago asks about writers at once. With None it is released now; with Unknown it
        // waits until 1250 ms.
        if (quiet || wallClock - modified >= timing_.settleMs) {
            const Writers writers = WritersOf(candidate.path);
            // With Some, the file stays waiting whether it is quiet or not.
            whole = writers == Writers::None || (writers == Writers::Unknown && quiet);
        }
        if (!whole) {
            ++i;
            continue;
        }
        ready.files << candidate.path;
        ready.subfolders << candidate.subfolder;
        ready.keys << candidate.key;
        // The size and time are recorded as released, which the check above compares against on
        // later calls.
        handedOut_.insert(candidate.path, {size, modified});
        waiting_.removeAt(i);
    }
    return ready;
}

void HotFolder::wait() {
    QEventLoop loop;
    // The timer belongs to the loop, so it quits the loop after one settle time.
    QTimer::singleShot(timing_.settleMs, &loop, &QEventLoop::quit);
    const QMetaObject::Connection changed =
        QObject::connect(&watcher_, &QFileSystemWatcher::directoryChanged, &loop, &QEventLoop::quit);
    // When a change is already flagged, no wait is needed: the next arrived() looks at once.
    if (!changed_)
        loop.exec();
    QObject::disconnect(changed);
}

}  // namespace bildsiegel::cli
