/*
 * Builds the panel that lists a run's watermark marks and the buttons that edit that list. The
 * constructor lays out fixed geometry, wires each button to a request signal and adds keyboard
 * shortcuts that act through those buttons. showList is the only way the panel learns of the list:
 * it rebuilds the rows from a MarkList, moves the current row to the chosen mark and enables or
 * disables each button from the list's own canAdd, canRemove, canMoveUp and canMoveDown answers.
 * The panel never changes the list itself; its owner handles the signals and then calls showList
 * again.
 */
#include "app/MarkListPanel.h"

#include "app/PlacedWidgets.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>

namespace bildsiegel {

namespace {

// The list shows three rows and scrolls for more; the buttons sit beside it in two rows.
constexpr int kListWidth = 400;
// The list starts at x 30 and is 400 wide, so the button columns start 8 pixels after its right
// edge, at 438.
constexpr int kButtonLeft = 30 + kListWidth + 8;

// The caption reads this array at the anchor's integer value, so the anchor's value must lie in
// 0..8 and follow this top-left to bottom-right order. The words are only marked for translation
// here and are translated when a caption is built.
const char* const kPlaceWords[9] = {
    QT_TRANSLATE_NOOP("bildsiegel::MarkListPanel", "oben links"),
    QT_TRANSLATE_NOOP("bildsiegel::MarkListPanel", "oben"),
    QT_TRANSLATE_NOOP("bildsiegel::MarkListPanel", "oben rechts"),
    QT_TRANSLATE_NOOP("bildsiegel::MarkListPanel", "links"),
    QT_TRANSLATE_NOOP("bildsiegel::MarkListPanel", "Mitte"),
    QT_TRANSLATE_NOOP("bildsiegel::MarkListPanel", "rechts"),
    QT_TRANSLATE_NOOP("bildsiegel::MarkListPanel", "unten links"),
    QT_TRANSLATE_NOOP("bildsiegel::MarkListPanel", "unten"),
    QT_TRANSLATE_NOOP("bildsiegel::MarkListPanel", "unten rechts")};

// The first line of a text mark's template, short enough for a row.
QString TextLine(const QString& templateText) {
    // Only the text before the first newline is kept, with its surrounding spaces trimmed.
    QString line = templateText.section(QLatin1Char('\n'), 0, 0).trimmed();
    // A line longer than 32 characters becomes its first 31 characters plus an ellipsis, so it is
    // 32 characters long: a 40-character line gives 31 plus "…".
    if (line.size() > 32) line = line.left(31) + QStringLiteral("…");
    return line;
}

}  // namespace

QString MarkCaption(const PresetMark& mark) {
    QString what;
    switch (mark.watermark.kind) {
    case PresetWatermark::Kind::Example:
        what = MarkListPanel::tr("Beispiel %1").arg(mark.watermark.example);
        break;
    case PresetWatermark::Kind::File: {
        const QFileInfo file(mark.watermark.file);
        // The SVG label depends only on the file's suffix, compared without case, so "logo.SVG" is
        // labelled SVG and every other suffix is labelled Bild.
        what = file.suffix().compare(QStringLiteral("svg"), Qt::CaseInsensitive) == 0
                   ? MarkListPanel::tr("SVG: %1").arg(file.fileName())
                   : MarkListPanel::tr("Bild: %1").arg(file.fileName());
        break;
    }
    case PresetWatermark::Kind::Text:
        what = MarkListPanel::tr("Text: %1").arg(TextLine(mark.watermark.text.templateText));
        break;
    }
    const WatermarkSettings& s = mark.settings;
    // A tiled mark has no single place, so its anchor word is not shown.
    QString where = s.tile ? MarkListPanel::tr("gekachelt")
                           : QCoreApplication::translate("bildsiegel::MarkListPanel", kPlaceWords[int(s.anchor)]);
    // The angle is stored in tenths of a degree and is shown with one decimal in the current
    // locale, so 125 becomes "12,5°" under a German locale. A zero angle adds nothing.
    if (s.angleTenths != 0) where += QStringLiteral(", %1°").arg(QLocale().toString(s.angleTenths / 10.0, 'f', 1));
    return QStringLiteral("%1 — %2").arg(what, where);
}

MarkListPanel::MarkListPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("markListPanel"));
    // This is the panel's design size. The owner places it, and the children below use fixed
    // coordinates inside it.
    resize(808, 66);
    markList = PlaceNamed<QListWidget>("markList", this, {30, 4, kListWidth, 58});
    markList->setAlternatingRowColors(true);
    Describe(markList, tr("Bildsiegel dieses Laufs"),
             tr("In dieser Reihenfolge aufgelegt, das letzte über den anderen; die Einstellungen darunter gelten "
                "dem gewählten (Entf entfernt, Strg+Pfeil verschiebt)"));
    // Every button gets the same setup. Auto-default is off, so pressing Enter in another control
    // does not click it, and its description is set through Describe.
    const auto button = [this](const char* name, QRect at, const QString& caption, const QString& description) {
        auto* b = PlaceNamed<QPushButton>(name, this, at, caption);
        b->setAutoDefault(false);
        Describe(b, {}, description);
        return b;
    };
    addImageButton = button("addImageButton", {kButtonLeft, 4, 84, 25}, tr("+ B&ild …"),
                            tr("Ein Bild als weiteres Bildsiegel hinzufügen"));
    addSvgButton = button("addSvgButton", {kButtonLeft + 88, 4, 84, 25}, tr("+ SVG …"),
                          tr("Eine SVG-Grafik als weiteres Bildsiegel hinzufügen; sie wird auf jedem Foto scharf gezeichnet"));
    addTextButton = button("addTextButton", {kButtonLeft + 176, 4, 84, 25}, tr("+ &Text"),
                           tr("Einen Text als weiteres Bildsiegel hinzufügen"));
    duplicateButton = button("duplicateButton", {kButtonLeft, 33, 84, 25}, tr("&Duplizieren"),
                             tr("Eine Kopie des gewählten Bildsiegels hinzufügen"));
    removeButton = button("removeButton", {kButtonLeft + 88, 33, 84, 25}, tr("&Entfernen"),
                          tr("Das gewählte Bildsiegel entfernen (Entf)"));
    moveUpButton = button("moveUpButton", {kButtonLeft + 176, 33, 40, 25}, QStringLiteral("▲"),
                          tr("Das gewählte Bildsiegel früher auflegen (Strg+Pfeil hoch)"));
    moveDownButton = button("moveDownButton", {kButtonLeft + 220, 33, 40, 25}, QStringLiteral("▼"),
                            tr("Das gewählte Bildsiegel später auflegen, über den anderen (Strg+Pfeil runter)"));
    moveUpButton->setAccessibleName(tr("Nach oben"));
    moveDownButton->setAccessibleName(tr("Nach unten"));
    // A caption wider in the stand-in font or in English must not be cut off.
    for (QPushButton* b : {addImageButton, addSvgButton, addTextButton, duplicateButton, removeButton})
        b->resize(std::max(b->width(), b->sizeHint().width()), b->height());

    // A row of -1 is ignored. That row appears when the list has no current item, so chosen() only
    // ever reports a real index.
    connect(markList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) emit chosen(row);
    });
    connect(addImageButton, &QPushButton::clicked, this, &MarkListPanel::addImageRequested);
    connect(addSvgButton, &QPushButton::clicked, this, &MarkListPanel::addSvgRequested);
    connect(addTextButton, &QPushButton::clicked, this, &MarkListPanel::addTextRequested);
    connect(duplicateButton, &QPushButton::clicked, this, &MarkListPanel::duplicateRequested);
    connect(removeButton, &QPushButton::clicked, this, &MarkListPanel::removeRequested);
    connect(moveUpButton, &QPushButton::clicked, this, &MarkListPanel::moveUpRequested);
    connect(moveDownButton, &QPushButton::clicked, this, &MarkListPanel::moveDownRequested);
    // In the list the keys act on the chosen row, through the buttons so their limits hold.
    const auto key = [this](QKeySequence keys, QPushButton* target) {
        // Each shortcut is owned by the list and limited to the list's focus, so Delete and
        // Ctrl+arrows in other widgets keep their usual meaning.
        auto* shortcut = new QShortcut(keys, markList);
        shortcut->setContext(Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, target, [target] {
            // A disabled button is never clicked, so the limits that showList set, such as the
            // last mark not being removable, hold for the keys as well.
            if (target->isEnabled()) target->click();
        });
    };
    key(QKeySequence(Qt::Key_Delete), removeButton);
    key(QKeySequence(Qt::CTRL | Qt::Key_Up), moveUpButton);
    key(QKeySequence(Qt::CTRL | Qt::Key_Down), moveDownButton);
    // The tab order runs from the list through the buttons, row by row, as they are laid out.
    setTabOrder(markList, addImageButton);
    setTabOrder(addImageButton, addSvgButton);
    setTabOrder(addSvgButton, addTextButton);
    setTabOrder(addTextButton, duplicateButton);
    setTabOrder(duplicateButton, removeButton);
    setTabOrder(removeButton, moveUpButton);
    setTabOrder(moveUpButton, moveDownButton);
}

