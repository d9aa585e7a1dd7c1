// The mark list on the watermark page: the settings below it show and edit the chosen
// mark only, its buttons follow the list's limits, a preset and the next start bring back
// the whole list, and a run lays every mark.

#include "TestFixtures.h"
#include "app/MainWindow.h"
#include "app/MarkListPanel.h"
#include "app/PresetBar.h"
#include "app/RememberedSettings.h"
#include "app/TextMarkPanel.h"
#include "app/WatermarkPage.h"
#include "presets/PresetStore.h"
#include "preview/WatermarkSource.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

using namespace bildsiegel;

namespace {

// Returns the path of a small 6×4 half-transparent white PNG under the temporary home. It writes
// the file only when it is missing, so later calls with the same name, including those inside an
// expected preset, give the same path without rewriting the file.
QString MarkFile(const QString& name) {
    const QString path = QDir(test::TemporaryHome()).filePath(name);
    if (!QFileInfo::exists(path)) {
        QImage mark(6, 4, QImage::Format_ARGB32);
        mark.fill(QColor(255, 255, 255, 200));
        mark.save(path);
    }
    return path;
}

// Writes a 60×40 SVG holding one rectangle in the given fill under the temporary home and returns
// its path. The file is rewritten on every call; if it cannot be opened, the path is still
// returned.
QString SvgFile(const QString& name, const char* fill) {
    const QString path = QDir(test::TemporaryHome()).filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='60' height='40'><rect width='60' "
                              "height='40' fill='") + fill + "'/></svg>");
    return path;
}

// A logo in one corner, a turned credit line in another, an example tiled over both.
Preset ThreeMarks() {
    // Every setting not set below keeps its default, so two calls build presets that compare
    // equal, as the tests rely on.
    Preset preset;
    preset.marks.resize(3);
    // The logo's TopRight anchor shows as position button 2 and its size as 20 in the size box.
    preset.marks[0].watermark = {PresetWatermark::Kind::File, 1, MarkFile("logo.png")};
    preset.marks[0].settings.anchor = WatermarkAnchor::TopRight;
    preset.marks[0].settings.sizePercent = 20;
    preset.marks[1].watermark.kind = PresetWatermark::Kind::Text;
    preset.marks[1].watermark.text.templateText = QStringLiteral("© {Jahr} Anna Beispiel");
    preset.marks[1].settings.anchor = WatermarkAnchor::BottomLeft;
    // Angles are kept in tenths of a degree: 900 shows as 90.0 in the angle box, and -450 below as
    // -45.0.
    preset.marks[1].settings.angleTenths = 900;
    preset.marks[1].settings.visibility = 200;
    // Example number 3 is shown as list entry kFirstExampleEntry + 2, so example numbers count
    // from one.
    preset.marks[2].watermark = {PresetWatermark::Kind::Example, 3, {}};
    preset.marks[2].settings.tile = true;
    preset.marks[2].settings.angleTenths = -450;
    preset.marks[2].settings.marginPerMille = 50;
    return preset;
}

}  // namespace

class MarkListWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test slot; removing the preset folder keeps a preset written by one test
    // out of the next test's list.
    void init() { QDir(PresetFolder()).removeRecursively(); }

    // Choosing a row shows that mark's settings; editing them changes it and no other.
    void theSettingsEditTheChosenMarkOnly() {
        WatermarkPage page;
        page.applyPreset(ThreeMarks());
        MarkListPanel& panel = *page.markListPanel;
        QCOMPARE(panel.markList->count(), 3);
        QCOMPARE(panel.markList->currentRow(), 0);
        // The position buttons form a 3×3 grid in reading order: 0 is top left, 2 top right, 6
        // bottom left and 8 bottom right.
        QVERIFY(page.positionButtons[2]->isChecked());
        // The first mark is a file, so the text panel stays hidden.
        QVERIFY(!page.textMarkPanel->isVisibleTo(&page));

        // Choosing row 1 loads the text mark into the shared controls: BottomLeft checks button 6,
        // and the watermark list switches to the text entry.
        panel.markList->setCurrentRow(1);
        QVERIFY(page.positionButtons[6]->isChecked());
        QCOMPARE(page.angleSpinBox->value(), 90.0);
        QCOMPARE(page.visibilitySlider->value(), 200);
        QVERIFY(page.textMark());
        QCOMPARE(page.watermarkList->currentIndex(), kTextEntry);
        // The row's label is built from the mark's template text.
        QVERIFY(panel.markList->item(1)->text().contains(QStringLiteral("Anna Beispiel")));

        // -12.5 degrees is stored as -125 tenths and button 0 sets TopLeft. Only mark 1 may differ
        // from ThreeMarks afterwards, and its row label now names the new corner.
        page.angleSpinBox->setValue(-12.5);
        page.positionButtons[0]->click();
        Preset expected = ThreeMarks();
        expected.marks[1].settings.angleTenths = -125;
        expected.marks[1].settings.anchor = WatermarkAnchor::TopLeft;
        QVERIFY(page.currentPreset().marks == expected.marks);
        QVERIFY(panel.markList->item(1)->text().contains(QStringLiteral("oben links")));

        panel.markList->setCurrentRow(2);
        QCOMPARE(page.watermarkList->currentIndex(), kFirstExampleEntry + 2);
        QVERIFY(page.tileCheckBox->isChecked());
        QCOMPARE(page.angleSpinBox->value(), -45.0);
        // Going back to the logo row shows its file and size. The edits to mark 1 stay in place,
        // as the last comparison checks.
        panel.markList->setCurrentRow(0);
        QCOMPARE(page.effectiveWatermarkFile(), MarkFile("logo.png"));
        QCOMPARE(page.sizeSpinBox->value(), 20);
        QVERIFY(page.currentPreset().marks == expected.marks);
    }

    // The buttons make the list's steps on the chosen mark and are disabled, saying why,
    // where the list ends: eight marks at most, one at least.
    void theButtonsFollowTheLimits() {
        WatermarkPage page;
        // The dialogs are replaced so the buttons run without a modal window: the image dialog
        // always answers with the logo and the SVG dialog returns an empty optional, as if
        // dismissed.
        page.setOpenImageDialog([](QWidget*, const QString&) { return std::optional<QString>(MarkFile("logo.png")); });
        page.setOpenSvgDialog([](QWidget*, const QString&) { return std::optional<QString>(); });
        MarkListPanel& panel = *page.markListPanel;
        // A new page holds one mark, so removing and both moves start disabled.
        QVERIFY(!panel.removeButton->isEnabled());
        QVERIFY(!panel.moveUpButton->isEnabled() && !panel.moveDownButton->isEnabled());

        panel.addSvgButton->click();  // dismissed: nothing added
        QCOMPARE(page.currentPreset().marks.size(), size_t(1));
        // An added mark goes after the chosen one and becomes the chosen row.
        panel.addImageButton->click();
        QCOMPARE(panel.markList->currentRow(), 1);
        QCOMPARE(page.currentPreset().marks[1].watermark.file, MarkFile("logo.png"));
        QCOMPARE(page.effectiveWatermarkFile(), MarkFile("logo.png"));
        // The text mark is added third and chosen, set to BottomRight, then moved up past the
        // image. The chosen row follows it to 1, and the image keeps its default Center anchor.
        panel.addTextButton->click();
        QVERIFY(page.textMark());
        page.positionButtons[8]->click();
        panel.moveUpButton->click();
        QCOMPARE(panel.markList->currentRow(), 1);
        std::vector<PresetMark> marks = page.currentPreset().marks;
        QCOMPARE(marks[1].watermark.kind, PresetWatermark::Kind::Text);
        QCOMPARE(marks[1].settings.anchor, WatermarkAnchor::BottomRight);
        QCOMPARE(marks[2].watermark.kind, PresetWatermark::Kind::File);
        QCOMPARE(marks[2].settings.anchor, WatermarkAnchor::Center);

        while (panel.duplicateButton->isEnabled()) panel.duplicateButton->click();
        QCOMPARE(page.currentPreset().marks.size(), size_t(kMaxMarks));
        // At kMaxMarks every way of adding is disabled, and each tooltip names the limit.
        for (QPushButton* add : {panel.addImageButton, panel.addSvgButton, panel.addTextButton, panel.duplicateButton}) {
            QVERIFY(!add->isEnabled());
            QVERIFY2(add->toolTip().contains(QString::number(kMaxMarks)), qPrintable(add->toolTip()));
        }
        while (panel.removeButton->isEnabled()) panel.removeButton->click();
        QCOMPARE(page.currentPreset().marks.size(), size_t(1));
        QCOMPARE(page.currentPreset().marks[0].watermark.kind, PresetWatermark::Kind::Example);
        QVERIFY(!page.textMark());
        QVERIFY(!panel.removeButton->toolTip().isEmpty());
    }

    // An SVG mark takes a dark SVG of its own while it adapts, and the run gets it.
    void anSvgMarkTakesADarkFile() {
        // The white logo and its darker variant are separate SVGs rewritten for this test.
        const QString logo = SvgFile(QStringLiteral("logo.svg"), "#ffffff");
        const QString dark = SvgFile(QStringLiteral("dunkel.svg"), "#101060");
        WatermarkPage page;
        // The lambdas capture the paths by reference; the paths are declared before the page, so
        // they outlive it.
        page.setOpenSvgDialog([&](QWidget*, const QString&) { return std::optional<QString>(logo); });
        page.setOpenDarkDialog([&](QWidget*, const QString&) { return std::optional<QString>(dark); });
        page.markListPanel->addSvgButton->click();
        QVERIFY(!page.darkFileButton->isEnabled());  // only while the mark adapts
        page.adaptCheckBox->click();
        QVERIFY(page.darkFileButton->isEnabled());
        QVERIFY2(page.darkFileButton->toolTip().contains(QStringLiteral("SVG")), qPrintable(page.darkFileButton->toolTip()));
        page.darkFileButton->click();
        // markChoices lists the marks in list order. The added SVG is last, so its choice carries
        // both the file and the dark file.
        const std::vector<MarkChoice> run = page.markChoices();
        QCOMPARE(run.back().file, logo);
        QCOMPARE(run.back().darkFile, dark);
        // The label's tooltip shows the dark file's path with native separators.
        QCOMPARE(page.darkFileLabel->toolTip(), QDir::toNativeSeparators(dark));
    }

    // A preset of three marks comes into the list and goes back as it came; a run lays
    // them all, in order.
    void aPresetOfThreeMarksRoundTripsAndRuns() {
        // The preset is written before the page is built, so its list already holds "Drei".
        QVERIFY(WritePreset(PresetPath("Drei"), ThreeMarks()));
        WatermarkPage page;
        // The three callbacks answer the name prompt with "Zurück", answer the yes-or-no question
        // with true, and fail the test on any message.
        page.presetBar->setDialogs([](QWidget*, const QString&) { return std::optional<QString>("Zurück"); },
                                   [](QWidget*, const QString&) { return true; }, [](QWidget*, const QString& m) {
                                       QFAIL(qPrintable(m));
                                   });
        test::Choose(page.presetBar->presetList, "Drei");
        QCOMPARE(page.markListPanel->markList->count(), 3);
        QVERIFY(page.currentPreset() == ThreeMarks());
        // Saving while row 2 is chosen must still store all three marks unchanged, not only the
        // chosen one.
        page.markListPanel->markList->setCurrentRow(2);  // saved while another mark is chosen
        page.presetBar->savePresetButton->click();
        Preset saved;
        QVERIFY(ReadPreset(PresetPath("Zurück"), saved));
        QVERIFY(saved == ThreeMarks());

        const std::vector<MarkChoice> run = page.markChoices();
        QCOMPARE(run.size(), size_t(3));
        QCOMPARE(run[0].file, MarkFile("logo.png"));
        QVERIFY(run[1].text);
        QCOMPARE(run[1].settings.angleTenths, 900);
        // An Example mark runs with the example file under the program folder, numbered as in the
        // preset.
        QCOMPARE(run[2].file, ExampleWatermarkPath(page.programDir(), 3));
        QCOMPARE(run[2].settings.angleTenths, -450);
    }

    // The next start finds the whole list again, the chosen mark's last change included.
    void theListIsRememberedForTheNextStart() {
        // The remembered session is removed, so the first window starts from one default mark;
        // after one added text mark the list holds two.
        QFile::remove(LastSessionPath());
        {
            // This window lives only in this block. The next window is built after it is
            // destroyed, and the angle set last on the chosen mark must still reach that window.
            MainWindow form;
            WatermarkPage& page = *form.watermarkPage;
            page.markListPanel->addTextButton->click();
            page.positionButtons[6]->click();
            page.angleSpinBox->setValue(-30.0);
            QCOMPARE(page.currentPreset().marks.size(), size_t(2));
        }
        // A new window reads the remembered list: the text mark keeps BottomLeft from button 6 and
        // -300 tenths from -30.0 degrees.
        MainWindow next;
        const Preset preset = next.watermarkPage->currentPreset();
        QCOMPARE(preset.marks.size(), size_t(2));
        QCOMPARE(preset.marks[1].watermark.kind, PresetWatermark::Kind::Text);
        QCOMPARE(preset.marks[1].settings.anchor, WatermarkAnchor::BottomLeft);
        QCOMPARE(preset.marks[1].settings.angleTenths, -300);
        QCOMPARE(next.watermarkPage->markListPanel->markList->count(), 2);
    }
};

int main(int argc, char** argv) {
    // The temporary home is set up before the application object exists; qExec then runs each
    // private slot in turn, calling init before each.
    test::TemporaryHome();
    QApplication app(argc, argv);
    MarkListWindowTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "MarkListWindowTest.moc"
