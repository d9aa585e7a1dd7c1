// The template filler, as a table: every field, each fallback order, missing fields,
// dropped lines, literal braces and errors.

#include "textmark/TextTemplate.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using bildsiegel::imaging::PhotoMetadata;
using namespace bildsiegel::textmark;

namespace {

PhotoMetadata Full() {
    PhotoMetadata m;
    m.fileName = QStringLiteral("IMG_0042.JPG");
    // The EXIF value uses colons in the date, and the first case expects 2026, 13.12.2026 and
    // 14:05 from it, so the seconds are dropped from the time.
    m.exifDateTimeOriginal = QStringLiteral("2026:12:13 14:05:09");
    m.xmpDateCreated = QStringLiteral("2020-01-01T01:01:01");
    m.iptcDateCreated = QStringLiteral("2019-02-02");
    // The last date source: once EXIF, XMP and IPTC dates are cleared, the fill gives
    // 2018|03.03.2018|03:03.
    m.fileModified = QDateTime(QDate(2018, 3, 3), QTime(3, 3));
    m.exifArtist = QStringLiteral("Anna Beispiel");
    m.xmpCreator = QStringLiteral("XMP Creator");
    m.iptcByline = QStringLiteral("IPTC Byline");
    m.exifCopyright = QStringLiteral("© Anna");
    m.xmpRights = QStringLiteral("XMP Rights");
    m.iptcCopyright = QStringLiteral("IPTC Notice");
    m.exifMake = QStringLiteral("Canon");
    m.exifModel = QStringLiteral("Canon EOS R5");
    m.exifLensModel = QStringLiteral("RF24-70mm F2.8 L IS USM");
    m.xmpLens = QStringLiteral("XMP Lens");
    m.xmpTitle = QStringLiteral("Am Rhein");
    m.iptcObjectName = QStringLiteral("IPTC Object");
    return m;
}

// One table row: what labels failures through SCOPED_TRACE, change edits a fresh copy of Full()
// before filling, and expected holds the filled result, one entry per output line.
struct Case {
    const char* what;
    QString text;
    std::function<void(PhotoMetadata&)> change;
    QStringList expected;
};

}  // namespace

