#include "svgmark/SvgMark.h"

#include "imaging/EngineView.h"
#include "imaging/ImageFormats.h"
#include "svgmark/SvgSafety.h"
#include "watermark/DarkVariant.h"
#include "watermark/LayerBudget.h"
#include "watermark/Placement.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cctype>
#include <new>

namespace bildsiegel::svgmark {

using imaging::Problem;
using imaging::ProblemCode;

namespace {

Problem Refusal(ProblemCode code, const QString& path, qint64 number = 0) {
    Problem problem;
    problem.code = code;
    problem.file = path;
    problem.number = number;
    return problem;
}

// Whether the first bytes of a file are those of an SVG document: markup whose first
// element, after any declaration, comments and document type, is <svg.
bool BeginsLikeSvg(const QByteArray& head) {
    QByteArray text = head;
    if (text.startsWith("\xef\xbb\xbf"))
        text.remove(0, 3);
    text = text.trimmed();
    if (!text.startsWith('<'))
        return false;
    const qsizetype svg = text.indexOf("<svg");
    if (svg < 0)
        return false;
    // Only declarations, comments and a document type may come before it.
    qsizetype at = 0;
    while (at < svg) {
        const QByteArray rest = text.mid(at, 9);
        if (!rest.startsWith("<?") && !rest.startsWith("<!--") && !rest.startsWith("<!DOCTYPE"))
            return false;
        const bool comment = rest.startsWith("<!--");
        const qsizetype end = text.indexOf(comment ? "-->" : ">", at);
        if (end < 0 || end > svg)
            return false;
        at = end + (comment ? 3 : 1);
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
    }
    return true;
}

}  // namespace

bool IsSvgFile(const QString& path) {
    const QFileInfo info(path);
    if (info.suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0)
        return true;
    // Only a regular file is opened: a pipe would block.
    if (!info.isFile())
        return false;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && BeginsLikeSvg(file.read(4096));
}

QString OpenMarkDialogFilter() {
    QStringList patterns;
    for (const QString& extension : imaging::SupportedExtensions())
        patterns << QStringLiteral("*.") + extension;
    patterns << QStringLiteral("*.svg");
    // The same words as the picture dialog's, so its translation serves.
    return QCoreApplication::translate("ImageFormats", "Bilddateien (%1);;Alle Dateien (*)")
        .arg(patterns.join(QLatin1Char(' ')));
}

Problem SvgDrawing::load(const QString& path, std::shared_ptr<const SvgDrawing>& drawing) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Refusal(ProblemCode::CannotOpen, path);
    if (file.size() > kMaxSvgBytes)
        return Refusal(ProblemCode::SvgTooLarge, path, int(imaging::SvgLimit::FileBytes));
    QByteArray document = file.read(kMaxSvgBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return Refusal(ProblemCode::ReadIncomplete, path);
    if (document.isEmpty())
        return Refusal(ProblemCode::EmptyFile, path);
    return fromBytes(std::move(document), path, drawing);
}

Problem SvgDrawing::fromBytes(QByteArray document, const QString& path, std::shared_ptr<const SvgDrawing>& drawing) {
    if (Problem refused = CheckSvgDocument(document, path); !refused.isNone())
        return refused;
    document = WithoutUnknownContainers(document);
    QSvgRenderer renderer(document);
    if (!renderer.isValid())
        return Refusal(ProblemCode::SvgUnreadable, path);
    // What a browser shows of the viewBox inside the width and height: all of it, as large
    // as fits, without the empty bands beside it.
    const QSize intrinsic = renderer.defaultSize();
    const QRectF viewBox = renderer.viewBoxF();
    if (intrinsic.isEmpty() || !(viewBox.width() > 0) || !(viewBox.height() > 0))
        return Refusal(ProblemCode::SvgTooLarge, path, int(imaging::SvgLimit::Extent));
    const double scale = std::min(intrinsic.width() / viewBox.width(), intrinsic.height() / viewBox.height());
    auto loaded = std::make_shared<SvgDrawing>();
    loaded->document_ = std::move(document);
    loaded->extent_ = {viewBox.width() * scale, viewBox.height() * scale};
    drawing = std::move(loaded);
    return {};
}

Image SvgDrawing::render(Size size) const {
    return render(PlacedTurn{size, {double(size.width), double(size.height)}, 0});
}

Image SvgDrawing::render(const PlacedTurn& placed) const {
    const Size size = placed.layer;
    if (size.width <= 0 || size.height <= 0)
        return {};
    QImage canvas(size.width, size.height, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return {};
    canvas.fill(Qt::transparent);
    {
        // One renderer per call: Qt's renderer keeps state while it draws, and is cheap to
        // parse again next to drawing a photograph-sized layer.
        QSvgRenderer renderer(document_);
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (IsTurned(placed.angleTenths)) {
            const Affine map = MarkToLayer(placed);
            painter.setTransform(QTransform(map.m11, map.m12, map.m21, map.m22, map.dx, map.dy));
            renderer.render(&painter, QRectF(0, 0, placed.mark.width, placed.mark.height));
        } else {
            renderer.render(&painter, QRectF(0, 0, size.width, size.height));
        }
    }
    return imaging::LayerFromDrawing(canvas);
}

SvgMarkCache::SvgMarkCache(std::shared_ptr<const SvgDrawing> drawing, std::size_t capacity, std::size_t byteBudget)
    : drawing_(std::move(drawing)),
      box_(drawing_->extent()),
      capacity_(std::max<std::size_t>(capacity, 1)),
      byteBudget_(byteBudget) {}

std::shared_ptr<SvgMarkCache> SvgMarkCache::darkOf(const SvgMarkCache& light,
                                                   std::shared_ptr<const SvgDrawing> darkDrawing) {
    const bool derived = !darkDrawing;
    auto dark = std::make_shared<SvgMarkCache>(derived ? light.drawing_ : std::move(darkDrawing), light.capacity_,
                                               light.byteBudget_);
    dark->box_ = light.box_;
    dark->deriveDark_ = derived;
    return dark;
}

std::shared_ptr<WatermarkCache> SvgMarkCache::markFor(Size photo, const WatermarkSettings& settings) {
    const PlacedTurn placed = PlacedTurned(PlacementOn(photo, settings), box_);
    const Size size = placed.layer;
    if (size.width <= 0 || size.height <= 0)
        return nullptr;
    const auto same = [&](const Layer& l) { return l.size == size && l.angleTenths == placed.angleTenths; };
    {
        std::lock_guard lock(mutex_);
        const auto found = std::find_if(layers_.begin(), layers_.end(), same);
        if (found != layers_.end()) {
            layers_.splice(layers_.begin(), layers_, found);
            return found->mark;
        }
    }
    // Drawn outside the lock, as a text mark's layer is: a worker whose size is cached is
    // never held up; two meeting the same new size may both draw it, and the second is dropped.
    Image rendered = drawing_->render(placed);
    if (rendered.empty())
        throw std::bad_alloc();
    if (deriveDark_)
        rendered = DeriveDarkVariant(rendered.view());
    const std::size_t bytes = LayerBytes(size) * 3;  // the drawing, its placed copy, its shadow
    auto mark = std::make_shared<WatermarkCache>(std::move(rendered), 2);
    // Drawn turned already; the engine only places it.
    mark->setDrawnTurned(true);
    std::lock_guard lock(mutex_);
    ++renders_;
    const auto found = std::find_if(layers_.begin(), layers_.end(), same);
    if (found != layers_.end())
        return found->mark;
    layers_.push_front({size, placed.angleTenths, mark, bytes});
    DropBeyondBudget(layers_, capacity_, byteBudget_);
    return mark;
}

int SvgMarkCache::renderCount() const {
    std::lock_guard lock(mutex_);
    return renders_;
}

std::shared_ptr<const PreparedWatermark> ComposeSvgMark(ImageView& photo, SvgMarkCache& cache,
                                                        const WatermarkSettings& settings, Bgr background,
                                                        const ColourConversion* colours) {
    if (photo.empty())
        return nullptr;
    if (photo.hasAlpha)
        FlattenOverBackground(photo, background);
    const std::shared_ptr<WatermarkCache> mark = cache.markFor(photo.size(), settings);
    if (!mark)
        return nullptr;
    return ComposeWatermark(photo, *mark, settings, background, colours);
}

}  // namespace bildsiegel::svgmark
