#pragma once
// An image together with copies of it reduced by halves, so a view can show a large
// photograph small by scaling a copy at most twice its shown size: smooth and cheap on
// every repaint. Built where the image is made (a worker thread may build it: only
// QImage is used), so the UI thread never reduces a whole photograph.

#include <QImage>
#include <QMetaType>

#include <vector>

namespace bildsiegel {

struct ImagePyramid {
    QImage image;  // as given; what a view reports as its image
    // levels[0] is `image` in a format cheap to draw (RGB32 or premultiplied ARGB32);
    // each further level has half the width and height of the one before.
    std::vector<QImage> levels;

    bool isNull() const { return image.isNull(); }
    // The smallest level still at least `width` x `height` pixels (levels[0] if none).
    const QImage& levelFor(double width, double height) const;
};

// Halves until a side would drop below `smallestSide`.
ImagePyramid MakeImagePyramid(const QImage& image, int smallestSide = 64);

// A 2 x 2 box reduction of an RGB32 or premultiplied ARGB32 image (rounded to nearest).
// An odd last row or column is dropped.
QImage HalveImage(const QImage& source);

// Recomputes the reduced levels (1 and up) where a change of `changed`, in pixels of
// levels[0], reaches them; the cost follows the size of the change, not of the image.
// The levels must be unshared (they are written in place).
void RefreshReducedLevels(std::vector<QImage>& levels, QRect changed);

}  // namespace bildsiegel

Q_DECLARE_METATYPE(bildsiegel::ImagePyramid)
