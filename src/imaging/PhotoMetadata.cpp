/*
 * Reads a photograph's Exif, XMP and IPTC tags into PhotoMetadata and decodes raw tag bytes into
 * text. ReadPhotoMetadata fills the file name and modification time, then ReadTags takes the tags
 * from detail::ReadHeifTags when that returns some, and otherwise from exiv2. Exif bytes go
 * through DecodeTagText, which picks UCS-2 by byte-order mark or zero pattern, then UTF-8, then
 * Latin-1, and joins NUL-separated parts. XMP values are read by kind, and IPTC by its
 * character-set dataset. Any exception while reading leaves only the name and time.
 */
#include "imaging/PhotoMetadata.h"

#include "imaging/Exiv2Support.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>

#include <exception>

namespace bildsiegel::imaging {

namespace {

enum class Ucs2 { No, LittleEndian, BigEndian };

// UCS-2 without a byte-order mark: the high bytes of Latin text are zero, so every
// second byte is NUL while the bytes between are not (until a final terminator).
Ucs2 LooksLikeUcs2(const QByteArray& bytes) {
    // An odd length cannot be whole two-byte units, and fewer than two bytes hold no unit.
    const qsizetype n = bytes.size();
    if (n < 2 || n % 2 != 0)
        return Ucs2::No;
    qsizetype units = n / 2;
    // Trailing all-zero pairs count as terminators: for "A\0B\0\0\0" (6 bytes) units drops from 3
    // to 2, leaving "A\0" and "B\0".
    while (units > 0 && bytes[2 * units - 2] == 0 && bytes[2 * units - 1] == 0)
        --units;  // terminators
    if (units == 0)
        return Ucs2::No;
    bool lowZero = true, highZero = true;  // NUL at every odd / even position
    for (qsizetype i = 0; i < units; ++i) {
        const char even = bytes[2 * i], odd = bytes[2 * i + 1];
        // A whole zero unit before the terminators rules out UCS-2, leaving such bytes to the
        // single-byte path.
        if (even == 0 && odd == 0)
            return Ucs2::No;
        if (odd != 0)
            lowZero = false;
        if (even != 0)
            highZero = false;
    }
    // lowZero means every odd-index byte was zero, as in little-endian Latin text ("A\0B\0"
    // above). highZero is the big-endian mirror ("\0A\0B").
    if (lowZero)
        return Ucs2::LittleEndian;
    if (highZero)
        return Ucs2::BigEndian;
    return Ucs2::No;
}

QString DecodeUtf16(const QByteArray& bytes, Ucs2 order) {
    QString text;
    text.reserve(bytes.size() / 2);
    // A trailing odd byte is ignored, since each step needs a full pair.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        text.append(QChar(order == Ucs2::LittleEndian ? char16_t(a | (b << 8)) : char16_t((a << 8) | b)));
    }
    return text;
}

QString DecodeSingleByte(const QByteArray& bytes) {
    // Any invalid UTF-8 sequence sends the whole buffer to Latin-1, which maps every byte to a
    // character.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

QString JoinParts(const QString& decoded) {
    QStringList parts;
    // For "photographer\0\0" the result is "photographer", and for "A\0B" it is "A, B". Blank-only
    // parts are dropped too.
    for (const QString& part : decoded.split(QChar(u'\0'), Qt::SkipEmptyParts)) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            parts << trimmed;
    }
    return parts.join(QStringLiteral(", "));
}

QByteArray ExifBytes(const Exiv2::ExifData& exif, const char* key) {
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    // A missing tag, or one with no bytes, gives an empty array, which DecodeTagText turns into an
    // empty string.
    if (it == exif.end() || it->size() <= 0)
        return {};
    QByteArray bytes(qsizetype(it->size()), Qt::Uninitialized);
    // The byte order matters only for numeric values; text and undefined tags are copied as
    // stored.
    it->copy(reinterpret_cast<Exiv2::byte*>(bytes.data()), Exiv2::littleEndian);
    return bytes;
}

QString ExifText(const Exiv2::ExifData& exif, const char* key) { return DecodeTagText(ExifBytes(exif, key)); }

QString XmpText(const Exiv2::XmpData& xmp, const char* key) {
    const auto it = xmp.findKey(Exiv2::XmpKey(key));
    if (it == xmp.end())
        return {};
    const Exiv2::Value& value = it->value();
    // A language alternative holds one text per language. An array is joined with ", " with blank
    // items skipped. Any other value uses its plain string form.
    if (const auto* langAlt = dynamic_cast<const Exiv2::LangAltValue*>(&value)) {
        // The default language first, else whichever language is there.
        const auto def = langAlt->value_.find("x-default");
        if (def != langAlt->value_.end())
            return QString::fromUtf8(def->second).trimmed();
        return langAlt->value_.empty() ? QString() : QString::fromUtf8(langAlt->value_.begin()->second).trimmed();
    }
    if (const auto* array = dynamic_cast<const Exiv2::XmpArrayValue*>(&value)) {
        QStringList items;
        for (long i = 0; i < array->count(); ++i) {
            const QString item = QString::fromUtf8(array->toString(i)).trimmed();
            if (!item.isEmpty())
                items << item;
        }
        return items.join(QStringLiteral(", "));
    }
    return QString::fromUtf8(value.toString()).trimmed();
}

// IPTC repeats a dataset for several values (two by-lines); all are kept.
QString IptcText(const Exiv2::IptcData& iptc, const char* key, bool utf8) {
    const Exiv2::IptcKey wanted(key);
    QStringList values;
    for (const Exiv2::Iptcdatum& datum : iptc) {
        // Matching by record and tag number rather than stopping at the first hit collects every
        // repetition of the dataset.
        if (datum.tag() != wanted.tag() || datum.record() != wanted.record())
            continue;
        const std::string raw = datum.toString();
        const QByteArray bytes(raw.data(), qsizetype(raw.size()));
        const QString text = utf8 ? QString::fromUtf8(bytes).trimmed() : DecodeTagText(bytes);
        if (!text.isEmpty())
            values << text;
    }
    return values.join(QStringLiteral(", "));
}

void ReadTags(const QString& path, PhotoMetadata& m) {
    Exiv2::Image::AutoPtr image;
    // When the HEIF reader returns nothing, exiv2 opens the file. Its exceptions reach
    // ReadPhotoMetadata's catch.
    const std::optional<detail::HeifTags> heif = detail::ReadHeifTags(path);
    if (!heif) {
        image = detail::OpenExiv2File(path);
        image->readMetadata();
    }
    // The HEIF path yields no IPTC, so this empty set stands in and every IPTC field stays empty.
    const Exiv2::IptcData noIptc;
    const Exiv2::ExifData& exif = heif ? heif->exif : image->exifData();
    const Exiv2::XmpData& xmp = heif ? heif->xmp : image->xmpData();
    const Exiv2::IptcData& iptc = heif ? noIptc : image->iptcData();

    m.exifDateTimeOriginal = ExifText(exif, "Exif.Photo.DateTimeOriginal");
    m.exifArtist = ExifText(exif, "Exif.Image.Artist");
    m.exifCopyright = ExifText(exif, "Exif.Image.Copyright");
    m.exifMake = ExifText(exif, "Exif.Image.Make");
    m.exifModel = ExifText(exif, "Exif.Image.Model");
    m.exifLensModel = ExifText(exif, "Exif.Photo.LensModel");

    // A file whose Exif was moved into XMP (raw converters, some phones) still says when
    // it was taken there.
    for (const char* key : {"Xmp.exif.DateTimeOriginal", "Xmp.photoshop.DateCreated", "Xmp.xmp.CreateDate"})
        if (m.xmpDateCreated.isEmpty())
            m.xmpDateCreated = XmpText(xmp, key);
    m.xmpCreator = XmpText(xmp, "Xmp.dc.creator");
    m.xmpRights = XmpText(xmp, "Xmp.dc.rights");
    m.xmpTitle = XmpText(xmp, "Xmp.dc.title");
    m.xmpLens = XmpText(xmp, "Xmp.aux.Lens");

    // ESC % G announces UTF-8; without it the text is whatever the writer used.
    const bool iptcUtf8 = IptcText(iptc, "Iptc.Envelope.CharacterSet", false) == QStringLiteral("\x1b%G");
    m.iptcDateCreated = IptcText(iptc, "Iptc.Application2.DateCreated", iptcUtf8);
    m.iptcTimeCreated = IptcText(iptc, "Iptc.Application2.TimeCreated", iptcUtf8);
    m.iptcByline = IptcText(iptc, "Iptc.Application2.Byline", iptcUtf8);
    m.iptcCopyright = IptcText(iptc, "Iptc.Application2.Copyright", iptcUtf8);
    m.iptcObjectName = IptcText(iptc, "Iptc.Application2.ObjectName", iptcUtf8);
}

}  // namespace

