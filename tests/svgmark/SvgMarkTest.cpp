// SVG marks: drawn anew at each photograph's placed size, refused when they reach outside
// themselves or are too large to draw, and laid on like a picture (shadow, colours).

#include "batch/PhotoMark.h"
#include "batch/ProcessPhoto.h"
#include "language/ProblemText.h"
#include "svgmark/SvgMark.h"
#include "svgmark/SvgSafety.h"
#include "watermark/Placement.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <cstring>

using namespace bildsiegel;
using imaging::ProblemCode;

namespace {

// Shapes whose edges fall between pixels at any scale, a gradient and a <use>: what a
// bitmap drawn once and resampled would get visibly wrong.
const QByteArray kLogo = R"svg(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="120" height="60" viewBox="0 0 240 120">
  <defs>
    <linearGradient id="g" x1="0" x2="1"><stop offset="0" stop-color="#d02020"/><stop offset="1" stop-color="#2040d0"/></linearGradient>
    <circle id="dot" r="17.3" fill="url(#g)"/>
  </defs>
  <rect x="3.7" y="5.2" width="150.1" height="30.3" fill="#208040" fill-opacity="0.8"/>
  <path d="M10 110 L120 40 L230 110 Z" fill="none" stroke="#000" stroke-width="2.5"/>
  <use xlink:href="#dot" x="190" y="35"/>
</svg>)svg";

QString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// The drawing as Qt draws it straight into a layer of `size`: straight B,G,R,A bytes.
QImage DirectRender(const QByteArray& svg, Size size) {
    QImage canvas(size.width, size.height, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QSvgRenderer renderer(svg);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, size.width, size.height));
    painter.end();
    return canvas.convertToFormat(QImage::Format_ARGB32);
}

int LargestDifference(const Image& layer, const QImage& expected) {
    int largest = 0;
    for (int y = 0; y < expected.height(); ++y) {
        const std::uint8_t* got = layer.view().row(y);
        const uchar* want = expected.constScanLine(y);
        for (int i = 0; i < expected.width() * 4; ++i)
            largest = std::max(largest, std::abs(int(got[i]) - int(want[i])));
    }
    return largest;
}

LoadedMark LoadSvg(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    return LoadMark(std::nullopt, Write(dir, name, bytes));
}

}  // namespace

// On each photo size the layer is the drawing drawn at that very size, and each size is
// drawn once however many photographs share it.
TEST(SvgMarkTest, DrawnAtEachPhotosSizeNotResampled) {
    QTemporaryDir dir;
    const LoadedMark mark = LoadSvg(dir, "logo.svg", kLogo);
    ASSERT_TRUE(mark.svg) << mark.error.toStdString();
    EXPECT_EQ(mark.svg->drawing().extent().width, 120.0);
    EXPECT_EQ(mark.svg->drawing().extent().height, 60.0);

    WatermarkSettings settings;
    settings.sizePercent = 30;
    settings.sizeReference = SizeReference::ShorterSide;
    int renders = 0;
    for (const Size photo : {Size{640, 427}, Size{6000, 4000}}) {
        const Size placed = PlacedSize(PlacementOn(photo, settings), {120, 60});
        const std::shared_ptr<WatermarkCache> layer = mark.svg->markFor(photo, settings);
        ASSERT_TRUE(layer);
        ASSERT_EQ(layer->watermark().size(), placed);
        EXPECT_LE(LargestDifference(layer->watermark(), DirectRender(kLogo, placed)), 1) << photo.width;
        EXPECT_EQ(mark.svg->renderCount(), ++renders);
        // The engine places the layer as it is: its prepared layer has the same size.
        EXPECT_EQ(layer->layer(photo, settings)->watermarkSize, placed);
        mark.svg->markFor(photo, settings);
        EXPECT_EQ(mark.svg->renderCount(), renders);
    }

    // Not fitted, it keeps its own size in CSS pixels.
    settings.fitToPhoto = false;
    EXPECT_EQ(mark.svg->markFor({640, 427}, settings)->watermark().size(), (Size{120, 60}));
}

// Turned, the drawing is drawn turned by Qt into the turned box, and the engine places that
// layer as drawn, never turning it a second time; each angle is a layer of its own.
class TurnedSvgTest : public ::testing::TestWithParam<int> {};

