#include "svgmark/SvgSafety.h"

#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace bildsiegel::svgmark {

using imaging::Problem;
using imaging::ProblemCode;
using imaging::SvgLimit;

namespace {

// An intrinsic width or height beyond this, or a viewBox side beyond kMaxViewBox, is no
// drawing anyone made on purpose; Qt would overflow turning it into a pixel size.
constexpr double kMaxIntrinsicSide = 1e6;
constexpr double kMaxViewBox = 1e9;

Problem Refusal(ProblemCode code, const QString& path, qint64 number = 0, const QString& detail = {}) {
    Problem problem;
    problem.code = code;
    problem.file = path;
    problem.number = number;
    problem.detail = detail;
    return problem;
}

// A reference as the message quotes it: enough to find it in the file.
QString Quoted(QStringView reference) {
    const QString simplified = reference.toString().simplified();
    return simplified.size() <= 80 ? simplified : simplified.left(77) + QStringLiteral("…");
}

// The pictures Qt's <image> may decode from a data: URI: it goes by the bytes, not by the
// declared type, so the bytes themselves must be a raster picture (an SVG inside would be
// drawn with all of Qt's liberties).
bool IsRasterPicture(const QByteArray& bytes) {
    return bytes.startsWith("\x89PNG\r\n\x1a\n") || bytes.startsWith("\xff\xd8\xff") || bytes.startsWith("GIF87a") ||
           bytes.startsWith("GIF89a") || bytes.startsWith("BM") ||
           (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP");
}

// Every url(...) in a style text or a presentation attribute; false with the first that
// leaves the document.
bool UrlsStayInside(QStringView view, QString& outside) {
    if (!view.contains(QLatin1String("url"), Qt::CaseInsensitive) && !view.contains(u'@'))
        return true;
    const QString text = view.toString();
    static const QRegularExpression url(QStringLiteral(R"(url\s*\(\s*([^)]*)\))"),
                                        QRegularExpression::CaseInsensitiveOption);
    for (auto it = url.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (!IsInsideReference(match.capturedView(1))) {
            outside = Quoted(match.capturedView(1));
            return false;
        }
    }
    // A url( that the pattern does not close (no ")") is not read by anyone either; an
    // @import may name its file without url().
    static const QRegularExpression import(QStringLiteral(R"(@import\b\s*([^;]*))"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch match = import.match(text); match.hasMatch()) {
        outside = QStringLiteral("@import ") + Quoted(match.capturedView(1));
        return false;
    }
    return true;
}

// The number in front of a length ("12.5mm" -> 12.5); NaN when there is none.
double LeadingNumber(QStringView length) {
    static const QRegularExpression number(QStringLiteral(R"(^\s*([-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?))"));
    const QRegularExpressionMatch match = number.match(length.toString());
    return match.hasMatch() ? match.capturedView(1).toDouble() : std::nan("");
}

bool SaneLength(QStringView length) {
    if (length.trimmed().isEmpty())
        return true;  // absent: Qt takes the viewBox
    const double value = LeadingNumber(length);
    return std::isfinite(value) && value > 0 && value <= kMaxIntrinsicSide;
}

bool SaneViewBox(QStringView viewBox) {
    if (viewBox.trimmed().isEmpty())
        return true;
    const QList<QStringView> parts = viewBox.split(QRegularExpression(QStringLiteral(R"([\s,]+)")), Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return false;
    double values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].toDouble(&ok);
        if (!ok || !std::isfinite(values[i]) || std::abs(values[i]) > kMaxViewBox)
            return false;
    }
    return values[2] > 0 && values[3] > 0;
}

// What <use> elements repeat: each element's subtree is drawn once, plus, for every <use>
// in it, what its target draws. A chain of uses each repeating the one before ten times
// is a few hundred bytes and billions of elements, so the sum is what is limited.
struct UseGraph {
    std::vector<qint64> subtreeEnd;         // by element in document order: one past its last descendant
    std::vector<std::pair<qint64, QString>> uses;  // (element, target id), in document order
    QHash<QString, qint64> ids;

    // False when the drawing exceeds kMaxSvgElements or a use repeats itself.
    bool withinLimit() const {
        std::vector<qint64> weight(subtreeEnd.size(), -1);  // -1: not yet, -2: being summed
        qint64 steps = 0;
        std::function<qint64(qint64, int)> drawn = [&](qint64 element, int depth) -> qint64 {
            if (weight[element] == -2 || depth > kMaxSvgNesting)
                return -1;
            if (weight[element] >= 0)
                return weight[element];
            weight[element] = -2;
            qint64 sum = subtreeEnd[element] - element;
            const auto first = std::lower_bound(uses.begin(), uses.end(), element,
                                                [](const auto& use, qint64 e) { return use.first < e; });
            for (auto use = first; use != uses.end() && use->first < subtreeEnd[element]; ++use) {
                if (++steps > 10 * kMaxSvgElements)
                    return -1;
                const auto target = ids.constFind(use->second);
                if (target == ids.constEnd())
                    continue;  // Qt draws nothing for it
                const qint64 repeated = drawn(*target, depth + 1);
                if (repeated < 0)
                    return -1;
                sum += repeated;
                if (sum > kMaxSvgElements)
                    return -1;
            }
            weight[element] = sum;
            return sum;
        };
        return subtreeEnd.empty() || drawn(0, 0) >= 0;
    }
};

bool IsUnknownContainer(QStringView name) {
    return name == QLatin1String("clipPath") || name == QLatin1String("mask") || name == QLatin1String("marker") ||
           name == QLatin1String("pattern");
}

}  // namespace

QByteArray WithoutUnknownContainers(const QByteArray& document) {
    QString encoding, version;
    bool any = false;
    {
        QXmlStreamReader xml(document);
        while (!xml.atEnd() && !any) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (token == QXmlStreamReader::StartDocument) {
                encoding = xml.documentEncoding().toString();
                version = xml.documentVersion().toString();
            }
            any = token == QXmlStreamReader::StartElement && IsUnknownContainer(xml.name());
        }
    }
    if (!any)
        return document;
    // Cut out of the text itself rather than written anew, which would rename namespace
    // prefixes that Qt looks attributes up by ("xlink:href").
    const QByteArray encodingName = encoding.isEmpty() ? QByteArray("UTF-8") : encoding.toLatin1();
    QStringDecoder decode(encodingName.constData());
    if (!decode.isValid())
        return document;
    QString text = decode(document);
    if (decode.hasError())
        return document;
    QXmlStreamReader xml(text);
    std::vector<std::pair<qint64, qint64>> cuts;  // [begin, end) in characters
    qint64 cutBegin = 0;
    int depth = 0;  // inside a dropped element
    while (!xml.atEnd()) {
        const qint64 before = xml.characterOffset();
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            // After a text token the reader has taken the '<' already.
            if (depth == 0 && IsUnknownContainer(xml.name()))
                cutBegin = text.lastIndexOf(u'<', before);
            if (depth > 0 || IsUnknownContainer(xml.name()))
                ++depth;
        } else if (token == QXmlStreamReader::EndElement && depth > 0 && --depth == 0) {
            cuts.emplace_back(cutBegin, xml.characterOffset());
        }
    }
    if (xml.hasError())
        return document;
    for (auto cut = cuts.rbegin(); cut != cuts.rend(); ++cut)
        text.remove(cut->first, cut->second - cut->first);
    // Now UTF-8 whatever the declaration said.
    if (text.startsWith(QLatin1String("<?xml"))) {
        const qsizetype end = text.indexOf(QLatin1String("?>"));
        text.replace(0, end + 2,
                     QStringLiteral("<?xml version=\"%1\" encoding=\"UTF-8\"?>")
                         .arg(version.isEmpty() ? QStringLiteral("1.0") : version));
    }
    return text.toUtf8();
}

