#include "imaging/ImageWriter.h"

#include "imaging/ContainerExif.h"
#include "imaging/ExifBytes.h"
#include "imaging/Exiv2Support.h"
#include "imaging/HeifCodec.h"
#include "imaging/ImageEncoding.h"
#include "imaging/ImageFormats.h"
#include "imaging/JpegEncoder.h"
#include "imaging/JpegSegments.h"
#include "imaging/NoOverwriteFile.h"
#include "imaging/RightsMetadata.h"
#include "imaging/SystemErrors.h"

#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <vector>

namespace bildsiegel::imaging {

using detail::Encode;
using detail::Exists;
using detail::Failed;
using detail::ForDisplay;
using detail::IsRgbColorSpace;
using detail::JpegEncodingFor;
using detail::WriteBytesNoOverwrite;

namespace {

// What the source photograph carries, read before encoding so that its profile can
// go in through the encoder.
struct SourceMetadata {
    Exiv2::ExifData exif;
    Exiv2::IptcData iptc;
    Exiv2::XmpData xmp;
    QByteArray icc;  // only an RGB profile; others never reach the output
    std::optional<detail::HeifNclx> nclx = {};  // a HEIF source's colour description without ICC
    // The source's Exif block as stored (JPEG and HEIF sources): it goes onto the output
    // edited in place, so that its maker note stays what the camera wrote.
    QByteArray storedExif = {};
    std::optional<detail::JpegHeader> jpeg = {};  // a JPEG source's segments

