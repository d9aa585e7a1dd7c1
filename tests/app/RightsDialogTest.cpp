// The "Rechte …" dialog of the output rows: what it shows and hands back, what it refuses,
// and that the keyboard reaches every field.

#include "app/OutputChoicesRow.h"
#include "app/RightsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace bildsiegel;

// Each private slot is one test case; QTEST_MAIN below creates the application and runs them in
// turn.
class RightsDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Marked and policy are set away from what a default Rights may hold, so the round trip
    // through the widgets checks those fields too, not just the texts.
    void showsAndHandsBackTheRights() {
        imaging::Rights rights;
        rights.creator = QStringLiteral("Anna Müller");
        rights.copyright = QStringLiteral("© {Jahr} Anna Müller");
        rights.licensorUrl = QStringLiteral("https://example.org/lizenz");
        rights.marked = true;
        rights.policy = imaging::RightsPolicy::Replace;
        RightsDialog dialog(rights);
        QCOMPARE(dialog.creatorEdit->text(), rights.creator);
        // rights() rebuilds the value from the widgets, so comparing the whole value shows that no
        // field is lost on the way in or out.
        QCOMPARE(dialog.rights(), rights);

        // The row keeps them in its choices and says on its button that some are set.
        OutputChoicesRow row;
        // A fresh row has no rights yet, so its button carries no check mark.
        QVERIFY(!row.rightsButton->text().contains(QStringLiteral("✓")));
        OutputChoices choices;
        choices.rights = rights;
        // The check mark and tooltip come from setChoices, not from opening the dialog.
        row.setChoices(choices);
        QCOMPARE(row.choices().rights, rights);
        QVERIFY(row.rightsButton->text().contains(QStringLiteral("✓")));
        QVERIFY(row.rightsButton->toolTip().contains(rights.creator));
    }

    void refusesATemplateThatCannotBeFilled() {
        RightsDialog dialog(imaging::Rights{});
        // The dialog must be shown and exposed, or the isVisible checks below would be false
        // whatever accept() did.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.copyrightEdit->setText(QStringLiteral("© {Jahrr} Anna"));
        // With an unfillable field, accept() leaves the dialog open and names the field in
        // problemLabel instead of closing.
        dialog.accept();
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.problemLabel->isVisible());
        QVERIFY(dialog.problemLabel->text().contains(QStringLiteral("Jahrr")));
        dialog.copyrightEdit->setText(QStringLiteral("© {Jahr} Anna"));
        // The same dialog, once the text is corrected, accepts and records Accepted as its result.
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void tabReachesEveryField() {
        RightsDialog dialog(imaging::Rights{});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Without an active window QApplication::focusWidget() can stay null, and the first
        // comparison would fail.
        dialog.activateWindow();
        dialog.creatorEdit->setFocus();
        QList<QWidget*> fields{dialog.creatorEdit,      dialog.copyrightEdit,   dialog.creditEdit,
                               dialog.usageTermsEdit,   dialog.webStatementEdit, dialog.licensorUrlEdit,
                               dialog.markedCheckBox,   dialog.policyList};
        // Focus is checked before each Tab, so the list order is the tab chain; the last Tab,
        // leaving policyList, is not checked.
        for (QWidget* field : fields) {
            QCOMPARE(QApplication::focusWidget(), field);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
    }
};

QTEST_MAIN(RightsDialogTest)
#include "RightsDialogTest.moc"
