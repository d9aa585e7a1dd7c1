#pragma once
// The "Ausgabe" rows of the watermark page: size, format and JPEG quality of the written
// files, their name suffix, what to do with a taken name, and their metadata.

#include "batch/OutputChoices.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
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

signals:
    void changed();

private:
    void enableQuality();
};

}  // namespace bildsiegel
