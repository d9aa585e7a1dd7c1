#pragma once
// "Rechte …": the photographer's rights written into every output, opened from the
// "Ausgabe" rows. The fields, their order, defaults and help come from the settings schema.

#include "imaging/Rights.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace bildsiegel {

class RightsDialog : public QDialog {
    Q_OBJECT
public:
    explicit RightsDialog(const imaging::Rights& rights, QWidget* parent = nullptr);

    imaging::Rights rights() const;

    QLineEdit* creatorEdit;
    QLineEdit* copyrightEdit;
    QLineEdit* creditEdit;
    QLineEdit* usageTermsEdit;
    QLineEdit* webStatementEdit;
    QLineEdit* licensorUrlEdit;
    QCheckBox* markedCheckBox;
    QComboBox* policyList;
    QLabel* problemLabel;  // why the texts cannot be taken, shown instead of closing

    void accept() override;
};

// A short line for the button's tooltip: what the rights say, or that none are set.
QString RightsSummary(const imaging::Rights& rights);

}  // namespace bildsiegel
