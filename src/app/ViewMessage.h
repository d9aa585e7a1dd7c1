#pragma once
// A line of text centred over an image view ("Wird geladen …", or why nothing is shown),
// so an empty view never leaves the user guessing. It follows the view's size and lets
// the mouse through to the view.

#include <QLabel>

namespace bildsiegel {

class ViewMessage : public QLabel {
    Q_OBJECT
public:
    // Lies over `view`, hidden until a message is shown.
    explicit ViewMessage(QWidget* view);

    void showMessage(const QString& text);
    void clearMessage();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace bildsiegel
