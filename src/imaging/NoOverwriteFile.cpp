#include "imaging/NoOverwriteFile.h"

#include "imaging/SystemErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>  // renameat2 (glibc, _GNU_SOURCE)
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <iterator>
#include <mutex>

namespace bildsiegel::imaging {

using detail::ForDisplay;

namespace detail {

WriteReport Failed(const QString& message) {
    return {WriteOutcome::Failed, Result::failure(message), {}, {}};
}

WriteReport Exists() {
    return {WriteOutcome::AlreadyExists, Result::success(), {}, {}};
}

// The operating system's refusal to write `target`, by its kind: a full disk reads
// differently from a missing permission in every language.
WriteReport WriteError(const QString& target, int error, const QString& folder) {
    Problem problem{ProblemCode::WriteFailed, target, error};
    if (error == ENOSPC || error == EDQUOT)
        problem.code = ProblemCode::DiskFull;
    else if (error == EACCES || error == EPERM) {
        problem.code = ProblemCode::PermissionDenied;
        problem.detail = folder;
    }
    return {WriteOutcome::Failed, Result::failure(std::move(problem)), {}, {}};
}

}  // namespace detail

namespace {

using detail::WriteError;
using detail::Exists;
using detail::Failed;

// Writes all of `bytes` to `fd` and makes them durable; errno on failure, else 0.
int WriteAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t done = ::write(fd, data, static_cast<size_t>(std::min<qint64>(left, qint64(1) << 30)));
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (done == 0)
            return ENOSPC;
        data += done;
        left -= done;
    }
    if (::fsync(fd) != 0 && errno != EINVAL)  // EINVAL: a file system without fsync
        return errno;
    return 0;
}

