// Minimal version until the preview work lands.
#include "preview/ZoomImageView.h"
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
namespace bildsiegel {
ZoomImageView::ZoomImageView(QWidget* parent) : QAbstractScrollArea(parent) { setFrameShape(QFrame::NoFrame); }
void ZoomImageView::setImage(const QImage& image) { image_ = image; updateScrollBars(); viewport()->update(); }
void ZoomImageView::clear() { image_ = QImage(); viewport()->update(); }
void ZoomImageView::fit(bool stretchSmall) {
    if (image_.width() < 2 || image_.height() < 2) return;
    double z = std::min(double(viewport()->width()) / image_.width(), double(viewport()->height()) / image_.height());
    if (!stretchSmall) z = std::min(z, 1.0);
    setZoomPercent(z * 100.0);
}
void ZoomImageView::setZoomPercent(double p) { zoom_ = std::max(p, 1.0) / 100.0; updateScrollBars(); viewport()->update(); emit zoomChanged(p); }
void ZoomImageView::paintEvent(QPaintEvent*) {
    QPainter p(viewport()); p.fillRect(viewport()->rect(), palette().window());
    if (image_.isNull()) return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QRectF target(-horizontalScrollBar()->value(), -verticalScrollBar()->value(), image_.width() * zoom_, image_.height() * zoom_);
    p.drawImage(target, image_);
}
void ZoomImageView::resizeEvent(QResizeEvent*) { updateScrollBars(); }
void ZoomImageView::wheelEvent(QWheelEvent* e) { setZoomPercent(zoomPercent() * (e->angleDelta().y() > 0 ? 1.25 : 0.8)); }
void ZoomImageView::updateScrollBars() {
    horizontalScrollBar()->setRange(0, std::max(0, int(image_.width() * zoom_) - viewport()->width()));
    verticalScrollBar()->setRange(0, std::max(0, int(image_.height() * zoom_) - viewport()->height()));
}
}
