#pragma once
// "Voreinstellung: [list] [Speichern …] [Löschen]" on the watermark page. Choosing a preset
// hands it to the page, which sets every control; a setting changed since shows the
// preset as modified ("Studio *"). The preset last chosen or saved is remembered.

#include "presets/Preset.h"

#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

namespace bildsiegel {

class PresetBar : public QWidget {
    Q_OBJECT
public:
    explicit PresetBar(QWidget* parent = nullptr);

    // The page's settings as a preset, and how the page takes one on.
    void connectPage(std::function<Preset()> current, std::function<void(const Preset&)> apply);
    // Marks the chosen preset as modified, or not, after a setting changed.
    void settingsChanged();
    // Chooses the preset used last time, if it still loads. Nothing is reported otherwise.
    void restoreLastUsed();
    // The preset's name as chosen, without the modified marker; empty when none is.
    QString currentName() const { return loadedName_; }

    // Stand-ins for the dialogs, for tests.
    using NameDialog = std::function<std::optional<QString>(QWidget* parent, const QString& suggestion)>;
    using Question = std::function<bool(QWidget* parent, const QString& question)>;
    using Complaint = std::function<void(QWidget* parent, const QString& message)>;
    void setDialogs(NameDialog askName, Question confirm, Complaint complain);

    QLabel* presetLabel;
    QComboBox* presetList;
    QPushButton* savePresetButton;
    QPushButton* deletePresetButton;

private:
    void fillList(const QString& select);
    bool load(const QString& name, bool complainOnFailure);
    void chosen(int index);
    void save();
    void remove();
    void remember(const QString& name);

    std::function<Preset()> current_;
    std::function<void(const Preset&)> apply_;
    QString loadedName_;
    Preset loaded_;
    NameDialog askName_;
    Question confirm_;
    Complaint complain_;
};

}  // namespace bildsiegel
