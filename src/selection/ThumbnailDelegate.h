#pragma once
// Paints one cell of the thumbnail grid in the flat look: thumbnail in a square box, the
// file name beneath, soft blue backgrounds for selected and hovered cells.

#include <QColor>
#include <QStyledItemDelegate>

namespace bildsiegel::selection {

struct ThumbnailColors {
    QColor selectionFrame{125, 162, 206};
    QColor selectedBackground{218, 234, 252};
    QColor hoverBackground{229, 243, 255};
    QColor thumbnailFrame{220, 220, 220};
    QColor placeholder{236, 236, 236};
};

// The file name under a thumbnail, cut to `width` at its start: the end holds the number
// that tells "IMG_4711.jpg" from "IMG_4712.jpg". The whole name is the cell's tooltip.
QString ThumbnailCaption(const QFontMetrics& metrics, const QString& name, int width);

class ThumbnailDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kTextMargin = 4;
    static constexpr int kBorderWidth = 1;

    explicit ThumbnailDelegate(QObject* parent = nullptr);

    void setThumbnailSize(int pixels) { thumbnailSize_ = pixels; }
    int thumbnailSize() const { return thumbnailSize_; }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    int thumbnailSize_ = 130;
    ThumbnailColors colors_;
};

}  // namespace bildsiegel::selection
