// The zoomable view: fit, actual pixels, zoom under the mouse, drawing big images small.

#include "preview/ImagePyramid.h"
#include "preview/ZoomImageView.h"

#include <QApplication>
#include <QColorSpace>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

using namespace bildsiegel;

namespace {

// Each channel depends differently on x, y or both, so a shifted, flipped or scaled pixel no
// longer matches.
QImage Pattern(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 13 & 255, y * 7 & 255, (x * y) & 255));
    return image;
}

// Grabs only the viewport, without frame or scroll bars, so pixel (0, 0) is the viewport's corner.
// Converting to RGB32 lets results compare directly with the RGB32 patterns.
QImage Shown(ZoomImageView& view) { return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

}  // namespace

class ZoomImageViewTest : public QObject {
    Q_OBJECT
private slots:
    // The view is 400 x 300. 40 x 30 stretched gives min(400/40, 300/30) = 10, so 1000 %. 4000 x
    // 6000 gives min(0.1, 0.05), so 5 % by height. 8000 x 3000 gives min(0.05, 0.1), so 5 % by
    // width. An image already smaller than the view stays at 100 % when not stretched.
    void fit_data() {
        QTest::addColumn<QSize>("imageSize");
        QTest::addColumn<bool>("stretchSmall");
        QTest::addColumn<double>("zoom");
        QTest::newRow("small, enlarged") << QSize(40, 30) << true << 1000.0;
        QTest::newRow("small, kept") << QSize(40, 30) << false << 100.0;
        QTest::newRow("large, reduced by height") << QSize(4000, 6000) << true << 5.0;
        QTest::newRow("large, reduced by width") << QSize(8000, 3000) << false << 5.0;
    }
    void fit() {
        QFETCH(QSize, imageSize);
        QFETCH(bool, stretchSmall);
        QFETCH(double, zoom);
        ZoomImageView view;
        view.resize(400, 300);
        view.setImage(Pattern(imageSize.width(), imageSize.height()));
        // Starting from 37 % shows that fit replaces any earlier zoom; the "kept" row must end at
        // 100, not 37.
        view.setZoomPercent(37);
        view.fit(stretchSmall);
        QCOMPARE(view.zoomPercent(), zoom);
        // A maximum of 0 on both bars means the fitted image lies wholly inside the viewport.
        QCOMPARE(view.horizontalScrollBar()->maximum(), 0);
        QCOMPARE(view.verticalScrollBar()->maximum(), 0);
    }

    // A fitted width of 373.00000000000006 pixels is 373: no scroll bar comes up.
    void fitExactlyToTheEdgeShowsNoScrollBar_data() {
        QTest::addColumn<int>("viewWidth");
        QTest::addColumn<QSize>("imageSize");
        // The heights at the fitted scale are 2160 * 373 / 2880 = 279.75 and 4000 * 377 / 6000 ≈
        // 251.3, both under 400. The width is the binding side and must fill exactly.
        QTest::newRow("373, 4:3") << 373 << QSize(2880, 2160);
        QTest::newRow("377, 3:2") << 377 << QSize(6000, 4000);
    }
    void fitExactlyToTheEdgeShowsNoScrollBar() {
        QFETCH(int, viewWidth);
        QFETCH(QSize, imageSize);
        ZoomImageView view;
        view.resize(viewWidth, 400);
        // Shows and waits for exposure so the scroll ranges are computed for a laid-out window.
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Brace-initialises an ImagePyramid from the image and an empty second member.
        view.setImage(ImagePyramid{QImage(imageSize, QImage::Format_RGB32), {}});
        view.fit(true);
        QCOMPARE(view.horizontalScrollBar()->maximum(), 0);
        QCOMPARE(view.verticalScrollBar()->maximum(), 0);
        // The image begins at the viewport's left edge, with no centring offset from a rounding
        // error.
        QCOMPARE(view.imageRect().topLeft().toPoint().x(), 0);
    }