    bool carriesTags() const { return !exif.empty() || !iptc.empty() || !xmp.empty(); }
};

// exiv2 0.27 cannot read HEIF files; libheif hands over their blocks, which exiv2 parses.
std::optional<SourceMetadata> ReadHeifSourceMetadata(const QString& source) {
    std::optional<detail::HeifTags> heif = detail::ReadHeifTags(source);
    if (!heif)
        return std::nullopt;
    SourceMetadata metadata;
    metadata.exif = std::move(heif->exif);
    metadata.storedExif = heif->exifBlock;
    metadata.xmp = std::move(heif->xmp);
    if (detail::IsRgbIccProfile(reinterpret_cast<const unsigned char*>(heif->icc.constData()), long(heif->icc.size())))
        metadata.icc = heif->icc;
    else if (heif->icc.isEmpty())
        metadata.nclx = heif->nclx;
    return metadata;
}

// Throws Exiv2::AnyError.
SourceMetadata ReadSourceMetadata(const QString& source) {
    if (std::optional<SourceMetadata> heif = ReadHeifSourceMetadata(source))
        return std::move(*heif);
    auto input = detail::OpenExiv2File(source);
    input->readMetadata();
    SourceMetadata metadata{input->exifData(), input->iptcData(), input->xmpData(), {}};
    if (input->mimeType() == "image/jpeg") {
        metadata.jpeg = detail::ReadJpegHeader(source);
        if (metadata.jpeg)
            metadata.storedExif = metadata.jpeg->exif;
    }
    if (input->iccProfileDefined()) {
        const Exiv2::DataBuf* icc = input->iccProfile();
        if (detail::IsRgbIccProfile(icc->pData_, icc->size_))
            metadata.icc = QByteArray(reinterpret_cast<const char*>(icc->pData_), int(icc->size_));
    }
    return metadata;
}


bool CarriesMetadata(const QByteArray& format) {
    return format == "jpeg" || format == "png" || format == "tiff" || format == "webp" || detail::IsHeifFormat(format);
}

void SetIfPresent(Exiv2::ExifData& exif, const char* key, uint32_t value) {
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it != exif.end())
        it->setValue(std::to_string(value));
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

template <typename Metadata, typename Predicate>
void EraseWhere(Metadata& data, Predicate erase) {
    for (auto it = data.begin(); it != data.end();) {
        if (erase(*it))
            it = data.erase(it);
        else
            ++it;
    }
}

bool IsPositionInXmp(const std::string& key) {
    // exifEX holds the GPS fields Exif 2.3 added; the IPTC Extension's location
    // structures may carry coordinates and addresses of where the photo was taken.
    return StartsWith(key, "Xmp.exif.GPS") || StartsWith(key, "Xmp.exifEX.GPS") ||
           StartsWith(key, "Xmp.iptcExt.LocationCreated") || StartsWith(key, "Xmp.iptcExt.LocationShown");
}

void ApplyMetadataChoice(MetadataChoice choice, Exiv2::ExifData& exif, Exiv2::IptcData& iptc, Exiv2::XmpData& xmp) {
    switch (choice) {
    case MetadataChoice::All:
        return;
    case MetadataChoice::WithoutGps:
        EraseWhere(exif, [](const Exiv2::Exifdatum& datum) { return datum.groupName() == "GPSInfo"; });
        EraseWhere(xmp, [](const Exiv2::Xmpdatum& datum) { return IsPositionInXmp(datum.key()); });
        return;
    case MetadataChoice::AuthorAndCopyright:
        EraseWhere(exif, [](const Exiv2::Exifdatum& datum) {
            // Besides the two texts, what a JPEG's Exif must hold to be valid: it says
            // nothing about the photographer, the camera or the place.
            static const char* const kKept[] = {
                "Exif.Image.Artist",          "Exif.Image.Copyright",          "Exif.Image.Orientation",
                "Exif.Image.XResolution",     "Exif.Image.YResolution",        "Exif.Image.ResolutionUnit",
                "Exif.Image.YCbCrPositioning", "Exif.Photo.ExifVersion",       "Exif.Photo.ComponentsConfiguration",
                "Exif.Photo.FlashpixVersion", "Exif.Photo.ColorSpace"};
            const std::string key = datum.key();
            return std::none_of(std::begin(kKept), std::end(kKept), [&key](const char* kept) { return key == kept; });
        });
        EraseWhere(iptc, [](const Exiv2::Iptcdatum& datum) {
            const std::string key = datum.key();
            // The character set says how the two kept texts are encoded.
            return key != "Iptc.Application2.Byline" && key != "Iptc.Application2.Copyright" &&
                   key != "Iptc.Envelope.CharacterSet";
        });
        if (iptc.size() == 1 && iptc.begin()->key() == "Iptc.Envelope.CharacterSet")
            iptc.clear();
        EraseWhere(xmp, [](const Exiv2::Xmpdatum& datum) {
            const std::string key = datum.key();
            return key != "Xmp.dc.creator" && key != "Xmp.dc.rights";
        });
        return;
    }
}

// A JPEG's Exif that only the rights brought: what it must hold besides to be valid.
void AddRequiredJpegExif(Exiv2::ExifData& exif, bool ownProfile) {
    exif["Exif.Image.XResolution"] = Exiv2::URational(72, 1);
    exif["Exif.Image.YResolution"] = Exiv2::URational(72, 1);
    exif["Exif.Image.ResolutionUnit"] = uint16_t(2);
    exif["Exif.Image.YCbCrPositioning"] = uint16_t(1);
    Exiv2::DataValue version(Exiv2::undefined);
    version.read(reinterpret_cast<const Exiv2::byte*>("0232"), 4);
    exif.add(Exiv2::ExifKey("Exif.Photo.ExifVersion"), &version);
    Exiv2::DataValue components(Exiv2::undefined);
    const Exiv2::byte ycbcr[4] = {1, 2, 3, 0};
    components.read(ycbcr, 4);
    exif.add(Exiv2::ExifKey("Exif.Photo.ComponentsConfiguration"), &components);
    Exiv2::DataValue flashpix(Exiv2::undefined);
    flashpix.read(reinterpret_cast<const Exiv2::byte*>("0100"), 4);
    exif.add(Exiv2::ExifKey("Exif.Photo.FlashpixVersion"), &flashpix);
    // Only sRGB has its own value; any other profile is "uncalibrated" here.
    exif["Exif.Photo.ColorSpace"] = uint16_t(ownProfile ? 0xFFFF : 1);
}

// Tags that hold or point to an image of the photograph: the thumbnail directory, the
// previews maker notes keep (where exiv2's own preview search looks, and the like of them
// in the maker notes it reads by name) and the further images of a TIFF-like file.
bool IsEmbeddedImageTag(const Exiv2::Exifdatum& datum) {
    const std::string group = datum.groupName();
    if (group == "Thumbnail" || group == "NikonPreview" || group == "SamsungPreview" || group == "Image2" ||
        group == "Image3" || StartsWith(group, "SubImage") || StartsWith(group, "SubThumb"))
        return true;
    if (group == "Image" || group == "Photo" || group == "Iop" || group == "GPSInfo")
        return false;
    static const char* const kNames[] = {"PreviewImage",     "PreviewImageStart", "PreviewImageLength",
                                         "PreviewOffset",    "PreviewLength",     "ThumbnailImage",
                                         "ThumbnailOffset",  "ThumbnailLength",   "Thumbnail",
                                         "JpgFromRaw",       "JPEGInterchangeFormat", "JPEGInterchangeFormatLength"};
    const std::string name = datum.tagName();
    return std::any_of(std::begin(kNames), std::end(kNames), [&name](const char* n) { return name == n; });
}

bool IsEmbeddedImageInXmp(const std::string& key) {
    // xmp:Thumbnails and every other xmpGImg image; Google's camera keeps the photo as
    // taken (before its lens blur) in GImage:Data.
    return StartsWith(key, "Xmp.xmp.Thumbnails") || key.find("xmpGImg:image") != std::string::npos ||
           key == "Xmp.GImage.Data" || key == "Xmp.GImage.Mime";
}

// exiv2 reads an IPTC time stored without its zone ("HHMMSS", as some programs write it)
// as one at +00:00 and writes the zone: such a time goes out as it was stored.
void KeepStoredIptcTimes(Exiv2::IptcData& iptc, const QByteArray& photoshop) {
    std::vector<detail::IptcTime> times = detail::IptcTimesOf(photoshop);
    if (times.empty())
        return;
    for (Exiv2::Iptcdatum& datum : iptc) {
        const auto stored = std::find_if(times.begin(), times.end(), [&datum](const detail::IptcTime& time) {
            return time.record == int(datum.record()) && time.dataset == int(datum.tag());
        });
        if (stored == times.end())
            continue;
        if (stored->stored.size() == 6) {
            const Exiv2::StringValue asStored(stored->stored.toStdString());
            datum.setValue(&asStored);
        }
        times.erase(stored);
    }
}

// The source's tags as the output carries them: as much as `choice` keeps, orientation 1
// (the pixels are upright), the new pixel dimensions, no thumbnail (it would show the
// photograph without the watermark). WebP and HEIF have no place for IPTC: its fields go
// in as their XMP equivalents, without replacing what the XMP already says.
enum class Orientation { Upright, AsSource };

struct OutputTags {
    Exiv2::ExifData exif;
    Exiv2::IptcData iptc;
    Exiv2::XmpData xmp;
    detail::ExifRights exifTexts;  // what the rights change in the Exif block
};

OutputTags TagsForOutput(const SourceMetadata& source, const QByteArray& format, QSize size, MetadataChoice choice,
                         const Rights& rights, Orientation orientation = Orientation::Upright) {
    OutputTags tags{source.exif, source.iptc, source.xmp, {}};
    Exiv2::ExifData& exif = tags.exif;
    Exiv2::XmpData& xmp = tags.xmp;
    ApplyMetadataChoice(choice, exif, tags.iptc, xmp);
    if (source.jpeg)
        KeepStoredIptcTimes(tags.iptc, source.jpeg->photoshop);
    if (rights.any()) {
        const bool hadExif = !exif.empty();
        const bool withIptc = format == "jpeg" || format == "tiff" || format == "png";
        tags.exifTexts = detail::ApplyRights(rights, exif, tags.iptc, xmp, withIptc);
        if (!hadExif && !exif.empty() && format == "jpeg")
            AddRequiredJpegExif(exif, !source.icc.isEmpty());
    }
    if (!exif.empty()) {
        Exiv2::ExifThumb(exif).erase();
        EraseWhere(exif, IsEmbeddedImageTag);
        if (orientation == Orientation::Upright)
            exif["Exif.Image.Orientation"] = uint16_t(1);
        exif["Exif.Photo.PixelXDimension"] = uint32_t(size.width());
        exif["Exif.Photo.PixelYDimension"] = uint32_t(size.height());
        if (format != "tiff") {  // in a TIFF these describe the file's own image data
            SetIfPresent(exif, "Exif.Image.ImageWidth", uint32_t(size.width()));
            SetIfPresent(exif, "Exif.Image.ImageLength", uint32_t(size.height()));
        }
    }

    if (!xmp.empty()) {
        const auto setIfPresent = [&xmp](const char* key, const std::string& value) {
            const auto it = xmp.findKey(Exiv2::XmpKey(key));
            if (it != xmp.end())
                it->setValue(value);
        };
        if (orientation == Orientation::Upright)
            setIfPresent("Xmp.tiff.Orientation", "1");
        setIfPresent("Xmp.exif.PixelXDimension", std::to_string(size.width()));
        setIfPresent("Xmp.exif.PixelYDimension", std::to_string(size.height()));
        setIfPresent("Xmp.tiff.ImageWidth", std::to_string(size.width()));
        setIfPresent("Xmp.tiff.ImageLength", std::to_string(size.height()));
        EraseWhere(xmp, [](const Exiv2::Xmpdatum& datum) { return IsEmbeddedImageInXmp(datum.key()); });
    }

    if ((format == "webp" || detail::IsHeifFormat(format)) && !tags.iptc.empty()) {
        Exiv2::XmpData fromIptc;
        Exiv2::copyIptcToXmp(tags.iptc, fromIptc);
        for (const Exiv2::Xmpdatum& datum : fromIptc)
            if (xmp.findKey(Exiv2::XmpKey(datum.key())) == xmp.end())
                xmp.add(datum);
    }
    return tags;
}

// The source's Exif block as stored, edited in place for the output; empty when there
// is none to keep, or it cannot be edited so (exiv2's rebuilt block is taken then).
QByteArray KeptExif(const SourceMetadata& source, QSize size, MetadataChoice choice, Orientation orientation,
                    bool imageSize, const detail::ExifRights& texts) {
    // With only the author kept, the maker note goes anyway: exiv2's block is right.
    if (source.storedExif.isEmpty() || source.exif.empty() || choice == MetadataChoice::AuthorAndCopyright)
        return {};
    detail::ExifEdit edit;
    if (orientation == Orientation::Upright)
        edit.orientation = 1;
    edit.pixelSize = size;
    edit.imageSize = imageSize;
    edit.removeGps = choice == MetadataChoice::WithoutGps;
    std::optional<QByteArray> edited = detail::EditedExif(source.storedExif, edit);
    if (edited && texts.changes())
        edited = detail::WithExifTexts(*edited, texts);
    return edited.value_or(QByteArray());
}

// The finished JPEG's segments ahead of its image data: the source's Exif block as
// stored, else exiv2's with every embedded image blanked; the source's JFIF segment
// (its density) in place of the encoder's, and none when the source had none; the
// source's Photoshop resources without their thumbnails.
QByteArray WithSourceSegments(const QByteArray& written, const SourceMetadata& source, QSize size,
                              MetadataChoice choice, Orientation orientation, const detail::ExifRights& texts) {
    QByteArray exif = KeptExif(source, size, choice, orientation, true, texts);
    if (exif.isEmpty()) {
        exif = detail::ExifOfJpeg(written);
        if (detail::BlankEmbeddedJpegs(exif, 8) == 0)
            exif.clear();  // nothing to change
    }
    detail::HeaderSegments segments;
    segments.exif = exif;
    if (source.jpeg) {
        segments.jfif = source.jpeg->jfif;
        // Photoshop's other resources (resolution, print settings, ...) stay with the photo.
        if (choice != MetadataChoice::AuthorAndCopyright && !source.jpeg->photoshop.isEmpty())
            segments.photoshop =
                detail::PhotoshopResourcesFor(source.jpeg->photoshop, detail::PhotoshopOfJpeg(written));
    }
    return detail::WithHeaderSegments(written, segments);
}

// Puts the source's tags onto freshly encoded bytes. Throws Exiv2::AnyError.
QByteArray WithMetadata(const QByteArray& encoded, const QByteArray& format, const SourceMetadata& source, QSize size,
                        MetadataChoice choice, const Rights& rights, Orientation orientation = Orientation::Upright) {
    detail::EnsureExiv2Ready();
    auto output = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(encoded.constData()), encoded.size());
    output->readMetadata();  // keeps the profile the encoder wrote
    const OutputTags tags = TagsForOutput(source, format, size, choice, rights, orientation);

