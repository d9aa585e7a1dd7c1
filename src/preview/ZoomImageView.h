#pragma once
// A zoomable, scrollable view of one image, used for the before/after preview and for
// the processing page. Display only: it never changes the image it shows. An image in
// another colour space than sRGB is shown converted to sRGB; its pixels stay as they are.
//
// Large images shown small are drawn from a reduced copy (see ImagePyramid), scaled
// once per zoom and view size, so repainting a 24 MP photograph fitted into a few
// hundred pixels costs no more than drawing those pixels.

#include "preview/ImagePyramid.h"

#include <QAbstractScrollArea>
#include <QImage>

namespace bildsiegel {

class ZoomImageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ZoomImageView(QWidget* parent = nullptr);

    // Keeps the current zoom; call fit() to refit. Builds the reduced copies here, on
    // the UI thread: for large images prefer the overload with a pyramid made elsewhere.
    void setImage(const QImage& image);
    void setImage(const ImagePyramid& pyramid);
    const QImage& image() const { return pyramid_.image; }
    void clear();

    // Zoom so the whole image is visible; stretchSmall also enlarges small images.
    // No effect while the image is under 2 pixels wide or high.
    void fit(bool stretchSmall = true);
    // 100 = one image pixel per screen pixel; 0 or less leaves the zoom unchanged.
    void setZoomPercent(double percent);
    double zoomPercent() const { return zoom_ * 100.0; }

    // Where image pixel (0, 0) is drawn in viewport coordinates, and the size drawn.
    QRectF imageRect() const;

    // Takes the zoom and the part shown from `other`, which shows an image of the same
    // size (before and after): the same pixels then lie under the same screen point.
    // Emits zoomChanged when the zoom changed, but not viewChanged.
    void showSameAs(const ZoomImageView& other);

signals:
    void zoomChanged(double percent);
    // The zoom or the part shown changed, by the wheel, a key, a drag, a pinch or a call.
    void viewChanged();
    // A double click or the 0 key: the user wants the whole image again ("Einpassen").
    void fitRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void setZoom(double zoom, QPointF anchorInViewport);
    void updateScrollBars();
    QSizeF scaledSize() const;
    const QImage& scaledForDisplay(QSize target);

    ImagePyramid pyramid_;
    double zoom_ = 1.0;
    // The level scaled to exactly the shown size, while it is small enough to keep.
    QImage scaled_;
    const QImage* scaledFrom_ = nullptr;
    // While following another view its changes are not reported back, or two linked views
    // would echo each other.
    bool following_ = false;
    // A drag with the left button moves the image with the pointer.
    bool dragging_ = false;
    QPoint dragStart_;
    QPoint scrollAtDragStart_;
};

// Keeps two views on one zoom and one part shown, whichever of them is zoomed or moved.
void LinkViews(ZoomImageView* first, ZoomImageView* second);

}  // namespace bildsiegel