    // Fitting an image under 2 pixels wide or high changes nothing; nor does zoom 0.
    void noEffect_data() {
        QTest::addColumn<QSize>("imageSize");
        QTest::newRow("1 x 1") << QSize(1, 1);
        QTest::newRow("1 x 80") << QSize(1, 80);
        QTest::newRow("80 x 1") << QSize(80, 1);
    }
    void noEffect() {
        QFETCH(QSize, imageSize);
        ZoomImageView view;
        view.resize(400, 300);
        view.setImage(Pattern(imageSize.width(), imageSize.height()));
        // Sets 250 % first, so an unchanged 250 after each call shows the call was ignored.
        view.setZoomPercent(250);
        view.fit(true);
        QCOMPARE(view.zoomPercent(), 250.0);
        view.setZoomPercent(0);
        view.setZoomPercent(-10);
        // Zero and negative zooms are rejected and leave the previous zoom in place.
        QCOMPARE(view.zoomPercent(), 250.0);
    }

    // At 100 % every image pixel is one screen pixel, exactly; larger than the view it
    // scrolls, and the background is the window colour.
    void actualPixels() {
        ZoomImageView view;
        view.resize(400, 300);
        const QImage image = Pattern(200, 150);
        view.setImage(image);
        view.fit(true);
        view.setZoomPercent(100);
        const QImage shown = Shown(view);
        const QPoint origin = view.imageRect().topLeft().toPoint();
        // Centred: ((400 - 200) / 2, (300 - 150) / 2) = (100, 75).
        QCOMPARE(origin, QPoint(100, 75));
        // The grabbed block at the origin must equal the source bit for bit, with no smoothing at
        // 100 %.
        QCOMPARE(shown.copy(QRect(origin, image.size())), image);
        // (5, 5) lies left of and above the centred image, so it shows the background.
        QCOMPARE(shown.pixel(5, 5), view.palette().color(QPalette::Window).rgb());

        const QImage big = Pattern(1000, 800);
        view.setImage(big);
        view.setZoomPercent(100);
        // 1000 x 800 at 100 % exceeds the 400 x 300 view, so it scrolls.
        QVERIFY(view.horizontalScrollBar()->maximum() > 0);
        view.horizontalScrollBar()->setValue(300);
        view.verticalScrollBar()->setValue(200);
        const QSize vp = view.viewport()->size();
        // At 100 % the scroll values are image pixels, so the viewport shows the block of the
        // image starting at (300, 200).
        QCOMPARE(Shown(view), big.copy(QRect(QPoint(300, 200), vp)));
    }

    // A wide-gamut photograph is shown in sRGB, at every zoom path, while the image the
    // view holds (the composed pixels) keeps its numbers and its colour space.
    void showsTaggedPhotosConvertedToSrgb_data() {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QSize>("imageSize");
        QTest::newRow("actual pixels") << 100.0 << QSize(300, 200);
        QTest::newRow("enlarged") << 250.0 << QSize(300, 200);
        // The rows differ in zoom and size so that each reaches a different drawing path, as their
        // tags name.
        QTest::newRow("reduced, cached") << 25.0 << QSize(1200, 800);
        QTest::newRow("reduced, drawn from a level") << 60.0 << QSize(4000, 3000);
    }
    void showsTaggedPhotosConvertedToSrgb() {
        QFETCH(double, zoom);
        QFETCH(QSize, imageSize);
        const QColorSpace adobe(QColorSpace::AdobeRgb);
        QImage photo(imageSize, QImage::Format_RGB32);
        photo.fill(qRgb(200, 40, 30));
        photo.setColorSpace(adobe);
        const QImage untouched = photo.copy();
        QImage one(1, 1, QImage::Format_RGB32);
        one.fill(qRgb(200, 40, 30));
        one.setColorSpace(adobe);
        const QRgb expected = one.convertedToColorSpace(QColorSpace(QColorSpace::SRgb)).pixel(0, 0);
        // Guards the test: if conversion to sRGB left the colour unchanged, an unconverted display
        // would pass too.
        QVERIFY(expected != qRgb(200, 40, 30));

        ZoomImageView view;
        view.resize(400, 300);
        view.setImage(photo);
        view.setZoomPercent(zoom);
        const QImage shown = Shown(view);
        const QPoint middle = view.imageRect().center().toPoint();
        // At 250 % the 750 x 500 image is larger than the viewport and its centre may lie outside
        // it. Clamping keeps the sample at least 5 pixels inside the grab.
        const QPoint at(std::clamp(middle.x(), 5, shown.width() - 5), std::clamp(middle.y(), 5, shown.height() - 5));
        const QRgb pixel = shown.pixel(at);
        // Allows one step per channel for rounding that may differ between drawing paths.
        QVERIFY2(std::abs(qRed(pixel) - qRed(expected)) <= 1 && std::abs(qGreen(pixel) - qGreen(expected)) <= 1 &&
                     std::abs(qBlue(pixel) - qBlue(expected)) <= 1,
                 qPrintable(QStringLiteral("%1 vs %2").arg(pixel, 0, 16).arg(expected, 0, 16)));
        // Conversion is for display only. The held image keeps its pixel values and Adobe RGB tag,
        // and the caller's photo is not changed either.
        QCOMPARE(view.image(), untouched);
        QCOMPARE(view.image().colorSpace(), adobe);
        QCOMPARE(photo, untouched);
    }

