// The window in English: every page walked widget by widget for German left over, the
// counts in English plural forms, and the choice of language from the desktop's list.
#include "TestFixtures.h"
#include "app/MainWindow.h"
#include "app/UserGuide.h"
#include "app/ProcessingPage.h"
#include "app/SelectionPage.h"
#include "app/TextMarkPanel.h"
#include "app/WatermarkPage.h"
#include "batch/BatchRunner.h"
#include "batch/OutputChoices.h"
#include "imaging/ImageFormats.h"
#include "language/ProblemText.h"
#include "language/UiLanguage.h"
#include "presets/PresetStore.h"
#include "preview/ProcessButtonCaption.h"
#include "preview/WatermarkSource.h"
#include "preview/ZoomImageView.h"
#include "selection/FileCount.h"
#include "selection/SelectionCaption.h"
#include "selection/ThumbnailGrid.h"
#include "settings/SettingSchema.h"
#include "textmark/TextTemplate.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QBuffer>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QDialog>
#include <QTranslator>
#include <QTreeWidget>
#include <QXmlStreamReader>

#include <memory>

using namespace bildsiegel;

namespace {

// Words of the German source texts that no English text uses: finding one of them in the
// English window means a text was left out of the translation or never went through tr().
struct GermanWords {
    QSet<QString> words;
    QSet<QString> sources;  // whole source texts, without mnemonics
};

QStringList Words(const QString& text) {
    QStringList words;
    static const QRegularExpression word(QStringLiteral("\\p{L}{3,}"));
    for (auto it = word.globalMatch(text); it.hasNext();) words << it.next().captured().toLower();
    return words;
}

QString WithoutMnemonic(QString text) {
    text.remove(QRegularExpression(QStringLiteral("&(?=[^&])")));
    return text.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

GermanWords ReadGermanWords() {
    QFile file(QStringLiteral(BILDSIEGEL_TS_FILE));
    if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read %s", BILDSIEGEL_TS_FILE);
    GermanWords german;
    QSet<QString> english;
    QString source;
    QString translation;  // of a plural source, the first form
    QXmlStreamReader ts(&file);
    while (!ts.atEnd()) {
        ts.readNext();
        if (ts.isStartElement() && ts.name() == QLatin1String("source")) source = ts.readElementText();
        if (ts.isStartElement() && ts.name() == QLatin1String("translation")) {
            translation = ts.readElementText(QXmlStreamReader::IncludeChildElements);
            for (const QString& w : Words(translation)) english.insert(w);
            for (const QString& w : Words(source)) german.words.insert(w);
            // "Status" or "Original" read the same in both languages.
            if (translation != source) german.sources.insert(WithoutMnemonic(source));
        }
    }
    if (ts.hasError() || german.words.isEmpty()) qFatal("%s cannot be read", BILDSIEGEL_TS_FILE);
    // The settings' descriptions carry their English beside their German, not in the .ts.
    for (const settings::Setting& setting : settings::AllSettings()) {
        for (const settings::Bilingual& text : {setting.description, setting.offDescription, setting.valueName}) {
            for (const QString& w : Words(text.in(UiLanguage::English))) english.insert(w);
            for (const QString& w : Words(text.in(UiLanguage::German))) german.words.insert(w);
        }
    }
    german.words.subtract(english);
    return german;
}

// Every text a user sees on or through the visible widgets of `root`: captions, list
// entries, tooltips, placeholders, headers, rows, menu entries, titles, accessible names.
QStringList VisibleTexts(QWidget* root) {
    QStringList texts{root->windowTitle()};
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        if (w != root && !w->isVisibleTo(root)) continue;
        texts << w->toolTip() << w->accessibleName();
        if (auto* label = qobject_cast<QLabel*>(w)) texts << label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(w)) texts << button->text();
        if (auto* group = qobject_cast<QGroupBox*>(w)) texts << group->title();
        if (auto* edit = qobject_cast<QLineEdit*>(w)) texts << edit->text() << edit->placeholderText();
        if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) texts << edit->placeholderText();
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) texts << spin->text() << spin->specialValueText();
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            texts << combo->placeholderText();
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i) << combo->itemData(i, Qt::ToolTipRole).toString();
        }
        if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
            for (int c = 0; c < tree->columnCount(); ++c) texts << tree->headerItem()->text(c);
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                for (int c = 0; c < tree->columnCount(); ++c)
                    texts << tree->topLevelItem(i)->text(c) << tree->topLevelItem(i)->toolTip(c);
        }
        for (QAction* action : w->actions()) {
            texts << action->text() << action->toolTip();
            if (QMenu* menu = action->menu())
                for (QAction* entry : menu->actions()) texts << entry->text() << entry->toolTip();
        }
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            if (auto* menu = button->findChild<QMenu*>())
                for (QAction* entry : menu->actions()) texts << entry->text();
    }
    texts.removeAll(QString());
    return texts;
}

