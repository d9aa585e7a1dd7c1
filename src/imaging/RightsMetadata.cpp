#include "imaging/RightsMetadata.h"

#include "imaging/TiffBytes.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace bildsiegel::imaging::detail {

namespace {

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

// Spaces, tabs and NULs count as empty, so a padded or zero-filled tag is not treated as present;
// an empty string is blank too.
bool Blank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\0' || c == '\t'; });
}

bool InExif(const Exiv2::ExifData& exif, const char* key) {
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    return it != exif.end() && !Blank(it->toString());
}

bool InIptc(const Exiv2::IptcData& iptc, const char* key) {
    const auto it = iptc.findKey(Exiv2::IptcKey(key));
    return it != iptc.end() && !Blank(it->toString());
}

// Also a structure's or an array's fields ("Xmp.plus.Licensor[1]/plus:LicensorURL").
bool InXmp(const Exiv2::XmpData& xmp, const char* key) {
    const std::string name(key);
    return std::any_of(xmp.begin(), xmp.end(), [&name](const Exiv2::Xmpdatum& datum) {
        const std::string k = datum.key();
        // Matches the key itself or anything beneath it: "Xmp.dc.creator[1]" counts for
        // "Xmp.dc.creator", but "Xmp.dc.creatorTool" does not.
        return (k == name || k.rfind(name + "[", 0) == 0 || k.rfind(name + "/", 0) == 0) && !Blank(datum.toString());
    });
}

void EraseXmp(Exiv2::XmpData& xmp, const char* key) {
    const std::string name(key);
    // Uses the same prefix rule as InXmp, so a whole array or structure is removed, not only its
    // top entry.
    for (auto it = xmp.begin(); it != xmp.end();) {
        const std::string k = it->key();
        if (k == name || k.rfind(name + "[", 0) == 0 || k.rfind(name + "/", 0) == 0)
            it = xmp.erase(it);
        else
            ++it;
    }
}

void EraseIptc(Exiv2::IptcData& iptc, const char* key) {
    const std::string name(key);
    for (auto it = iptc.begin(); it != iptc.end();)
        it = it->key() == name ? iptc.erase(it) : it + 1;
}

// IIM caps these datasets (By-line and Credit 32 bytes, CopyrightNotice 128); the whole
// text stays in XMP. Cut at a character, never inside one.
std::string Capped(const QString& text, int bytes) {
    QByteArray utf8 = text.toUtf8();
    if (utf8.size() <= bytes)
        return utf8.toStdString();
    qsizetype end = bytes;
    // Steps back over UTF-8 continuation bytes (10xxxxxx) so the cut falls before a lead byte. For
    // example, with a cap of 32, a text whose bytes 31 and 32 (counting from zero) form 'é' is cut
    // to 31 bytes.
    while (end > 0 && (quint8(utf8[end]) & 0xC0) == 0x80)
        --end;
    return utf8.left(end).toStdString();
}

void SetIptc(Exiv2::IptcData& iptc, const char* key, const std::string& value) {
    // Erasing first leaves exactly one dataset under this key.
    EraseIptc(iptc, key);
    Exiv2::Iptcdatum datum{Exiv2::IptcKey(key)};
    datum.setValue(value);
    iptc.add(datum);
}

// IIM text without a character set is Latin-1 by custom; once ESC % G declares UTF-8,
// every text must be UTF-8.
void DeclareUtf8(Exiv2::IptcData& iptc) {
    static const std::string kUtf8 = "\x1B%G";
    const auto charset = iptc.findKey(Exiv2::IptcKey("Iptc.Envelope.CharacterSet"));
    if (charset != iptc.end() && charset->toString() == kUtf8)
        return;
    // When another character set is already declared, stored text is left as it is and only the
    // declaration changes.
    const bool declaredOther = charset != iptc.end();
    for (Exiv2::Iptcdatum& datum : iptc) {
        if (datum.typeId() != Exiv2::string || datum.record() != Exiv2::IptcDataSets::application2)
            continue;
        const QByteArray stored = QByteArray::fromStdString(datum.toString());
        // Bytes that survive decoding and re-encoding as UTF-8 are valid UTF-8; a lone Latin-1 'ü'
        // (0xFC) fails this test and is converted to 0xC3 0xBC.
        if (QString::fromUtf8(stored).toUtf8() == stored)
            continue;  // ASCII, or UTF-8 already
        if (!declaredOther)
            datum.setValue(QString::fromLatin1(stored).toUtf8().toStdString());
    }
    // Version 4 is added only where the record carries no version of its own.
    if (iptc.findKey(Exiv2::IptcKey("Iptc.Envelope.ModelVersion")) == iptc.end())
        iptc["Iptc.Envelope.ModelVersion"] = uint16_t(4);
    iptc["Iptc.Envelope.CharacterSet"] = kUtf8;
    if (iptc.findKey(Exiv2::IptcKey("Iptc.Application2.RecordVersion")) == iptc.end())
        iptc["Iptc.Application2.RecordVersion"] = uint16_t(4);
}

}  // namespace

