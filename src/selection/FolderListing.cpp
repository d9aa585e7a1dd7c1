#include "selection/FolderListing.h"

#include "imaging/ImageFormats.h"

#include <QCollator>
#include <QDir>
#include <QLocale>

#include <algorithm>

namespace bildsiegel::selection {

QStringList ListImageFiles(const QString& folder) {
    if (folder.isEmpty()) return {};
    // QDir leaves out hidden entries unless asked, and System excludes sockets, fifos and
    // broken links; Files excludes folders. No per-file stat beyond what readdir gives.
    const QStringList all = QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    QStringList images;
    images.reserve(all.size());
    for (const QString& name : all) {
        if (imaging::IsSupportedImageName(name)) images.append(name);
    }
    NaturalSort(images);
    return images;
}

void NaturalSort(QStringList& names) {
    // The "C" locale collates by code point and ignores numbers and case; a program with
    // a German interface then sorts the German way.
    QLocale locale;
    if (locale.language() == QLocale::C) locale = QLocale(QLocale::German, QLocale::Germany);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setIgnorePunctuation(false);
    // Sort keys make a thousand names cheap to order; the byte-wise tie-break keeps the
    // order of names the collator calls equal ("A.jpg", "a.jpg") the same on every run.
    struct Keyed {
        QCollatorSortKey key;
        QString name;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(names.size());
    for (const QString& n : names) keyed.push_back({collator.sortKey(n), n});
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        const int c = a.key.compare(b.key);
        if (c != 0) return c < 0;
        return a.name < b.name;
    });
    for (qsizetype i = 0; i < names.size(); ++i) names[i] = keyed[size_t(i)].name;
}

}  // namespace bildsiegel::selection