TEST(TextTemplate, FillsFieldsWithTheirFallbacks) {
    // Fields are joined by | so an empty field still shows as an empty slot, as in "2019||".
    const QString all = QStringLiteral("{Jahr}|{Datum}|{Uhrzeit}|{Fotograf}|{Copyright}|{Kamera}|{Objektiv}|{Titel}|{Dateiname}");
    const QString date = QStringLiteral("{Jahr}|{Datum}|{Uhrzeit}");
    auto none = [](PhotoMetadata&) {};
    // Each fallback case clears or blanks the sources ahead of the one it expects: a
    // whitespace-only artist and an all-zero camera date count as missing. A maker is put before
    // the model only when the model does not already begin with it: "SONY " and "ILCE-7M3" give
    // "SONY ILCE-7M3", while "NIKON Z 6" stays as it is.
    const std::vector<Case> cases = {
        {"every field from its first place", all, none,
         {QStringLiteral("2026|13.12.2026|14:05|Anna Beispiel|© Anna|Canon EOS R5|RF24-70mm F2.8 L IS USM|Am Rhein|IMG_0042")}},
        {"date from XMP", date, [](PhotoMetadata& m) { m.exifDateTimeOriginal.clear(); m.xmpDateCreated = "2025-03-04T05:06:07+01:00"; },
         {QStringLiteral("2025|04.03.2025|05:06")}},
        {"unset camera clock counts as missing", date, [](PhotoMetadata& m) { m.exifDateTimeOriginal = "0000:00:00 00:00:00"; },
         {QStringLiteral("2020|01.01.2020|01:01")}},
        {"date from IPTC with its time", date,
         [](PhotoMetadata& m) { m.exifDateTimeOriginal.clear(); m.xmpDateCreated.clear(); m.iptcTimeCreated = "10:11:12+00:00"; },
         {QStringLiteral("2019|02.02.2019|10:11")}},
        {"date from the file's time", date,
         [](PhotoMetadata& m) { m.exifDateTimeOriginal.clear(); m.xmpDateCreated.clear(); m.iptcDateCreated.clear(); },
         {QStringLiteral("2018|03.03.2018|03:03")}},
        {"a year alone gives no date and no time", date, [](PhotoMetadata& m) { m.exifDateTimeOriginal.clear(); m.xmpDateCreated = "2019"; },
         {QStringLiteral("2019||")}},
        {"photographer from XMP", "{Fotograf}", [](PhotoMetadata& m) { m.exifArtist = "  "; }, {"XMP Creator"}},
        {"photographer from IPTC", "{Fotograf}", [](PhotoMetadata& m) { m.exifArtist.clear(); m.xmpCreator.clear(); }, {"IPTC Byline"}},
        {"copyright from XMP", "{Copyright}", [](PhotoMetadata& m) { m.exifCopyright.clear(); }, {"XMP Rights"}},
        {"copyright from IPTC", "{Copyright}", [](PhotoMetadata& m) { m.exifCopyright.clear(); m.xmpRights.clear(); }, {"IPTC Notice"}},
        {"title from IPTC", "{Titel}", [](PhotoMetadata& m) { m.xmpTitle.clear(); }, {"IPTC Object"}},
        {"lens from XMP", "{Objektiv}", [](PhotoMetadata& m) { m.exifLensModel.clear(); }, {"XMP Lens"}},
        {"maker's long name heads no model", "{Kamera}", [](PhotoMetadata& m) { m.exifMake = "NIKON CORPORATION"; m.exifModel = "NIKON Z 6"; }, {"NIKON Z 6"}},
        {"model without maker gets it", "{Kamera}", [](PhotoMetadata& m) { m.exifMake = "SONY "; m.exifModel = "ILCE-7M3"; }, {"SONY ILCE-7M3"}},
        {"maker alone", "{Kamera}", [](PhotoMetadata& m) { m.exifModel.clear(); }, {"Canon"}},
        {"file name keeps inner dots", "{Dateiname}", [](PhotoMetadata& m) { m.fileName = "archiv.2026.tif"; }, {"archiv.2026"}},
        {"missing fields empty, separator lines dropped", QStringLiteral("© {Jahr} {Fotograf}\n{Kamera} · {Objektiv}\n\n – \n{Titel}"),
         [](PhotoMetadata& m) { m = PhotoMetadata{}; m.exifDateTimeOriginal = "2026:01:01 00:00:00"; },
         {QStringLiteral("© 2026")}},
        {"blanks left by an empty field merge", "{Jahr} {Fotograf} {Kamera}", [](PhotoMetadata& m) { m.exifArtist.clear(); m.xmpCreator.clear(); m.iptcByline.clear(); },
         {"2026 Canon EOS R5"}},
        {"literal braces", "{{Jahr}} = {Jahr}, }}{{", none, {"{Jahr} = 2026, }{"}},
        {"field names in any case", "{jahr} {DATEINAME}", none, {"2026 IMG_0042"}},
        {"English field names", "{Year}|{Date}|{Time}|{Photographer}|{Camera}|{Lens}|{Title}|{filename}", none,
         {QStringLiteral("2026|13.12.2026|14:05|Anna Beispiel|Canon EOS R5|RF24-70mm F2.8 L IS USM|Am Rhein|IMG_0042")}},
        {"umlauts and © in template and metadata", QStringLiteral("© {Fotograf} – Köln"),
         [](PhotoMetadata& m) { m.exifArtist = QStringLiteral("Jürgen Müller"); }, {QStringLiteral("© Jürgen Müller – Köln")}},
        {"CR LF line ends", "{Jahr}\r\n{Titel}", none, {"2026", "Am Rhein"}},
        {"a value's own line break stays on its line", "{Titel}", [](PhotoMetadata& m) { m.xmpTitle = "Am\nRhein"; }, {"Am Rhein"}},
    };
    // Every case starts again from Full(), so one case's changes never carry into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhotoMetadata m = Full();
        c.change(m);
        const ParsedTemplate parsed = ParseTemplate(c.text);
        // An ASSERT leaves the whole test, so a template that fails to parse stops the remaining
        // cases and prints the parser's message.
        ASSERT_TRUE(parsed.ok()) << parsed.error.toStdString();
        // The whole list is compared, so a line wrongly kept or dropped shows up as an extra or
        // missing entry.
        EXPECT_EQ(FillTemplate(parsed, m), c.expected);
    }
}

TEST(TextTemplate, RefusesUnknownFieldsAndStrayBraces) {
    // named is the part of the template that the error text must quote between „ and “. A lone {
    // is reported even when its } follows on the next line, so a field cannot span a line break.
    const struct {
        QString text;
        QString named;
    } cases[] = {
        {QStringLiteral("© {Jahr} {Fotografin}"), QStringLiteral("„{Fotografin}“")},
        {QStringLiteral("{}"), QStringLiteral("„{}“")},
        {QStringLiteral("{Jahr"), QStringLiteral("„{“")},
        {QStringLiteral("{Jahr\n}"), QStringLiteral("„{“")},
        {QStringLiteral("Jahr}"), QStringLiteral("„}“")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const ParsedTemplate parsed = ParseTemplate(c.text);
        EXPECT_FALSE(parsed.ok());
        // contains() rather than equality, so only the quoted part is pinned and the rest of the
        // wording may change.
        EXPECT_TRUE(parsed.error.contains(c.named)) << parsed.error.toStdString();
        // Filling a template that failed to parse yields no lines at all.
        EXPECT_TRUE(FillTemplate(parsed, Full()).isEmpty());
    }
}

TEST(TextTemplate, SaysWhetherMetadataIsNeeded) {
    // A template whose only field is {Dateiname} reports no need for metadata, while {Jahr} does.
    EXPECT_FALSE(ParseTemplate(QStringLiteral("© Anna {Dateiname}")).needsMetadata());
    EXPECT_TRUE(ParseTemplate(QStringLiteral("© {Jahr}")).needsMetadata());
}