ExifRights ApplyRights(const Rights& rights, Exiv2::ExifData& exif, Exiv2::IptcData& iptc, Exiv2::XmpData& xmp,
                       bool withIptc) {
    ExifRights exifTexts;
    const bool replace = rights.policy == RightsPolicy::Replace;
    bool iptcChanged = false;

    // One field in its places: written in all of them, or with Fill only when the photo
    // has it in none (what one reader shows, another would show too).
    struct Places {
        const QString& value;
        const char* exifKey;
        const char* iptcKey;
        int iptcBytes;
        const char* xmpKey;
    };
    const Places texts[] = {
        {rights.creator, "Exif.Image.Artist", "Iptc.Application2.Byline", 32, "Xmp.dc.creator"},
        {rights.copyright, "Exif.Image.Copyright", "Iptc.Application2.Copyright", 128, "Xmp.dc.rights"},
        {rights.credit, nullptr, "Iptc.Application2.Credit", 32, "Xmp.photoshop.Credit"},
        {rights.usageTerms, nullptr, nullptr, 0, "Xmp.xmpRights.UsageTerms"},
        {rights.webStatement, nullptr, nullptr, 0, "Xmp.xmpRights.WebStatement"},
    };
    for (const Places& field : texts) {
        // A blank value writes nothing and removes nothing.
        if (field.value.trimmed().isEmpty())
            continue;
        // All places are checked, IPTC included even when withIptc is false, so Fill keeps
        // whatever any reader could already show.
        const bool present = (field.exifKey && InExif(exif, field.exifKey)) ||
                             (field.iptcKey && InIptc(iptc, field.iptcKey)) || InXmp(xmp, field.xmpKey);
        if (present && !replace)
            continue;
        const std::string value = Utf8(field.value);
        // The old XMP value goes first, with all its array items, so the new text is the only one.
        EraseXmp(xmp, field.xmpKey);
        xmp[field.xmpKey] = value;  // exiv2 knows dc:creator as a Seq, dc:rights as a Lang Alt
        if (field.iptcKey && withIptc) {
            // IPTC gets the text cut to the dataset's byte cap, while XMP and Exif get it whole.
            SetIptc(iptc, field.iptcKey, Capped(field.value, field.iptcBytes));
            iptcChanged = true;
        }
        if (field.exifKey) {
            // The returned texts hold the full QString, for WithExifTexts to store in the raw
            // block.
            exif[field.exifKey] = value;
            (field.exifKey == std::string("Exif.Image.Artist") ? exifTexts.artist : exifTexts.copyright) = field.value;
        }
    }
    // plus:Licensor is a bag of structures: an empty bag is created, then the URL field of its
    // first item is set.
    if (!rights.licensorUrl.trimmed().isEmpty() && (replace || !InXmp(xmp, "Xmp.plus.Licensor"))) {
        EraseXmp(xmp, "Xmp.plus.Licensor");
        Exiv2::XmpTextValue bag;
        bag.setXmpArrayType(Exiv2::XmpValue::xaBag);
        xmp.add(Exiv2::XmpKey("Xmp.plus.Licensor"), &bag);
        xmp["Xmp.plus.Licensor[1]/plus:LicensorURL"] = Utf8(rights.licensorUrl);
    }
    // Only True is ever written; with marked false, an existing value stays as it is.
    if (rights.marked && (replace || !InXmp(xmp, "Xmp.xmpRights.Marked"))) {
        EraseXmp(xmp, "Xmp.xmpRights.Marked");
        xmp["Xmp.xmpRights.Marked"] = std::string("True");
    }
    // Runs only after an IPTC dataset was written, so untouched IPTC keeps its character set.
    if (iptcChanged)
        DeclareUtf8(iptc);
    return exifTexts;
}

