// The text renderer: the ink fills the box of the size rule, stays crisp on large photos
// and is deterministic; composed like an image mark.

#include "textmark/TextMarkCache.h"
#include "textmark/TextRenderer.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace bildsiegel;
using namespace bildsiegel::textmark;

namespace {

int AlphaAt(const Image& image, int x, int y) { return image.view().row(y)[4 * x + 3]; }

bool ColumnHasInk(const Image& image, int x) {
    for (int y = 0; y < image.height(); ++y)
        if (AlphaAt(image, x, y) > 0)
            return true;
    return false;
}

bool RowHasInk(const Image& image, int y) {
    for (int x = 0; x < image.width(); ++x)
        if (AlphaAt(image, x, y) > 0)
            return true;
    return false;
}

WatermarkSettings Fit(bool on) {
    WatermarkSettings s;
    s.fitToPhoto = on;
    return s;
}

const QStringList kTwoLines{QStringLiteral("© 2026 Anna Beispiel"), QStringLiteral("Köln")};

}  // namespace

TEST(TextRenderer, InkFillsTheBoxAndTouchesItsEdges) {
    TextMarkStyle style;
    for (const double outline : {0.0, 8.0}) {
        style.outlinePercent = outline;
        const TextOutline text = LayOutText(kTwoLines, style);
        for (const Size photo : {Size{1000, 600}, Size{300, 2000}, Size{7, 5}}) {
            SCOPED_TRACE(testing::Message() << photo.width << "x" << photo.height << " outline " << outline);
            const Size size = TextLayerSize(text, photo, Fit(true), style.fontPixelSize);
            EXPECT_TRUE(size.width == photo.width || size.height == photo.height);
            EXPECT_LE(size.width, photo.width);
            EXPECT_LE(size.height, photo.height);
            const Image layer = RenderTextLayer(text, style, size);
            ASSERT_EQ(layer.size(), size);
            EXPECT_TRUE(ColumnHasInk(layer, 0));
            EXPECT_TRUE(ColumnHasInk(layer, size.width - 1));
            EXPECT_TRUE(RowHasInk(layer, 0));
            EXPECT_TRUE(RowHasInk(layer, size.height - 1));
        }
    }
}

TEST(TextRenderer, FollowsTheSizeBoxAndMargin) {
    TextMarkStyle style;
    const TextOutline text = LayOutText(kTwoLines, style);
    WatermarkSettings settings;
    settings.sizePercent = 30;
    settings.sizeReference = SizeReference::ShorterSide;
    settings.marginPerMille = 20;  // 2 % of 4000: 80 px, inner 5840 x 3840
    const Size landscape = TextLayerSize(text, {6000, 4000}, settings, 64);
    EXPECT_EQ(landscape, TextLayerSize(text, {4000, 6000}, settings, 64));
    EXPECT_EQ(landscape.width, 1200);  // 30 % of 4000, the margin aside; the two lines are wider than high
    // A box reaching into the margin is reduced to the inner area, as for a picture mark:
    // the whole photo less 80 px on each side.
    settings.sizePercent = 100;
    settings.sizeReference = SizeReference::Photo;
    EXPECT_EQ(TextLayerSize(text, {6000, 4000}, settings, 64).width, 5840);
    settings.fitToPhoto = false;
    EXPECT_EQ(TextLayerSize(text, {400, 300}, settings, 500).width, 400 - 2 * 6);
}

TEST(TextRenderer, KeepsItsFontSizeUnlessTooLarge) {
    TextMarkStyle style;
    const TextOutline text = LayOutText({QStringLiteral("H")}, style);
    // A capital H of DejaVu Sans Bold is 0.73 em high.
    const Size natural = TextLayerSize(text, {4000, 3000}, Fit(false), 64);
    EXPECT_NEAR(natural.height, 0.73 * 64, 2);
    const Size doubled = TextLayerSize(text, {4000, 3000}, Fit(false), 128);
    EXPECT_NEAR(doubled.height, 2 * natural.height, 1);
    const Size reduced = TextLayerSize(text, {20, 3000}, Fit(false), 64);
    EXPECT_EQ(reduced.width, 20);
}

