/*
 * Checks a run's output choices before it starts, and works out for each photograph the name it is
 * written under and the size it is reduced to. OutputChoicesProblem runs its checks in a fixed
 * order and returns the first German message, with the rights template's own check last.
 * OutputFileName and ReducedSize depend only on their arguments.
 */
#include "batch/OutputChoices.h"

#include "textmark/RightsTemplate.h"

#include "imaging/ImageFormats.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace bildsiegel {

namespace {

// The context of this file's texts in the translations.
class Texts {
    Q_DECLARE_TR_FUNCTIONS(OutputChoices)
};

// The extension a chosen format is written with; empty for the photograph's own.
QString ExtensionOf(OutputFormat format) {
    switch (format) {
    case OutputFormat::Same:
        break;
    case OutputFormat::Jpeg:
        return QStringLiteral("jpg");
    case OutputFormat::Png:
        return QStringLiteral("png");
    case OutputFormat::Webp:
        return QStringLiteral("webp");
    case OutputFormat::Tiff:
        return QStringLiteral("tif");
    }
    // Reached only for Same, or for a value outside the enumerators; the empty result makes the
    // caller keep the photograph's own extension.
    return {};
}

// Keeps room for the extension and a " (9999)" within the usual 255-byte name limit.
constexpr qsizetype kMaxSuffixBytes = 100;

}  // namespace

QString OutputChoicesProblem(const OutputChoices& choices) {
    // 0 passes and means full size; only negative values and values above kMaxLongestSide are
    // refused here.
    if (choices.maxLongestSide < 0 || choices.maxLongestSide > kMaxLongestSide)
        return Texts::tr("Die längste Seite muss zwischen 1 und %1 Pixel liegen, nicht %2.")
            .arg(kMaxLongestSide)
            .arg(choices.maxLongestSide);
    const QString& suffix = choices.nameSuffix;
    // Both separators are refused on every system, so a suffix can never move the output into
    // another folder.
    if (suffix.contains(QLatin1Char('/')) || suffix.contains(QLatin1Char('\\')))
        return Texts::tr("Der Namenszusatz „%1“ darf keinen Schrägstrich enthalten.").arg(suffix);
    // Code units below 0x20 and DEL count as control characters, so a tab or a newline in the
    // suffix is refused here.
    for (const QChar c : suffix)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return Texts::tr("Der Namenszusatz darf keine Steuerzeichen enthalten.");
    // The limit counts UTF-8 bytes, not characters: a suffix of 50 umlauts makes 100 bytes and
    // passes, while 51 make 102 and fail.
    if (suffix.toUtf8().size() > kMaxSuffixBytes)
        return Texts::tr("Der Namenszusatz ist zu lang (höchstens %1 Zeichen).").arg(kMaxSuffixBytes);
    const QString extension = ExtensionOf(choices.format);
    // Only a chosen format is checked; Same gives an empty extension and is never refused here,
    // whatever the photograph's own format.
    if (!extension.isEmpty() && !imaging::SupportedExtensions().contains(extension))
        return Texts::tr("Das Format %1 kann auf diesem System nicht geschrieben werden.").arg(extension.toUpper());
    // Reached only when every check above passed, so the rights template's answer decides the
    // rest.
    return textmark::RightsTemplateProblem(choices.rights);
}

QString OutputFileName(const QString& photoPath, const OutputChoices& choices) {
    const QString name = QFileInfo(photoPath).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // dot > 0 keeps a leading dot as part of the name: ".hidden" has no extension, so with the
    // suffix "_b" it becomes ".hidden_b".
    const bool hasExtension = dot > 0;
    const QString stem = hasExtension ? name.left(dot) : name;
    QString extension = hasExtension ? name.mid(dot + 1) : QString();
    const QString chosen = ExtensionOf(choices.format);
    // Formats are compared, not spellings: "IMG.JPG" with JPEG chosen keeps ".JPG", while
    // "IMG.png" with JPEG chosen gets ".jpg".
    if (!chosen.isEmpty() && imaging::FormatForFileName(name) != imaging::FormatForFileName(QStringLiteral("x.") + chosen))
        extension = chosen;
    // A name without an extension, with Same chosen, gets no dot: "README" with "_b" gives
    // "README_b".
    return stem + choices.nameSuffix + (extension.isEmpty() ? QString() : QStringLiteral(".") + extension);
}

QSize ReducedSize(QSize photo, int maxLongestSide) {
    // Widened to 64 bits so that side * maxLongestSide below cannot overflow, even for two
    // int-sized values.
    const qint64 longer = std::max(photo.width(), photo.height());
    // A max of 0 or less, or a photograph already within it, returns the size unchanged; nothing
    // is ever enlarged.
    if (maxLongestSide <= 0 || longer <= maxLongestSide)
        return photo;
    const auto scaled = [&](qint64 side) {
        // side * max / longer, rounded half to even
        const qint64 numerator = side * maxLongestSide;
        qint64 quotient = numerator / longer;
        const qint64 twiceRemainder = 2 * (numerator % longer);
        // Half to even: 4x2 with max 3 gives a height of 6/4 = 1.5, where the quotient 1 is odd
        // and rises to 2, so the result is 3x2.
        if (twiceRemainder > longer || (twiceRemainder == longer && quotient % 2 == 1))
            ++quotient;
        // A thin photograph keeps at least one pixel: 10000x1 with max 100 gives 100x1, where
        // 100/10000 alone would be 0.
        return int(std::max<qint64>(1, quotient));
    };
    return {scaled(photo.width()), scaled(photo.height())};
}

}  // namespace bildsiegel
