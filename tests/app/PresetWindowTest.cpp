// Presets and output choices on the watermark page: a preset sets every control, a change
// marks it, saving and the last used preset, and the same bytes as the command-line tool.
#include "TestFixtures.h"
#include "app/MainWindow.h"
#include "app/MarkListPanel.h"
#include "app/OutputChoicesRow.h"
#include "app/PresetBar.h"
#include "app/ProcessingPage.h"
#include "app/SelectionPage.h"
#include "app/TextMarkPanel.h"
#include "app/WatermarkPage.h"
#include "batch/BatchRunner.h"
#include "presets/PresetStore.h"
#include "selection/ThumbnailGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QDoubleSpinBox>
#include <QPlainTextEdit>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace bildsiegel;

namespace {


// Returns the logo's path under the temporary home, writing the 6×4 half-transparent white PNG
// only when it is missing, so every call gives the same file.
QString MarkFile() {
    const QString path = QDir(test::TemporaryHome()).filePath("siegel.png");
    if (!QFileInfo::exists(path)) {
        QImage mark(6, 4, QImage::Format_ARGB32);
        mark.fill(QColor(255, 255, 255, 200));
        mark.save(path);
    }
    return path;
}

// The logo's dark variant: black where the logo is white.
QString DarkMarkFile() {
    // Written once, like the logo; the space in the name keeps a path with a space in play for the
    // dark file.
    const QString path = QDir(test::TemporaryHome()).filePath("siegel dunkel.png");
    if (!QFileInfo::exists(path)) {
        QImage mark(6, 4, QImage::Format_ARGB32);
        mark.fill(QColor(0, 0, 0, 200));
        mark.save(path);
    }
    return path;
}

Preset Studio() {
    // The default preset's first mark is set in place.
    Preset preset;
    preset.marks[0].watermark = {PresetWatermark::Kind::File, 1, MarkFile()};
    // The braces set the first four settings in declaration order. 90 is the visibility later read
    // off the slider, and BottomRight shows as position button 8.
    preset.marks[0].settings = {90, false, WatermarkAnchor::BottomRight, true};
    preset.marks[0].settings.marginPerMille = 25;
    preset.marks[0].settings.sizePercent = 20;
    preset.marks[0].settings.sizeReference = SizeReference::ShorterSide;
    preset.marks[0].settings.tile = true;
    // The longest side shows as 10 in the output row. The suffix and PNG format turn a.jpg and
    // b.png into the a_web.png and b_web.png expected below.
    preset.output.maxLongestSide = 10;
    preset.output.nameSuffix = QStringLiteral("_web");
    preset.output.onConflict = imaging::NameConflict::NewName;
    preset.output.metadata = imaging::MetadataChoice::WithoutGps;
    preset.output.format = OutputFormat::Png;
    return preset;
}

}  // namespace

// Lets a Preset travel through QTest::addColumn and QFETCH in the data-driven test.
Q_DECLARE_METATYPE(bildsiegel::Preset)

class PresetWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Removing the preset folder and the settings file before each test keeps the last-used preset
    // and remembered choices of one test from reaching the next.
    void init() {
        QDir(PresetFolder()).removeRecursively();
        QFile::remove(QDir(test::TemporaryHome()).filePath(".config/Bildsiegel/Bildsiegel.ini"));
    }

    void choosingAPresetSetsEveryControlAndAChangeMarksIt() {
        // Written before the window is built, so the preset list includes "Studio".
        QVERIFY(WritePreset(PresetPath("Studio"), Studio()));
        MainWindow form;
        WatermarkPage& page = *form.watermarkPage;
        PresetBar& bar = *page.presetBar;
        // Index -1 means nothing is chosen; the output choices are then the defaults.
        QCOMPARE(bar.presetList->currentIndex(), -1);  // nothing chosen yet: the defaults
        QVERIFY(page.currentPreset().output == OutputChoices{});

        test::Choose(bar.presetList, "Studio");
        QVERIFY(page.currentPreset() == Studio());
        QVERIFY(page.positionButtons[8]->isChecked());
        QCOMPARE(page.visibilitySlider->value(), 90);
        QCOMPARE(page.outputRow->longestSideBox->value(), 10);
        QCOMPARE(page.effectiveWatermarkFile(), MarkFile());
        QCOMPARE(bar.presetList->currentText(), QStringLiteral("Studio"));

        // The " *" marker follows a comparison with the saved preset, not a record of edits, so
        // setting 90 again removes it.
        page.visibilitySlider->setValue(91);
        QCOMPARE(bar.presetList->currentText(), QStringLiteral("Studio *"));
        page.visibilitySlider->setValue(90);  // back as saved: not modified
        QCOMPARE(bar.presetList->currentText(), QStringLiteral("Studio"));
        page.outputRow->formatList->setCurrentIndex(1);
        QCOMPARE(bar.presetList->currentText(), QStringLiteral("Studio *"));
        // Choosing the marked entry reloads the preset as saved, dropping the change of format.
        test::Choose(bar.presetList, "Studio *");  // chosen again: as saved
        QVERIFY(page.currentPreset() == Studio());
        QCOMPARE(bar.presetList->currentText(), QStringLiteral("Studio"));

        Preset text = Studio();
        text.marks[0].watermark.kind = PresetWatermark::Kind::Text;
        text.marks[0].watermark.text.templateText = QStringLiteral("© {Jahr}\n{Dateiname}");
        QVERIFY(WritePreset(PresetPath("Text"), text));
        // The file is written after the list was filled, so its name is added by hand.
        bar.presetList->addItem("Text");
        test::Choose(bar.presetList, "Text");
        QVERIFY(page.textMark());
        // The panel shows the style as the installed fonts give it; the text is the preset's.
        QCOMPARE(page.textMark()->templateText, text.marks[0].watermark.text.templateText);
        QCOMPARE(page.currentPreset().marks[0].watermark.kind, PresetWatermark::Kind::Text);
        test::Choose(bar.presetList, "Studio");  // back to the file: the text mark is put away
        QVERIFY(!page.textMark());
        QCOMPARE(page.effectiveWatermarkFile(), MarkFile());
    }

    // Every message the preset bar shows is collected here, across both windows.
    void savedPresetIsRememberedAndABrokenOneComplains() {
        QStringList complaints;
        {
            MainWindow form;
            WatermarkPage& page = *form.watermarkPage;
            page.presetBar->setDialogs([](QWidget*, const QString&) { return std::optional<QString>("Hochzeit"); },
                                       [](QWidget*, const QString&) { return true; },
                                       [&](QWidget*, const QString& m) { complaints << m; });
            // Button 0 sets TopLeft; metadata index 2 is saved as AuthorAndCopyright, as checked
            // below.
            page.positionButtons[0]->click();
            page.outputRow->metadataList->setCurrentIndex(2);
            page.presetBar->savePresetButton->click();
            Preset saved;
            QVERIFY(ReadPreset(PresetPath("Hochzeit"), saved));
            QVERIFY(saved == page.currentPreset());
            // The window had no preset chosen, so its one mark is still the default Example.
            QCOMPARE(saved.marks[0].watermark.kind, PresetWatermark::Kind::Example);
            QCOMPARE(saved.output.metadata, imaging::MetadataChoice::AuthorAndCopyright);
        }
        {
            // Built after the first window is destroyed. It must choose "Hochzeit" again and show
            // its corner and metadata.
            MainWindow form;  // the next start takes the last preset up again
            QCOMPARE(form.watermarkPage->presetBar->currentName(), QStringLiteral("Hochzeit"));
            QVERIFY(form.watermarkPage->positionButtons[0]->isChecked());
            QCOMPARE(form.watermarkPage->outputRow->metadataList->currentIndex(), 2);

            QFile broken(PresetPath("Kaputt"));
            QVERIFY(broken.open(QIODevice::WriteOnly));
            // A preset whose visibility value is rejected when read.
            broken.write("[watermark]\nvisibility = 999\n");
            broken.close();
            PresetBar& bar = *form.watermarkPage->presetBar;
            // Only the message callback is given here; the name prompt and the question are left
            // empty.
            bar.setDialogs({}, {}, [&](QWidget*, const QString& m) { complaints << m; });
            bar.presetList->clear();
            // The list is refilled from the folder, so the file written after start-up appears.
            bar.presetList->addItems(PresetNames());
            test::Choose(bar.presetList, "Kaputt");
            QCOMPARE(complaints.size(), 1);
            QVERIFY2(complaints[0].contains("visibility"), qPrintable(complaints[0]));
            // A preset that fails to load leaves the chosen preset, and the name shown, as they
            // were.
            QCOMPARE(bar.currentName(), QStringLiteral("Hochzeit"));
            QCOMPARE(bar.presetList->currentText(), QStringLiteral("Hochzeit"));
        }
    }

    // "Qualität": a preset sets it, the run writes with it (the tool with the same preset
    // gives the same bytes, and with the source's quality others), and it means something
    // only for JPEG files.
    void qualityFromAPresetReachesTheRun() {
        Preset small;
        small.marks[0].watermark = {PresetWatermark::Kind::File, 1, MarkFile()};
        // The only output choice set; everything else keeps its default.
        small.output.jpegQuality = 20;
        QVERIFY(WritePreset(PresetPath("Klein"), small));
        QTemporaryDir dir;
        const QString in = QDir(dir.path()).filePath("in");
        // Three output folders: the window's run, the tool given the same preset, and the tool
        // told to keep the source's quality.
        const QStringList outs{QDir(dir.path()).filePath("window"), QDir(dir.path()).filePath("tool"),
                               QDir(dir.path()).filePath("source")};
        test::MakeFolder(in, {"a.jpg"});
        for (const QString& out : outs) QVERIFY(QDir().mkpath(out));

        MainWindow form;
        // The folder dialog answers with the window's output folder, and the information box does
        // nothing, so the run ends without a modal window.
        form.setFolderDialog([&](QWidget*) { return std::optional<QString>(outs[0]); });
        form.setInformationBox([](QWidget*, const QString&) {});
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        OutputChoicesRow& row = *form.watermarkPage->outputRow;
        // With no preset chosen, the box reads as the original's quality and the output choices
        // hold no quality.
        QCOMPARE(row.qualityBox->text(), QStringLiteral("Qualität: wie das Original"));
        QCOMPARE(form.watermarkPage->outputChoices().jpegQuality, std::nullopt);
        form.selectionPage->thumbnailGrid->setFolder(in);
        form.selectionPage->thumbnailGrid->SelectAll();
        form.goToWatermarkPage();
        test::Choose(form.watermarkPage->presetBar->presetList, "Klein");
        // Choosing "Klein" sets the box to 20, and the preset read back holds it.
        QCOMPARE(row.qualityBox->value(), 20);
        QCOMPARE(form.watermarkPage->currentPreset().output.jpegQuality, std::optional<int>(20));
        // The spy is attached before the run starts, so the finished signal cannot be missed; the
        // wait allows 30 seconds.
        QSignalSpy finished(form.processingPage->batchRunner(), &BatchRunner::finished);
        form.watermarkPage->startButton->click();
        QVERIFY(finished.wait(30000));

        // Runs the command-line tool on a.jpg with the preset and output folder plus any extra
        // arguments; it fails the test unless the tool ends within 60 seconds with exit code 0.
        const auto tool = [&](const QString& out, const QStringList& extra) {
            QProcess process;
            process.start(QStringLiteral(BILDSIEGEL_CLI),
                          QStringList{"--preset", "Klein", "--output", out} + extra + QStringList{QDir(in).filePath("a.jpg")});
            QVERIFY(process.waitForFinished(60000));
            QCOMPARE(process.exitCode(), 0);
        };
        tool(outs[1], {});
        tool(outs[2], {"--quality", "source"});
        QByteArray bytes[3];
        for (int i = 0; i < 3; ++i) {
            QFile file(QDir(outs[i]).filePath("a.jpg"));
            QVERIFY(file.open(QIODevice::ReadOnly));
            bytes[i] = file.readAll();
        }
        // The same preset gives identical JPEG bytes from window and tool; keeping the source's
        // quality instead of 20 gives other bytes.
        QVERIFY(bytes[0] == bytes[1]);
        QVERIFY(bytes[0] != bytes[2]);

        // The format list is indexed by OutputFormat's values. Quality applies only to JPEG, so
        // the box is disabled for PNG and enabled again for JPEG.
        row.formatList->setCurrentIndex(int(OutputFormat::Png));
        QVERIFY(!row.qualityBox->isEnabled());
        row.formatList->setCurrentIndex(int(OutputFormat::Jpeg));
        QVERIFY(row.qualityBox->isEnabled());
    }

    void windowAndToolWriteTheSameBytes_data() {
        // Each row gives the preset written as "Studio", the file names both runs must produce in
        // order, and an edit made in the window before running, if any.
        QTest::addColumn<Preset>("preset");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("editInWindow");
        QTest::newRow("one mark, reduced to PNG") << Studio() << QStringList{"a_web.png", "b_web.png"} << QString();
        // A logo and a credit line, the JPEG keeping its blocks.
        Preset two;
        // With no suffix or format set, the outputs keep their names and formats: a.jpg and b.png.
        two.marks.resize(2);
        two.marks[0].watermark = {PresetWatermark::Kind::File, 1, MarkFile()};
        two.marks[0].settings.anchor = WatermarkAnchor::BottomRight;
        two.marks[0].settings.sizePercent = 30;
        two.marks[1].watermark.kind = PresetWatermark::Kind::Text;
        two.marks[1].watermark.text.templateText = QStringLiteral("© {Jahr}");
        two.marks[1].settings.anchor = WatermarkAnchor::BottomLeft;
        QTest::newRow("logo and credit line") << two << QStringList{"a.jpg", "b.png"} << QString();
        QTest::newRow("turned credit line added in the window")
            << Studio() << QStringList{"a_web.png", "b_web.png"} << QStringLiteral("credit");
        // The logo laid second, so the plate and dark file are set on a mark other than the first.
        Preset logoSecond = two;
        // After the swap the text mark is first and the logo is row 1, where the plate row makes
        // its edits.
        std::swap(logoSecond.marks[0], logoSecond.marks[1]);
        QTest::newRow("plate and dark file set in the window")
            << logoSecond << QStringList{"a.jpg", "b.png"} << QStringLiteral("plate");
    }

    // The window's run and the tool, given one preset, write the same bytes: a preset
    // written beforehand, or one saved in the window after a turned credit line was added
    // through the mark list, or after the logo was given a plate and a dark variant.
    void windowAndToolWriteTheSameBytes() {
        QFETCH(Preset, preset);
        QFETCH(QStringList, names);
        QFETCH(QString, editInWindow);
        // Every row writes under the same name; init has already emptied the folder.
        QVERIFY(WritePreset(PresetPath("Studio"), preset));
        QTemporaryDir dir;
        const QString in = QDir(dir.path()).filePath("in");
        const QString fromWindow = QDir(dir.path()).filePath("window");
        const QString fromTool = QDir(dir.path()).filePath("tool");
        test::MakeFolder(in, {"a.jpg", "b.png"});
        QVERIFY(QDir().mkpath(fromWindow) && QDir().mkpath(fromTool));

        MainWindow form;
        form.setFolderDialog([&](QWidget*) { return std::optional<QString>(fromWindow); });
        form.setInformationBox([](QWidget*, const QString&) {});
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.selectionPage->thumbnailGrid->setFolder(in);
        form.selectionPage->thumbnailGrid->SelectAll();
        form.goToWatermarkPage();
        WatermarkPage& page = *form.watermarkPage;
        test::Choose(page.presetBar->presetList, "Studio");
        QVERIFY(page.currentPreset() == preset);
        // One run choice per mark of the preset.
        QCOMPARE(page.markChoices().size(), preset.marks.size());
        QString presetName = QStringLiteral("Studio");
        if (editInWindow == QLatin1String("credit")) {
            // The added text mark goes after Studio's single mark, making the two marks checked
            // after saving; 30.0 degrees is stored as 300 tenths.
            page.markListPanel->addTextButton->click();
            page.textMarkPanel->templateEdit->setPlainText(QStringLiteral("© 2026 Anna Beispiel"));
            page.positionButtons[6]->click();
            page.angleSpinBox->setValue(30.0);
            presetName = QStringLiteral("Zwei");
        } else if (editInWindow == QLatin1String("plate")) {
            // The dialogs answer with the dark PNG and with white at alpha 96.
            page.setOpenDarkDialog([](QWidget*, const QString&) { return std::optional<QString>(DarkMarkFile()); });
            page.setColourDialog([](QWidget*, const QColor&) { return std::optional<QColor>(QColor(255, 255, 255, 96)); });
            // Row 1 is the logo, since the text mark was swapped to the front.
            page.markListPanel->markList->setCurrentRow(1);
            QVERIFY(!page.darkFileButton->isEnabled());  // only while the mark adapts
            page.adaptCheckBox->click();
            page.darkFileButton->click();
            page.plateCheckBox->click();
            page.plateColourButton->click();
            page.platePaddingSpinBox->setValue(35);
            presetName = QStringLiteral("Hinterlegt");
        }
        if (!editInWindow.isEmpty()) {
            // The name callback captures presetName by reference, so it answers with the name
            // chosen by the branch above.
            page.presetBar->setDialogs([&](QWidget*, const QString&) { return std::optional<QString>(presetName); },
                                       [](QWidget*, const QString&) { return true; },
                                       [](QWidget*, const QString& m) { QFAIL(qPrintable(m)); });
            page.presetBar->savePresetButton->click();
            QCOMPARE(page.markChoices().size(), size_t(2));
            Preset saved;
            QVERIFY(ReadPreset(PresetPath(presetName), saved));
            QVERIFY(saved == page.currentPreset());
            // Beyond the row's preset, only the logo's settings may differ. The adapt box gives
            // LightDark, and the chosen colour white at alpha 96 is stored as 0x60FFFFFF, with 96
            // = 0x60 in the top byte.
            if (editInWindow == QLatin1String("plate")) {
                Preset expected = preset;
                PresetMark& logo = expected.marks[1];
                logo.settings.adapt = MarkAdaptation::LightDark;
                logo.watermark.darkFile = DarkMarkFile();
                logo.settings.plate = true;
                logo.settings.plateColour = 0x60FFFFFF;
                logo.settings.platePaddingPercent = 35;
                QVERIFY(saved == expected);
            }
        }
        QSignalSpy finished(form.processingPage->batchRunner(), &BatchRunner::finished);
        page.startButton->click();
        QVERIFY(finished.wait(30000));

        // The tool reads the preset under the name the window ran with, "Studio" or the one just
        // saved, and gets both inputs.
        QProcess tool;
        tool.start(QStringLiteral(BILDSIEGEL_CLI),
                   {"--preset", presetName, "--output", fromTool, QDir(in).filePath("a.jpg"), QDir(in).filePath("b.png")});
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 0);

        // Both folders must hold exactly the expected files in the same order before they are
        // compared byte for byte.
        QCOMPARE(QDir(fromWindow).entryList(QDir::Files), names);
        QCOMPARE(QDir(fromTool).entryList(QDir::Files), names);
        for (const QString& name : names) {
            QFile a(QDir(fromWindow).filePath(name)), b(QDir(fromTool).filePath(name));
            QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
            QVERIFY2(a.readAll() == b.readAll(), qPrintable(name));
        }
        // Only the plate row checks that its settings come back.
        if (editInWindow == QLatin1String("plate")) {
            // The next start shows them again, and so does the preset chosen anew.
            MainWindow next;
            WatermarkPage& shown = *next.watermarkPage;
            // The first pass checks the window as started. The second disturbs it first: on the
            // text mark the dark-file and plate-colour buttons are off, a padding of 5 marks the
            // preset changed, and choosing the marked entry reloads it as saved.
            for (bool chosenAnew : {false, true}) {
                if (chosenAnew) {
                    shown.markListPanel->markList->setCurrentRow(0);
                    QVERIFY(!shown.darkFileButton->isEnabled());  // a text has no dark file
                    QVERIFY(!shown.plateColourButton->isEnabled());
                    shown.platePaddingSpinBox->setValue(5);
                    test::Choose(shown.presetBar->presetList, presetName + QStringLiteral(" *"));
                }
                shown.markListPanel->markList->setCurrentRow(1);
                QVERIFY(shown.adaptCheckBox->isChecked());
                QVERIFY(shown.plateCheckBox->isChecked());
                QVERIFY(shown.plateColourButton->isEnabled());
                QCOMPARE(shown.platePaddingSpinBox->value(), 35);
                QVERIFY(shown.darkFileButton->isEnabled() && shown.clearDarkFileButton->isEnabled());
                QCOMPARE(shown.darkFileLabel->toolTip(), QDir::toNativeSeparators(DarkMarkFile()));
                // The settings snapshot carries the same packed colour as the saved preset.
                QCOMPARE(shown.settingsSnapshot().plateColour, 0x60FFFFFFu);
            }
            // Clearing the dark file empties it in the preset and disables the clear button again.
            shown.clearDarkFileButton->click();  // back to the derived variant
            QVERIFY(shown.currentPreset().marks[1].watermark.darkFile.isEmpty());
            QVERIFY(!shown.clearDarkFileButton->isEnabled());
        }
    }
};

int main(int argc, char** argv) {
    // The temporary home is set up before the application object exists; qExec then runs each
    // private slot, with each data row of the data-driven test, calling init before each.
    test::TemporaryHome();
    QApplication app(argc, argv);
    PresetWindowTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "PresetWindowTest.moc"
