#pragma once
// The "Ausgabe" rows of the watermark page: size, format and JPEG quality of the written
// files, their name suffix, what to do with a taken name, their metadata and the rights
// written into it.

#include "batch/OutputChoices.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace bildsiegel {

class OutputChoicesRow : public QWidget {
    Q_OBJECT
public:
    explicit OutputChoicesRow(QWidget* parent = nullptr);

    OutputChoices choices() const;
    // Shows `choices` without emitting changed().
    void setChoices(const OutputChoices& choices);

    QLabel* outputLabel;
    QSpinBox* longestSideBox;  // 0 shows "Originalgröße"
    QCheckBox* suffixCheckBox;
    QLineEdit* suffixEdit;
    QComboBox* conflictList;
    QComboBox* metadataList;
    QComboBox* formatList;
    QSpinBox* qualityBox;  // 0 shows "Qualität: wie das Original"
    QPushButton* rightsButton;  // "Rechte …": the rights dialog

signals:
    void changed();

private:
    void enableQuality();
    void editRights();
    void showRights();

    imaging::Rights rights_;
};

}  // namespace bildsiegel
