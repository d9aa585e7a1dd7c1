/*
 * Builds a form for editing a photograph's rights record, fills it from the given record, and
 * hands the edited values back through rights(). Each text field takes its tooltip and accessible
 * description from the settings schema, in the interface language the program runs in. OK first
 * runs the edited record through the rights-template check and keeps the dialog open with the
 * reason shown whenever that check returns text; Cancel closes at once. RightsSummary turns a
 * record into one line for a tooltip.
 */
#include "app/RightsDialog.h"

#include "app/PlacedWidgets.h"
#include "language/UiLanguage.h"
#include "settings/SettingSchema.h"
#include "settings/SettingText.h"
#include "textmark/RightsTemplate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace bildsiegel {

namespace {

using settings::SettingId;

// Looks up the setting's schema entry and returns its description in the installed interface
// language.
QString Help(SettingId id) {
    return settings::Description(settings::SettingFor(id), InstalledUiLanguage());
}

}  // namespace

RightsDialog::RightsDialog(const imaging::Rights& rights, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("rightsDialog"));
    setWindowTitle(tr("Rechte"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(tr("Diese Angaben werden in die Metadaten jeder geschriebenen Datei eingetragen (XMP, "
                                "IPTC und Exif). Felder wie {Jahr} oder {Fotograf} werden aus den Daten jedes Fotos "
                                "gefüllt."),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    // Captures `form` by reference, so it is usable only while the constructor runs; each call
    // adds one row and returns the edit for the member it is assigned to.
    const auto addEdit = [&](const char* name, const QString& caption, SettingId id, const QString& text) {
        auto* edit = MakeNamed<QLineEdit>(name, this, text);
        edit->setToolTip(Help(id));
        edit->setMinimumWidth(360);
        form->addRow(caption, edit);
        // The accessible name drops the mnemonic and the colon: "&Urheber:" becomes "Urheber".
        Describe(edit, QString(caption).remove(QLatin1Char('&')).remove(QLatin1Char(':')), edit->toolTip());
        return edit;
    };
    creatorEdit = addEdit("creatorEdit", tr("&Urheber:"), SettingId::Creator, rights.creator);
    copyrightEdit = addEdit("copyrightEdit", tr("&Copyright-Vermerk:"), SettingId::CopyrightNotice, rights.copyright);
    creditEdit = addEdit("creditEdit", tr("&Quellenangabe:"), SettingId::Credit, rights.credit);
    usageTermsEdit = addEdit("usageTermsEdit", tr("&Nutzungsbedingungen:"), SettingId::UsageTerms, rights.usageTerms);
    webStatementEdit =
        addEdit("webStatementEdit", tr("&Web-Adresse der Rechteerklärung:"), SettingId::WebStatement, rights.webStatement);
    licensorUrlEdit = addEdit("licensorUrlEdit", tr("&Lizenzgeber-URL:"), SettingId::LicensorUrl, rights.licensorUrl);
    copyrightEdit->setPlaceholderText(tr("© {Jahr} Vorname Nachname"));
    webStatementEdit->setPlaceholderText(QStringLiteral("https://"));
    licensorUrlEdit->setPlaceholderText(QStringLiteral("https://"));
    markedCheckBox = MakeNamed<QCheckBox>("markedCheckBox", this, tr("urheberrechtlich &geschützt"));
    markedCheckBox->setChecked(rights.marked);
    markedCheckBox->setToolTip(Help(SettingId::Marked));
    // An empty label puts the check box in the field column, under the edits.
    form->addRow(QString(), markedCheckBox);
    policyList = MakeNamed<QComboBox>("policyList", this);
    // In the order of the schema's words: fill, replace.
    policyList->addItems({tr("nur leere Felder füllen"), tr("ersetzen")});
    // The combo's index is the policy's numeric value and rights() casts it straight back, so the
    // item order here has to follow the enum's order.
    policyList->setCurrentIndex(int(rights.policy));
    policyList->setToolTip(Help(SettingId::RightsPolicy));
    form->addRow(tr("&Vorhandene Angaben:"), policyList);
    Describe(policyList, tr("Vorhandene Angaben"), policyList->toolTip());
    problemLabel = MakeNamed<QLabel>("problemLabel", this);
    problemLabel->setWordWrap(true);
    problemLabel->setStyleSheet(QStringLiteral("color: #b00020"));
    // Hidden until accept() finds a problem.
    problemLabel->hide();
    layout->addWidget(problemLabel);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &RightsDialog::accept);
    // Cancel goes to QDialog::reject without any check; only OK passes through the accept()
    // override.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

imaging::Rights RightsDialog::rights() const {
    imaging::Rights r;
    // Every text is trimmed, so a field holding only spaces comes back empty.
    r.creator = creatorEdit->text().trimmed();
    r.copyright = copyrightEdit->text().trimmed();
    r.credit = creditEdit->text().trimmed();
    r.usageTerms = usageTermsEdit->text().trimmed();
    r.webStatement = webStatementEdit->text().trimmed();
    r.licensorUrl = licensorUrlEdit->text().trimmed();
    r.marked = markedCheckBox->isChecked();
    r.policy = imaging::RightsPolicy(policyList->currentIndex());
    return r;
}

void RightsDialog::accept() {
    // Checks the trimmed values exactly as the caller would receive them; an empty string means
    // they are taken.
    const QString problem = textmark::RightsTemplateProblem(rights());
    if (!problem.isEmpty()) {
        problemLabel->setText(problem);
        problemLabel->show();
        // Returning without QDialog::accept leaves the dialog open with every edit intact, so the
        // user can correct the text.
        return;
    }
    QDialog::accept();
}

QString RightsSummary(const imaging::Rights& rights) {
    // When any() is false nothing counts as set, and the line says so instead of listing values.
    if (!rights.any())
        return RightsDialog::tr("Urheber und Copyright in die Metadaten jeder Ausgabe schreiben (keine gesetzt)");
    QStringList parts;
    if (!rights.creator.isEmpty())
        parts << rights.creator;
    if (!rights.copyright.isEmpty())
        parts << rights.copyright;
    if (parts.isEmpty())
        parts << RightsDialog::tr("weitere Rechte-Angaben");
    // With both set they are joined by a middle dot: creator C and notice N give "In jede Ausgabe
    // geschrieben: C · N".
    return RightsDialog::tr("In jede Ausgabe geschrieben: %1").arg(parts.join(QStringLiteral(" · ")));
}

}  // namespace bildsiegel
