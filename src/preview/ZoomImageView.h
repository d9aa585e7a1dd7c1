#pragma once
// A zoomable, scrollable view of one image, used for the before/after preview and for
// the processing page. Display only: it never changes the image it shows.

#include <QAbstractScrollArea>
#include <QImage>

namespace bildsiegel {

class ZoomImageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ZoomImageView(QWidget* parent = nullptr);

    void setImage(const QImage& image);  // keeps the current zoom; call fit() to refit
    const QImage& image() const { return image_; }
    void clear();

    // Zoom so the whole image is visible; stretchSmall also enlarges small images.
    // No effect while the image is under 2 pixels wide or high.
    void fit(bool stretchSmall = true);
    void setZoomPercent(double percent);  // 100 = one image pixel per screen pixel
    double zoomPercent() const { return zoom_ * 100.0; }

signals:
    void zoomChanged(double percent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void updateScrollBars();
    QImage image_;
    double zoom_ = 1.0;
};

}  // namespace bildsiegel