    // A profile Qt could not parse: exiv2 writes it correctly into JPEG and TIFF.
    if (!output->iccProfileDefined() && !source.icc.isEmpty() && (format == "jpeg" || format == "tiff")) {
        Exiv2::DataBuf icc(reinterpret_cast<const Exiv2::byte*>(source.icc.constData()), source.icc.size());
        output->setIccProfile(icc, true);
    }

    output->setExifData(tags.exif);
    output->setIptcData(tags.iptc);
    output->setXmpData(tags.xmp);
    output->writeMetadata();

    // Straight from exiv2's buffer: a read would make one more copy of the whole photograph.
    Exiv2::BasicIo& io = output->io();
    io.open();
    const long length = io.size();
    const Exiv2::byte* written = length > 0 ? io.mmap() : nullptr;
    if (!written) {
        io.close();
        throw Exiv2::Error(Exiv2::kerFailedToReadImageData);
    }
    QByteArray bytes(reinterpret_cast<const char*>(written), qsizetype(length));
    io.munmap();
    io.close();
    if (format == "jpeg")
        return WithSourceSegments(bytes, source, size, choice, orientation, tags.exifTexts);
    if (format == "png")
        return detail::WithPngExif(bytes, KeptExif(source, size, choice, orientation, true, tags.exifTexts));
    if (format == "webp")
        return detail::WithWebPExif(bytes, KeptExif(source, size, choice, orientation, true, tags.exifTexts));
    return bytes;
}

// exiv2 cannot write HEIF files: the tags go in through libheif as the encoder writes
// the file. The profile is the source's ICC, else its nclx description, else the image's
// own RGB colour space. Throws Exiv2::AnyError when the tags cannot be serialised.
std::optional<QByteArray> EncodeHeif(const QImage& image, const QByteArray& format, const SourceMetadata& source,
                                     MetadataChoice choice, const Rights& rights) {
    QByteArray exifBlock;
    QByteArray xmpPacket;
    if (source.carriesTags() || rights.any()) {
        detail::EnsureExiv2Ready();
        const OutputTags tags = TagsForOutput(source, format, image.size(), choice, rights);
        exifBlock = KeptExif(source, image.size(), choice, Orientation::Upright, true, tags.exifTexts);
        if (exifBlock.isEmpty() && !tags.exif.empty()) {
            Exiv2::Blob blob;
            Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, tags.exif);
            exifBlock = QByteArray(reinterpret_cast<const char*>(blob.data()), qsizetype(blob.size()));
            detail::BlankEmbeddedJpegs(exifBlock, 8);
        }
        if (!tags.xmp.empty()) {
            std::string packet;
            if (Exiv2::XmpParser::encode(packet, tags.xmp) != 0)
                throw Exiv2::Error(Exiv2::kerFailedToReadImageData);
            xmpPacket = QByteArray::fromStdString(packet);
        }
    }
    QByteArray icc = source.icc;
    const QColorSpace& own = image.colorSpace();
    if (icc.isEmpty() && !source.nclx && own.isValid() && IsRgbColorSpace(own) && own != QColorSpace(QColorSpace::SRgb))
        icc = own.iccProfile();
    return detail::EncodeHeif(image, format, format == "avif" ? kAvifQuality : kHeifQuality, exifBlock, xmpPacket, icc,
                              source.nclx);
}

