#include "imaging/ImageWriter.h"

#include "imaging/ContainerExif.h"
#include "imaging/ExifBytes.h"
#include "imaging/Exiv2Support.h"
#include "imaging/HeifCodec.h"
#include "imaging/ImageFormats.h"
#include "imaging/JpegEncoder.h"
#include "imaging/JpegSegments.h"
#include "imaging/SystemErrors.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QRandomGenerator>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>  // renameat2 (glibc, _GNU_SOURCE)
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <iterator>
#include <optional>
#include <vector>

namespace bildsiegel::imaging {

using detail::ForDisplay;

namespace {

WriteReport Failed(const QString& message) {
    return {WriteOutcome::Failed, Result::failure(message), {}, {}};
}

WriteReport Exists() {
    return {WriteOutcome::AlreadyExists, Result::success(), {}, {}};
}

// The operating system's refusal to write `target`, by its kind: a full disk reads
// differently from a missing permission in every language.
WriteReport WriteError(const QString& target, int error, const QString& folder = {}) {
    Problem problem{ProblemCode::WriteFailed, target, error};
    if (error == ENOSPC || error == EDQUOT)
        problem.code = ProblemCode::DiskFull;
    else if (error == EACCES || error == EPERM) {
        problem.code = ProblemCode::PermissionDenied;
        problem.detail = folder;
    }
    return {WriteOutcome::Failed, Result::failure(std::move(problem)), {}, {}};
}

bool IsRgbColorSpace(const QColorSpace& colorSpace) {
    const QByteArray icc = colorSpace.iccProfile();
    // A colour space built from primaries has no stored profile; Qt makes an RGB one.
    return icc.isEmpty() || detail::IsRgbIccProfile(reinterpret_cast<const unsigned char*>(icc.constData()), icc.size());
}

// What the source photograph carries, read before encoding so that its profile can
// go in through the encoder.
struct SourceMetadata {
    Exiv2::ExifData exif;
    Exiv2::IptcData iptc;
    Exiv2::XmpData xmp;
    QByteArray icc;  // only an RGB profile; others never reach the output
    std::optional<detail::HeifNclx> nclx;  // a HEIF source's colour description without ICC
    // The source's Exif block as stored (JPEG and HEIF sources): it goes onto the output
    // edited in place, so that its maker note stays what the camera wrote.
    QByteArray storedExif;
    std::optional<detail::JpegHeader> jpeg;  // a JPEG source's segments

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

// The profile goes in through the encoder (libjpeg-turbo for JPEG, Qt's writers for the
// rest), which writes it correctly for every format (exiv2 0.27 writes PNG profiles
// without the required name and WebP profiles under a wrong chunk name). The encoder
// writes the image's colour space; a picture that lost it on the way (made from the
// engine's buffer) gets the source's profile.
std::optional<QByteArray> Encode(const QImage& image, const QByteArray& format, const QByteArray& sourceIcc,
                                 const detail::JpegEncoding& jpegEncoding) {
    QImage toEncode = image;
    if (toEncode.colorSpace().isValid() && !IsRgbColorSpace(toEncode.colorSpace())) {
        // A CMYK or grey profile on RGB pixels would shift every colour.
        toEncode.setColorSpace(QColorSpace());
    }
    if (!toEncode.colorSpace().isValid() && !sourceIcc.isEmpty()) {
        const QColorSpace fromSource = QColorSpace::fromIccProfile(sourceIcc);
        if (fromSource.isValid())
            toEncode.setColorSpace(fromSource);
    }

    // The same bytes as Qt's writer, without its pixel-by-pixel copy into RGB888 rows.
    if (format == "jpeg" && detail::EncodeJpegAccepts(toEncode.format()))
        return detail::EncodeJpeg(toEncode, jpegEncoding);

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (format == "jpeg")
        writer.setQuality(jpegEncoding.quality);
    else if (format == "webp")
        writer.setQuality(kJpegQuality);
    if (!writer.write(toEncode) || bytes.isEmpty())
        return std::nullopt;
    return bytes;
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
};

OutputTags TagsForOutput(const SourceMetadata& source, const QByteArray& format, QSize size, MetadataChoice choice,
                         Orientation orientation = Orientation::Upright) {
    OutputTags tags{source.exif, source.iptc, source.xmp};
    Exiv2::ExifData& exif = tags.exif;
    Exiv2::XmpData& xmp = tags.xmp;
    ApplyMetadataChoice(choice, exif, tags.iptc, xmp);
    if (source.jpeg)
        KeepStoredIptcTimes(tags.iptc, source.jpeg->photoshop);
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
                    bool imageSize) {
    // With only the author kept, the maker note goes anyway: exiv2's block is right.
    if (source.storedExif.isEmpty() || source.exif.empty() || choice == MetadataChoice::AuthorAndCopyright)
        return {};
    detail::ExifEdit edit;
    if (orientation == Orientation::Upright)
        edit.orientation = 1;
    edit.pixelSize = size;
    edit.imageSize = imageSize;
    edit.removeGps = choice == MetadataChoice::WithoutGps;
    return detail::EditedExif(source.storedExif, edit).value_or(QByteArray());
}

// The finished JPEG's segments ahead of its image data: the source's Exif block as
// stored, else exiv2's with every embedded image blanked; the source's JFIF segment
// (its density) in place of the encoder's, and none when the source had none; the
// source's Photoshop resources without their thumbnails.
QByteArray WithSourceSegments(const QByteArray& written, const SourceMetadata& source, QSize size,
                              MetadataChoice choice, Orientation orientation) {
    QByteArray exif = KeptExif(source, size, choice, orientation, true);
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
                        MetadataChoice choice, Orientation orientation = Orientation::Upright) {
    detail::EnsureExiv2Ready();
    auto output = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(encoded.constData()), encoded.size());
    output->readMetadata();  // keeps the profile the encoder wrote
    const OutputTags tags = TagsForOutput(source, format, size, choice, orientation);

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
        return WithSourceSegments(bytes, source, size, choice, orientation);
    if (format == "png")
        return detail::WithPngExif(bytes, KeptExif(source, size, choice, orientation, true));
    if (format == "webp")
        return detail::WithWebPExif(bytes, KeptExif(source, size, choice, orientation, true));
    return bytes;
}

// exiv2 cannot write HEIF files: the tags go in through libheif as the encoder writes
// the file. The profile is the source's ICC, else its nclx description, else the image's
// own RGB colour space. Throws Exiv2::AnyError when the tags cannot be serialised.
std::optional<QByteArray> EncodeHeif(const QImage& image, const QByteArray& format, const SourceMetadata& source,
                                     MetadataChoice choice) {
    QByteArray exifBlock;
    QByteArray xmpPacket;
    if (source.carriesTags()) {
        detail::EnsureExiv2Ready();
        const OutputTags tags = TagsForOutput(source, format, image.size(), choice);
        exifBlock = KeptExif(source, image.size(), choice, Orientation::Upright, true);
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

// Writes all of `bytes` to `fd` and makes them durable; errno on failure, else 0.
int WriteAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t done = ::write(fd, data, static_cast<size_t>(std::min<qint64>(left, qint64(1) << 30)));
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (done == 0)
            return ENOSPC;
        data += done;
        left -= done;
    }
    if (::fsync(fd) != 0 && errno != EINVAL)  // EINVAL: a file system without fsync
        return errno;
    return 0;
}

// Closes a descriptor and reports a delayed write error (NFS reports them here).
int CloseChecked(int fd) {
    return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

constexpr char kTemporaryPrefix[] = ".bildsiegel-";
constexpr char kTemporarySuffix[] = ".tmp";
constexpr int kTemporaryRandomLength = 10;
constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// The temporary file's name in the target's folder; hidden, and recognisable should
// the process be killed in the middle.
QByteArray TemporaryName(const QByteArray& folder) {
    QByteArray name = folder;
    if (!name.endsWith('/'))
        name += '/';
    name += kTemporaryPrefix;
    for (int i = 0; i < kTemporaryRandomLength; ++i)
        name += kAlphabet[QRandomGenerator::global()->bounded(int(sizeof(kAlphabet) - 1))];
    name += kTemporarySuffix;
    return name;
}

bool IsTemporaryName(const char* name) {
    const QByteArray n(name);
    const qsizetype prefix = qsizetype(sizeof(kTemporaryPrefix) - 1);
    const qsizetype suffix = qsizetype(sizeof(kTemporarySuffix) - 1);
    if (n.size() != prefix + kTemporaryRandomLength + suffix || !n.startsWith(kTemporaryPrefix) ||
        !n.endsWith(kTemporarySuffix))
        return false;
    for (qsizetype i = prefix; i < prefix + kTemporaryRandomLength; ++i)
        if (!std::strchr(kAlphabet, n[i]))
            return false;
    return true;
}

// Creates a fresh temporary file in `folder` and locks it, so that a cleanup by another
// run leaves it alone while it is written; the descriptor, or -1 with errno set.
int CreateTemporary(const QByteArray& folder, QByteArray& name) {
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        name = TemporaryName(folder);
        fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    // Without locks (some network file systems) the age alone protects a file being written.
    if (fd >= 0)
        ::flock(fd, LOCK_EX | LOCK_NB);
    return fd;
}

// Makes the folder entry of a file just moved into place durable; errno on failure, else 0.
int SyncFolder(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = 0;
    // EINVAL: a file system that cannot sync a folder; nothing more can be done there.
    if (::fsync(fd) != 0 && errno != EINVAL)
        error = errno;
    ::close(fd);
    return error;
}

// Writes all of `bytes` and closes `fd` (a network file system reports late errors on
// closing); the first error, or 0.
int WriteAndClose(int fd, const QByteArray& bytes) {
    const int error = WriteAll(fd, bytes);
    const int closeError = CloseChecked(fd);
    return error != 0 ? error : closeError;
}

// The names a file may go under, in the order they are tried: the target alone, or with
// NameConflict::NewName the target and then "NAME (2).EXT", "NAME (3).EXT", ...
class CandidateNames {
public:
    CandidateNames(const QString& target, NameConflict onConflict) : target_(target), onConflict_(onConflict) {}

    QString current() const { return number_ == 1 ? target_ : NumberedName(target_, number_); }
    // Moves on to the next name; false when there is none (Skip, or the numbers ran out).
    bool advance() {
        if (onConflict_ == NameConflict::Skip || number_ >= kLastNumber)
            return false;
        ++number_;
        return true;
    }

private:
    static constexpr int kLastNumber = 9999;
    QString target_;
    NameConflict onConflict_;
    int number_ = 1;
};

WriteReport WrittenTo(const QString& path) {
    return {WriteOutcome::Written, Result::success(), path, {}};
}

// With NewName, every number up to the last one is taken: a failure, not a skip, since
// the user asked for the file to be written.
WriteReport TakenOrExhausted(const CandidateNames& names, NameConflict onConflict) {
    if (onConflict == NameConflict::Skip)
        return Exists();
    return {WriteOutcome::Failed, Result::failure(Problem{ProblemCode::NamesExhausted, names.current()}), {}, {}};
}

// Last resort for file systems that can neither rename without replacing nor link
// (some FUSE and network file systems): the finished temporary file is moved to the
// first name that is free, checked right before a plain rename. Writing into the final
// name instead would leave half a photo under it after a crash, which the next run then
// skips as done. Between the check and the rename another program may take the name and
// lose its file to ours: a small window this file system leaves no way to close. Our own
// workers never race in it: the check and the rename are one step for this process.
WriteReport MoveByCheckedRename(const QByteArray& temporary, CandidateNames& names, NameConflict onConflict) {
    static std::mutex checkedRename;
    const std::lock_guard lock(checkedRename);
    for (;;) {
        const QString shownTarget = names.current();
        const QByteArray target = QFile::encodeName(shownTarget);
        struct stat existing {};
        int error = 0;
        if (::lstat(target.constData(), &existing) == 0)
            error = EEXIST;
        else if (errno != ENOENT)
            error = errno;
        else if (::rename(temporary.constData(), target.constData()) == 0)
            return WrittenTo(shownTarget);
        else
            error = errno;
        if (error == EEXIST && names.advance())
            continue;
        ::unlink(temporary.constData());
        if (error == EEXIST)
            return TakenOrExhausted(names, onConflict);
        return WriteError(shownTarget, error);
    }
}

bool IsNameTakenError(int error) {
    return error == EEXIST || error == ENOTEMPTY || error == EISDIR;
}

// Moves the finished temporary file to the first candidate name that is still free;
// each attempt is itself the no-overwrite move, so a name is never checked and then
// taken by someone else in between.
WriteReport MoveIntoPlace(const QByteArray& temporary, CandidateNames& names, NameConflict onConflict) {
    for (;;) {
        const QString shownTarget = names.current();
        const QByteArray target = QFile::encodeName(shownTarget);
        if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
            return WrittenTo(shownTarget);
        int error = errno;
        if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) {
            // No RENAME_NOREPLACE on this file system: a hard link refuses a taken name too.
            if (::link(temporary.constData(), target.constData()) == 0) {
                ::unlink(temporary.constData());
                return WrittenTo(shownTarget);
            }
            error = errno;
            if (error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK)
                return MoveByCheckedRename(temporary, names, onConflict);
        }
        if (IsNameTakenError(error) && names.advance())
            continue;
        ::unlink(temporary.constData());
        if (IsNameTakenError(error))
            return TakenOrExhausted(names, onConflict);
        return WriteError(shownTarget, error);
    }
}

WriteReport WriteBytesNoOverwrite(const QString& targetPath, NameConflict onConflict, const QByteArray& bytes) {
    const QString folder = QFileInfo(targetPath).absolutePath();
    const QByteArray folderName = QFile::encodeName(folder);

    QByteArray temporary;
    const int fd = CreateTemporary(folderName, temporary);
    if (fd < 0) {
        const int error = errno;
        return WriteError(targetPath, error, folder);
    }

    if (const int error = WriteAndClose(fd, bytes); error != 0) {
        ::unlink(temporary.constData());
        return WriteError(targetPath, error);
    }
    CandidateNames names(targetPath, onConflict);
    WriteReport report = MoveIntoPlace(temporary, names, onConflict);
    if (report.outcome == WriteOutcome::Written) {
        if (const int error = SyncFolder(folderName); error != 0) {
            // The name may not survive a power cut: take the file back rather than say "ok".
            ::unlink(QFile::encodeName(report.writtenPath).constData());
            return WriteError(report.writtenPath, error);
        }
    }
    return report;
}

Result FolderUnusable(const QString& folder, int error) {
    const bool full = error == ENOSPC || error == EDQUOT;
    return Result::failure(
        Problem{full ? ProblemCode::OutputFolderFull : ProblemCode::OutputFolderUnusable, folder, error});
}

}  // namespace

Result CheckOutputFolder(const QString& folder) {
    if (folder.isEmpty())
        return Result::failure(QStringLiteral("Es wurde kein Zielordner angegeben."));
    const QByteArray name = QFile::encodeName(folder);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0) {
        const int error = errno;
        if (error == ENOENT)
            return Result::failure(Problem{ProblemCode::OutputFolderMissing, folder});
        return FolderUnusable(folder, error);
    }
    if (!S_ISDIR(info.st_mode))
        return Result::failure(Problem{ProblemCode::OutputFolderNotAFolder, folder});

