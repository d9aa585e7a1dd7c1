#include "preview/ZoomImageView.h"

#include <QColorSpace>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace bildsiegel {

namespace {

constexpr double kMinZoom = 0.0001;  // 0.01 %: a 50000 px photograph still fits a few pixels
constexpr double kMaxZoom = 64.0;
constexpr double kWheelStep = 1.25;  // per notch of the wheel
// A scaled copy up to this size is kept between repaints; above it (deep zoom into a
// huge photograph) only the visible part is scaled, on each repaint.
constexpr qint64 kMaxCachedPixels = 8'000'000;

// Whole screen pixels an extent of the scaled image covers. A fitted zoom times the image
// size lands a hair above the view's size (373.00000000000006), which must not count as
// one more pixel and bring up a scroll bar.
int CoveredPixels(double extent) { return int(std::ceil(extent - 1e-6)); }

// The screen is taken to show sRGB: a photograph in another colour space (Adobe RGB,
// Display P3) would look dull or garish drawn with its own numbers.
bool NeedsDisplayConversion(const QColorSpace& space) {
    return space.isValid() && space != QColorSpace(QColorSpace::SRgb);
}

// A converted copy for the screen; `image` (perhaps a reduced level, which does not carry
// the colour space) keeps its numbers.
QImage InDisplaySpace(const QImage& image, const QColorSpace& space) {
    QImage shown = image.copy();
    shown.setColorSpace(space);
    shown.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
    return shown;
}

// Draws `image` stretched over `target`, converting only the part the viewport shows, so
// the cost follows the screen, not the photograph.
void DrawConvertedVisiblePart(QPainter& p, const QRectF& target, const QImage& image, const QColorSpace& space,
                              const QRect& viewport) {
    const double scaleX = target.width() / image.width();
    const double scaleY = target.height() / image.height();
    const QRectF visible = target & QRectF(viewport);
    if (visible.isEmpty())
        return;
    const int left = std::max(0, int(std::floor((visible.left() - target.left()) / scaleX)));
    const int top = std::max(0, int(std::floor((visible.top() - target.top()) / scaleY)));
    const int right = std::min(image.width(), int(std::ceil((visible.right() - target.left()) / scaleX)) + 1);
    const int bottom = std::min(image.height(), int(std::ceil((visible.bottom() - target.top()) / scaleY)) + 1);
    if (right <= left || bottom <= top)
        return;
    const QRect part(left, top, right - left, bottom - top);
    const QRectF drawn(target.left() + left * scaleX, target.top() + top * scaleY, part.width() * scaleX,
                       part.height() * scaleY);
    p.drawImage(drawn, InDisplaySpace(image.copy(part), space));
}

}  // namespace

ZoomImageView::ZoomImageView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    viewport()->setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(false);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
}

void ZoomImageView::setImage(const QImage& image) { setImage(MakeImagePyramid(image)); }

void ZoomImageView::setImage(const ImagePyramid& pyramid) {
    pyramid_ = pyramid;
    if (pyramid_.levels.empty() && !pyramid_.image.isNull())
        pyramid_ = MakeImagePyramid(pyramid_.image);
    scaled_ = QImage();
    scaledFrom_ = nullptr;
    updateScrollBars();
    viewport()->update();
}

void ZoomImageView::clear() { setImage(ImagePyramid{}); }

void ZoomImageView::fit(bool stretchSmall) {
    const QImage& img = pyramid_.image;
    if (img.width() < 2 || img.height() < 2)
        return;
    // The area without scroll bars: after fitting none are needed.
    const QSize area = maximumViewportSize();
    double z = std::min(double(area.width()) / img.width(), double(area.height()) / img.height());
    if (!stretchSmall)
        z = std::min(z, 1.0);
    if (!(z > 0))
        return;
    setZoom(z, QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0));
}

void ZoomImageView::setZoomPercent(double percent) {
    if (!(percent > 0))
        return;
    setZoom(percent / 100.0, QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0));
}

void ZoomImageView::setZoom(double zoom, QPointF anchor) {
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    const QRectF before = imageRect();
    const QPointF imagePoint = (anchor - before.topLeft()) / zoom_;
    const bool changed = zoom != zoom_;
    zoom_ = zoom;
    // One report for the whole change, after it: a linked view must not follow a zoom
    // with only one of the two scroll bars moved.
    const bool wasFollowing = std::exchange(following_, true);
    updateScrollBars();
    // Keep the image point that was under the anchor there.
    const QPointF wanted = imagePoint * zoom_ - anchor;
    horizontalScrollBar()->setValue(int(std::lround(wanted.x())));
    verticalScrollBar()->setValue(int(std::lround(wanted.y())));
    following_ = wasFollowing;
    viewport()->update();
    if (changed)
        emit zoomChanged(zoomPercent());
    if (!following_)
        emit viewChanged();
}

void ZoomImageView::showSameAs(const ZoomImageView& other) {
    if (following_ || &other == this)
        return;
    following_ = true;
    const bool changed = zoom_ != other.zoom_;
    zoom_ = other.zoom_;
    updateScrollBars();
    horizontalScrollBar()->setValue(other.horizontalScrollBar()->value());
    verticalScrollBar()->setValue(other.verticalScrollBar()->value());
    viewport()->update();
    following_ = false;
    if (changed)
        emit zoomChanged(zoomPercent());
}