// Closes a descriptor and reports a delayed write error (NFS reports them here).
int CloseChecked(int fd) {
    return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

constexpr char kTemporaryPrefix[] = ".bildsiegel-";
constexpr char kTemporarySuffix[] = ".tmp";
constexpr int kTemporaryRandomLength = 10;
constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// The temporary file's name in the target's folder; hidden, and recognisable should
// the process be killed in the middle.
QByteArray TemporaryName(const QByteArray& folder) {
    QByteArray name = folder;
    if (!name.endsWith('/'))
        name += '/';
    name += kTemporaryPrefix;
    for (int i = 0; i < kTemporaryRandomLength; ++i)
        name += kAlphabet[QRandomGenerator::global()->bounded(int(sizeof(kAlphabet) - 1))];
    name += kTemporarySuffix;
    return name;
}

bool IsTemporaryName(const char* name) {
    const QByteArray n(name);
    const qsizetype prefix = qsizetype(sizeof(kTemporaryPrefix) - 1);
    const qsizetype suffix = qsizetype(sizeof(kTemporarySuffix) - 1);
    if (n.size() != prefix + kTemporaryRandomLength + suffix || !n.startsWith(kTemporaryPrefix) ||
        !n.endsWith(kTemporarySuffix))
        return false;
    for (qsizetype i = prefix; i < prefix + kTemporaryRandomLength; ++i)
        if (!std::strchr(kAlphabet, n[i]))
            return false;
    return true;
}

// Creates a fresh temporary file in `folder` and locks it, so that a cleanup by another
// run leaves it alone while it is written; the descriptor, or -1 with errno set.
int CreateTemporary(const QByteArray& folder, QByteArray& name) {
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        name = TemporaryName(folder);
        fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    // Without locks (some network file systems) the age alone protects a file being written.
    if (fd >= 0)
        ::flock(fd, LOCK_EX | LOCK_NB);
    return fd;
}

// Makes the folder entry of a file just moved into place durable; errno on failure, else 0.
int SyncFolder(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = 0;
    // EINVAL: a file system that cannot sync a folder; nothing more can be done there.
    if (::fsync(fd) != 0 && errno != EINVAL)
        error = errno;
    ::close(fd);
    return error;
}

// Writes all of `bytes` and closes `fd` (a network file system reports late errors on
// closing); the first error, or 0.
int WriteAndClose(int fd, const QByteArray& bytes) {
    const int error = WriteAll(fd, bytes);
    const int closeError = CloseChecked(fd);
    return error != 0 ? error : closeError;
}

// The names a file may go under, in the order they are tried: the target alone, or with
// NameConflict::NewName the target and then "NAME (2).EXT", "NAME (3).EXT", ...
class CandidateNames {
public:
    CandidateNames(const QString& target, NameConflict onConflict) : target_(target), onConflict_(onConflict) {}

    QString current() const { return number_ == 1 ? target_ : NumberedName(target_, number_); }
    // Moves on to the next name; false when there is none (Skip, or the numbers ran out).
    bool advance() {
        if (onConflict_ == NameConflict::Skip || number_ >= kLastNumber)
            return false;
        ++number_;
        return true;
    }

private:
    static constexpr int kLastNumber = 9999;
    QString target_;
    NameConflict onConflict_;
    int number_ = 1;
};

WriteReport WrittenTo(const QString& path) {
    return {WriteOutcome::Written, Result::success(), path, {}};
}

// With NewName, every number up to the last one is taken: a failure, not a skip, since
// the user asked for the file to be written.
WriteReport TakenOrExhausted(const CandidateNames& names, NameConflict onConflict) {
    if (onConflict == NameConflict::Skip)
        return Exists();
    return {WriteOutcome::Failed, Result::failure(Problem{ProblemCode::NamesExhausted, names.current()}), {}, {}};
}

// Last resort for file systems that can neither rename without replacing nor link
// (some FUSE and network file systems): the finished temporary file is moved to the
// first name that is free, checked right before a plain rename. Writing into the final
// name instead would leave half a photo under it after a crash, which the next run then
// skips as done. Between the check and the rename another program may take the name and
// lose its file to ours: a small window this file system leaves no way to close. Our own
// workers never race in it: the check and the rename are one step for this process.
WriteReport MoveByCheckedRename(const QByteArray& temporary, CandidateNames& names, NameConflict onConflict) {
    static std::mutex checkedRename;
    const std::lock_guard lock(checkedRename);
    for (;;) {
        const QString shownTarget = names.current();
        const QByteArray target = QFile::encodeName(shownTarget);
        struct stat existing {};
        int error = 0;
        if (::lstat(target.constData(), &existing) == 0)
            error = EEXIST;
        else if (errno != ENOENT)
            error = errno;
        else if (::rename(temporary.constData(), target.constData()) == 0)
            return WrittenTo(shownTarget);
        else
            error = errno;
        if (error == EEXIST && names.advance())
            continue;
        ::unlink(temporary.constData());
        if (error == EEXIST)
            return TakenOrExhausted(names, onConflict);
        return WriteError(shownTarget, error);
    }
}

bool IsNameTakenError(int error) {
    return error == EEXIST || error == ENOTEMPTY || error == EISDIR;
}

// Moves the finished temporary file to the first candidate name that is still free;
// each attempt is itself the no-overwrite move, so a name is never checked and then
// taken by someone else in between.
WriteReport MoveIntoPlace(const QByteArray& temporary, CandidateNames& names, NameConflict onConflict) {
    for (;;) {
        const QString shownTarget = names.current();
        const QByteArray target = QFile::encodeName(shownTarget);
        if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
            return WrittenTo(shownTarget);
        int error = errno;
        if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) {
            // No RENAME_NOREPLACE on this file system: a hard link refuses a taken name too.
            if (::link(temporary.constData(), target.constData()) == 0) {
                ::unlink(temporary.constData());
                return WrittenTo(shownTarget);
            }
            error = errno;
            if (error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK)
                return MoveByCheckedRename(temporary, names, onConflict);
        }
        if (IsNameTakenError(error) && names.advance())
            continue;
        ::unlink(temporary.constData());
        if (IsNameTakenError(error))
            return TakenOrExhausted(names, onConflict);
        return WriteError(shownTarget, error);
    }
}


}  // namespace

