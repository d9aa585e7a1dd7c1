#pragma once
// The "Ausgabe" row of the watermark page: size, name suffix, what to do with a taken
// name, metadata and format of the written files.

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

signals:
    void changed();
};

}  // namespace bildsiegel
