#pragma once
// What a list of paths handed to the window means: dropped on it, or given on the
// command line (a file manager's "Öffnen mit" passes the chosen files). The window shows
// one folder at a time, so the list becomes one folder to open and the photographs to
// choose in it; whatever cannot be used is named in a German sentence each.
//
// - A folder: it is opened, and its first photograph chosen as when it is picked in the tree.
// - Photographs: the folder of the first is opened and those of them that lie in it are
//   chosen. Photographs in other folders are not chosen and named; choosing across folders
//   would need a choice the thumbnail grid cannot show.
// - Only the first folder or photograph decides which folder opens; a second folder is
//   named and left closed. Photographs given with a folder and lying in it are chosen.
// - A path that does not exist, a file the program cannot read, or one that is no photograph
//   it reads is named and left out.

#include <QString>
#include <QStringList>

namespace bildsiegel {

struct PhotosToOpen {
    QString folder;       // absolute; empty when nothing in the list can be opened
    QStringList photos;   // absolute paths inside `folder`; empty for the folder's own first photograph
    QStringList problems; // one sentence per path left out
};

PhotosToOpen ResolvePhotoPaths(const QStringList& paths);

// The paths given to the program: every argument after the program's name, relative ones
// taken from `workingFolder`, "file://" addresses as their local paths; a "--" that ends
// the options is dropped.
QStringList PathsFromArguments(const QStringList& arguments, const QString& workingFolder);

}  // namespace bildsiegel