QString DecodeTagText(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return {};
    QString decoded;
    // A byte-order mark settles the order and is stripped. The zero pattern is tried before UTF-8
    // because UCS-2 Latin text is also valid UTF-8, since its NUL bytes decode.
    if (bytes.startsWith("\xff\xfe"))
        decoded = DecodeUtf16(bytes.mid(2), Ucs2::LittleEndian);
    else if (bytes.startsWith("\xfe\xff"))
        decoded = DecodeUtf16(bytes.mid(2), Ucs2::BigEndian);
    else if (const Ucs2 order = LooksLikeUcs2(bytes); order != Ucs2::No)
        decoded = DecodeUtf16(bytes, order);
    else
        decoded = DecodeSingleByte(bytes);
    return JoinParts(decoded);
}

PhotoMetadataRead ReadPhotoMetadata(const QString& path) {
    PhotoMetadataRead read;
    const QFileInfo info(path);
    read.metadata.fileName = info.fileName();
    // For a missing file, fileModified stays invalid.
    if (info.exists())
        read.metadata.fileModified = info.lastModified();
    try {
        ReadTags(path, read.metadata);
    } catch (const std::exception&) {
        // Tags filled before the exception are discarded, so a failed read never mixes found and
        // missing values.
        PhotoMetadata kept;
        kept.fileName = read.metadata.fileName;
        kept.fileModified = read.metadata.fileModified;
        read.metadata = kept;
        read.result = Result::failure(Problem{ProblemCode::MetadataUnreadable, path});
    }
    return read;
}

}  // namespace bildsiegel::imaging