namespace detail {

WriteReport WriteBytesNoOverwrite(const QString& targetPath, NameConflict onConflict, const QByteArray& bytes) {
    const QString folder = QFileInfo(targetPath).absolutePath();
    const QByteArray folderName = QFile::encodeName(folder);

    QByteArray temporary;
    const int fd = CreateTemporary(folderName, temporary);
    if (fd < 0) {
        const int error = errno;
        return WriteError(targetPath, error, folder);
    }

    if (const int error = WriteAndClose(fd, bytes); error != 0) {
        ::unlink(temporary.constData());
        return WriteError(targetPath, error);
    }
    CandidateNames names(targetPath, onConflict);
    WriteReport report = MoveIntoPlace(temporary, names, onConflict);
    if (report.outcome == WriteOutcome::Written) {
        if (const int error = SyncFolder(folderName); error != 0) {
            // The name may not survive a power cut: take the file back rather than say "ok".
            ::unlink(QFile::encodeName(report.writtenPath).constData());
            return WriteError(report.writtenPath, error);
        }
    }
    return report;
}

}  // namespace detail

namespace {

Result FolderUnusable(const QString& folder, int error) {
    const bool full = error == ENOSPC || error == EDQUOT;
    return Result::failure(
        Problem{full ? ProblemCode::OutputFolderFull : ProblemCode::OutputFolderUnusable, folder, error});
}

}  // namespace

Result CheckOutputFolder(const QString& folder) {
    if (folder.isEmpty())
        return Result::failure(QStringLiteral("Es wurde kein Zielordner angegeben."));
    const QByteArray name = QFile::encodeName(folder);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0) {
        const int error = errno;
        if (error == ENOENT)
            return Result::failure(Problem{ProblemCode::OutputFolderMissing, folder});
        return FolderUnusable(folder, error);
    }
    if (!S_ISDIR(info.st_mode))
        return Result::failure(Problem{ProblemCode::OutputFolderNotAFolder, folder});

    // Creating a file answers for permissions, a read-only or immutable folder and a lack
    // of file entries alike; the name is a temporary one, so a crash right here leaves
    // nothing a later run would not clean up.
    QByteArray probe;
    const int fd = CreateTemporary(name, probe);
    if (fd < 0)
        return FolderUnusable(folder, errno);
    ::close(fd);
    ::unlink(probe.constData());

    struct statvfs space {};
    if (::statvfs(name.constData(), &space) == 0 && space.f_bavail == 0)
        return FolderUnusable(folder, ENOSPC);
    return Result::success();
}

int RemoveStaleTemporaries(const QString& folder, int minimumAge) {
    const int folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return 0;
    DIR* listing = ::fdopendir(folderFd);
    if (!listing) {
        ::close(folderFd);
        return 0;
    }
    int removed = 0;
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(listing)) {
        if (!IsTemporaryName(entry->d_name))
            continue;
        constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
        int fd = ::openat(folderFd, entry->d_name, O_RDWR | kFlags);
        if (fd < 0 && errno == EACCES)
            fd = ::openat(folderFd, entry->d_name, O_RDONLY | kFlags);
        if (fd < 0)
            continue;
        struct stat opened {};
        struct stat named {};
        // Locked: another run is writing it. A file without a lock may still be fresh
        // from a writer that could not lock it, or about to be moved into place: only an
        // old one is left over.
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && now - opened.st_mtime >= minimumAge &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(folderFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino && ::unlinkat(folderFd, entry->d_name, 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(listing);
    return removed;
}

bool NameTaken(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString OutputPathFor(const QString& outputFolder, const QString& photoPath) {
    const QString name = QFileInfo(photoPath).fileName();
    if (outputFolder.isEmpty())
        return name;
    if (outputFolder.endsWith(QLatin1Char('/')) || outputFolder.endsWith(QDir::separator()))
        return outputFolder + name;
    return outputFolder + QLatin1Char('/') + name;
}

QString NumberedName(const QString& path, int number) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A name without extension, or one that is all extension (".profile"), is numbered at its end.
    const bool hasExtension = dot > 0;
    const QString stem = hasExtension ? name.left(dot) : name;
    const QString extension = hasExtension ? name.mid(dot) : QString();
    const QString numbered = QStringLiteral("%1 (%2)%3").arg(stem).arg(number).arg(extension);
    return path.left(path.size() - name.size()) + numbered;
}

}  // namespace bildsiegel::imaging
