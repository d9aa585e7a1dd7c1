#include "imaging/JpegKeepingBlocks.h"

// The driver of the path. Its parts, each a file: the coefficient stream
// (JpegCoefficientStream), MCU geometry (JpegMcuGeometry), the pixels of an MCU
// (JpegMcuPixels), the choice of an adapting mark's look (JpegMarkChoice), the mark on
// the touched rows (JpegMarkedRows), Huffman completion (JpegHuffmanCompletion) and the DC
// preview (JpegDcPreview).

#include "imaging/ImageFormats.h"
#include "imaging/JpegCoefficientStream.h"
#include "imaging/JpegDcPreview.h"
#include "imaging/JpegHuffmanCompletion.h"
#include "imaging/JpegMarkChoice.h"
#include "imaging/JpegMarkedRows.h"
#include "imaging/JpegMcuGeometry.h"
#include "imaging/MarkColours.h"
#include "imaging/Upright.h"

#include <QFile>
#include <QImageReader>
#include <QLoggingCategory>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace bildsiegel::imaging {

namespace {

using namespace blocks;

Q_LOGGING_CATEGORY(lcJpegPath, "bildsiegel.jpeg", QtInfoMsg)

BlockKeepingResult NotApplied(const QString& path, const char* reason) {
    qCDebug(lcJpegPath) << "full decode and encode for" << path << "-" << reason;
    return {};
}

// One interleaved sequential scan (what cameras write): read, marked and written an MCU row
// at a time, with the source's Huffman tables completed. Only one MCU row of coefficients
// is held, or while a mark that adapts has not chosen, the rows from the first any look
// touches to the last under a light look (the rings are sized for them beforehand).
const char* StreamRows(Session& s, const Layout& layout, MarkChoice& choice, std::optional<MarkedRows>& marked,
                       QImage& display) {
    auto huffman = std::make_unique<HuffmanTables>();
    if (!CompletedSourceTables(s.coefficients, *huffman))
        return "Huffman tables cannot take the codes";
    s.error.countWarnings = true;
    if (!StartInput(s))
        return "damaged data";
    s.arrays = StartedArrays(s);
    if (!ChooseWritten(s, layout, false))
        return "coefficients cannot be written";
    if (!BeginOutput(s, huffman.get(), true) || !StartOutputPass(s))
        return "coefficients cannot be written";
    const int rows = int(s.coefficients.total_iMCU_rows);
    if (rows != int(s.output.total_iMCU_rows))
        return "MCU rows do not match";
    const int firstHeld = choice.firstHeldRow(), lastMeasured = choice.lastMeasuredRow();
    int written = 0;
    for (int row = 0; row < rows; ++row) {
        if (!ReadRow(s, row + 1 == rows))
            return "damaged data";
        if (!choice.decided() && row >= firstHeld) {
            if (!choice.measure(s, row))
                return "coefficients not accessible";
            if (row < lastMeasured)
                continue;
            choice.choose();
            marked.emplace(choice.laid(s.coefficients, layout));
        }
        // No mark reaches a row above those held: it goes out before the choice is made.
        for (; written <= row; ++written) {
            if (!StartChromaRows(s, layout, written) || (marked && !marked->apply(s, written)) ||
                (!display.isNull() && !AddDisplayRows(s, layout, display, written)))
                return "coefficients not accessible";
            if (!WriteRow(s))
                return "coefficients cannot be written";
        }
    }
    if (!FinishOutputPass(s))
        return "coefficients cannot be written";
    if (!ReadToEnd(s) || s.error.warnings != 0 || detail::DiscardedBytes(s.coefficients) != 0)
        return "damaged data";
    return nullptr;
}

// Other scans (progressive, one scan per component): the coefficients are read whole,
// marked, and written with optimised tables.
const char* HoldWhole(Session& s, const Layout& layout, MarkChoice& choice, std::optional<MarkedRows>& marked,
                      QImage& display) {
    if (!ReadCoefficients(s))
        return "damaged data";
    s.coefficients.client_data = &s;
    if (!ChooseWritten(s, layout, true))
        return "coefficients cannot be written";
    // The output is set up before the mark goes on: it reads the coefficients only when it finishes.
    if (!BeginOutput(s, nullptr, false))
        return "coefficients cannot be written";
    if (!choice.decided()) {
        for (int row = choice.firstHeldRow(); row <= choice.lastMeasuredRow(); ++row)
            if (!choice.measure(s, row))
                return "coefficients not accessible";
        choice.choose();
        marked.emplace(choice.laid(s.coefficients, layout));
    }
    for (int row = marked->firstRow(); row >= 0 && row <= marked->lastRow(); ++row)
        if (!marked->apply(s, row))
            return "coefficients not accessible";
    for (int row = 0; row < int(s.coefficients.total_iMCU_rows) && !display.isNull(); ++row)
        if (!AddDisplayRows(s, layout, display, row))
            return "coefficients not accessible";
    if (!FinishOutput(s))
        return "coefficients cannot be written";
    return nullptr;
}

// A layer kept when it is visible and touches an MCU; a CMYK photograph's only with its black.
void AddTouching(std::vector<TouchingLayer>& look, MarkLayers layers, const Orientation& orientation, int mcuWidth,
                 int mcuHeight) {
    if (!layers.colour || layers.visibility == 0)
        return;
    TouchedRuns touched = FindTouchedRuns(*layers.colour, orientation, mcuWidth, mcuHeight);
    if (std::all_of(touched.begin(), touched.end(), [](const std::vector<TouchedColumns>& row) { return row.empty(); }))
        return;
    look.push_back({std::move(layers), std::move(touched)});
}

}  // namespace