bool IsInsideReference(QStringView reference) {
    reference = reference.trimmed();
    if (reference.size() >= 2 && (reference.front() == u'"' || reference.front() == u'\'') &&
        reference.back() == reference.front())
        reference = reference.mid(1, reference.size() - 2).trimmed();
    if (reference.isEmpty() || reference.startsWith(u'#'))
        return true;  // nothing, or a part of this document
    if (!reference.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
        return false;
    // Qt decodes whatever follows the last "base64,", whatever the declared type; without
    // one it decodes nothing.
    const qsizetype base64 = reference.lastIndexOf(QLatin1String("base64,"));
    if (base64 < 0)
        return true;
    const QByteArray payload =
        QByteArray::fromBase64(reference.mid(base64 + 7).toLatin1(), QByteArray::IgnoreBase64DecodingErrors);
    return IsRasterPicture(payload);
}

Problem CheckSvgDocument(const QByteArray& document, const QString& path) {
    if (document.size() > kMaxSvgBytes)
        return Refusal(ProblemCode::SvgTooLarge, path, int(SvgLimit::FileBytes));

    QXmlStreamReader xml(document);
    // Nothing is expanded or fetched: a declared entity already refuses the document.
    xml.setEntityResolver(nullptr);
    UseGraph graph;
    std::vector<qint64> open;  // the elements not yet closed
    bool inStyle = false;
    QString styleText;  // a <style> element's text, in however many pieces it came
    QString outside;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            if (!xml.entityDeclarations().isEmpty() || xml.text().contains(QLatin1String("<!ENTITY")))
                return Refusal(ProblemCode::SvgEntities, path);
            break;
        case QXmlStreamReader::EntityReference:
            return Refusal(ProblemCode::SvgEntities, path);
        case QXmlStreamReader::ProcessingInstruction:
            // Qt reads the local style sheet an xml-stylesheet names.
            if (xml.processingInstructionTarget().compare(QLatin1String("xml-stylesheet"), Qt::CaseInsensitive) == 0)
                return Refusal(ProblemCode::SvgExternalReference, path, 0,
                               QStringLiteral("<?xml-stylesheet ") + Quoted(xml.processingInstructionData()) +
                                   QStringLiteral("?>"));
            break;
        case QXmlStreamReader::StartElement: {
            const qint64 index = qint64(graph.subtreeEnd.size());
            if (index == 0 && xml.name() != QLatin1String("svg"))
                return Refusal(ProblemCode::SvgUnreadable, path);
            if (index >= kMaxSvgElements)
                return Refusal(ProblemCode::SvgTooLarge, path, int(SvgLimit::Elements));
            if (open.size() >= std::size_t(kMaxSvgNesting))
                return Refusal(ProblemCode::SvgTooLarge, path, int(SvgLimit::Nesting));
            graph.subtreeEnd.push_back(index + 1);
            open.push_back(index);
            inStyle = xml.name() == QLatin1String("style");
            styleText.clear();
            const QXmlStreamAttributes attributes = xml.attributes();
            for (const QXmlStreamAttribute& attribute : attributes) {
                const QStringView name = attribute.name();
                const QStringView value = attribute.value();
                if (name == QLatin1String("href")) {
                    // A link's target is only followed by a click in a browser; Qt draws an
                    // <a> as a plain group and never reads it.
                    if (xml.name() == QLatin1String("a"))
                        continue;
                    if (!IsInsideReference(value))
                        return Refusal(ProblemCode::SvgExternalReference, path, 0, Quoted(value));
                    if (xml.name() == QLatin1String("use") && value.trimmed().startsWith(u'#'))
                        graph.uses.emplace_back(index, value.trimmed().mid(1).toString());
                } else if (name == QLatin1String("id")) {
                    graph.ids.insert(value.toString(), index);
                }
                if (!UrlsStayInside(value, outside))
                    return Refusal(ProblemCode::SvgExternalReference, path, 0, outside);
            }
            if (index == 0 && (!SaneLength(attributes.value(QLatin1String("width"))) ||
                               !SaneLength(attributes.value(QLatin1String("height"))) ||
                               !SaneViewBox(attributes.value(QLatin1String("viewBox")))))
                return Refusal(ProblemCode::SvgTooLarge, path, int(SvgLimit::Extent));
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!open.empty()) {
                graph.subtreeEnd[std::size_t(open.back())] = qint64(graph.subtreeEnd.size());
                open.pop_back();
            }
            // Qt reads the text of <style> elements as CSS, CDATA or not.
            if (inStyle && !UrlsStayInside(styleText, outside))
                return Refusal(ProblemCode::SvgExternalReference, path, 0, outside);
            inStyle = false;
            break;
        case QXmlStreamReader::Characters:
            if (inStyle)
                styleText += xml.text();
            break;
        default:
            break;
        }
    }
    if (xml.hasError())
        return Refusal(ProblemCode::SvgUnreadable, path, std::max<qint64>(xml.lineNumber(), 1));
    if (graph.subtreeEnd.empty())
        return Refusal(ProblemCode::SvgUnreadable, path);
    if (!graph.withinLimit())
        return Refusal(ProblemCode::SvgTooLarge, path, int(SvgLimit::Elements));
    return {};
}

}  // namespace bildsiegel::svgmark
