#include "imaging/ImageReader.h"

#include "imaging/BmpCompleteness.h"
#include "imaging/Exiv2Support.h"
#include "imaging/GifCompleteness.h"
#include "imaging/HeifCodec.h"
#include "imaging/ImageFormats.h"
#include "imaging/JpegDecoder.h"
#include "imaging/JpegStructure.h"
#include "imaging/MarkColours.h"
#include "imaging/SystemErrors.h"
#include "imaging/TiffCompleteness.h"
#include "imaging/Upright.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>
#include <QTransform>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <optional>

namespace bildsiegel::imaging {

using detail::ForDisplay;
using detail::MakeUpright;

namespace {

// Room for the largest accepted photograph in its widest intermediate form: 16 bits
// per channel with alpha (8 bytes per pixel) before the conversion to 8 bits. The
// bomb check below refuses larger images before anything is allocated.
constexpr int kAllocationLimitMegabytes = static_cast<int>((kMaxPixels * 8 + (1 << 20) - 1) >> 20);

// Above this many bytes a failed decode is more likely a lack of memory (a 32-bit
// build cannot hold a 250 MP image) than broken data; the message says both.
constexpr qint64 kLargeDecodeBytes = qint64(256) << 20;

Result Failure(const QString& text) {
    return Result::failure(text);
}

Result Failure(ProblemCode code, const QString& path) {
    Problem problem;
    problem.code = code;
    problem.file = path;
    return Result::failure(std::move(problem));
}

// Opens a regular file for reading, refusing folders, devices and pipes (opening a
// pipe would block the reader forever).
Result OpenPhotoFile(const QString& path, QFile& file) {
    if (path.isEmpty())
        return Failure(ProblemCode::NoFileGiven, path);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        // Qt decodes file names as UTF-8 and turns other bytes into U+FFFD, so such a
        // name cannot be opened again; "not found" would be a puzzling answer.
        if (error == ENOENT && path.contains(QChar::ReplacementCharacter))
            return Failure(ProblemCode::InvalidFileName, path);
        if (error == ENOENT)
            return Failure(ProblemCode::NotFound, path);
        Problem problem{ProblemCode::CannotOpen, path};
        problem.errorNumber = error;
        return Result::failure(std::move(problem));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const bool isFolder = S_ISDIR(info.st_mode);
        ::close(fd);
        return Failure(isFolder ? ProblemCode::IsFolder : ProblemCode::NotRegularFile, path);
    }
    if (info.st_size == 0) {
        ::close(fd);
        return Failure(ProblemCode::EmptyFile, path);
    }
    // Regular files ignore O_NONBLOCK; clear it anyway so reads behave as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Failure(ProblemCode::CannotOpen, path);
    }
    return Result::success();
}

Result TooLarge(const QString& path, QSize size) {
    Problem problem{ProblemCode::TooLarge, path};
    problem.size = size;
    problem.number = kMaxPixels / 1'000'000;
    return Result::failure(std::move(problem));
}

Result Damaged(const QString& path) {
    return Failure(ProblemCode::Damaged, path);
}

Result Incomplete(const QString& path) {
    return Failure(ProblemCode::Truncated, path);
}

bool ExceedsMaxPixels(QSize size) {
    return qint64(size.width()) * size.height() > kMaxPixels;
}

// Qt 6.4 reads the Exif orientation of JPEG and TIFF files only; PNG and WebP files
// may carry it too, and viewers honour it there.
QImageIOHandler::Transformations ExifOrientationViaExiv2(const QString& path) {
    try {
        auto image = detail::OpenExiv2File(path);
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        const auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        if (it == exif.end() || it->count() == 0)
            return QImageIOHandler::TransformationNone;
        switch (it->toLong()) {
        case 2: return QImageIOHandler::TransformationMirror;
        case 3: return QImageIOHandler::TransformationRotate180;
        case 4: return QImageIOHandler::TransformationFlip;
        case 5: return QImageIOHandler::TransformationFlipAndRotate90;
        case 6: return QImageIOHandler::TransformationRotate90;
        case 7: return QImageIOHandler::TransformationMirrorAndRotate90;
        case 8: return QImageIOHandler::TransformationRotate270;
        default: return QImageIOHandler::TransformationNone;
        }
    } catch (...) {
        return QImageIOHandler::TransformationNone;
    }
}