BlockKeepingResult WriteJpegKeepingBlocks(const QString& sourcePath, const QString& targetPath,
                                          std::span<const MarkForBlocks> marks, int maxLongestSide,
                                          const WriteOptions& options) {
    if (FormatForFileName(targetPath) != "jpeg")
        return NotApplied(sourcePath, "output is no JPEG");
    auto owner = std::make_unique<Session>();
    Session& s = *owner;
    const QByteArray name = QFile::encodeName(sourcePath);
    s.coefficientFile = std::fopen(name.constData(), "rbe");
    if (!s.coefficientFile)
        return NotApplied(sourcePath, "cannot open");
    UseErrors(s, *reinterpret_cast<jpeg_common_struct*>(&s.coefficients));
    if (!ReadCoefficientHeader(s))
        return NotApplied(sourcePath, "no JPEG header");
    if (const char* reason = Unsuitable(s.coefficients))
        return NotApplied(sourcePath, reason);
    TakeGreyAsOneByOne(s.coefficients);
    if (maxLongestSide > 0 && int(std::max(s.coefficients.image_width, s.coefficients.image_height)) > maxLongestSide)
        return NotApplied(sourcePath, "reduced in size");
    s.keepComments = options.metadata != MetadataChoice::AuthorAndCopyright;

    QImageReader header(sourcePath, "jpeg");
    const Orientation orientation(header.transformation(), int(s.coefficients.image_width),
                                  int(s.coefficients.image_height));
    const int mcuWidth = s.coefficients.max_h_samp_factor * DCTSIZE;
    const int mcuHeight = s.coefficients.max_v_samp_factor * DCTSIZE;
    const QByteArray icc = IccOf(s);
    const bool cmyk = s.coefficients.num_components == 4;
    // Adobe's applications store CMYK inverted and mark it so; libjpeg hands it out as stored.
    const bool inverted = cmyk && s.coefficients.saw_Adobe_marker;
    // Each mark in the photograph's numbers from its own profile; the MCUs touched are those
    // any mark reaches, taken once. A CMYK photograph's mark comes as its C,M,Y and its K.
    std::unique_ptr<CmykToSrgb> cmykMeasured;
    std::vector<CandidateMark> candidates(marks.size());
    for (size_t i = 0; i < marks.size(); ++i) {
        const MarkForBlocks& mark = marks[i];
        const std::shared_ptr<const ColourConversion> colour =
            cmyk ? MarkCmykConversionFor(icc, mark.icc, inverted, CmykPart::Cmy) : MarkConversionFor(icc, mark.icc);
        const std::shared_ptr<const ColourConversion> black =
            cmyk ? MarkCmykConversionFor(icc, mark.icc, inverted, CmykPart::Black) : nullptr;
        const int visibility = std::clamp(mark.visibility, 0, 255);
        CandidateMark& candidate = candidates[i];
        if (!mark.looks) {
            MarkLayers layers{mark.placed(orientation.upright(), colour.get()), nullptr, visibility};
            if (cmyk) {
                layers.black = layers.colour ? mark.placed(orientation.upright(), black.get()) : nullptr;
                if (!layers.black)
                    layers.colour = nullptr;
            }
            AddTouching(candidate.looks[0], std::move(layers), orientation, mcuWidth, mcuHeight);
            continue;
        }
        const MarkLooks looks = mark.looks(orientation.upright(), colour.get());
        MarkLooks blackLooks;
        if (cmyk && looks.light.mark)
            blackLooks = mark.looks(orientation.upright(), black.get());
        const auto add = [&](std::vector<TouchingLayer>& look, const MarkLook& colours, const MarkLook& blacks) {
            MarkLayers plate{colours.plate, blacks.plate, 255};
            MarkLayers layer{colours.mark, blacks.mark, visibility};
            for (MarkLayers* layers : {&plate, &layer})
                if (cmyk && !layers->black)
                    layers->colour = nullptr;
            AddTouching(look, std::move(plate), orientation, mcuWidth, mcuHeight);
            AddTouching(look, std::move(layer), orientation, mcuWidth, mcuHeight);
        };
        add(candidate.looks[0], looks.light, blackLooks.light);
        candidate.chooses = looks.light.mark && looks.dark.mark && (!cmyk || blackLooks.dark.mark);
        if (!candidate.chooses)
            continue;
        add(candidate.looks[1], looks.dark, blackLooks.dark);
        candidate.lightLuminance = looks.lightLuminance;
        candidate.darkLuminance = looks.darkLuminance;
        candidate.underLight = looks.light.mark;
        candidate.measured = FindTouchedMcus(*looks.light.mark, orientation, mcuWidth, mcuHeight);
        // Measured as the full path decodes a CMYK photograph: in sRGB through its profile.
        if (cmyk && !cmykMeasured)
            cmykMeasured = std::make_unique<CmykToSrgb>(icc, inverted, false);
    }
    MarkChoice choice(s.coefficients, std::move(candidates), orientation, cmykMeasured.get());
    // A grey photograph stays grey under grey marks; one with colour (in either look of a
    // mark that adapts) makes it YCbCr.
    s.toColour = s.coefficients.num_components == 1 && choice.colour();
    if (s.toColour)
        s.colourIcc = RgbProfileForGrey(icc);
    const Layout layout = LayoutOf(s.coefficients, s.toColour);
    std::optional<MarkedRows> rows;
    if (choice.decided())
        rows.emplace(choice.laid(s.coefficients, layout));
    s.firstRowHeld = std::max(choice.firstHeldRow(), 0);
    s.mcuRowsHeld = choice.rowsHeld();

    BlockKeepingResult result;
    if (options.display)
        result.display = QImage(int((s.coefficients.image_width + 7) / 8), int((s.coefficients.image_height + 7) / 8),
                                QImage::Format_RGB32);
    const bool streamed = !s.coefficients.progressive_mode && s.coefficients.comps_in_scan == s.coefficients.num_components;
    if (const char* reason = streamed ? StreamRows(s, layout, choice, rows, result.display)
                                      : HoldWhole(s, layout, choice, rows, result.display))
        return NotApplied(sourcePath, reason);
    if (!s.encoded || s.encodedSize == 0)
        return NotApplied(sourcePath, "nothing written");
    s.releaseCoefficients();
    if (cmyk && !result.display.isNull())
        DisplayInSrgb(result.display, CmykToSrgb(icc, inverted, false));  // the mark's conversion told of the profile
    detail::MakeUpright(result.display, header.transformation());
    // libjpeg's buffer itself (the session frees it), not a copy of the whole photograph.
    const QByteArray encoded = QByteArray::fromRawData(reinterpret_cast<const char*>(s.encoded), qsizetype(s.encodedSize));
    qCDebug(lcJpegPath) << "kept the blocks of" << sourcePath << "- re-encoded MCU rows" << rows->firstRow() << "to"
                        << rows->lastRow()
                        << (streamed ? "row by row, the source's Huffman tables" : "held whole, optimised Huffman tables")
                        << (s.toColour ? "- grey written in colour for the mark" : "");
    result.applied = true;
    result.variants = choice.variants();
    result.report = WriteEncodedJpegNoOverwrite(encoded, QSize(orientation.width, orientation.height), targetPath,
                                                sourcePath, options, !orientation.identity());
    if (result.report.outcome == WriteOutcome::Failed && result.report.result.message.isEmpty())
        return NotApplied(sourcePath, "orientation tag cannot be carried over");
    if (result.report.outcome != WriteOutcome::Written)
        result.display = {};
    return result;
}