    // The image point under the mouse stays under it while the wheel zooms.
    void wheelZoomsUnderThePointer() {
        ZoomImageView view;
        view.resize(400, 300);
        view.setImage(Pattern(1200, 900));
        view.setZoomPercent(100);
        view.horizontalScrollBar()->setValue(250);
        view.verticalScrollBar()->setValue(100);
        const QPointF mouse(120, 90);
        // Maps the mouse position in viewport coordinates to image coordinates: subtract the
        // image's top-left, then divide by the scale factor.
        const auto imagePointUnder = [&] { return (mouse - view.imageRect().topLeft()) / (view.zoomPercent() / 100); };
        const QPointF before = imagePointUnder();
        // Three notches in, one out, then two in at once. After each step the point under (120,
        // 90) must stay within one image pixel.
        for (int delta : {120, 120, -120, 240}) {
            // Only the vertical angle delta is set; the pixel delta is empty.
            QWheelEvent wheel(mouse, view.viewport()->mapToGlobal(mouse), {}, QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view.viewport(), &wheel);
            const QPointF after = imagePointUnder();
            QVERIFY2(std::abs(after.x() - before.x()) < 1.0 && std::abs(after.y() - before.y()) < 1.0,
                     qPrintable(QStringLiteral("%1,%2 -> %3,%4").arg(before.x()).arg(before.y()).arg(after.x()).arg(after.y())));
        }
        // The net three notches in must take the zoom past 190 %.
        QVERIFY(view.zoomPercent() > 100 * 1.9);
    }

    // A large photograph fitted small is drawn from a reduced copy: the colours of its
    // regions arrive, and the image the view reports is the one given.
    void largeImageShownSmall() {
        QImage image(6000, 4000, QImage::Format_RGB32);
        image.fill(qRgb(200, 30, 30));
        for (int y = 0; y < 4000; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            // The right half (x 3000 to 5999) is blue; the left half stays red.
            std::fill(line + 3000, line + 6000, qRgb(20, 40, 220));
        }
        ZoomImageView view;
        view.resize(380, 300);
        const ImagePyramid pyramid = MakeImagePyramid(image);
        view.setImage(pyramid);
        view.fit(true);
        // The view reports the full-size image, not the reduced level it draws from.
        QCOMPARE(view.image().size(), image.size());
        const QImage shown = Shown(view);
        const QRect r = view.imageRect().toRect();
        // Fitted into 380 x 300, the width binds: 6000 * 380 / 6000 = 380 wide and about 253 high.
        // Samples 40 pixels in from each edge sit far from the seam at the middle. Uniform regions
        // average to their own colour, so the match is exact.
        QCOMPARE(shown.pixel(r.left() + 40, r.center().y()), qRgb(200, 30, 30));
        QCOMPARE(shown.pixel(r.right() - 40, r.center().y()), qRgb(20, 40, 220));
    }

