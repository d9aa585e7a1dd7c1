/*
 * Drives the preset bar: the list shows the stored preset names, choosing one reads its file and
 * hands it to the page through the apply callback, and saving writes the page's current settings
 * under a name the user gives. The bar keeps the loaded name and preset so settingsChanged can
 * compare them with the page and mark the entry with " *". Each successful load, save or delete
 * records the name in an INI file, which restoreLastUsed reads back. The dialogs are replaceable
 * callbacks. Without connectPage, loads change no page and saves write an empty Preset.
 */
#include "app/PresetBar.h"

#include "app/PlacedWidgets.h"
#include "presets/PresetStore.h"

#include <QComboBox>
#include <QDir>
#include <QStandardPaths>
#include <QApplication>
#include <QFontMetrics>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>

#include <algorithm>

namespace bildsiegel {

namespace {

// Key under which the last chosen or saved preset name is stored in the program's INI file.
const QString kLastUsedKey = QStringLiteral("Voreinstellung/zuletzt");

// ~/.config/Bildsiegel/Bildsiegel.ini, beside the presets' folder.
QString ProgramSettingsFile() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Bildsiegel/Bildsiegel.ini"));
}

// The dialog is as narrow as its field by itself, which cut its title off in the title bar.
std::optional<QString> AskForName(QWidget* parent, const QString& suggestion) {
    QInputDialog dialog(parent);
    dialog.setWindowTitle(PresetBar::tr("Voreinstellung speichern"));
    dialog.setLabelText(PresetBar::tr("Name der Voreinstellung:"));
    dialog.setTextValue(suggestion);
    const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
    // For example, a title 250 pixels wide gives max(360, 250 + 160) = 410 pixels.
    dialog.setMinimumWidth(std::max(360, title.horizontalAdvance(dialog.windowTitle()) + 160));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Surrounding spaces are dropped; only a cancel yields nullopt, so an empty answer still
    // reaches save's name check.
    return dialog.textValue().trimmed();
}

bool AskYesNo(QWidget* parent, const QString& question) {
    return QMessageBox::question(parent, QStringLiteral("Bildsiegel"), question) == QMessageBox::Yes;
}

void Complain(QWidget* parent, const QString& message) {
    QMessageBox::warning(parent, QStringLiteral("Bildsiegel"), message);
}

}  // namespace

PresetBar::PresetBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("presetBar"));
    presetLabel = AutoSizedLabel("presetLabel", this, {0, 0}, tr("Voreinstellung:"));
    presetList = PlaceNamed<QComboBox>("presetList", this, {0, 19, 190, 21});
    presetList->setPlaceholderText(tr("keine"));
    presetList->setToolTip(tr("Gespeicherte Einstellungen für Bildsiegel und Ausgabe"));
    savePresetButton = PlaceNamed<QPushButton>("savePresetButton", this, {196, 17, 95, 25},
                                               tr("Speichern …"));
    // The button grows past 95 pixels when its caption needs more, and the delete button and the
    // bar's width follow its right edge.
    savePresetButton->resize(std::max(95, savePresetButton->sizeHint().width()), 25);
    deletePresetButton = PlaceNamed<QPushButton>("deletePresetButton", this,
                                                 {savePresetButton->geometry().right() + 5, 17, 75, 25},
                                                 tr("Löschen"));
    Describe(presetList, tr("Voreinstellung"), presetList->toolTip());
    Describe(savePresetButton, {}, tr("Alle Einstellungen dieser Seite unter einem Namen speichern"));
    Describe(deletePresetButton, {}, tr("Die gewählte Voreinstellung löschen"));
    // geometry().right() is the last pixel column, hence the + 1 for the width.
    resize(deletePresetButton->geometry().right() + 1, 42);
    // Empty callbacks install the real dialogs, so the bar works before any are replaced.
    setDialogs({}, {}, {});
    // Starts with no entry chosen, which also disables the delete button.
    fillList({});
    // activated fires only on the user's choice, not when fillList sets the index.
    connect(presetList, &QComboBox::activated, this, &PresetBar::chosen);
    connect(savePresetButton, &QPushButton::clicked, this, &PresetBar::save);
    connect(deletePresetButton, &QPushButton::clicked, this, &PresetBar::remove);
}

void PresetBar::connectPage(std::function<Preset()> current, std::function<void(const Preset&)> apply) {
    current_ = std::move(current);
    apply_ = std::move(apply);
}

