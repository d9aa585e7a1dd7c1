#pragma once
// The menu entry that opens the program's home page. Until the project has a public home
// page (set at build time), it opens the user guide installed with the program.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace bildsiegel {

struct HomePageEntry {
    QString caption;  // what the entry opens, as the menu shows it
    QUrl url;         // empty when there is nothing to open
};

// Where the user guide may lie, most likely first: the installed copy, one beside the
// program, and the source tree's when run from a build folder.
QStringList UserGuideCandidates(const QString& programDir);

// The home page when one is given (caption: its host name), else the first user guide
// that exists (caption "Benutzerhandbuch (README.md)").
HomePageEntry ResolveHomePageEntry(const QString& homePage, const QStringList& guideCandidates);

// The entry for this build and installation.
HomePageEntry DefaultHomePageEntry();

// Opens an address with the desktop's default handler; returns whether it could.
using UrlOpener = std::function<bool(const QUrl&)>;
UrlOpener DesktopUrlOpener();

}  // namespace bildsiegel
