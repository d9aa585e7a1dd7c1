#pragma once
// The hot folder of --watch: hands out every photo in a folder once it has arrived whole,
// those already there first. Whether one was done before is not its business: the batch
// run skips a photo whose output name is taken, so the output folder is what survives a
// restart.

#include "cli/PhotoInputs.h"

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>

namespace bildsiegel::cli {

// Partial downloads and copies under a temporary name (".part", ".tmp", ".crdownload")
// and hidden files: a program writing them renames them into place when done.
bool IsTemporaryName(const QString& fileName);

enum class Writers { None, Some, Unknown };

// Whether any process has the file open for writing, told by a read lease, which the kernel
// grants only to a file nobody writes. Unknown where no lease is to be had: a file of
// another user, a network file system, a file that cannot be opened.
Writers WritersOf(const QString& path);

// Why results written to `outputFolder` would come back in as photos to watch: the output
// folder is the watched one, or holds it. Empty when they cannot. (An output folder inside
// the watched tree is left out of it.)
QString HotFolderProblem(const QString& folder, const QString& outputFolder);

struct HotFolderTiming {
    int settleMs = 250;    // a file unchanged this long, with no writer seen, is whole
    int rescanMs = 5000;   // a full look without a change noticed (network file systems)
};

// The timing, with BILDSIEGEL_WATCH_POLL_MS (10 to 60000) replacing the settle time; the
// tests shorten it so as not to wait.
HotFolderTiming HotFolderTimingFromEnvironment();

class HotFolder {
public:
    // `outputFolder` is never entered, should it lie inside the tree.
    HotFolder(const QString& folder, bool recursive, const QString& outputFolder, HotFolderTiming timing);

    // The photos that have arrived whole since the last call, in the order the folder lists
    // them; each path once, again only once it has been replaced by another file.
    PhotoInputs arrived();

    // Returns after one settle time, or sooner when the folder changes.
    void wait();

private:
    struct Candidate {
        QString path, subfolder, key;
        qint64 size = -1;
        qint64 modified = -1;
        qint64 since = 0;  // on the clock, when this size and time were first seen
    };
    void listFolder();
    void watchFolders();

    QString folder_;
    bool recursive_;
    QString outputFolder_;
    HotFolderTiming timing_;
    QFileSystemWatcher watcher_;
    QElapsedTimer clock_;
    qint64 lastListing_ = -1;
    bool changed_ = true;
    QList<Candidate> waiting_;                          // in the folder's order
    QHash<QString, std::pair<qint64, qint64>> handedOut_;  // path: size, time
};

}  // namespace bildsiegel::cli
