#include "language/UiLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace bildsiegel {

namespace {
UiLanguage installed = UiLanguage::German;
}  // namespace

UiLanguage ChooseUiLanguage(const QStringList& preferredLanguages) {
    if (preferredLanguages.isEmpty()) return UiLanguage::German;
    const QString first = preferredLanguages.front();
    // "en", "en-GB", "en_US"; not "eo" or the C locale.
    const bool english = first.compare(QLatin1String("en"), Qt::CaseInsensitive) == 0 ||
                         first.startsWith(QLatin1String("en-"), Qt::CaseInsensitive) ||
                         first.startsWith(QLatin1String("en_"), Qt::CaseInsensitive);
    return english ? UiLanguage::English : UiLanguage::German;
}

UiLanguage SystemUiLanguage() { return ChooseUiLanguage(QLocale::system().uiLanguages()); }

bool InstallTranslators(UiLanguage language) {
    QCoreApplication* app = QCoreApplication::instance();
    const QLocale locale = language == UiLanguage::English ? QLocale(QLocale::English, QLocale::system().territory())
                                                           : QLocale(QLocale::German, QLocale::Germany);
    QLocale::setDefault(locale);
    installed = language;
    bool complete = true;
    // Qt's own texts: its English is built in, qtbase_en adds only plural forms.
    auto* qt = new QTranslator(app);
    if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    else
        complete = language == UiLanguage::English;  // nothing lost: Qt's source texts are English
    if (language == UiLanguage::German) return complete;  // the program's source texts are German
    auto* own = new QTranslator(app);
    if (own->load(QStringLiteral(":/translations/bildsiegel_en.qm")))
        QCoreApplication::installTranslator(own);
    else
        complete = false;
    return complete;
}

UiLanguage InstalledUiLanguage() { return installed; }

}  // namespace bildsiegel