TEST_P(TurnedSvgTest, DrawnTurnedAndPlacedAsDrawn) {
    QTemporaryDir dir;
    const LoadedMark mark = LoadSvg(dir, "logo.svg", kLogo);
    ASSERT_TRUE(mark.svg);
    WatermarkSettings settings;
    settings.sizePercent = 50;
    settings.marginPerMille = 40;
    settings.anchor = WatermarkAnchor::TopLeft;
    settings.visibility = 255;
    settings.angleTenths = GetParam();
    const Size photoSize{900, 700};
    const PlacedTurn turn = PlacedTurned(PlacementOn(photoSize, settings), mark.svg->drawing().extent());

    QImage expected(turn.layer.width, turn.layer.height, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    {
        QSvgRenderer renderer(kLogo);
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::Antialiasing);
        const Affine map = MarkToLayer(turn);
        painter.setTransform(QTransform(map.m11, map.m12, map.m21, map.m22, map.dx, map.dy));
        renderer.render(&painter, QRectF(0, 0, turn.mark.width, turn.mark.height));
    }
    const std::shared_ptr<WatermarkCache> layer = mark.svg->markFor(photoSize, settings);
    ASSERT_TRUE(layer);
    ASSERT_EQ(layer->watermark().size(), turn.layer);
    EXPECT_LE(LargestDifference(layer->watermark(), expected.convertToFormat(QImage::Format_ARGB32)), 1);

    Image photo = Image::allocate(photoSize.width, photoSize.height, false);
    std::memset(photo.view().data, 40, std::size_t(photo.view().stride) * photoSize.height);
    ImageView view = photo.view();
    const auto placed = mark.photoMark().compose(view, {}, settings).placed;
    ASSERT_TRUE(placed);
    ASSERT_EQ(placed->layer.size(), turn.layer);
    for (int y = 0; y < turn.layer.height; ++y)
        ASSERT_EQ(std::memcmp(placed->layer.view().row(y), layer->watermark().view().row(y),
                              std::size_t(turn.layer.width) * 4), 0) << y;
    const int renders = mark.svg->renderCount();
    settings.angleTenths = -settings.angleTenths;
    mark.svg->markFor(photoSize, settings);
    EXPECT_EQ(mark.svg->renderCount(), renders + 1);
}

INSTANTIATE_TEST_SUITE_P(Angles, TurnedSvgTest, ::testing::Values(300, -900, 1800));

// Recognised by its content too, whatever the name; a viewBox without width and height
// gives the size.
TEST(SvgMarkTest, RecognisedByContent) {
    QTemporaryDir dir;
    const LoadedMark mark = LoadSvg(dir, "logo.bin",
                                    "\xef\xbb\xbf<!-- made by hand -->\n<svg xmlns='http://www.w3.org/2000/svg' "
                                    "viewBox='0 0 30.5 10'><rect width='30' height='10'/></svg>");
    ASSERT_TRUE(mark.svg) << mark.error.toStdString();
    EXPECT_DOUBLE_EQ(mark.svg->drawing().extent().width / mark.svg->drawing().extent().height, 3.05);
}

struct Refused {
    const char* name;
    QByteArray document;
    ProblemCode code;
    const char* shown;  // in the German message
};

void PrintTo(const Refused& refused, std::ostream* os) { *os << refused.name; }

class SvgRefusalTest : public ::testing::TestWithParam<Refused> {};

TEST_P(SvgRefusalTest, RefusedWithItsReason) {
    const Refused& refused = GetParam();
    QTemporaryDir dir;
    const LoadedMark mark = LoadSvg(dir, QStringLiteral("logo.svg"), refused.document);
    EXPECT_FALSE(mark.loaded());
    EXPECT_EQ(mark.problem.code, refused.code) << mark.error.toStdString();
    EXPECT_TRUE(mark.error.contains(QDir::toNativeSeparators(dir.filePath("logo.svg")))) << mark.error.toStdString();
    EXPECT_TRUE(mark.error.contains(QString::fromUtf8(refused.shown))) << mark.error.toStdString();
}