bool IsUnknownFileType(const Exiv2::AnyError& error) {
    return error.code() == Exiv2::kerFileContainsUnknownImageType || error.code() == Exiv2::kerMemoryContainsUnknownImageType;
}

}  // namespace

WriteReport WriteImageNoOverwrite(const QImage& image, const QString& targetPath, const QString& metadataSource,
                                  const WriteOptions& options) {
    const QString shown = ForDisplay(targetPath);
    if (targetPath.isEmpty() || QFileInfo(targetPath).fileName().isEmpty())
        return Failed(QStringLiteral("Es wurde kein Dateiname zum Speichern angegeben."));
    // Cheap first: a skipped file costs no encoding. The move at the end decides.
    if (options.onConflict == NameConflict::Skip && NameTaken(targetPath))
        return Exists();

    const QByteArray format = FormatForFileName(targetPath);
    static const QList<QByteArray> writable = QImageWriter::supportedImageFormats();
    if (format.isEmpty() || !(writable.contains(format) || detail::HeifCanWrite(format)))
        return Failed(QStringLiteral("Die Datei „%1“ kann nicht geschrieben werden: das Format „%2“ wird zum Schreiben "
                                     "nicht unterstützt.")
                          .arg(shown, QFileInfo(targetPath).suffix().isEmpty()
                                          ? QStringLiteral("ohne Dateiendung")
                                          : QStringLiteral(".") + QFileInfo(targetPath).suffix()));

    const QFileInfo folder(QFileInfo(targetPath).absolutePath());
    if (!folder.exists())
        return Failed(QStringLiteral("Die Datei „%1“ kann nicht geschrieben werden: der Zielordner „%2“ existiert nicht.")
                          .arg(shown, ForDisplay(folder.filePath())));
    if (!folder.isDir())
        return Failed(QStringLiteral("Die Datei „%1“ kann nicht geschrieben werden: „%2“ ist kein Ordner.")
                          .arg(shown, ForDisplay(folder.filePath())));
    if (image.isNull())
        return Failed(QStringLiteral("Für die Datei „%1“ gibt es kein Bild zum Speichern.").arg(shown));

    const QString metadataProblem = QStringLiteral("Die Metadaten von „%1“ konnten nicht nach „%2“ übernommen werden.")
                                        .arg(ForDisplay(metadataSource), shown);
    QString warning;
    std::optional<SourceMetadata> source;
    if (!metadataSource.isEmpty() && CarriesMetadata(format) && QFileInfo(metadataSource).isFile()) {
        try {
            source = ReadSourceMetadata(metadataSource);
        } catch (const Exiv2::AnyError& error) {
            if (!IsUnknownFileType(error))  // a BMP, say, has nothing to carry
                warning = metadataProblem;
        } catch (...) {
            warning = metadataProblem;
        }
    }

    // The rights go in even where the source has nothing to carry (a BMP, say).
    if (!source && options.rights.any() && CarriesMetadata(format))
        source = SourceMetadata{};

    // The encoders write the image's texts (JPEG comments, PNG text chunks); with only the
    // author and copyright kept, they go too. A read-only view of the pixels, no copy.
    QImage bare;
    if (options.metadata == MetadataChoice::AuthorAndCopyright && !image.textKeys().isEmpty()) {
        bare = QImage(image.constBits(), image.width(), image.height(), image.bytesPerLine(), image.format());
        bare.setColorSpace(image.colorSpace());
        bare.setDotsPerMeterX(image.dotsPerMeterX());
        bare.setDotsPerMeterY(image.dotsPerMeterY());
    }
    std::optional<QByteArray> encoded;
    if (detail::IsHeifFormat(format)) {
        try {
            encoded = EncodeHeif(image, format, source ? *source : SourceMetadata{}, options.metadata, options.rights);
        } catch (const Exiv2::AnyError&) {
            // Tags that cannot be serialised: the pixels matter more than the tags.
            warning = metadataProblem;
            // The rights alone can fail too, when the source gave no metadata at all.
            SourceMetadata profileOnly;
            if (source) {
                profileOnly.icc = source->icc;
                profileOnly.nclx = source->nclx;
            }
            encoded = EncodeHeif(image, format, profileOnly, options.metadata, {});
        }
    } else {
        encoded = Encode(bare.isNull() ? image : bare, format, source ? source->icc : QByteArray(),
                         JpegEncodingFor(format, metadataSource, options.jpegQuality),
                         format == "tiff" ? detail::TiffLayoutOf(metadataSource) : detail::TiffLayout{});
    }
    if (!encoded)
        return Failed(QStringLiteral("Das Bild für „%1“ kann nicht im Format %2 kodiert werden.")
                          .arg(shown, QString::fromLatin1(format.toUpper())));

    // A profile Qt could not read goes in with the tags, even when there are none.
    const bool profileOnly = source && !source->icc.isEmpty() && (format == "jpeg" || format == "tiff");
    if (source && (source->carriesTags() || profileOnly || options.rights.any()) && !detail::IsHeifFormat(format)) {
        try {
            *encoded = WithMetadata(*encoded, format, *source, image.size(), options.metadata, options.rights);
        } catch (...) {
            // The pixels matter more than the tags: write the encoded bytes without them.
            warning = metadataProblem;
        }
    }

    WriteReport report = WriteBytesNoOverwrite(targetPath, options.onConflict, *encoded);
    if (report.outcome == WriteOutcome::Written)
        report.metadataWarning = warning;
    return report;
}