    void halving_data() {
        QTest::addColumn<QList<QRgb>>("block");  // 2 x 2: top left, top right, bottom left, bottom right
        QTest::addColumn<QRgb>("average");
        // The expected average is (sum + 2) / 4 per channel. "rounds half up": blue 0 + 0 + 1 + 1
        // + 2 = 4, so 1. "extremes": 255 + 0 + 255 + 0 + 2 = 512, so 128 (0x80). "no carry": 0xff
        // and 0x00 channels must not spill into their neighbours.
        QTest::newRow("equal") << QList<QRgb>{0xff102030, 0xff102030, 0xff102030, 0xff102030} << QRgb(0xff102030);
        QTest::newRow("rounds half up") << QList<QRgb>{0xff000000, 0xff000000, 0xff000001, 0xff000001} << QRgb(0xff000001);
        QTest::newRow("extremes") << QList<QRgb>{0xffffffff, 0xff000000, 0xffffffff, 0xff000000} << QRgb(0xff808080);
        QTest::newRow("no carry between channels") << QList<QRgb>{0xffff00ff, 0xffff00ff, 0xffff00ff, 0xffff00ff} << QRgb(0xffff00ff);
    }
    // The vectorised and the plain loop agree, at every width (odd, and a remainder
    // after the groups of four).
    void halvingMatchesPerPixelAverage() {
        // The widths include odd ones (3, 9, 15), where the last column is dropped, and
        // half-widths of 1, 4, 7, 11 and 32.
        for (int w : {2, 3, 8, 9, 15, 22, 64}) {
            QImage image(w, 6, QImage::Format_RGB32);
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < w; ++x)
                    image.setPixel(x, y, qRgb((x * 97 + y * 31) & 255, (x * 13 ^ y * 71) & 255, (x * y * 7 + 200) & 255));
            const QImage half = HalveImage(image);
            QCOMPARE(half.size(), QSize(w / 2, 3));
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < w / 2; ++x) {
                    const QRgb p[4] = {image.pixel(2 * x, 2 * y), image.pixel(2 * x + 1, 2 * y),
                                       image.pixel(2 * x, 2 * y + 1), image.pixel(2 * x + 1, 2 * y + 1)};
                    const auto avg = [&](int shift) {
                        // Starting the sum at 2 makes the division by 4 round to nearest, halves
                        // upward. This is the reference HalveImage must match.
                        int sum = 2;
                        for (QRgb q : p)
                            sum += (q >> shift) & 255;
                        return sum / 4;
                    };
                    QCOMPARE(half.pixel(x, y), qRgb(avg(16), avg(8), avg(0)));
                }
        }
    }

    // Refreshing only a changed area gives the same levels as building them anew.
    void refreshChangedArea() {
        // An odd width exercises the dropped last column at each halving.
        QImage image(203, 150, QImage::Format_RGB32);
        image.fill(qRgb(10, 20, 30));
        ImagePyramid pyramid = MakeImagePyramid(image, 4);
        std::vector<QImage> levels;
        for (const QImage& level : pyramid.levels)
            levels.push_back(level.copy());
        // Columns 37 to 97 and rows 51 to 73. They start and end on odd coordinates, so they cut
        // through 2 x 2 blocks at their edges.
        const QRect changed(37, 51, 61, 23);
        for (int y = changed.top(); y <= changed.bottom(); ++y)
            for (int x = changed.left(); x <= changed.right(); ++x)
                levels[0].setPixel(x, y, qRgb(x & 255, y & 255, 250));
        // Level 0 has been edited in place; only the reduced levels are recomputed from it.
        RefreshReducedLevels(levels, changed);
        const ImagePyramid fresh = MakeImagePyramid(levels[0], 4);
        QCOMPARE(levels.size(), fresh.levels.size());
        // Starts at 1 because level 0 is the shared input.
        for (std::size_t k = 1; k < levels.size(); ++k)
            QCOMPARE(levels[k], fresh.levels[k]);
    }

    void halving() {
        QFETCH(QList<QRgb>, block);
        QFETCH(QRgb, average);
        // The grey 9s fill the dropped row and column, so any leak of them into the result changes
        // the average.
        QImage image(3, 3, QImage::Format_RGB32);  // odd: the last row and column drop
        image.fill(qRgb(9, 9, 9));
        image.setPixel(0, 0, block[0]);
        image.setPixel(1, 0, block[1]);
        image.setPixel(0, 1, block[2]);
        image.setPixel(1, 1, block[3]);
        const QImage half = HalveImage(image);
        QCOMPARE(half.size(), QSize(1, 1));
        QCOMPARE(half.pixel(0, 0), average);
    }
};

QTEST_MAIN(ZoomImageViewTest)
#include "ZoomImageViewTest.moc"