// The texts among `texts` that are German: an umlaut, ß or German quotes, a whole German
// source text, or a word only the German texts use. Fields of a text template ({Jahr})
// are the template language, the same in every translation, and are skipped.
QStringList GermanAmong(const QStringList& texts, const GermanWords& german) {
    static const QRegularExpression field(QStringLiteral("\\{[^{}]*\\}"));
    static const QRegularExpression germanLetters(QStringLiteral("[äöüÄÖÜß„]"));
    QStringList found;
    for (const QString& text : texts) {
        QString shown = WithoutMnemonic(text);
        if (german.sources.contains(shown)) {
            found << text;
            continue;
        }
        shown.remove(field);
        bool isGerman = shown.contains(germanLetters);
        for (const QString& w : Words(shown)) isGerman = isGerman || german.words.contains(w);
        if (isGerman) found << text;
    }
    found.removeDuplicates();
    return found;
}

// Installs the English translation for as long as it lives.
class EnglishTranslation {
public:
    EnglishTranslation() {
        if (!translator_.load(QStringLiteral(":/translations/bildsiegel_en.qm"))) qFatal("no English translation built in");
        QCoreApplication::installTranslator(&translator_);
    }
    ~EnglishTranslation() { QCoreApplication::removeTranslator(&translator_); }

private:
    QTranslator translator_;
};

// A window with two photographs to choose and a run's dialogs answered in code. One
// photograph is already in the output folder, so the run shows a skipped row too.
struct Window {
    QTemporaryDir dir;
    QString in = QDir(dir.path()).filePath(QStringLiteral("in"));
    QString out = QDir(dir.path()).filePath(QStringLiteral("out"));
    std::unique_ptr<MainWindow> form;
    QStringList messages;

    // `damaged`: the bytes of a third photograph, c.jpg, that cannot be read.
    explicit Window(const QByteArray& damaged = {}) {
        test::MakeFolder(in, {QStringLiteral("a.jpg"), QStringLiteral("b.png")});
        if (!damaged.isEmpty()) {
            QFile file(QDir(in).filePath(QStringLiteral("c.jpg")));
            if (!file.open(QIODevice::WriteOnly) || file.write(damaged) != damaged.size()) qFatal("no damaged photo");
        }
        test::MakeFolder(out, {QStringLiteral("b.png")});
        form = std::make_unique<MainWindow>();
        form->setFolderDialog([this](QWidget*) { return std::optional<QString>(out); });
        form->setInformationBox([this](QWidget*, const QString& text) { messages << text; });
        form->setErrorBox([this](QWidget*, const QString& text) { messages << text; });
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get())) qFatal("window not shown");
        form->selectionPage->thumbnailGrid->setFolder(in);
        form->selectionPage->selectAllButton->click();
    }
    bool toWatermarkPage() {
        form->selectionPage->forwardButton->click();
        return QTest::qWaitFor([this] { return !form->watermarkPage->previewView->image().isNull(); }, 20000);
    }
    bool run() {
        QSignalSpy finished(form->processingPage->batchRunner(), &BatchRunner::finished);
        form->watermarkPage->startButton->click();
        return finished.wait(30000);
    }
};

}  // namespace

class TranslationTest : public QObject {
    Q_OBJECT

    GermanWords german_ = ReadGermanWords();

    void expectNoGerman(QWidget* root, const char* where) {
        const QStringList found = GermanAmong(VisibleTexts(root), german_);
        // A new text needs its English: scripts/update-translations.sh, then fill it in.
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("German left on the %1: %2")
                                                  .arg(QLatin1String(where), found.join(" | "))));
    }