TEST(TextRenderer, StaysCrispOnA45MegapixelPhoto) {
    // A vertical stem drawn at its final size has a one-pixel soft edge; a bitmap enlarged
    // from a small rendering would smear it over many pixels.
    TextMarkStyle style;
    const TextOutline text = LayOutText({QStringLiteral("I")}, style);
    const Size size = TextLayerSize(text, {8256, 5504}, Fit(true), style.fontPixelSize);
    ASSERT_EQ(size.height, 5504);
    const Image layer = RenderTextLayer(text, style, size);
    const int y = size.height / 2;
    int partial = 0, full = 0;
    for (int x = 0; x < size.width; ++x) {
        const int a = AlphaAt(layer, x, y);
        partial += a > 0 && a < 255;
        full += a == 255;
    }
    EXPECT_LE(partial, 2);
    EXPECT_GE(full, size.width - 2);
}

TEST(TextRenderer, SameTextStyleAndSizeGiveTheSamePixels) {
    TextMarkStyle style;
    style.outlinePercent = 5;
    style.colour = QColor(255, 200, 0, 180);
    const TextOutline first = LayOutText(kTwoLines, style), second = LayOutText(kTwoLines, style);
    const Image a = RenderTextLayer(first, style, {640, 200}), b = RenderTextLayer(second, style, {640, 200});
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(std::memcmp(a.view().data, b.view().data, std::size_t(640) * 200 * 4), 0);
}

TEST(TextRenderer, SeeThroughTextDoesNotShowItsOutline) {
    TextMarkStyle style;
    style.colour = QColor(255, 255, 255, 100);
    style.outlinePercent = 10;
    const TextOutline text = LayOutText({QStringLiteral("I")}, style);
    const Image layer = RenderTextLayer(text, style, TextLayerSize(text, {400, 400}, Fit(true), 64));
    // The middle of the stem is text colour, at the text's alpha, not outline beneath it.
    const std::uint8_t* middle = layer.view().row(layer.height() / 2) + 4 * (layer.width() / 2);
    EXPECT_EQ(middle[3], 100);
    EXPECT_EQ(middle[2], 255);
}

TEST(TextMarkCache, RendersEachTextOncePerSizeAndComposesLikeAnImageMark) {
    TextMarkCache cache(TextMarkStyle{});
    WatermarkSettings settings;
    settings.anchor = WatermarkAnchor::BottomRight;
    settings.shadow = true;
    Image photo = Image::allocate(800, 600, false);
    std::memset(photo.view().data, 40, std::size_t(800) * 600 * 4);
    const Image untouched = Image::copyOf(photo.view());
    for (int i = 0; i < 3; ++i) {
        ImageView view = photo.view();
        const auto placed = ComposeTextMark(view, cache, kTwoLines, settings);
        ASSERT_TRUE(placed);
        // The text layer reaches the photograph's right and bottom edges, its shadow's
        // margin beyond them.
        EXPECT_EQ(placed->position.x + placed->layer.width() - 25, 800);
        EXPECT_EQ(placed->position.y + placed->layer.height() - 25, 600);
    }
    EXPECT_EQ(cache.renderCount(), 1);
    ImageView other = photo.view();
    ComposeTextMark(other, cache, {QStringLiteral("Anderer Text")}, settings);
    EXPECT_EQ(cache.renderCount(), 2);

    Image empty = Image::copyOf(untouched.view());
    ImageView emptyView = empty.view();
    EXPECT_FALSE(ComposeTextMark(emptyView, cache, {}, settings));
    EXPECT_EQ(std::memcmp(empty.view().data, untouched.view().data, std::size_t(800) * 600 * 4), 0);
}

// A turned text, turned back, is the upright text of the same size: the letters are
// drawn turned, not blurred or cut off, and turned the promised way.
class TurnedText : public ::testing::TestWithParam<int> {};

