/*
 * Maps preset names to files in one folder under the user's generic configuration location and
 * back. PresetNames lists the files whose stem passes PresetNameProblem, PresetPath adds the
 * ".ini" ending, and PresetPathFor decides whether an argument is a name or already a path.
 * Messages for the user come through tr in the PresetStore context.
 */
#include "presets/PresetStore.h"

#include <QCoreApplication>
#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace bildsiegel {

namespace {

// The context of this file's texts in the translations.
class Texts {
    Q_DECLARE_TR_FUNCTIONS(PresetStore)
};

const QString kExtension = QStringLiteral(".ini");
constexpr qsizetype kMaxNameBytes = 200;

}  // namespace

QString PresetFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Bildsiegel/Voreinstellungen"));
}

QStringList PresetNames() {
    QStringList names;
    const QFileInfoList files =
        QDir(PresetFolder()).entryInfoList({QStringLiteral("*") + kExtension}, QDir::Files | QDir::Readable);
    for (const QFileInfo& file : files) {
        const QString name = file.fileName().chopped(kExtension.size());
        // Files whose stem PresetNameProblem would refuse, such as ".hidden.ini", are left out of
        // the list.
        if (PresetNameProblem(name).isEmpty())
            names << name;
    }
    // Numeric mode sorts "Preset 2" before "Preset 10", and case is ignored, so "abend" and
    // "Abend" sit together.
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(), collator);
    return names;
}

QString PresetPath(const QString& name) { return QDir(PresetFolder()).filePath(name + kExtension); }

QString PresetNameProblem(const QString& name) {
    if (name.trimmed().isEmpty())
        return Texts::tr("Die Voreinstellung braucht einen Namen.");
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return Texts::tr("Der Name „%1“ darf keinen Schrägstrich enthalten.").arg(name);
    if (name.startsWith(QLatin1Char('.')))
        return Texts::tr("Der Name „%1“ darf nicht mit einem Punkt beginnen.").arg(name);
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return Texts::tr("Der Name darf keine Steuerzeichen enthalten.");
    // Counted in UTF-8 bytes, not characters: 100 copies of "ü" take 200 bytes and pass, 101 take
    // 202 and fail.
    if (name.toUtf8().size() > kMaxNameBytes)
        return Texts::tr("Der Name „%1“ ist zu lang.").arg(name);
    return {};
}

QString PresetPathFor(const QString& nameOrFile) {
    // Either test makes it a path: "Urlaub" becomes PresetPath("Urlaub"), while "urlaub.INI" (the
    // ending compared without case) or "./urlaub" is returned as given.
    if (nameOrFile.contains(QLatin1Char('/')) || nameOrFile.endsWith(kExtension, Qt::CaseInsensitive))
        return nameOrFile;
    return PresetPath(nameOrFile);
}

imaging::Result DeletePreset(const QString& name) {
    QFile file(PresetPath(name));
    // A file that is already gone counts as deleted; only a failed remove with the file still
    // there is an error.
    if (!file.remove() && file.exists())
        return imaging::Result::failure(QStringLiteral("Die Voreinstellung „%1“ kann nicht gelöscht werden: %2.")
                                            .arg(name, file.errorString()));
    return imaging::Result::success();
}

}  // namespace bildsiegel