namespace {

QByteArray Svg(const QByteArray& inside, const QByteArray& before = {}) {
    return before + "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                    "width='10' height='10'>" +
           inside + "</svg>";
}

// An SVG inside a data: URI that claims to be a PNG: Qt would decode it by its content.
QByteArray NestedSvg() {
    const QByteArray inner = Svg("<image width='10' height='10' xlink:href='/etc/hostname'/>");
    return Svg("<image width='10' height='10' xlink:href='data:image/png;base64," + inner.toBase64() + "'/>");
}

QByteArray Repeated(const QByteArray& element, int count) {
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += element;
    return out;
}

// Ten levels of ten uses each: a few hundred bytes that draw ten billion rectangles.
QByteArray UseBomb() {
    QByteArray inside = "<defs><rect id='l0' width='1' height='1'/>";
    for (int level = 1; level <= 10; ++level) {
        inside += "<g id='l" + QByteArray::number(level) + "'>";
        for (int i = 0; i < 10; ++i)
            inside += "<use xlink:href='#l" + QByteArray::number(level - 1) + "'/>";
        inside += "</g>";
    }
    return Svg(inside + "</defs><use xlink:href='#l10'/>");
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Documents, SvgRefusalTest,
    ::testing::Values(
        Refused{"image_file", Svg("<image width='5' height='5' href='file.png'/>"), ProblemCode::SvgExternalReference,
                "„file.png“"},
        Refused{"xlink_http", Svg("<use xlink:href='http://example.org/logo.svg#a'/>"),
                ProblemCode::SvgExternalReference, "http://example.org/logo.svg#a"},
        Refused{"absolute_file", Svg("<image width='5' height='5' xlink:href='file:///etc/hostname'/>"),
                ProblemCode::SvgExternalReference, "file:///etc/hostname"},
        Refused{"style_url", Svg("<rect width='5' height='5' style='fill: url(other.svg#g)'/>"),
                ProblemCode::SvgExternalReference, "other.svg#g"},
        Refused{"css_url", Svg("<style>rect { fill: url( 'http://example.org/p.svg#g' ) }</style>"),
                ProblemCode::SvgExternalReference, "http://example.org/p.svg#g"},
        Refused{"css_import", Svg("<style><![CDATA[@import \"theme.css\";]]></style>"),
                ProblemCode::SvgExternalReference, "@import"},
        Refused{"css_import_in_pieces", Svg("<style>@imp<!-- -->ort url(theme.css);</style>"),
                ProblemCode::SvgExternalReference, "theme.css"},
        Refused{"stylesheet", Svg("", "<?xml-stylesheet type='text/css' href='theme.css'?>"),
                ProblemCode::SvgExternalReference, "theme.css"},
        Refused{"nested_svg", NestedSvg(), ProblemCode::SvgExternalReference, "data:image/png"},
        Refused{"entity", Svg("<text>&logo;</text>", "<!DOCTYPE svg [<!ENTITY logo 'Anna'>]>"),
                ProblemCode::SvgEntities, "ENTITY"},
        Refused{"external_entity", Svg("<text>&x;</text>", "<!DOCTYPE svg [<!ENTITY x SYSTEM 'file:///etc/passwd'>]>"),
                ProblemCode::SvgEntities, "ENTITY"},
        Refused{"laughs",
                Svg("<text>&c;</text>", "<!DOCTYPE svg [<!ENTITY a 'haha'><!ENTITY b '&a;&a;&a;&a;'>"
                                        "<!ENTITY c '&b;&b;&b;&b;'>]>"),
                ProblemCode::SvgEntities, "ENTITY"},
        Refused{"malformed", "<svg xmlns='http://www.w3.org/2000/svg'>\n<rect width='5'>\n</svg>",
                ProblemCode::SvgUnreadable, "Zeile 3"},
        Refused{"not_svg", "<html><body/></html>", ProblemCode::SvgUnreadable, "keine SVG-Grafik"},
        Refused{"empty_svg", "<svg xmlns='http://www.w3.org/2000/svg'/>", ProblemCode::SvgTooLarge, "Größe"},
        Refused{"huge_file", Svg("<!--" + QByteArray(svgmark::kMaxSvgBytes, ' ') + "-->"), ProblemCode::SvgTooLarge,
                "16 MB"},
        Refused{"many_elements", Svg(Repeated("<rect/>", svgmark::kMaxSvgElements)), ProblemCode::SvgTooLarge,
                "100 000"},
        Refused{"use_bomb", UseBomb(), ProblemCode::SvgTooLarge, "100 000"},
        Refused{"use_cycle", Svg("<g id='a'><use xlink:href='#b'/></g><g id='b'><use xlink:href='#a'/></g>"),
                ProblemCode::SvgTooLarge, "100 000"},
        Refused{"deep", Svg(Repeated("<g>", 300) + Repeated("</g>", 300)), ProblemCode::SvgTooLarge, "verschachtelt"},
        Refused{"absurd_width", "<svg xmlns='http://www.w3.org/2000/svg' width='1e12' height='10'/>",
                ProblemCode::SvgTooLarge, "Größe"},
        Refused{"flat_view_box", "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 100 0'/>",
                ProblemCode::SvgTooLarge, "Größe"}),
    [](const ::testing::TestParamInfo<Refused>& refused) { return std::string(refused.param.name); });

// What stays inside the document is drawn: fragments, an embedded raster picture, a
// document type that only names the DTD (which nobody fetches), a link (only followed by a
// click in a browser).
TEST(SvgMarkTest, ReferencesInsideTheDocumentAreDrawn) {
    QImage dot(4, 4, QImage::Format_ARGB32);
    dot.fill(qRgb(0, 0, 255));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    dot.save(&buffer, "PNG");
    const QByteArray svg = Svg(
        "<defs><linearGradient id='r'><stop offset='0' stop-color='red'/><stop offset='1' stop-color='blue'/></linearGradient></defs>"
        "<style>rect { fill: url(#r) }</style><rect width='5' height='5' style='stroke:url(#r)'/>"
        "<a xlink:href='https://annabeispiel.de/'><image x='5' y='5' width='5' height='5' "
        "xlink:href='data:image/png;base64,\n" + png.toBase64() + "'/></a>",
        "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n");
    QTemporaryDir dir;
    const LoadedMark mark = LoadSvg(dir, "inside.svg", svg);
    ASSERT_TRUE(mark.svg) << mark.error.toStdString();
    WatermarkSettings settings;
    settings.fitToPhoto = false;
    const Image& layer = mark.svg->markFor({100, 100}, settings)->watermark();
    const std::uint8_t* embedded = layer.view().row(7) + 4 * 7;
    EXPECT_EQ(embedded[0], 255);  // blue, from the embedded picture
    EXPECT_EQ(embedded[2], 0);
    EXPECT_EQ(embedded[3], 255);
}

// Qt 6.4 knows no clip paths, masks, markers or patterns and would draw their shapes in
// place, in black: an exported logo clipped to its artboard came out on a black plate.
TEST(SvgMarkTest, ShapesOfClipPathsAndMasksAreNotDrawn) {
    const QByteArray plain = "<circle cx='50' cy='25' r='20' fill='#c03030'/>";
    const QByteArray unknown =
        "<clipPath id='c'><rect width='100' height='50'/></clipPath>"
        "<mask id='m'><rect width='100' height='50' fill='white'/></mask>"
        "<pattern id='p' width='4' height='4'><rect width='2' height='2'/></pattern>"
        "<marker id='k'><path d='M0 0 L10 5 L0 10 Z'/></marker>";
    const auto root = [](const QByteArray& inside) {
        return "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='50'><g clip-path='url(#c)'>" + inside +
               "</g></svg>";
    };
    QTemporaryDir dir;
    const LoadedMark expected = LoadSvg(dir, "plain.svg", root(plain));
    const LoadedMark clipped = LoadSvg(dir, "clipped.svg", root(unknown + plain));
    ASSERT_TRUE(expected.svg && clipped.svg) << clipped.error.toStdString();
    WatermarkSettings settings;
    settings.fitToPhoto = false;
    const Image& want = expected.svg->markFor({400, 300}, settings)->watermark();
    const Image& got = clipped.svg->markFor({400, 300}, settings)->watermark();
    ASSERT_EQ(got.size(), want.size());
    for (int y = 0; y < want.height(); ++y)
        ASSERT_EQ(std::memcmp(got.view().row(y), want.view().row(y), std::size_t(want.width()) * 4), 0) << y;
}

// What is left out is cut from the text; the rest stays as written, namespace prefixes
// and all, and a document in another encoding becomes UTF-8.
TEST(SvgMarkTest, UnknownContainersAreCutFromTheText) {
    const QByteArray head = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'>";
    const QByteArray clip = "\n  <clipPath id='c'>\n    <rect width='9' height='9'/><mask/></clipPath><marker/>";
    const QByteArray rest = "<g id='a'><rect width='1' height='1'/></g><use xlink:href='#a'/><text>\xc3\x84</text></svg>";
    EXPECT_EQ(svgmark::WithoutUnknownContainers(head + clip + rest), head + "\n  " + rest);
    EXPECT_EQ(svgmark::WithoutUnknownContainers(head + rest), head + rest);
    const QByteArray latin = "<?xml version='1.0' encoding='ISO-8859-1'?>\n" + head + clip + "<text>\xc4</text></svg>";
    EXPECT_EQ(svgmark::WithoutUnknownContainers(latin),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + head + "\n  <text>\xc3\x84</text></svg>");
}

// The shadow falls around the drawing as around a picture: on the layer's transparent
// border a shadowed mark darkens the photograph, an unshadowed one leaves it.
TEST(SvgMarkTest, ShadowApplies) {
    QTemporaryDir dir;
    const LoadedMark mark =
        LoadSvg(dir, "disc.svg",
                "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'><circle cx='50' cy='50' r='30' "
                "fill='white'/></svg>");
    ASSERT_TRUE(mark.svg);
    for (const bool shadow : {false, true}) {
        Image photo = Image::allocate(300, 300, false);
        std::memset(photo.view().data, 200, std::size_t(photo.view().stride) * 300);
        WatermarkSettings settings;
        settings.fitToPhoto = false;
        settings.visibility = 255;
        settings.shadow = shadow;
        ImageView view = photo.view();
        ASSERT_TRUE(mark.photoMark().compose(view, {}, settings).placed);
        // Under the circle: white; beside it, inside the layer: the photograph or its shadow.
        EXPECT_GE(view.row(150)[4 * 150], 254);
        const int beside = view.row(150)[4 * (150 + 36)];
        if (shadow)
            EXPECT_LT(beside, 190);
        else
            EXPECT_EQ(beside, 200);
    }
}

// A drawing is sRGB: on a photograph tagged Adobe RGB its colours arrive converted, as an
// untagged picture's do.
TEST(SvgMarkTest, TaggedPhotoGetsConvertedColours) {
    QTemporaryDir dir;
    const LoadedMark mark = LoadSvg(dir, "red.svg",
                                    "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>"
                                    "<rect width='16' height='16' fill='#ff0000'/></svg>");
    ASSERT_TRUE(mark.svg);
    QImage photo(64, 48, QImage::Format_RGB32);
    photo.fill(qRgb(128, 128, 128));
    const QColorSpace adobe(QColorSpace::AdobeRgb);
    photo.setColorSpace(adobe);
    ASSERT_TRUE(photo.save(dir.filePath("photo.png")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("out"));
    WatermarkSettings settings;
    settings.fitToPhoto = false;
    settings.visibility = 255;
    const PhotoOutcome outcome = ProcessPhoto(dir.filePath("photo.png"), dir.filePath("out"), mark.photoMark(), settings);
    ASSERT_EQ(outcome.status, FileStatus::Written);

    // Little CMS as the judge: sRGB red in Adobe RGB, relative colorimetric with black point compensation.
    const QByteArray icc = adobe.iccProfile();
    cmsHPROFILE from = cmsCreate_sRGBProfile();
    cmsHPROFILE to = cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size()));
    cmsHTRANSFORM transform = cmsCreateTransform(from, TYPE_RGB_8, to, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC,
                                                 cmsFLAGS_BLACKPOINTCOMPENSATION);
    const uchar red[3] = {255, 0, 0};
    uchar expected[3] = {};
    cmsDoTransform(transform, red, expected, 1);
    cmsDeleteTransform(transform);
    cmsCloseProfile(to);
    cmsCloseProfile(from);
    ASSERT_LT(expected[0], 250);  // the conversion shows at all

    const QImage written(dir.filePath("out/photo.png"));
    const QRgb centre = written.pixel(32, 24);
    EXPECT_NEAR(qRed(centre), expected[0], 1);
    EXPECT_NEAR(qGreen(centre), expected[1], 1);
    EXPECT_NEAR(qBlue(centre), expected[2], 1);
    EXPECT_EQ(written.pixel(2, 2), qRgb(128, 128, 128));
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");  // also when ctest only lists the tests
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);  // fonts, should a drawing hold text
    return RUN_ALL_TESTS();
}