void PresetBar::setDialogs(NameDialog askName, Question confirm, Complaint complain) {
    askName_ = askName ? std::move(askName) : NameDialog(AskForName);
    confirm_ = confirm ? std::move(confirm) : Question(AskYesNo);
    complain_ = complain ? std::move(complain) : Complaint(Complain);
}

void PresetBar::fillList(const QString& select) {
    // Blocks the list's signals so clearing and refilling emits none of them.
    const QSignalBlocker blocker(presetList);
    presetList->clear();
    presetList->addItems(PresetNames());
    // findText gives -1 for an empty or unknown name, leaving no entry chosen and the placeholder
    // shown.
    presetList->setCurrentIndex(presetList->findText(select));
    deletePresetButton->setEnabled(presetList->currentIndex() >= 0);
}

void PresetBar::settingsChanged() {
    const int index = presetList->currentIndex();
    // Nothing to mark without a chosen entry, a loaded or saved name, or a connected page.
    if (index < 0 || loadedName_.isEmpty() || !current_)
        return;
    const bool modified = !(current_() == loaded_);
    presetList->setItemText(index, modified ? loadedName_ + QStringLiteral(" *") : loadedName_);
}

bool PresetBar::load(const QString& name, bool complainOnFailure) {
    Preset preset;
    // The file is read into a local, so a failed read leaves the loaded preset and the page as
    // they were.
    const imaging::Result read = ReadPreset(PresetPath(name), preset);
    if (!read) {
        if (complainOnFailure)
            complain_(window(), read.message);
        return false;
    }
    loadedName_ = name;
    loaded_ = preset;
    // Refilling drops any earlier " *"; settingsChanged below then compares the page, now set from
    // the preset, with it.
    fillList(name);
    if (apply_)
        apply_(preset);
    settingsChanged();
    remember(name);
    return true;
}

void PresetBar::restoreLastUsed() {
    const QString name = QSettings(ProgramSettingsFile(), QSettings::IniFormat).value(kLastUsedKey).toString();
    // A stored name that no longer passes the name check is ignored, and a preset that fails to
    // read is skipped without a message.
    if (!name.isEmpty() && PresetNameProblem(name).isEmpty())
        load(name, false);
}

void PresetBar::chosen(int index) {
    if (index < 0)
        return;
    QString name = presetList->itemText(index);
    // The marked entry's text is "name *", which names no file; it maps back to the loaded name,
    // so the preset is read and applied again.
    if (name == loadedName_ + QStringLiteral(" *"))  // choosing it again undoes the changes
        name = loadedName_;
    if (!load(name, true)) {
        fillList(loadedName_);  // the list goes back to what the controls show
        settingsChanged();
    }
}

void PresetBar::save() {
    // The loaded name is offered, so accepting it unchanged overwrites the same preset.
    const std::optional<QString> answer = askName_(window(), loadedName_);
    if (!answer)
        return;
    const QString name = *answer;
    if (const QString problem = PresetNameProblem(name); !problem.isEmpty()) {
        complain_(window(), problem);
        return;
    }
    // Only replacing a different existing preset asks first; saving under the loaded name does
    // not.
    if (name != loadedName_ && PresetNames().contains(name) &&
        !confirm_(window(), tr("Die Voreinstellung „%1“ gibt es schon. Ersetzen?").arg(name)))
        return;
    const Preset preset = current_ ? current_() : Preset{};
    if (const imaging::Result written = WritePreset(PresetPath(name), preset); !written) {
        complain_(window(), written.message);
        return;
    }
    // The written preset becomes the loaded one, so the list shows it without the marker.
    loadedName_ = name;
    loaded_ = preset;
    fillList(name);
    remember(name);
}

void PresetBar::remove() {
    const int index = presetList->currentIndex();
    // Deletes by the loaded name, not the entry's text, so a marked "Studio *" still deletes
    // "Studio".
    if (index < 0 || loadedName_.isEmpty())
        return;
    if (!confirm_(window(), tr("Die Voreinstellung „%1“ löschen?").arg(loadedName_)))
        return;
    if (const imaging::Result deleted = DeletePreset(loadedName_); !deleted) {
        complain_(window(), deleted.message);
        return;
    }
    // loaded_ keeps its old value, but settingsChanged ignores it while the name is empty.
    loadedName_.clear();
    fillList({});
    remember({});
}

void PresetBar::remember(const QString& name) {
    QSettings settings(ProgramSettingsFile(), QSettings::IniFormat);
    // An empty name removes the key, so after a delete restoreLastUsed finds nothing to load.
    if (name.isEmpty())
        settings.remove(kLastUsedKey);
    else
        settings.setValue(kLastUsedKey, name);
}

}  // namespace bildsiegel
