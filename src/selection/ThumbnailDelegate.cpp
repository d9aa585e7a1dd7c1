/*
 * Paints one grid cell from the model's state for that row: a tinted background when the cell is
 * selected or hovered, a dotted frame when it has focus but is not selected, then either the ready
 * pixmap centred in a square box of the current thumbnail size or a grey placeholder (with a
 * cracked-frame mark for an unreadable file), and beneath it the file name cut at its start.
 * sizeHint and paint use the same geometry, kPad around the box and one text line below it, so the
 * cell reserved is the cell painted.
 */
#include "selection/ThumbnailDelegate.h"

#include "selection/ThumbnailModel.h"

#include <QPainter>
#include <QPixmap>

namespace bildsiegel::selection {

namespace {

// With 4 and 1 this is 5; at the default size of 130 a cell is 140 wide and 140 plus the font
// height plus 8 tall.
constexpr int kPad = ThumbnailDelegate::kTextMargin + ThumbnailDelegate::kBorderWidth;

// A small picture frame with a crack through it: the file is there but cannot be read.
void paintBrokenMark(QPainter* p, const QRect& box) {
    // Never narrower than 16 pixels; for a 130 box the frame is 52 by 39.
    const int w = std::max(16, box.width() * 2 / 5);
    const int h = w * 3 / 4;
    QRect r(0, 0, w, h);
    r.moveCenter(box.center());
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(QPen(QColor(150, 150, 150), 2));
    p->setBrush(QColor(248, 248, 248));
    p->drawRect(r);
    // a hill inside the frame
    QPolygon hill;
    hill << QPoint(r.left() + 3, r.bottom() - 3) << QPoint(r.left() + w / 3, r.top() + h / 2)
         << QPoint(r.left() + w / 2, r.bottom() - h / 4) << QPoint(r.right() - w / 4, r.top() + h / 3)
         << QPoint(r.right() - 3, r.bottom() - 3);
    p->setPen(Qt::NoPen);
    p->setBrush(QColor(190, 190, 190));
    p->drawPolygon(hill);
    // the crack
    p->setPen(QPen(QColor(200, 60, 50), 2));
    QPolygon crack;
    crack << QPoint(r.left() + w / 2 + 2, r.top() - 2) << QPoint(r.left() + w / 2 - 4, r.top() + h / 3)
          << QPoint(r.left() + w / 2 + 4, r.top() + h / 2) << QPoint(r.left() + w / 2 - 2, r.bottom() + 2);
    p->drawPolyline(crack);
    p->restore();
}

}  // namespace

ThumbnailDelegate::ThumbnailDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QSize ThumbnailDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const int textHeight = option.fontMetrics.height() + 2 * kTextMargin;
    return {thumbnailSize_ + 2 * kPad, thumbnailSize_ + 2 * kPad + textHeight};
}

void ThumbnailDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    const QRect cell = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    const bool hovered = option.state & QStyle::State_MouseOver;

    p->save();
    if (selected) {
        p->fillRect(cell, colors_.selectedBackground);
        p->setPen(colors_.selectionFrame);
        // Shrunk by one so the one-pixel outline stays inside the cell's rectangle.
        p->drawRect(cell.adjusted(0, 0, -1, -1));
    } else if (hovered) {
        p->fillRect(cell, colors_.hoverBackground);
    }
    // A selected cell already has its solid frame, so the dotted focus frame would only be drawn
    // over it.
    if ((option.state & QStyle::State_HasFocus) && !selected) {
        QPen pen(colors_.selectionFrame);
        pen.setStyle(Qt::DotLine);
        p->setPen(pen);
        p->drawRect(cell.adjusted(0, 0, -1, -1));
    }

    // Centred across the cell and kPad below its top, matching the padding sizeHint reserved.
    const QRect box(cell.left() + (cell.width() - thumbnailSize_) / 2, cell.top() + kPad,
                    thumbnailSize_, thumbnailSize_);
    const auto state = ThumbnailState(index.data(ThumbnailModel::StateRole).toInt());
    if (state == ThumbnailState::Ready) {
        const QPixmap pixmap = index.data(Qt::DecorationRole).value<QPixmap>();
        QSize size = pixmap.size();
        // Only shrinks, never enlarges: a 256×170 pixmap in a 130 box becomes 130×86, while a
        // 90×60 one stays as it is.
        if (size.width() > box.width() || size.height() > box.height())
            size.scale(box.size(), Qt::KeepAspectRatio);
        QRect target(QPoint(0, 0), size);
        target.moveCenter(box.center());
        // Thumbnails are exactly box-sized except right after a zoom step.
        if (size != pixmap.size()) p->setRenderHint(QPainter::SmoothPixmapTransform);
        p->drawPixmap(target, pixmap);
        p->setPen(colors_.thumbnailFrame);
        // A thin frame just outside the picture's top and left edges.
        p->drawRect(target.adjusted(-1, -1, 0, 0));
    } else {
        // A 3:2 placeholder, the shape of most photographs.
        QRect ph(0, 0, box.width(), box.width() * 2 / 3);
        ph.moveCenter(box.center());
        p->fillRect(ph, colors_.placeholder);
        if (state == ThumbnailState::Broken) paintBrokenMark(p, box);
    }

    // Starts kTextMargin below the box; sizeHint counted that margin twice, once above and once
    // below the line.
    const QRect textRect(cell.left() + kPad, box.bottom() + 1 + kTextMargin,
                         cell.width() - 2 * kPad, option.fontMetrics.height());
    const QString name = ThumbnailCaption(option.fontMetrics, index.data(Qt::DisplayRole).toString(), textRect.width());
    p->setPen(option.palette.color(QPalette::Text));
    p->setFont(option.font);
    p->drawText(textRect, Qt::AlignHCenter | Qt::AlignTop, name);
    p->restore();
}

// Eliding at the left keeps the end of the name, so "…4711.jpg" stays readable.
QString ThumbnailCaption(const QFontMetrics& metrics, const QString& name, int width) {
    return metrics.elidedText(name, Qt::ElideLeft, width);
}

}  // namespace bildsiegel::selection
