/*
 * A centred, word-wrapped label laid over its parent view. The constructor sizes it to the view,
 * hides it and filters the view's events. showMessage fills and raises it, clearMessage empties
 * and hides it, and each resize of the view resizes it to match.
 */
#include "app/ViewMessage.h"

#include <QEvent>

namespace bildsiegel {

ViewMessage::ViewMessage(QWidget* view) : QLabel(view) {
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setMargin(12);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(view->rect());
    view->installEventFilter(this);
    hide();
}

void ViewMessage::showMessage(const QString& text) {
    setText(text);
    setGeometry(parentWidget()->rect());
    show();
    raise();
}

void ViewMessage::clearMessage() {
    clear();
    hide();
}

bool ViewMessage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QLabel::eventFilter(watched, event);
}

}  // namespace bildsiegel
