#pragma once
// Above the watermark settings: the marks of a run, one row each in laying order (the
// last row is laid over the others), with buttons to add a picture, an SVG or a text, to
// duplicate, remove and move the chosen one. It only shows the list and reports clicks;
// MarkList holds the rules, the page the marks.

#include "presets/MarkList.h"

#include <QWidget>

class QListWidget;
class QPushButton;

namespace bildsiegel {

// A row's caption: what the mark is ("Bild: logo.png", "SVG: …", "Text: …", "Beispiel 2")
// and where it sits, with its angle when turned. In the window's language.
QString MarkCaption(const PresetMark& mark);

class MarkListPanel : public QWidget {
    Q_OBJECT
public:
    explicit MarkListPanel(QWidget* parent = nullptr);

    // Shows `list` (the chosen mark as the controls have it) and enables only the steps
    // it allows, each disabled button saying why.
    void showList(const MarkList& list);

    QListWidget* markList;
    QPushButton* addImageButton;
    QPushButton* addSvgButton;
    QPushButton* addTextButton;
    QPushButton* duplicateButton;
    QPushButton* removeButton;
    QPushButton* moveUpButton;
    QPushButton* moveDownButton;

signals:
    void chosen(int index);
    void addImageRequested();
    void addSvgRequested();
    void addTextRequested();
    void duplicateRequested();
    void removeRequested();
    void moveUpRequested();
    void moveDownRequested();
};

}  // namespace bildsiegel