    // Creating a file answers for permissions, a read-only or immutable folder and a lack
    // of file entries alike; the name is a temporary one, so a crash right here leaves
    // nothing a later run would not clean up.
    QByteArray probe;
    const int fd = CreateTemporary(name, probe);
    if (fd < 0)
        return FolderUnusable(folder, errno);
    ::close(fd);
    ::unlink(probe.constData());

    struct statvfs space {};
    if (::statvfs(name.constData(), &space) == 0 && space.f_bavail == 0)
        return FolderUnusable(folder, ENOSPC);
    return Result::success();
}

int RemoveStaleTemporaries(const QString& folder, int minimumAge) {
    const int folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return 0;
    DIR* listing = ::fdopendir(folderFd);
    if (!listing) {
        ::close(folderFd);
        return 0;
    }
    int removed = 0;
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(listing)) {
        if (!IsTemporaryName(entry->d_name))
            continue;
        constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
        int fd = ::openat(folderFd, entry->d_name, O_RDWR | kFlags);
        if (fd < 0 && errno == EACCES)
            fd = ::openat(folderFd, entry->d_name, O_RDONLY | kFlags);
        if (fd < 0)
            continue;
        struct stat opened {};
        struct stat named {};
        // Locked: another run is writing it. A file without a lock may still be fresh
        // from a writer that could not lock it, or about to be moved into place: only an
        // old one is left over.
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && now - opened.st_mtime >= minimumAge &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(folderFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino && ::unlinkat(folderFd, entry->d_name, 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(listing);
    return removed;
}

bool NameTaken(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString OutputPathFor(const QString& outputFolder, const QString& photoPath) {
    const QString name = QFileInfo(photoPath).fileName();
    if (outputFolder.isEmpty())
        return name;
    if (outputFolder.endsWith(QLatin1Char('/')) || outputFolder.endsWith(QDir::separator()))
        return outputFolder + name;
    return outputFolder + QLatin1Char('/') + name;
}

QString NumberedName(const QString& path, int number) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A name without extension, or one that is all extension (".profile"), is numbered at its end.
    const bool hasExtension = dot > 0;
    const QString stem = hasExtension ? name.left(dot) : name;
    const QString extension = hasExtension ? name.mid(dot) : QString();
    const QString numbered = QStringLiteral("%1 (%2)%3").arg(stem).arg(number).arg(extension);
    return path.left(path.size() - name.size()) + numbered;
}

namespace {

detail::JpegEncoding JpegEncodingFor(const QByteArray& format, const QString& source, std::optional<int> jpegQuality) {
    detail::JpegEncoding encoding;
    encoding.quality = jpegQuality.value_or(kJpegQuality);
    if (format == "jpeg" && !jpegQuality && !source.isEmpty())
        encoding.source = detail::ReadJpegSourceEncoding(source);
    return encoding;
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
            encoded = EncodeHeif(image, format, source ? *source : SourceMetadata{}, options.metadata);
        } catch (const Exiv2::AnyError&) {
            // Tags that cannot be serialised: the pixels matter more than the tags.
            warning = metadataProblem;
            SourceMetadata profileOnly;
            profileOnly.icc = source->icc;
            profileOnly.nclx = source->nclx;
            encoded = EncodeHeif(image, format, profileOnly, options.metadata);
        }
    } else {
        encoded = Encode(bare.isNull() ? image : bare, format, source ? source->icc : QByteArray(),
                         JpegEncodingFor(format, metadataSource, options.jpegQuality));
    }
    if (!encoded)
        return Failed(QStringLiteral("Das Bild für „%1“ kann nicht im Format %2 kodiert werden.")
                          .arg(shown, QString::fromLatin1(format.toUpper())));

    // A profile Qt could not read goes in with the tags, even when there are none.
    const bool profileOnly = source && !source->icc.isEmpty() && (format == "jpeg" || format == "tiff");
    if (source && (source->carriesTags() || profileOnly) && !detail::IsHeifFormat(format)) {
        try {
            *encoded = WithMetadata(*encoded, format, *source, image.size(), options.metadata);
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
    QByteArray tagged = jpeg;
    if (needsOrientation &&
        (!source || source->exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation")) == source->exif.end()))
        return {};
    if (source && source->carriesTags()) {
        try {
            tagged = WithMetadata(jpeg, format, *source, storedSize, options.metadata, Orientation::AsSource);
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
