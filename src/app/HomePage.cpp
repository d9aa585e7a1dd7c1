/*
 * Chooses what the home-page menu entry opens: a web address with a host given at build time, or
 * else the first user guide file found among the candidate paths. It also supplies an opener that
 * hands addresses to the desktop.
 */
#include "app/HomePage.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

#ifndef BILDSIEGEL_HOMEPAGE_URL
#define BILDSIEGEL_HOMEPAGE_URL ""
#endif
#ifndef BILDSIEGEL_SOURCE_README
#define BILDSIEGEL_SOURCE_README ""
#endif

namespace bildsiegel {

QStringList UserGuideCandidates(const QString& programDir) {
    const QDir dir(programDir);
    QStringList list{
        QDir::cleanPath(dir.filePath(QStringLiteral("../share/doc/bildsiegel/README.md"))),
        dir.filePath(QStringLiteral("README.md")),
    };
    const QString source = QStringLiteral(BILDSIEGEL_SOURCE_README);
    // The source tree's copy is added only when the build names one.
    if (!source.isEmpty()) list.append(source);
    return list;
}

HomePageEntry ResolveHomePageEntry(const QString& homePage, const QStringList& guideCandidates) {
    const QUrl home(homePage.trimmed(), QUrl::StrictMode);
    // An address must have a host to count: a bare word parses as a relative URL without a host
    // and falls through to the guide.
    if (!homePage.trimmed().isEmpty() && home.isValid() && !home.host().isEmpty())
        return {home.host(), home};
    // If no candidate exists, the url stays empty, but the caption is set either way.
    HomePageEntry entry{QCoreApplication::translate("HomePage", "Benutzerhandbuch (README.md)"), {}};
    for (const QString& candidate : guideCandidates) {
        if (QFileInfo(candidate).isFile()) {
            entry.url = QUrl::fromLocalFile(QFileInfo(candidate).absoluteFilePath());
            break;
        }
    }
    return entry;
}

HomePageEntry DefaultHomePageEntry() {
    return ResolveHomePageEntry(QStringLiteral(BILDSIEGEL_HOMEPAGE_URL),
                               UserGuideCandidates(QCoreApplication::applicationDirPath()));
}

UrlOpener DesktopUrlOpener() {
    return [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

}  // namespace bildsiegel