QImageIOHandler::Transformations OrientationOf(QImageReader& reader, const QString& path) {
    const QImageIOHandler::Transformations fromQt = reader.transformation();
    if (fromQt != QImageIOHandler::TransformationNone)
        return fromQt;
    const QByteArray format = reader.format();
    if (format == "png" || format == "webp")
        return ExifOrientationViaExiv2(path);
    return fromQt;
}

// 8 bits per channel, B,G,R,A in memory; converts 16-bit, grey, palette and CMYK data.
void ToEngineFormat(QImage& image) {
    const QImage::Format wanted = image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    if (image.format() != wanted)
        image.convertTo(wanted);
}

// Qt's JPEG, BMP and GIF readers pass a cut-off file on as a whole image.
bool IsComplete(QFile& file, const QByteArray& format) {
    file.seek(0);
    if (format == "jpeg")
        return detail::JpegIsComplete(file);
    if (format == "bmp")
        return detail::BmpIsComplete(file);
    if (format == "gif")
        return detail::GifIsComplete(file);
    return true;
}

enum class Attempt { Decoded, NotThisFormat, Failed };

struct DecodeResult {
    Attempt attempt = Attempt::Failed;
    QImage image;
    QImageIOHandler::Transformations orientation = QImageIOHandler::TransformationNone;
    QByteArray format;  // what the file turned out to be
    QSize sizeInFile;   // as stored, before scaling and orientation
    Result result;
    std::optional<QByteArray> icc;  // the profile as stored, when the decoder told it
};

struct DecodeOptions {
    QSize scaleToFit;            // empty: full size
    int reduceTowardsLongestSide = 0;  // JPEG: may come back at half size, not below this
    bool requireComplete = true;  // refuse truncated JPEG data
};

// JPEG photographs in grey, YCbCr, RGB, CMYK or YCCK go through libjpeg-turbo directly:
// it tells a damaged file from a whole one, where Qt's reader hands on grey rows, and
// CMYK comes through its profile. False when the file is left to Qt's reader (a header
// or a precision libjpeg refuses); `out` is then untouched.
bool DecodeWithLibjpeg(QFile& file, const QString& path, QSize scaledSize, const DecodeOptions& options,
                       DecodeResult& out) {
    detail::JpegDecodeRequest request;
    request.thumbnailSize = scaledSize;
    request.reduceTowardsLongestSide = options.reduceTowardsLongestSide;
    request.maxPixels = kMaxPixels;
    const detail::JpegDecodeResult decoded = detail::DecodeJpeg(file, request);
    switch (decoded.status) {
    case detail::JpegDecodeStatus::Unsupported:
        return false;
    case detail::JpegDecodeStatus::NotEightBit:
        // A valid file, only beyond this build of libjpeg: not "beschädigt".
        out.result = Result::failure(Problem{ProblemCode::UnsupportedBitDepth, path, 0, {}, {}, decoded.precision});
        return true;
    case detail::JpegDecodeStatus::TooLarge:
        out.result = TooLarge(path, decoded.sizeInFile);
        return true;
    case detail::JpegDecodeStatus::OutOfMemory:
        out.result = Failure(ProblemCode::OutOfMemory, path);
        return true;
    case detail::JpegDecodeStatus::Damaged:
        out.result = Damaged(path);
        return true;
    case detail::JpegDecodeStatus::Decoded:
        break;
    }
    // A thumbnail may show the top of a cut-off photo; a photograph to be processed may not.
    if (decoded.warnings > 0 && options.requireComplete) {
        out.result = Damaged(path);
        return true;
    }
    out.image = decoded.image;
    out.icc = decoded.iccProfile;
    out.attempt = Attempt::Decoded;
    return true;
}