void LinkViews(ZoomImageView* first, ZoomImageView* second) {
    QObject::connect(first, &ZoomImageView::viewChanged, second, [first, second] { second->showSameAs(*first); });
    QObject::connect(second, &ZoomImageView::viewChanged, first, [first, second] { first->showSameAs(*second); });
}

QSizeF ZoomImageView::scaledSize() const {
    return QSizeF(pyramid_.image.width() * zoom_, pyramid_.image.height() * zoom_);
}

QRectF ZoomImageView::imageRect() const {
    const QSizeF size = scaledSize();
    const QSize view = viewport()->size();
    // Smaller than the view: centred; larger: the scroll bars say which part shows.
    const double x = CoveredPixels(size.width()) <= view.width()
                         ? std::max(0.0, std::floor((view.width() - size.width()) / 2))
                         : -horizontalScrollBar()->value();
    const double y = CoveredPixels(size.height()) <= view.height()
                         ? std::max(0.0, std::floor((view.height() - size.height()) / 2))
                         : -verticalScrollBar()->value();
    return QRectF(QPointF(x, y), size);
}

void ZoomImageView::updateScrollBars() {
    const QSizeF size = scaledSize();
    const QSize view = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, CoveredPixels(size.width()) - view.width()));
    verticalScrollBar()->setRange(0, std::max(0, CoveredPixels(size.height()) - view.height()));
    horizontalScrollBar()->setPageStep(std::max(1, view.width()));
    verticalScrollBar()->setPageStep(std::max(1, view.height()));
}

const QImage& ZoomImageView::scaledForDisplay(QSize target) {
    const QImage& level = pyramid_.levelFor(target.width(), target.height());
    if (scaledFrom_ != &level || scaled_.size() != target) {
        scaled_ = level.size() == target
                      ? level
                      : level.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (NeedsDisplayConversion(pyramid_.image.colorSpace()))
            scaled_ = InDisplaySpace(scaled_, pyramid_.image.colorSpace());
        scaledFrom_ = &level;
    }
    return scaled_;
}

void ZoomImageView::paintEvent(QPaintEvent* event) {
    QPainter p(viewport());
    p.fillRect(event->rect(), palette().color(QPalette::Window));
    if (pyramid_.levels.empty())
        return;
    const QRectF rect = imageRect();
    const QImage& full = pyramid_.levels.front();
    const QColorSpace& space = pyramid_.image.colorSpace();
    const bool convert = NeedsDisplayConversion(space);
    if (zoom_ >= 1.0) {
        // Enlarged or actual pixels: only the visible part is sampled.
        p.setRenderHint(QPainter::SmoothPixmapTransform, zoom_ != 1.0);
        if (convert)
            DrawConvertedVisiblePart(p, rect, full, space, viewport()->rect());
        else
            p.drawImage(rect, full);
        return;
    }
    const QSize target(std::max(1, int(std::lround(rect.width()))), std::max(1, int(std::lround(rect.height()))));
    if (qint64(target.width()) * target.height() <= kMaxCachedPixels) {
        p.drawImage(rect.topLeft(), scaledForDisplay(target));
        return;
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QImage& level = pyramid_.levelFor(rect.width(), rect.height());
    if (convert)
        DrawConvertedVisiblePart(p, rect, level, space, viewport()->rect());
    else
        p.drawImage(rect, level);
}

void ZoomImageView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void ZoomImageView::wheelEvent(QWheelEvent* event) {
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0 || pyramid_.image.isNull()) {
        event->ignore();
        return;
    }
    setZoom(zoom_ * std::pow(kWheelStep, notches), event->position());
    event->accept();
}

// Plus and minus zoom about the middle as a notch of the wheel does, 0 asks to fit; the
// arrows and Page keys scroll as in any scroll area.
void ZoomImageView::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_0) {
        emit fitRequested();
        event->accept();
        return;
    }
    if ((key == Qt::Key_Plus || key == Qt::Key_Minus) && !pyramid_.image.isNull()) {
        const double step = key == Qt::Key_Plus ? kWheelStep : 1.0 / kWheelStep;
        setZoom(zoom_ * step, QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0));
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void ZoomImageView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    dragging_ = true;
    dragStart_ = event->position().toPoint();
    scrollAtDragStart_ = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    viewport()->setCursor(Qt::ClosedHandCursor);
    event->accept();
}

void ZoomImageView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    const QPoint moved = event->position().toPoint() - dragStart_;
    horizontalScrollBar()->setValue(scrollAtDragStart_.x() - moved.x());
    verticalScrollBar()->setValue(scrollAtDragStart_.y() - moved.y());
    event->accept();
}

void ZoomImageView::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_ || event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    dragging_ = false;
    viewport()->unsetCursor();
    event->accept();
}

void ZoomImageView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    emit fitRequested();
    event->accept();
}

// A pinch on a touchpad zooms about the fingers.
bool ZoomImageView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture && !pyramid_.image.isNull()) {
            setZoom(zoom_ * (1.0 + gesture->value()), gesture->position());
            return true;
        }
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void ZoomImageView::scrollContentsBy(int, int) {
    viewport()->update();
    if (!following_)
        emit viewChanged();
}

}  // namespace bildsiegel
