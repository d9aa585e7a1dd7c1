// The text mark on the watermark page: chosen from the list, its error shown while typing,
// fields inserted from the menu, the preview showing the batch run's pixels, and the text
// and style remembered for the next start.

#include "app/TextMarkPanel.h"
#include "app/RememberedSettings.h"
#include "app/WatermarkPage.h"
#include "batch/ProcessPhoto.h"
#include "imaging/ImageReader.h"
#include "preview/PreviewRenderer.h"
#include "preview/WatermarkSource.h"
#include "preview/ZoomImageView.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace bildsiegel;

class TextMarkWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString photo_;

    static void waitIdle(WatermarkPage& page) {
        QSignalSpy idle(page.previewRenderer(), &PreviewRenderer::idle);
        if (page.previewBusy()) QVERIFY(idle.wait(30000));
    }
    static void pick(WatermarkPage& page, int index) {
        page.watermarkList->setCurrentIndex(index);
        emit page.watermarkList->activated(index);
    }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        OpenSettings()->clear();
        QImage photo(240, 160, QImage::Format_RGB32);
        photo.fill(QColor(40, 90, 140));
        photo_ = dir_.filePath(QStringLiteral("Hafen.png"));
        QVERIFY(photo.save(photo_));
    }

    // A new user's text draws on every photograph; an empty one (also one kept from an
    // earlier start) disables the start button and says why beside it.
    void anEmptyTextCannotBeStarted() {
        OpenSettings()->clear();
        WatermarkPage page;
        page.show();
        page.showPhotos({photo_});
        waitIdle(page);
        TextMarkPanel& panel = *page.textMarkPanel;
        QVERIFY(page.startButton->isEnabled());  // an image mark
        pick(page, kTextEntry);
        QCOMPARE(panel.templateEdit->toPlainText(), QStringLiteral("© {Jahr} {Fotograf}"));
        QVERIFY(panel.templateEdit->placeholderText().contains(QStringLiteral("z. B.")));
        QVERIFY(page.startButton->isEnabled());
        QVERIFY(page.startBlockedLabel->isHidden());

        for (const char* blank : {"", "   \n  ", " - "}) {
            panel.templateEdit->setPlainText(QString::fromUtf8(blank));
            QVERIFY2(!page.startButton->isEnabled(), blank);
            QVERIFY(page.startBlockedLabel->isVisible());
            QVERIFY2(page.startBlockedLabel->text().startsWith(QStringLiteral("Der Text des Bildsiegels")),
                     qPrintable(page.startBlockedLabel->text()));
        }
        // Only the text mark is empty: an image mark can be started.
        pick(page, kFirstExampleEntry);
        QVERIFY(page.startButton->isEnabled());
        QVERIFY(page.startBlockedLabel->isHidden());
        waitIdle(page);

        // The empty text is kept for the next start, and blocks there too.
        WatermarkPage next;
        next.show();
        pick(next, kTextEntry);
        QVERIFY(next.textMarkPanel->templateEdit->toPlainText().trimmed() == QStringLiteral("-"));
        QVERIFY(!next.startButton->isEnabled());
        next.textMarkPanel->templateEdit->setPlainText(QStringLiteral("{Dateiname}"));
        QVERIFY(next.startButton->isEnabled());
        QVERIFY(next.startBlockedLabel->isHidden());
        OpenSettings()->clear();
    }

    void textMarkOnThePage() {
        WatermarkPage page;
        page.show();
        page.showPhotos({photo_});
        waitIdle(page);
        QVERIFY(!page.textMark());
        QVERIFY(page.textMarkPanel->isHidden());

        pick(page, kTextEntry);
        QCOMPARE(page.watermarkList->currentText(), QStringLiteral("Text …"));
        QVERIFY(page.textMarkPanel->isVisible());
        TextMarkPanel& panel = *page.textMarkPanel;

        // An unknown field is named while typing, and no preview is shown for it.
        QSignalSpy failed(page.previewRenderer(), &PreviewRenderer::renderFailed);
        panel.templateEdit->setPlainText(QStringLiteral("© {Jahr} {Ort}"));
        QVERIFY(panel.templateErrorLabel->text().contains(QStringLiteral("„{Ort}“")));
        QVERIFY(failed.wait(30000));
        waitIdle(page);
        QVERIFY(page.previewView->image().isNull());

        panel.templateEdit->setPlainText(QStringLiteral("© "));
        panel.templateEdit->moveCursor(QTextCursor::End);
        const QList<QAction*> fields = panel.insertFieldButton->menu()->actions();
        QCOMPARE(fields.size(), 9);
        fields.last()->trigger();  // {Dateiname}
        QCOMPARE(panel.templateEdit->toPlainText(), QStringLiteral("© {Dateiname}"));
        QVERIFY(panel.templateErrorLabel->text().isEmpty());
        panel.outlineWidthBox->setValue(6);
        waitIdle(page);

        // The preview is what the batch run writes with this text mark.
        const std::optional<textmark::TextMark> mark = page.textMark();
        QVERIFY(mark);
        QCOMPARE(mark->templateText, QStringLiteral("© {Dateiname}"));
        QTemporaryDir out;
        const textmark::ParsedTemplate parsed = textmark::ParseTemplate(mark->templateText);
        textmark::TextMarkCache cache(mark->style);
        QCOMPARE(ProcessPhoto(photo_, out.path(), PhotoMark(cache, parsed), page.settingsSnapshot()).status,
                 FileStatus::Written);
        const QImage written = imaging::ReadImage(QDir(out.path()).filePath(QStringLiteral("Hafen.png"))).image;
        QCOMPARE(page.previewView->image().convertToFormat(QImage::Format_RGB32),
                 written.convertToFormat(QImage::Format_RGB32));

        // The next start finds the text and style again.
        WatermarkPage next;
        QCOMPARE(next.textMarkPanel->textMark(), *mark);

        pick(page, kFirstExampleEntry);
        QVERIFY(!page.textMark());
        QVERIFY(page.textMarkPanel->isHidden());
        waitIdle(page);
    }
};

QTEST_MAIN(TextMarkWindowTest)
#include "TextMarkWindowTest.moc"