namespace {

constexpr quint16 kArtist = 0x013B;
constexpr quint16 kCopyright = 0x8298;
constexpr quint16 kAscii = 2;

}  // namespace

std::optional<QByteArray> WithExifTexts(const QByteArray& tiff, const ExifRights& texts) {
    QByteArray out = tiff;
    detail::TiffBytes t(out);
    // Reads the byte order, which the b16, b32, u16 and u32 calls below depend on.
    if (!t.header())
        return std::nullopt;
    const qint64 first = t.u32(4);
    // IFD0 must start after the 8-byte header, with its 2-byte entry count inside the block.
    if (first < 8 || first + 2 > out.size())
        return std::nullopt;
    const quint16 count = t.u16(first);
    // The whole directory must fit inside the block: 12 bytes per entry plus the 4-byte next-IFD
    // pointer.
    if (first + 2 + 12 * qint64(count) + 4 > out.size())
        return std::nullopt;

    // The old directory's entries as stored: values outside them stay where they are, so
    // every offset they hold stays right.
    struct Entry {
        quint16 tag;
        QByteArray bytes;  // the 12-byte entry, or its value for a new one
        bool isNew;
    };
    std::vector<Entry> entries;
    for (quint16 i = 0; i < count; ++i) {
        const qint64 at = first + 2 + 12 * qint64(i);
        const quint16 tag = t.u16(at);
        if ((tag == kArtist && texts.artist) || (tag == kCopyright && texts.copyright))
            continue;
        // Kept entries are copied byte for byte; any offsets they hold still point into the
        // unchanged old bytes.
        entries.push_back({tag, out.mid(at, 12), false});
    }
    // The next-IFD pointer is carried into the new directory, so the directories that follow stay
    // linked.
    const quint32 next = t.u32(first + 2 + 12 * qint64(count));
    if (texts.artist)
        entries.push_back({kArtist, texts.artist->toUtf8() + '\0', true});
    if (texts.copyright)
        entries.push_back({kCopyright, texts.copyright->toUtf8() + '\0', true});
    // Entries are ordered by ascending tag; the stable sort keeps entries with equal tags in their
    // old order.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });

    // Pads to an even length so the new directory starts at an even offset.
    if (out.size() % 2)
        out.append('\0');
    const qint64 directory = out.size();
    // Out-of-line values begin right after the new directory: the 2-byte count, 12 bytes per entry
    // and the 4-byte next pointer.
    qint64 values = directory + 2 + 12 * qint64(entries.size()) + 4;
    QByteArray table = t.b16(quint16(entries.size()));
    QByteArray data;
    for (const Entry& entry : entries) {
        if (!entry.isNew) {
            table += entry.bytes;
            continue;
        }
        table += t.b16(entry.tag) + t.b16(kAscii) + t.b32(quint32(entry.bytes.size()));
        // A value of up to 4 bytes sits in the entry itself, padded with zeros: "ABC" plus its NUL
        // fits, while "ABCD" plus its NUL goes to the data area.
        if (entry.bytes.size() <= 4) {
            table += entry.bytes + QByteArray(4 - entry.bytes.size(), '\0');
        } else {
            table += t.b32(quint32(values));
            data += entry.bytes;
            // Pads each value to an even length so the next one starts at an even offset.
            if (data.size() % 2)
                data.append('\0');
            values = directory + 2 + 12 * qint64(entries.size()) + 4 + data.size();
        }
    }
    table += t.b32(next);
    out += table + data;
    // TIFF offsets are 32-bit, so a larger block cannot be addressed.
    if (out.size() > 0xFFFFFFFFll)
        return std::nullopt;
    const QByteArray pointer = t.b32(quint32(directory));
    // Only the header's first-IFD pointer changes; the old IFD0 stays in the bytes, no longer
    // referenced.
    out.replace(4, 4, pointer);
    return out;
}

}  // namespace bildsiegel::imaging::detail