TEST_P(TurnedText, ReadsBackWhenTurnedBack) {
    const int angleTenths = GetParam();
    TextMarkStyle style;
    const TextOutline text = LayOutText(kTwoLines, style);
    WatermarkSettings settings = Fit(true);
    settings.sizePercent = 60;
    settings.angleTenths = angleTenths;
    const PlacedTurn placed = TextPlacement(text, {1200, 900}, settings, style.fontPixelSize);
    const Image turned = RenderTurnedTextLayer(text, style, placed);
    ASSERT_EQ(turned.size(), placed.layer);
    const Size uprightSize{int(std::lround(placed.mark.width)), int(std::lround(placed.mark.height))};
    const Image upright = RenderTextLayer(text, style, uprightSize);

    const QImage layer(turned.view().data, turned.width(), turned.height(), int(turned.view().stride), QImage::Format_ARGB32);
    QImage back(uprightSize.width, uprightSize.height, QImage::Format_ARGB32_Premultiplied);
    back.fill(Qt::transparent);
    {
        QPainter painter(&back);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(uprightSize.width / 2.0, uprightSize.height / 2.0);
        painter.rotate(angleTenths / 10.0);  // clockwise on screen: undoes the turn
        painter.translate(-turned.width() / 2.0, -turned.height() / 2.0);
        painter.drawImage(0, 0, layer);
    }
    back = back.convertToFormat(QImage::Format_ARGB32);
    double difference = 0;
    int inkMismatches = 0;
    for (int y = 0; y < uprightSize.height; ++y)
        for (int x = 0; x < uprightSize.width; ++x) {
            const int expected = AlphaAt(upright, x, y), actual = qAlpha(back.pixel(x, y));
            difference += std::abs(expected - actual);
            inkMismatches += (expected > 200 && actual < 55) || (expected < 55 && actual > 200);
        }
    const double pixels = double(uprightSize.width) * uprightSize.height;
    EXPECT_LT(difference / pixels, 6.0);
    EXPECT_LT(inkMismatches / pixels, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Angles, TurnedText, ::testing::Values(300, -450, 900, 1800, -1275));

// The engine places a turned text as drawn: the same pixels, never turned a second time,
// and inside the margin.
TEST(TurnedText, IsPlacedAsDrawnInsideTheMargin) {
    TextMarkCache cache(TextMarkStyle{});
    WatermarkSettings settings = Fit(true);
    settings.angleTenths = 450;
    settings.marginPerMille = 50;  // 5 % of 600: 30 px
    settings.anchor = WatermarkAnchor::TopRight;
    Image photo = Image::allocate(800, 600, false);
    std::memset(photo.view().data, 40, std::size_t(800) * 600 * 4);
    ImageView view = photo.view();
    const auto placed = ComposeTextMark(view, cache, kTwoLines, settings);
    ASSERT_TRUE(placed);
    const TextOutline text = LayOutText(kTwoLines, cache.style());
    const PlacedTurn turn = TextPlacement(text, {800, 600}, settings, cache.style().fontPixelSize);
    const Image drawn = RenderTurnedTextLayer(text, cache.style(), turn);
    ASSERT_EQ(placed->layer.size(), drawn.size());
    EXPECT_EQ(std::memcmp(placed->layer.view().data, drawn.view().data, std::size_t(drawn.width()) * drawn.height() * 4), 0);
    EXPECT_EQ(turn.layer.height, 600 - 2 * 30);  // a 45-degree box is square-ish: the height limits
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 800; ++x) {
            if (x < 30 || y < 30 || x >= 770 || y >= 570) {
                ASSERT_EQ(photo.view().row(y)[4 * x], 40) << x << "," << y;
            }
        }
    }
}

TEST(TextRenderer, NamesAMissingFontOrStyle) {
    EXPECT_TRUE(FontProblem(QStringLiteral("DejaVu Sans"), QStringLiteral("Bold")).isEmpty());
    EXPECT_TRUE(FontProblem(QStringLiteral("Keine Solche Schrift"), {}).contains(QStringLiteral("„Keine Solche Schrift“")));
    EXPECT_TRUE(FontProblem(QStringLiteral("DejaVu Sans"), QStringLiteral("Kursiv Fett")).contains(QStringLiteral("„Kursiv Fett“")));
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