WriteReport WriteEncodedJpegNoOverwrite(const QByteArray& jpeg, QSize storedSize, const QString& targetPath,
                                        const QString& metadataSource, const WriteOptions& options,
                                        bool needsOrientation) {
    if (targetPath.isEmpty() || QFileInfo(targetPath).fileName().isEmpty())
        return Failed(QStringLiteral("Es wurde kein Dateiname zum Speichern angegeben."));
    if (options.onConflict == NameConflict::Skip && NameTaken(targetPath))
        return Exists();
    const QByteArray format = FormatForFileName(targetPath);
    if (format != "jpeg" || !QFileInfo(QFileInfo(targetPath).absolutePath()).isDir())
        return {};  // the full path gives such a target its message
    const QString metadataProblem = QStringLiteral("Die Metadaten von „%1“ konnten nicht nach „%2“ übernommen werden.")
                                        .arg(ForDisplay(metadataSource), ForDisplay(targetPath));
    QString warning;
    std::optional<SourceMetadata> source;
    try {
        source = ReadSourceMetadata(metadataSource);
    } catch (...) {
        warning = metadataProblem;
    }
    if (!source && options.rights.any() && !needsOrientation)
        source = SourceMetadata{};
    QByteArray tagged = jpeg;
    if (needsOrientation &&
        (!source || source->exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation")) == source->exif.end()))
        return {};
    if (source && (source->carriesTags() || options.rights.any())) {
        try {
            tagged = WithMetadata(jpeg, format, *source, storedSize, options.metadata, options.rights,
                                  Orientation::AsSource);
        } catch (...) {
            if (needsOrientation)
                return {};
            warning = metadataProblem;
        }
    }
    WriteReport report = WriteBytesNoOverwrite(targetPath, options.onConflict, tagged);
    if (report.outcome == WriteOutcome::Written)
        report.metadataWarning = warning;
    return report;
}

}  // namespace bildsiegel::imaging