void MarkListPanel::showList(const MarkList& list) {
    {
        // Signals are blocked while the rows are rebuilt and the current row is set, so none of
        // these changes emits chosen() back to the owner.
        const QSignalBlocker blocker(markList);
        while (markList->count() > list.size()) delete markList->takeItem(markList->count() - 1);
        while (markList->count() < list.size()) markList->addItem(QString());
        // Rows are numbered from 1 in laying order. Existing items are reused and only the surplus
        // is removed or the shortfall added.
        for (int i = 0; i < list.size(); ++i)
            markList->item(i)->setText(QStringLiteral("%1  %2").arg(i + 1).arg(MarkCaption(list.marks()[size_t(i)])));
        markList->setCurrentRow(list.chosen());
    }
    const QString full = tr("Höchstens %1 Bildsiegel je Lauf").arg(kMaxMarks);
    // An enabled button's tooltip is its own description, read back from its accessible
    // description. A disabled button's tooltip states the reason instead.
    const auto allow = [](QPushButton* b, bool allowed, const QString& why, const QString& description) {
        b->setEnabled(allowed);
        b->setToolTip(allowed ? description : why);
    };
    // All four add and duplicate buttons share canAdd, because each of them adds one mark.
    allow(addImageButton, list.canAdd(), full, addImageButton->accessibleDescription());
    allow(addSvgButton, list.canAdd(), full, addSvgButton->accessibleDescription());
    allow(addTextButton, list.canAdd(), full, addTextButton->accessibleDescription());
    allow(duplicateButton, list.canAdd(), full, duplicateButton->accessibleDescription());
    allow(removeButton, list.canRemove(), tr("Ein Bildsiegel bleibt immer"), removeButton->accessibleDescription());
    allow(moveUpButton, list.canMoveUp(), tr("Das gewählte wird schon zuerst aufgelegt"),
          moveUpButton->accessibleDescription());
    allow(moveDownButton, list.canMoveDown(), tr("Das gewählte wird schon zuletzt aufgelegt"),
          moveDownButton->accessibleDescription());
}

}  // namespace bildsiegel
