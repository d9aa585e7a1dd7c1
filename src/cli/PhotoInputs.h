#pragma once
// Which photos one call of the tool works on, from its arguments and file lists.

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

namespace bildsiegel::cli {

struct PhotoInputs {
    QStringList files;
    // Per photo, the folder below the output folder it is written to ("" = the output
    // folder itself): a photo found by --recursive keeps its place in the tree.
    QStringList subfolders;
    // Per photo, its path as the call names it, which --shard hashes: below a folder given,
    // relative to that folder ("2024/IMG_0001.jpg"); a photo given itself, as given, cleaned
    // ("./a.jpg" is "a.jpg"). The same on every machine that is given the same tree.
    QStringList keys;
    // The photographs listed so far (SamePhotoKey): one listed again is left out.
    QSet<QString> listed;
};

// A --files-from list: one path a line (a line's closing carriage return dropped, as lists
// written on Windows carry one), or separated by NUL bytes. Empty entries are skipped.
// File names are bytes on Linux; they are decoded as the file system names them.
QStringList SplitFileList(const QByteArray& bytes, bool nullSeparated);

// Adds one argument: a photo as it is (a missing or unreadable one gets its error row in
// the run), a folder as the photos in it in the order the window lists them. A photo
// already listed (the same file by another path too) is not added again. With
// `recursive`, a folder's subfolders follow, depth first and in the same order; hidden
// folders and links to folders are not entered, nor is `outputFolder` should it lie
// inside the tree (a second run would otherwise watermark the first one's results).
void AddInput(const QString& input, bool recursive, const QString& outputFolder, PhotoInputs& into);

}  // namespace bildsiegel::cli
