/*
 * Sets up exiv2 and opens files for it. EnsureExiv2Ready runs its setup once under std::call_once,
 * registering LockXmpToolkit with a static recursive mutex as the XMP toolkit's lock.
 * OpenExiv2File and ReadHeifTags call it before touching exiv2. OpenExiv2File may swap the file
 * for an in-memory repaired JPEG. ReadHeifTags gets a HEIF's blocks through HeifCodec and has
 * exiv2 parse them.
 */
#include "imaging/Exiv2Support.h"

#include "imaging/JpegStructure.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <mutex>

namespace bildsiegel::imaging::detail {

namespace {

// `data` is the mutex handed over at initialisation. It is recursive, so nested lock calls from
// one thread do not deadlock.
void LockXmpToolkit(void* data, bool lock) {
    auto* mutex = static_cast<std::recursive_mutex*>(data);
    if (lock)
        mutex->lock();
    else
        mutex->unlock();
}

}  // namespace

void EnsureExiv2Ready() {
    static std::once_flag once;
    static std::recursive_mutex xmpMutex;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize(&LockXmpToolkit, &xmpMutex);
    });
}

Exiv2::Image::AutoPtr OpenExiv2File(const QString& path) {
    EnsureExiv2Ready();
    const std::string name = QFile::encodeName(path).toStdString();
    Exiv2::BasicIo::AutoPtr io(new Exiv2::FileIo(name));
    // A JPEG whose ICC chunks are misnumbered is read from a copy exiv2 can take whole;
    // otherwise it would drop every tag for the profile's sake.
    QFile file(path);
    // Only regular files that begin with the JPEG SOI bytes are checked for repair. Every other
    // file keeps the FileIo on its path.
    if (QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly) && file.peek(2) == QByteArray("\xFF\xD8", 2)) {
        if (const std::optional<QByteArray> repaired = WithIccChunksInStoredOrder(file)) {
            io.reset(new Exiv2::MemIo);
            io->write(reinterpret_cast<const Exiv2::byte*>(repaired->constData()), long(repaired->size()));
        }
    }
    // Unlike its other overloads, open(BasicIo) returns null for a type it does not know
    // (a PPM named .jpg, say) instead of throwing.
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(io);
    if (image.get() == nullptr)
        throw Exiv2::Error(Exiv2::kerFileContainsUnknownImageType, name);
    return image;
}

bool IsRgbIccProfile(const unsigned char* data, long size) {
    // The 128-byte ICC header must be present before its colour-space field at bytes 16–19 is
    // compared.
    return data != nullptr && size >= 128 && std::memcmp(data + 16, "RGB ", 4) == 0;
}

std::optional<HeifTags> ReadHeifTags(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || HeifFormatOfContent(file.peek(64)).isEmpty())
        return std::nullopt;
    // Files over 1 GiB are refused before readAll loads them whole.
    if (file.size() > (qint64(1) << 30))
        throw Exiv2::Error(Exiv2::kerFailedToReadImageData);
    const std::optional<HeifMetadata> heif = ReadHeifMetadata(file.readAll());
    if (!heif)
        throw Exiv2::Error(Exiv2::kerFailedToReadImageData);
    EnsureExiv2Ready();
    HeifTags tags;
    tags.exifBlock = heif->exif;
    if (!heif->exif.isEmpty())
        Exiv2::ExifParser::decode(tags.exif, reinterpret_cast<const Exiv2::byte*>(heif->exif.constData()),
                                  uint32_t(heif->exif.size()));
    if (!heif->xmp.isEmpty() && Exiv2::XmpParser::decode(tags.xmp, heif->xmp.toStdString()) != 0)
        throw Exiv2::Error(Exiv2::kerFailedToReadImageData);
    tags.icc = heif->icc;
    tags.nclx = heif->nclx;
    return tags;
}

}  // namespace bildsiegel::imaging::detail
