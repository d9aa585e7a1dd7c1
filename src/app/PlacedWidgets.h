#pragma once
// Helpers that create a page's controls the way the window was designed: each control
// carries its member name as object name (tests and later additions find it by that
// name), and controls inside panels sit at fixed design positions.

#include "preview/ZoomImageView.h"

#include <QLabel>
#include <QRect>
#include <QString>
#include <QWidget>

#include <utility>

namespace bildsiegel {

template <typename T, typename... Args>
T* MakeNamed(const char* name, QWidget* parent, Args&&... args) {
    T* w = new T(std::forward<Args>(args)..., parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// A control placed at its design position inside a parent without a layout.
template <typename T, typename... Args>
T* PlaceNamed(const char* name, QWidget* parent, QRect bounds, Args&&... args) {
    T* w = MakeNamed<T>(name, parent, std::forward<Args>(args)...);
    w->setGeometry(bounds);
    return w;
}

// A label that takes the size of its caption, wherever it is placed.
inline QLabel* AutoSizedLabel(const char* name, QWidget* parent, QPoint at, const QString& caption) {
    QLabel* l = MakeNamed<QLabel>(name, parent, caption);
    l->adjustSize();
    l->move(at);
    return l;
}

inline QWidget* DesignPanel(const char* name, QWidget* parent, QSize design) {
    QWidget* w = MakeNamed<QWidget>(name, parent);
    w->resize(design);
    return w;
}

inline ZoomImageView* ZoomView(const char* name, QWidget* parent, QSize design, bool border) {
    auto* v = MakeNamed<ZoomImageView>(name, parent);
    v->resize(design);
    v->setFrameShape(border ? QFrame::StyledPanel : QFrame::NoFrame);
    // The views sit on the window's face colour, not on a white field.
    v->setBackgroundRole(QPalette::Window);
    v->viewport()->setBackgroundRole(QPalette::Window);
    return v;
}

// Chains the tab order through `widgets` in the order given.
// What a screen reader says for a control: its name (empty: the control's own caption,
// which a name would hide) and what it is for. In the window's language, like the rest.
inline void Describe(QWidget* control, const QString& name, const QString& description) {
    if (!name.isEmpty()) control->setAccessibleName(name);
    control->setAccessibleDescription(description);
}

inline void ChainTabOrder(std::initializer_list<QWidget*> widgets) {
    QWidget* previous = nullptr;
    for (QWidget* w : widgets) {
        if (previous) QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

}  // namespace bildsiegel
