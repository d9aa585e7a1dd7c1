/*
 * Asks for a colour through Qt's colour dialog, opacity included, and draws a 36 x 14 swatch icon
 * of a colour over a checkerboard.
 */
#include "app/ColourChoice.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QPainter>
#include <QPixmap>

namespace bildsiegel {

std::optional<QColor> AskForColour(QWidget* parent, const QColor& current) {
    const QColor chosen =
        QColorDialog::getColor(current, parent, QCoreApplication::translate("bildsiegel::TextMarkPanel", "Farbe wählen"),
                               QColorDialog::ShowAlphaChannel);
    // An invalid colour from the dialog means it was dismissed; it is returned as nothing rather
    // than as an invalid colour.
    if (!chosen.isValid()) return std::nullopt;
    return chosen;
}

QIcon ColourSwatch(const QColor& colour) {
    QPixmap pixmap(36, 14);
    QPainter painter(&pixmap);
    // Seven-pixel checks alternate by the parity of (x + y) / 7: x=7, y=0 gives light grey, and
    // x=7, y=7 gives white.
    for (int x = 0; x < 36; x += 7)
        for (int y = 0; y < 14; y += 7)
            painter.fillRect(x, y, 7, 7, ((x + y) / 7) % 2 ? Qt::lightGray : Qt::white);
    // Painted over the checks, so a colour's alpha lets them show through.
    painter.fillRect(pixmap.rect(), colour);
    painter.setPen(Qt::darkGray);
    painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    return QIcon(pixmap);
}

}  // namespace bildsiegel
