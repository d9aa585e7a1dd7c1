// Every control of every page, walked through Qt's accessibility interface as a screen
// reader sees it: each has a name and a description, and Tab reaches each of them.
#include "TestFixtures.h"
#include "app/MainWindow.h"
#include "app/ProcessingPage.h"
#include "app/SelectionPage.h"
#include "app/TextMarkPanel.h"
#include "app/WatermarkPage.h"
#include "selection/ThumbnailGrid.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>

#include <memory>

using namespace bildsiegel;

namespace {

// The controls a user works with: what takes the keyboard focus, less the parts a
// control is made of (a spin box's or a combo box's own editor, a scroll bar).
QList<QWidget*> Controls(QWidget* page) {
    QList<QWidget*> controls;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (w->focusPolicy() == Qt::NoFocus || w->focusProxy() || qobject_cast<QScrollBar*>(w)) continue;
        if (qobject_cast<QAbstractSpinBox*>(w->parentWidget()) || qobject_cast<QComboBox*>(w->parentWidget())) continue;
        // A combo box's list pops up in a window of its own.
        if (w->window() != page->window()) continue;
        controls << w;
    }
    return controls;
}

QString Described(QWidget* w) {
    return QStringLiteral("%1 (%2)").arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()));
}

}  // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void everyControlIsNamedAndDescribed_data() {
        QTest::addColumn<int>("page");
        QTest::newRow("Fotos wählen") << int(MainWindow::ChoosePhotos);
        QTest::newRow("Bildsiegel einstellen") << int(MainWindow::SetWatermark);
        QTest::newRow("Verarbeitung") << int(MainWindow::Processing);
    }
    void everyControlIsNamedAndDescribed() {
        QFETCH(int, page);
        MainWindow f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.showPage(MainWindow::Page(page));
        // The text mark's panel too, which shows only while "Text …" is chosen.
        f.watermarkPage->textMarkPanel->show();
        QWidget* shown = f.pageStack->currentWidget();
        const QList<QWidget*> controls = Controls(shown);
        QVERIFY(controls.size() >= 3);
        QStringList unnamed, undescribed;
        for (QWidget* w : controls) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            QVERIFY2(a, qPrintable(Described(w)));
            if (a->text(QAccessible::Name).trimmed().isEmpty()) unnamed << Described(w);
            if (a->text(QAccessible::Description).trimmed().isEmpty()) undescribed << Described(w);
        }
        QVERIFY2(unnamed.isEmpty() && undescribed.isEmpty(),
                 qPrintable("unnamed: " + unnamed.join(", ") + "\nundescribed: " + undescribed.join(", ")));
    }

    // Tab goes through every control of the page once, the first one again after the
    // last, so the whole window works without a mouse.
    void tabReachesEveryControl_data() { everyControlIsNamedAndDescribed_data(); }
    void tabReachesEveryControl() {
        QFETCH(int, page);
        MainWindow f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.showPage(MainWindow::Page(page));
        QWidget* shown = f.pageStack->currentWidget();
        QList<QWidget*> expected;
        for (QWidget* w : Controls(shown))
            if (w->isVisibleTo(&f) && w->isEnabled()) expected << w;
        QVERIFY(!expected.isEmpty());
        QList<QWidget*> reached;
        QWidget* w = expected.first();
        for (int i = 0; i < 400; ++i) {
            if (expected.contains(w) && !reached.contains(w)) reached << w;
            w = w->nextInFocusChain();
            if (w == expected.first()) break;
        }
        QStringList missing;
        for (QWidget* c : expected)
            if (!reached.contains(c)) missing << Described(c);
        QVERIFY2(missing.isEmpty(), qPrintable("not reached: " + missing.join(", ")));
    }
};

int main(int argc, char** argv) {
    test::TemporaryHome();
    QApplication app(argc, argv);
    AccessibilityTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "AccessibilityTest.moc"