MarkForBlocks MarkOfWatermark(WatermarkCache& watermark, const WatermarkSettings& settings) {
    const auto placed = [&watermark, settings](Size upright,
                                               const ColourConversion* colours) -> std::shared_ptr<const PreparedWatermark> {
        if (watermark.watermark().empty())
            return nullptr;
        return watermark.prepared(upright, settings, colours);
    };
    return {placed, watermark.colourProfile(), settings.visibility};
}

BlockKeepingResult WriteJpegKeepingBlocks(const QString& sourcePath, const QString& targetPath,
                                          WatermarkCache& watermark, const WatermarkSettings& settings,
                                          int maxLongestSide, const WriteOptions& options) {
    const MarkForBlocks mark = MarkOfWatermark(watermark, settings);
    return WriteJpegKeepingBlocks(sourcePath, targetPath, std::span(&mark, 1), maxLongestSide, options);
}

BlockKeepingResult WriteJpegKeepingBlocks(const QString& sourcePath, const QString& targetPath,
                                          const PlacedMarkFor& placedMark, const std::string& markIcc, int visibility,
                                          int maxLongestSide, const WriteOptions& options) {
    const MarkForBlocks mark{placedMark, markIcc, visibility};
    return WriteJpegKeepingBlocks(sourcePath, targetPath, std::span(&mark, 1), maxLongestSide, options);
}

}  // namespace bildsiegel::imaging