// One reading attempt: in `format`, or by content when `format` is empty.
DecodeResult Decode(QFile& file, const QString& path, const QByteArray& format, const DecodeOptions& options) {
    DecodeResult out;
    file.seek(0);
    QImageReader reader(&file, format);
    reader.setDecideFormatFromContent(format.isEmpty());
    reader.setAutoTransform(false);
    reader.setAllocationLimit(kAllocationLimitMegabytes);
    if (!reader.canRead()) {
        out.attempt = Attempt::NotThisFormat;
        return out;
    }
    out.format = reader.format();
    // A vector drawing may pull in other files by reference; only the given file is read.
    if (out.format == "svg" || out.format == "svgz") {
        out.attempt = Attempt::NotThisFormat;
        return out;
    }
    out.orientation = OrientationOf(reader, path);

    const QSize size = reader.size();
    out.sizeInFile = size;
    if (size.isValid() && ExceedsMaxPixels(size)) {
        out.result = TooLarge(path, size);
        return out;
    }
    QSize scaledSize;
    if (!options.scaleToFit.isEmpty() && size.isValid()) {
        const bool quarterTurn = out.orientation & QImageIOHandler::TransformationRotate90;
        const QSize bounds = quarterTurn ? options.scaleToFit.transposed() : options.scaleToFit;
        if (size.width() > bounds.width() || size.height() > bounds.height()) {
            scaledSize = size.scaled(bounds, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
            // Only JPEG decodes faster at a reduced size; Qt's other readers decode in full
            // and then scale, and lose a palette's partial transparency doing so. Those are
            // scaled below instead.
            if (out.format == "jpeg")
                reader.setScaledSize(scaledSize);
        }
    }

    if (out.format == "jpeg") {
        const qint64 headerEnd = file.pos();  // where Qt's reader goes on if ours declines
        if (DecodeWithLibjpeg(file, path, scaledSize, options, out))
            return out;
        file.seek(headerEnd);
    }

    // A BMP of a few kilobytes may declare 77 megapixels: refuse it before Qt allocates
    // and fills them (it takes seconds) rather than after.
    if (out.format == "bmp" && options.requireComplete) {
        const qint64 position = file.pos();
        const bool complete = IsComplete(file, out.format);
        file.seek(position);
        if (!complete) {
            out.result = Incomplete(path);
            return out;
        }
    }
    // A TIFF may declare more rows than it stores; libtiff then invents the rest.
    const bool checkTiff = out.format == "tiff" && options.requireComplete;
    if (checkTiff) {
        const qint64 position = file.pos();
        const bool storesAllRows = detail::TiffStoresAllRows(file);
        file.seek(position);
        if (!storesAllRows) {
            out.result = Damaged(path);
            return out;
        }
    }
    std::optional<detail::TiffWarningCounter> tiffWarnings;
    if (checkTiff)
        tiffWarnings.emplace(file);
    const bool read = reader.read(&out.image);
    if (tiffWarnings && tiffWarnings->warnings() > 0) {
        out.image = {};
        out.result = Damaged(path);
        return out;
    }
    if (!read || out.image.isNull()) {
        out.image = {};
        if (size.isValid() && qint64(size.width()) * size.height() * 4 >= kLargeDecodeBytes)
            out.result = Result::failure(Problem{ProblemCode::OutOfMemoryOrDamaged, path, 0, size});
        else
            out.result = Result::failure(Problem{ProblemCode::Damaged, path, 0, {}, {}, 1});
        return out;
    }
    if (ExceedsMaxPixels(out.image.size())) {  // a handler that could not tell its size up front
        out.result = TooLarge(path, out.image.size());
        out.image = {};
        return out;
    }
    if (options.requireComplete && out.format != "bmp" && !IsComplete(file, out.format)) {
        out.image = {};
        out.result = Incomplete(path);
        return out;
    }
    if (scaledSize.isValid() && out.image.size() != scaledSize) {
        // Qt's smooth scaling of a palette image drops the palette's alpha: convert first.
        ToEngineFormat(out.image);
        out.image = out.image.scaled(scaledSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    out.attempt = Attempt::Decoded;
    return out;
}

// HEIC and AVIF through libheif. The whole file is read: libheif parses from memory.
DecodeResult DecodeHeifFile(QFile& file, const QString& path, const QByteArray& format, const DecodeOptions& options) {
    DecodeResult out;
    out.format = format;
    if (!detail::HeifCanRead(format)) {
        out.result = Result::failure(Problem{ProblemCode::DecoderMissing, path, 0, {},
                                             format == "avif" ? QStringLiteral("AVIF") : QStringLiteral("HEIC")});
        return out;
    }
    file.seek(0);
    if (file.size() > (qint64(1) << 30)) {
        out.result = Failure(ProblemCode::FileTooBig, path);
        return out;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.size() != file.size()) {
        out.result = Failure(ProblemCode::ReadIncomplete, path);
        return out;
    }
    detail::HeifDecodeResult decoded = detail::DecodeHeif(bytes, {kMaxPixels, options.scaleToFit});
    out.sizeInFile = decoded.sizeInFile;
    switch (decoded.status) {
    case detail::HeifDecodeStatus::Decoded:
        out.image = std::move(decoded.image);
        out.attempt = Attempt::Decoded;  // upright already: libheif applies the file's rotation and mirroring
        return out;
    case detail::HeifDecodeStatus::NotHeif:
        out.attempt = Attempt::NotThisFormat;
        return out;
    case detail::HeifDecodeStatus::TooLarge:
        out.result = TooLarge(path, decoded.sizeInFile);
        return out;
    case detail::HeifDecodeStatus::OutOfMemory:
        out.result = Failure(ProblemCode::OutOfMemory, path);
        return out;
    case detail::HeifDecodeStatus::Damaged:
        break;
    }
    out.result = Damaged(path);
    return out;
}

// By the extension's format first; when the file is not of that format (or the
// extension names none), by its content. HEIC and AVIF are told by their container
// alone, whatever the name says (phones export HEIC files named .jpg).
DecodeResult DecodeFile(QFile& file, const QString& path, const DecodeOptions& options) {
    file.seek(0);
    if (const QByteArray heif = detail::HeifFormatOfContent(file.peek(64)); !heif.isEmpty())
        return DecodeHeifFile(file, path, heif, options);
    const QByteArray byName = FormatForFileName(path);
    DecodeResult first;
    static const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    if (!byName.isEmpty() && readable.contains(byName)) {
        first = Decode(file, path, byName, options);
        if (first.attempt != Attempt::NotThisFormat)
            return first;
    }
    DecodeResult byContent = Decode(file, path, {}, options);
    if (byContent.attempt == Attempt::NotThisFormat)
        byContent.result = Failure(ProblemCode::UnknownFormat, path);
    return byContent;
}

LoadedImage Finish(DecodeResult decoded, const QString& path) {
    LoadedImage loaded;
    if (decoded.attempt != Attempt::Decoded) {
        loaded.result = decoded.result;
        return loaded;
    }
    loaded.sizeInFile = decoded.sizeInFile.isValid() ? decoded.sizeInFile : decoded.image.size();
    loaded.uprightSize = decoded.orientation & QImageIOHandler::TransformationRotate90 ? loaded.sizeInFile.transposed()
                                                                                      : loaded.sizeInFile;
    ToEngineFormat(decoded.image);
    MakeUpright(decoded.image, decoded.orientation);
    if (decoded.image.isNull()) {
        loaded.result = Failure(ProblemCode::OutOfMemory, path);
        return loaded;
    }
    loaded.image = std::move(decoded.image);
    return loaded;
}

// The profile of a photograph Qt could not read, as exiv2 finds it (empty: none).
QByteArray StoredProfile(const QString& path) {
    try {
        if (std::optional<detail::HeifTags> heif = detail::ReadHeifTags(path))
            return heif->icc;
        auto image = detail::OpenExiv2File(path);
        image->readMetadata();
        if (!image->iccProfileDefined())
            return {};
        const Exiv2::DataBuf* icc = image->iccProfile();
        return QByteArray(reinterpret_cast<const char*>(icc->pData_), qsizetype(icc->size_));
    } catch (...) {
        return {};
    }
}

// Whether a strip of the image is letterbox black.
bool IsBlackStrip(const QImage& image, const QRect& strip) {
    if (strip.isEmpty())
        return true;
    qint64 sum = 0;
    for (int y = strip.top(); y <= strip.bottom(); ++y)
        for (int x = strip.left(); x <= strip.right(); ++x)
            sum += qGray(image.pixel(x, y));
    return sum <= qint64(24) * strip.width() * strip.height();
}

// The Exif thumbnail when it is as large as `neededSize` and shows the whole photo.
// Cameras letterbox 3:2 photos into 4:3 thumbnails; the black bars are cut off, and a
// thumbnail of another shape is not used.
std::optional<QImage> ExifThumbnail(const QString& path, QSize photoSize, QSize neededSize) {
    try {
        auto image = detail::OpenExiv2File(path);
        image->readMetadata();
        const Exiv2::ExifThumbC thumb(image->exifData());
        const Exiv2::DataBuf data = thumb.copy();
        if (data.size_ <= 0)
            return std::nullopt;
        QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data.pData_), int(data.size_));
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QSize thumbSize = reader.size();
        if (!thumbSize.isValid() || qint64(thumbSize.width()) * thumbSize.height() > 16'000'000)
            return std::nullopt;
        QImage decoded = reader.read();
        if (decoded.isNull())
            return std::nullopt;

        const QSize content = photoSize.scaled(decoded.size(), Qt::KeepAspectRatio);
        if (content != decoded.size()) {
            const QRect kept((decoded.width() - content.width()) / 2, (decoded.height() - content.height()) / 2,
                             content.width(), content.height());
            const QRect before = content.width() < decoded.width()
                                     ? QRect(0, 0, kept.left(), decoded.height())
                                     : QRect(0, 0, decoded.width(), kept.top());
            const QRect after = content.width() < decoded.width()
                                    ? QRect(kept.right() + 1, 0, decoded.width() - kept.right() - 1, decoded.height())
                                    : QRect(0, kept.bottom() + 1, decoded.width(), decoded.height() - kept.bottom() - 1);
            const bool beyondRounding = std::abs(double(content.width()) * content.height() /
                                               (double(decoded.width()) * decoded.height()) - 1.0) > 0.02;
            if (beyondRounding && !(IsBlackStrip(decoded, before) && IsBlackStrip(decoded, after)))
                return std::nullopt;
            decoded = decoded.copy(kept);
        }
        if (decoded.width() < neededSize.width() || decoded.height() < neededSize.height())
            return std::nullopt;
        if (decoded.size() != neededSize)
            decoded = decoded.scaled(neededSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return decoded;
    } catch (...) {
        return std::nullopt;
    }
}

LoadedImage ReadThumbnailUnguarded(const QString& path, QSize bounds) {
    LoadedImage loaded;
    QFile file;
    loaded.result = OpenPhotoFile(path, file);
    if (!loaded.result)
        return loaded;

    // The embedded thumbnail only makes sense where cameras put one: JPEG and TIFF.
    const QByteArray byName = FormatForFileName(path);
    if (byName == "jpeg" || byName == "tiff") {
        QImageReader header(&file, byName);
        header.setDecideFormatFromContent(false);
        const QSize size = header.size();
        if (size.isValid() && !ExceedsMaxPixels(size)) {
            const auto orientation = OrientationOf(header, path);
            const bool quarterTurn = orientation & QImageIOHandler::TransformationRotate90;
            const QSize fileBounds = quarterTurn ? bounds.transposed() : bounds;
            const QSize needed = size.width() > fileBounds.width() || size.height() > fileBounds.height()
                                     ? size.scaled(fileBounds, Qt::KeepAspectRatio).expandedTo(QSize(1, 1))
                                     : size;
            if (std::optional<QImage> thumb = ExifThumbnail(path, size, needed)) {
                DecodeResult decoded;
                decoded.attempt = Attempt::Decoded;
                decoded.image = std::move(*thumb);
                decoded.orientation = orientation;
                decoded.sizeInFile = size;
                LoadedImage shown = Finish(std::move(decoded), path);
                shown.embedded = true;
                return shown;
            }
        }
    }
    DecodeOptions options;
    options.scaleToFit = bounds;
    options.requireComplete = false;  // a cut-off photo may still show its top part
    return Finish(DecodeFile(file, path, options), path);
}

}  // namespace

LoadedImage ReadImage(const QString& path) { return ReadImage(path, 0); }

LoadedImage ReadImage(const QString& path, int reducedLongestSide) {
    LoadedImage loaded;
    QFile file;
    loaded.result = OpenPhotoFile(path, file);
    if (!loaded.result)
        return loaded;
    DecodeOptions options;
    options.reduceTowardsLongestSide = std::max(reducedLongestSide, 0);
    DecodeResult decoded = DecodeFile(file, path, options);
    QByteArray icc = decoded.icc.value_or(QByteArray());
    if (decoded.attempt == Attempt::Decoded && !decoded.icc)
        icc = decoded.image.colorSpace().isValid() ? decoded.image.colorSpace().iccProfile() : StoredProfile(path);
    loaded = Finish(std::move(decoded), path);
    if (!loaded.result || loaded.image.isNull())
        return loaded;
    // Its pixels are R,G,B now: a grey profile says the same in RGB.
    if (IsReadableProfileOf(icc, "GRAY")) {
        const QColorSpace asRgb = QColorSpace::fromIccProfile(RgbProfileForGrey(icc));
        if (asRgb.isValid())
            loaded.image.setColorSpace(asRgb);
    }
    loaded.iccProfile = icc;
    return loaded;
}

LoadedImage ReadThumbnail(const QString& path, QSize bounds) {
    try {
        if (bounds.isEmpty()) {
            LoadedImage loaded;
            loaded.result = Failure(QStringLiteral("Für „%1“ wurde keine Vorschaugröße angegeben.").arg(ForDisplay(path)));
            return loaded;
        }
        return ReadThumbnailUnguarded(path, bounds);
    } catch (...) {
        LoadedImage loaded;
        loaded.result = Failure(QStringLiteral("Die Datei „%1“ kann nicht gelesen werden.").arg(ForDisplay(path)));
        return loaded;
    }
}

}  // namespace bildsiegel::imaging
