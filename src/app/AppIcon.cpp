/*
 * Draws the application icon at any pixel size: a white-bordered print holding a sky gradient, a
 * sun and green hills, overlapped at the lower right by a red scalloped seal with a pale star.
 * Every coordinate and radius is a fraction of `size`, so each size shows the same picture scaled,
 * with some pen widths and margins held to a minimum. AppIcon draws one image per entry of
 * kAppIconSizes and adds each as a pixmap to a single QIcon.
 */
#include "app/AppIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace bildsiegel {

QImage DrawAppIcon(int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;

    // The photograph: a print with a white margin.
    const QRectF print(s * 0.03, s * 0.12, s * 0.90, s * 0.70);
    // Pen widths never fall below 1 px: at size 16, s / 40 = 0.4 becomes 1.
    p.setPen(QPen(QColor(90, 90, 90), std::max(1.0, s / 40)));
    p.setBrush(Qt::white);
    p.drawRoundedRect(print, s * 0.04, s * 0.04);
    // The margin is at least 1.5 px, so small sizes still show a white border.
    const double m = std::max(1.5, s * 0.06);
    const QRectF picture = print.adjusted(m, m, -m, -m);
    QLinearGradient sky(picture.topLeft(), picture.bottomLeft());
    sky.setColorAt(0, QColor(70, 140, 220));
    sky.setColorAt(1, QColor(180, 215, 250));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRect(picture);
    p.save();
    // The clip keeps the sun and hills inside the picture; restore drops it before the seal.
    p.setClipRect(picture);
    p.setBrush(QColor(255, 205, 60));
    p.drawEllipse(QPointF(picture.left() + picture.width() * 0.25, picture.top() + picture.height() * 0.32),
                  picture.height() * 0.16, picture.height() * 0.16);
    QPainterPath hills;
    hills.moveTo(picture.left(), picture.bottom());
    hills.lineTo(picture.left(), picture.top() + picture.height() * 0.75);
    hills.quadTo(picture.left() + picture.width() * 0.3, picture.top() + picture.height() * 0.35,
                 picture.left() + picture.width() * 0.6, picture.top() + picture.height() * 0.7);
    hills.quadTo(picture.left() + picture.width() * 0.8, picture.top() + picture.height() * 0.55,
                 picture.right(), picture.top() + picture.height() * 0.65);
    hills.lineTo(picture.right(), picture.bottom());
    hills.closeSubpath();
    p.setBrush(QColor(60, 150, 70));
    p.drawPath(hills);
    p.restore();

    // The seal on the lower right corner.
    const QPointF c(s * 0.74, s * 0.74);
    const double r = s * 0.24;
    p.setBrush(QColor(180, 30, 40));
    p.setPen(QPen(QColor(110, 15, 25), std::max(1.0, s / 48)));
    QPainterPath rosette;  // a scalloped edge like a wax seal
    const int lobes = 12;
    // 96 steps with i running to 96 inclusive, so the last point repeats the first and closes the
    // outline; the radius swings between 0.84 r and r, giving 12 bumps.
    for (int i = 0; i <= lobes * 8; ++i) {
        const double a = 2 * M_PI * i / (lobes * 8);
        const double rr = r * (0.92 + 0.08 * std::cos(a * lobes));
        const QPointF pt(c.x() + rr * std::cos(a), c.y() + rr * std::sin(a));
        if (i == 0) rosette.moveTo(pt); else rosette.lineTo(pt);
    }
    p.drawPath(rosette);
    // The inner ring is drawn only from 20 px up.
    if (size >= 20) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(255, 235, 235), std::max(1.0, s / 40)));
        p.drawEllipse(c, r * 0.62, r * 0.62);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 240, 240));
    QPainterPath star;
    // Ten points alternating 0.42 r and 0.18 r, 36° apart, starting straight up at -π/2.
    for (int i = 0; i < 10; ++i) {
        const double a = -M_PI / 2 + M_PI * i / 5;
        const double rr = (i % 2 == 0) ? r * 0.42 : r * 0.18;
        const QPointF pt(c.x() + rr * std::cos(a), c.y() + rr * std::sin(a));
        if (i == 0) star.moveTo(pt); else star.lineTo(pt);
    }
    star.closeSubpath();
    p.drawPath(star);
    p.end();
    // Converted back from premultiplied to straight ARGB32.
    return img.convertToFormat(QImage::Format_ARGB32);
}

QIcon AppIcon() {
    QIcon icon;
    for (int size : kAppIconSizes) icon.addPixmap(QPixmap::fromImage(DrawAppIcon(size)));
    return icon;
}

}  // namespace bildsiegel