private slots:
    void pagesInEnglishShowNoGerman() {
        const EnglishTranslation english;
        Window w;
        MainWindow& f = *w.form;
        QCOMPARE(f.selectionPage->promptLabel->text(), "Please choose the photos that should get a watermark (2 chosen)");
        expectNoGerman(&f, "selection page");

        QVERIFY(w.toWatermarkPage());
        QCOMPARE(f.pageStack->currentWidget(), f.watermarkPage);
        QCOMPARE(f.watermarkPage->startButton->text(), "Watermark 2 files");
        expectNoGerman(&f, "watermark page");
        // The text mark's own controls show only while a text is the watermark.
        f.watermarkPage->watermarkList->setCurrentIndex(kTextEntry);
        emit f.watermarkPage->watermarkList->activated(kTextEntry);
        QVERIFY(f.watermarkPage->textMarkPanel->isVisibleTo(&f));
        expectNoGerman(&f, "watermark page with a text");
        f.watermarkPage->watermarkList->setCurrentIndex(kFirstExampleEntry);
        emit f.watermarkPage->watermarkList->activated(kFirstExampleEntry);

        QVERIFY2(w.run(), qPrintable(w.messages.join(" | ")));
        QCOMPARE(f.pageStack->currentWidget(), f.processingPage);
        QCOMPARE(f.processingPage->resultList->topLevelItem(0)->text(0), "Result: 1 written, 1 skipped, 0 failed");
        expectNoGerman(&f, "processing page");
        QCOMPARE(w.messages, QStringList{"1 written, 1 skipped, 0 failed"});
    }

    // The reasons come as data and are worded here: a damaged photograph's row and the
    // report saved after the run speak English, and so does a full disk.
    void reasonsInEnglish() {
        const EnglishTranslation english;
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QImage photo(200, 150, QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x) photo.setPixel(x, y, qRgb(x, y, (x * y) & 255));
        QVERIFY(photo.save(&buffer, "JPEG", 90));
        Window w(jpeg.left(jpeg.size() / 2));
        MainWindow& f = *w.form;
        QVERIFY(!f.saveReportAction->isEnabled());
        QVERIFY(w.toWatermarkPage());
        QVERIFY2(w.run(), qPrintable(w.messages.join(" | ")));
        const QList<QTreeWidgetItem*> rows = f.processingPage->resultList->findItems("c.jpg", Qt::MatchExactly);
        QCOMPARE(rows.size(), 1);
        const QString status = rows[0]->text(1);
        QVERIFY2(status.startsWith("Error: The file") && status.contains("and cannot be read."), qPrintable(status));
        expectNoGerman(&f, "processing page with a damaged photo");

        QVERIFY(f.saveReportAction->isEnabled());
        const QString reportPath = QDir(w.dir.path()).filePath("report.jsonl");
        f.setSaveReportPath([&] { return reportPath; });
        f.saveReportAction->trigger();
        QFile report(reportPath);
        QVERIFY(report.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = report.readAll().trimmed().split('\n');
        QCOMPARE(lines.size(), 4);
        QJsonObject damaged;
        for (const QByteArray& line : lines.first(3)) {
            const QJsonObject row = QJsonDocument::fromJson(line).object();
            if (row.value("source").toString().endsWith("/c.jpg")) damaged = row;
        }
        QCOMPARE(damaged.value("status").toString(), "failed");
        QVERIFY(QStringList({"damaged", "truncated"}).contains(damaged.value("code").toString()));
        QCOMPARE(damaged.value("message").toString(), status.mid(QStringLiteral("Error: ").size()));
        const QJsonObject summary = QJsonDocument::fromJson(lines[3]).object();
        QCOMPARE(summary.value("type").toString(), "summary");
        QCOMPARE(summary.value("ok").toInt() + summary.value("skipped").toInt() + summary.value("failed").toInt(), 3);

        const imaging::Problem full{imaging::ProblemCode::DiskFull, "/fotos/a.jpg", ENOSPC};
        QCOMPARE(ProblemText(full), "The file “/fotos/a.jpg” cannot be written: the disk is full.");
        QCOMPARE(ProblemText(full, Wording::German),
                 "Die Datei „/fotos/a.jpg“ kann nicht geschrieben werden: der Datenträger ist voll.");
        QCOMPARE(imaging::CodeName(full.code), "disk_full");
        // A folder found full before the run ends it with the same reason.
        QCOMPARE(ProblemText({imaging::ProblemCode::OutputFolderFull, "/fotos", ENOSPC}),
                 "The output folder “/fotos” cannot be written to: the disk is full.");
    }

    // The other way round: without a translation the window is German, and the walk above
    // would have found it.
    void withoutTranslationTheWindowIsGerman() {
        Window w;
        MainWindow& f = *w.form;
        QCOMPARE(f.selectionPage->selectAllButton->text(), "&alle wählen");
        QCOMPARE(f.selectionPage->promptLabel->text(),
                 "Bitte wählen Sie die Bilder, die ein Bildsiegel erhalten sollen (2 gewählt)");
        QVERIFY(w.toWatermarkPage());
        QCOMPARE(f.watermarkPage->startButton->text(), "2 Dateien mit Bildsiegel versehen");
        QCOMPARE(f.watermarkPage->watermarkList->itemText(0), WatermarkSourceEntries().front());
        QCOMPARE(f.watermarkPage->watermarkList->itemText(0), "Auswahl einer eigenen Datei...");
        QVERIFY(w.run());
        const QStringList found = GermanAmong(VisibleTexts(&f), german_);
        for (const char* text : {"Foto", "Geschrieben als", "Ergebnis: 1 geschrieben, 1 übersprungen, 0 Fehler",
                                 "übersprungen, Datei vorhanden", "Programm &beenden", "&Weitere Dateien bearbeiten"})
            QVERIFY2(found.contains(QString::fromUtf8(text)), text);
    }

    // Counts take English plural forms; the German source texts stay as they were.
    void counts_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("files");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("german");
        QTest::newRow("0") << 0 << "0 files" << "Watermark 0 files" << "0 Dateien mit Bildsiegel versehen";
        QTest::newRow("1") << 1 << "1 file" << "Watermark 1 file" << "1 Datei mit Bildsiegel versehen";
        QTest::newRow("2") << 2 << "2 files" << "Watermark 2 files" << "2 Dateien mit Bildsiegel versehen";
        QTest::newRow("1001") << 1001 << "1001 files" << "Watermark 1001 files" << "1001 Dateien mit Bildsiegel versehen";
    }
    void counts() {
        QFETCH(int, count);
        QFETCH(QString, files);
        QFETCH(QString, button);
        QFETCH(QString, german);
        QCOMPARE(ProcessButtonCaption(count), german);
        const EnglishTranslation english;
        QCOMPARE(selection::FileCount(count), files);
        QCOMPARE(ProcessButtonCaption(count), button);
    }

    // What the user types is judged in the interface's language, and the file dialog's
    // filter speaks it; reasons that come from reading and writing files stay German data.
    void checksAndFilterInEnglish() {
        const EnglishTranslation english;
        OutputChoices badSuffix;
        badSuffix.nameSuffix = QStringLiteral("a/b");
        const QStringList messages{textmark::ParseTemplate(QStringLiteral("© {Jahr")).error,
                                   textmark::ParseTemplate(QStringLiteral("{Wetter}")).error,
                                   OutputChoicesProblem(badSuffix), PresetNameProblem(QStringLiteral(".x")),
                                   imaging::OpenImageDialogFilter()};
        QVERIFY(!messages.contains(QString()));
        QCOMPARE(GermanAmong(messages, german_), QStringList{});
        QCOMPARE(messages[3], "The name “.x” must not start with a dot.");
    }

    void languageFromTheDesktop_data() {
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<bool>("english");
        QTest::newRow("British English") << QStringList{"en-GB", "en-Latn-GB"} << true;
        QTest::newRow("plain en") << QStringList{"en"} << true;
        QTest::newRow("underscore form") << QStringList{"en_US"} << true;
        QTest::newRow("English first, German second") << QStringList{"en-GB", "de", "de-DE"} << true;
        QTest::newRow("German") << QStringList{"de-DE", "de"} << false;
        QTest::newRow("German first, English second") << QStringList{"de-AT", "en"} << false;
        QTest::newRow("French") << QStringList{"fr-FR"} << false;
        QTest::newRow("Esperanto is not English") << QStringList{"eo"} << false;
        QTest::newRow("C locale of a script") << QStringList{"C"} << false;
        QTest::newRow("nothing known") << QStringList{} << false;
    }
    void languageFromTheDesktop() {
        QFETCH(QStringList, preferred);
        QFETCH(bool, english);
        QCOMPARE(ChooseUiLanguage(preferred) == UiLanguage::English, english);
    }

    // Last: the translators it installs stay for the rest of the process.
    void englishInstallsTheProgramsAndQtsTexts() {
        QVERIFY(InstallTranslators(UiLanguage::English));
        QCOMPARE(selection::FileCount(3), "3 files");
        QCOMPARE(QLocale().language(), QLocale::English);
        // The guide follows the window's language, under a title of its own.
        MainWindow f;
        QDialog* guide = ShowUserGuide(&f);
        QCOMPARE(guide->windowTitle(), "User guide");
        const auto* text = guide->findChild<QTextBrowser*>(QStringLiteral("guideText"));
        QVERIFY(text && text->toPlainText().contains("Choose photos"));
        QVERIFY(!text->toPlainText().contains("Fotos wählen"));
        guide->close();
    }
};

int main(int argc, char** argv) {
    test::TemporaryHome();
    QApplication app(argc, argv);
    TranslationTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "TranslationTest.moc"
