// Writing finished photographs: the exact name, the format by extension, never over
// anything that holds the name, nothing left behind on failure, and the metadata that
// belongs to the photograph.

#include "Fixtures.h"
#include "imaging/ImageReader.h"
#include "imaging/ImageWriter.h"
#include "imaging/SystemErrors.h"

#include <gtest/gtest.h>

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <latch>
#include <thread>
#include <vector>

namespace bildsiegel::imaging {
namespace {

using namespace testing;

// Each test gets its own temporary folder. Path names a file inside it, and Photo is a flat 64x48
// image of one colour.
class WriterTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir_.filePath(name); }
    static QImage Photo(QRgb colour = qRgb(30, 60, 90)) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }
    QTemporaryDir dir_;
};

// Only the file name of the source path is kept and joined to the folder. A trailing slash is not
// doubled, and the root folder gives "/a b.jpeg".
TEST(OutputPathTest, JoinsFolderAndFileName) {
    EXPECT_EQ(OutputPathFor("/out", "/photos/IMG_1.JPG"), "/out/IMG_1.JPG");
    EXPECT_EQ(OutputPathFor("/out/", "/photos/IMG_1.JPG"), "/out/IMG_1.JPG");
    EXPECT_EQ(OutputPathFor("/", "/photos/a b.jpeg"), "/a b.jpeg");
    EXPECT_EQ(OutputPathFor("/out", "relative/x.png"), "/out/x.png");
}

TEST_F(WriterTest, CapitalExtensionKeepsItsNameAndIsJpegAtQuality92) {
    const QString path = Path(QStringLiteral("IMG_0001.JPG"));
    const WriteReport report = WriteImageNoOverwrite(Photo(), path);
    ASSERT_EQ(report.outcome, WriteOutcome::Written) << report.result.message.toStdString();
    EXPECT_TRUE(report.result);
    // The listing includes hidden files, so a temporary left beside the output would show up here.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"IMG_0001.JPG"});
    QImageReader reader(path);
    // The format is decided from the bytes, not from the .JPG extension, so this proves the
    // content is really JPEG.
    reader.setDecideFormatFromContent(true);
    EXPECT_EQ(reader.format(), "jpeg");

    // libjpeg scales its base luminance table (first entry 16) by 200 - 2 * quality
    // percent: 3 at quality 92, 8 at Qt's default of 75.
    const QByteArray bytes = ReadBytes(path);
    // In a DQT segment, FF DB is followed by a 2-byte length and a precision/table-id byte, so the
    // first table entry is at dqt+5. libjpeg computes (16*16+50)/100 = 3 at quality 92. The index
    // is above 0 because the SOI marker sits at 0.
    const int dqt = bytes.indexOf("\xFF\xDB");
    ASSERT_GT(dqt, 0);
    EXPECT_EQ(static_cast<unsigned char>(bytes[dqt + 5]), 3);
}

TEST_F(WriterTest, EveryOfferedFormatRoundTrips) {
    // "PNG" checks that an upper-case extension is recognised too. The colour tolerance of 6
    // allows for lossy JPEG and WebP.
    for (const char* extension : {"jpg", "jpeg", "png", "tif", "tiff", "webp", "bmp", "PNG"}) {
        SCOPED_TRACE(extension);
        const QString path = Path(QStringLiteral("photo.") + QLatin1String(extension));
        ASSERT_EQ(WriteImageNoOverwrite(Photo(qRgb(200, 40, 40)), path).outcome, WriteOutcome::Written);
        const LoadedImage back = ReadImage(path);
        ASSERT_TRUE(back.result) << back.result.message.toStdString();
        EXPECT_EQ(back.image.size(), QSize(64, 48));
        EXPECT_TRUE(Near(back.image.pixel(10, 10), qRgb(200, 40, 40), 6));
    }
}

enum class Occupant { File, Folder, DanglingLink, LinkToFile };

class WriterOccupiedTest : public WriterTest, public ::testing::WithParamInterface<Occupant> {};

// Each occupant is set up so that writing through it would show. A link to a file would overwrite
// other.dat, and a dangling link would create "nowhere". Both are checked afterwards.
TEST_P(WriterOccupiedTest, ATakenNameIsNeverOverwritten) {
    const QString path = Path(QStringLiteral("taken.jpg"));
    const QString other = Path(QStringLiteral("other.dat"));
    WriteBytes(other, "other file");
    switch (GetParam()) {
    case Occupant::File: WriteBytes(path, "precious"); break;
    case Occupant::Folder: QDir(dir_.path()).mkdir(QStringLiteral("taken.jpg")); break;
    case Occupant::DanglingLink: QFile::link(Path(QStringLiteral("nowhere")), path); break;
    case Occupant::LinkToFile: QFile::link(other, path); break;
    }
    // The occupant's type is recorded first, so the checks below can see that a link or folder was
    // not replaced by a regular file.
    const QFileInfo before(path);

    const WriteReport report = WriteImageNoOverwrite(Photo(), path);
    EXPECT_EQ(report.outcome, WriteOutcome::AlreadyExists);
    const QFileInfo after(path);
    EXPECT_EQ(after.isSymLink(), before.isSymLink());
    EXPECT_EQ(after.isDir(), before.isDir());
    // Only a regular file has contents to compare; the folder and links are covered by the type
    // checks.
    if (GetParam() == Occupant::File) {
        EXPECT_EQ(ReadBytes(path), "precious");
    }
    EXPECT_EQ(ReadBytes(other), "other file");
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("nowhere"))));
    // The writer's temporary must be removed even when the final step finds the name taken.
    EXPECT_TRUE(LeftoverTemporaries(dir_.path()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Occupants, WriterOccupiedTest,
                         ::testing::Values(Occupant::File, Occupant::Folder, Occupant::DanglingLink,
                                           Occupant::LinkToFile));

// The check before encoding cannot decide a race; the move at the end must.
TEST_F(WriterTest, OfSeveralWritersToOneNameExactlyOneWins) {
    constexpr int kWriters = 8;
    const QString path = Path(QStringLiteral("race.png"));
    std::vector<QImage> images;
    for (int i = 0; i < kWriters; ++i) {
        // A width of 400+i and a red value of i*30 (up to 210) identify which writer's file ended
        // up at the path.
        QImage image(400 + i, 300, QImage::Format_RGB32);  // each writer's file is recognisable
        image.fill(qRgb(i * 30, 0, 0));
        images.push_back(image);
    }
    std::vector<WriteReport> reports(kWriters);
    // The latch releases all eight threads together, so their writes overlap as much as possible.
    std::latch start(kWriters);
    std::vector<std::thread> threads;
    for (int i = 0; i < kWriters; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            reports[i] = WriteImageNoOverwrite(images[i], path);
        });
    for (auto& thread : threads)
        thread.join();

    // -1 means no winner yet. A second Written report trips the EXPECT inside the loop.
    int winner = -1;
    for (int i = 0; i < kWriters; ++i) {
        if (reports[i].outcome == WriteOutcome::Written) {
            EXPECT_EQ(winner, -1) << "two writers reported Written";
            winner = i;
        } else {
            // A loser must report AlreadyExists, not Failed.
            EXPECT_EQ(reports[i].outcome, WriteOutcome::AlreadyExists) << reports[i].result.message.toStdString();
        }
    }
    ASSERT_GE(winner, 0);
    const LoadedImage back = ReadImage(path);
    ASSERT_TRUE(back.result);
    // The file on disk must be the one whose writer reported Written.
    EXPECT_EQ(back.image.width(), 400 + winner);
    EXPECT_EQ(qRed(back.image.pixel(5, 5)), winner * 30);
    EXPECT_TRUE(LeftoverTemporaries(dir_.path()).isEmpty());
}

// target builds the path inside the test folder, and reasonWord is the German fragment the message
// must contain.
struct FailureCase {
    const char* name;
    QString (*target)(const QString& dir);
    const char* reasonWord;
};

class WriterFailureTest : public WriterTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(WriterFailureTest, FailsWithAGermanMessageAndLeavesNothing) {
    // This regular file makes the under_a_file case a path that runs through a file instead of a
    // folder.
    WriteBytes(Path(QStringLiteral("plain-file")), "x");
    const QString target = GetParam().target(dir_.path());
    const WriteReport report = WriteImageNoOverwrite(Photo(), target);
    EXPECT_EQ(report.outcome, WriteOutcome::Failed);
    EXPECT_FALSE(report.result);
    // The message must name the target's file name, besides the reason checked next.
    EXPECT_TRUE(report.result.message.contains(QFileInfo(target).fileName())) << report.result.message.toStdString();
    EXPECT_TRUE(report.result.message.contains(QString::fromUtf8(GetParam().reasonWord)))
        << report.result.message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(LeftoverTemporaries(dir_.path()).isEmpty());
}

// The cases are a missing folder, a path through a regular file, and three unsupported names:
// .gif, an unknown extension and no extension.
INSTANTIATE_TEST_SUITE_P(
    Targets, WriterFailureTest,
    ::testing::Values(
        FailureCase{"missing_folder", [](const QString& d) { return d + "/missing/out.jpg"; }, "existiert nicht"},
        FailureCase{"under_a_file", [](const QString& d) { return d + "/plain-file/out.jpg"; }, "kein Ordner"},
        FailureCase{"gif", [](const QString& d) { return d + "/out.gif"; }, "nicht unterstützt"},
        FailureCase{"unknown_extension", [](const QString& d) { return d + "/out.xyz"; }, "nicht unterstützt"},
        FailureCase{"no_extension", [](const QString& d) { return d + "/out"; }, "nicht unterstützt"}),
    [](const auto& test) { return std::string(test.param.name); });

// A null QImage is refused, and no file with its name appears.
TEST_F(WriterTest, AnEmptyImageIsNotWritten) {
    const WriteReport report = WriteImageNoOverwrite(QImage(), Path(QStringLiteral("empty.jpg")));
    EXPECT_EQ(report.outcome, WriteOutcome::Failed);
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("empty.jpg"))));
}

TEST_F(WriterTest, AReadOnlyFolderFailsWithoutLeavingAnything) {
    const QString folder = Path(QStringLiteral("readonly"));
    QDir(dir_.path()).mkdir(QStringLiteral("readonly"));
    // The folder is left readable and searchable but not writable by its owner.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Root ignores permission bits, so if the probe can be created the folder is made writable
    // again and the test is skipped.
    QFile probe(folder + QStringLiteral("/probe"));
    if (probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        GTEST_SKIP() << "running as root: a read-only folder is still writable (the missing-folder and "
                        "under-a-file cases cover the failure path)";
    }
    const WriteReport report = WriteImageNoOverwrite(Photo(), folder + QStringLiteral("/out.jpg"));
    // Permissions are restored before the checks so the temporary folder can still be deleted
    // afterwards.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(report.outcome, WriteOutcome::Failed);
    EXPECT_TRUE(report.result.message.contains(QStringLiteral("Schreibberechtigung"))) << report.result.message.toStdString();
    // The listing includes hidden entries, so a leftover temporary would also fail this check.
    EXPECT_TRUE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

// A folder no file can be created in, even by root: immutable where the file system
// allows it (root ignores permission bits), else without write permission. Empty when
// neither can be arranged here.
class LockedFolder {
public:
    // A non-root user is locked out by permission bits alone. For root, the folder's immutable
    // flag is set through an O_DIRECTORY descriptor, and locked_ is true only if that ioctl
    // succeeds.
    explicit LockedFolder(const QString& path) : path_(path) {
        QDir().mkpath(path);
        if (::geteuid() != 0) {
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            locked_ = true;
            return;
        }
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            locked_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
        }
    }
    // The destructor clears the immutable flag through the kept descriptor and gives the owner
    // full rights back, so the temporary folder can be removed.
    ~LockedFolder() {
        if (fd_ >= 0) {
            int flags = 0;
            if (::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
            }
            ::close(fd_);
        }
        QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    bool locked() const { return locked_; }

private:
    QString path_;
    int fd_ = -1;
    bool locked_ = false;
};

// The check covers, in order, a writable folder, a missing path, a regular file and a locked
// folder. The last is skipped where it cannot be set up.
TEST_F(WriterTest, TheOutputFolderIsCheckedOnceWithAGermanReason) {
    EXPECT_TRUE(CheckOutputFolder(dir_.path()));
    EXPECT_TRUE(LeftoverTemporaries(dir_.path()).isEmpty());  // the probe is gone

    const Result missing = CheckOutputFolder(Path(QStringLiteral("gone")));
    EXPECT_FALSE(missing);
    EXPECT_TRUE(missing.message.contains(QStringLiteral("existiert nicht"))) << missing.message.toStdString();

    WriteBytes(Path(QStringLiteral("file")), "x");
    const Result file = CheckOutputFolder(Path(QStringLiteral("file")));
    EXPECT_FALSE(file);
    EXPECT_TRUE(file.message.contains(QStringLiteral("kein Ordner"))) << file.message.toStdString();

    const LockedFolder locked(Path(QStringLiteral("locked")));
    if (!locked.locked())
        GTEST_SKIP() << "this file system can make no folder unwritable for root";
    const Result unwritable = CheckOutputFolder(Path(QStringLiteral("locked")));
    EXPECT_FALSE(unwritable);
    EXPECT_TRUE(unwritable.message.contains(QStringLiteral("keine Schreibberechtigung"))) << unwritable.message.toStdString();
}

// What a killed run leaves is removed once it is old and nobody holds it; nothing else is.
TEST_F(WriterTest, OnlyOldUnheldTemporariesAreRemoved) {
    // The helper writes a file and sets both its access and modification times ageSeconds into the
    // past, without following links.
    const auto make = [this](const char* name, int ageSeconds) {
        const QString path = Path(QString::fromLatin1(name));
        WriteBytes(path, "left over");
        const struct timespec times[2] = {{std::time(nullptr) - ageSeconds, 0}, {std::time(nullptr) - ageSeconds, 0}};
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW);
        return path;
    };
    // Sixty seconds past kStaleTemporarySeconds keeps the "old" files clearly beyond the
    // threshold.
    const int old = kStaleTemporarySeconds + 60;
    make(".bildsiegel-AbCdE12345.tmp", old);             // stale: removed
    make(".bildsiegel-fresh12345.tmp", 10);              // being written without a lock
    const QString held = make(".bildsiegel-held123456.tmp", old);
    make(".bildsiegel-short.tmp", old);                  // not our pattern
    make("photo.tmp", old);
    make(".bildsiegel-target1234.tmp.jpg", old);
    make("target", old);
    // The link's name fits the pattern, but it is a symbolic link and must be kept, as must its
    // target.
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("target")), Path(QStringLiteral(".bildsiegel-link123456.tmp"))));
    const int holder = ::open(QFile::encodeName(held).constData(), O_RDWR);
    // flock locks belong to an open file description, so this lock also blocks the remover's own
    // open of the file inside the same process.
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);  // as a writer in another process holds it

    // Only .bildsiegel-AbCdE12345.tmp is both old, unheld and of the pattern.
    EXPECT_EQ(RemoveStaleTemporaries(dir_.path()), 1);
    ::close(holder);
    // Sorted by name, the listing must hold every other file, including the held one.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                          QDir::Name),
              (QStringList{".bildsiegel-fresh12345.tmp", ".bildsiegel-held123456.tmp", ".bildsiegel-link123456.tmp",
                           ".bildsiegel-short.tmp", ".bildsiegel-target1234.tmp.jpg", "photo.tmp", "target"}));
    // Closing the descriptor released the lock, so the held file is now the one stale temporary.
    EXPECT_EQ(RemoveStaleTemporaries(dir_.path()), 1);  // released now
}

// No English system text in a message: the errno values the writer can meet have German
// reasons, and an unexpected one is named by its symbol.
TEST(SystemErrorsTest, EveryErrnoTheWriterMeetsHasAGermanReason) {
    for (const int error : {EACCES, EPERM, ENOSPC, EDQUOT, EROFS, ENOENT, ENOTDIR, EISDIR, ENAMETOOLONG, EIO, EFBIG,
                            ELOOP, EMFILE, ENFILE, ENOMEM, EXDEV, EEXIST, ENOTEMPTY, EMLINK, EBUSY, ETXTBSY, EAGAIN,
                            EINTR, EINVAL, EBADF, EPIPE, ENXIO, ENODEV, ENOSYS, EOPNOTSUPP, ENOLCK, ESTALE, ETIMEDOUT,
                            ENOTCONN, EOVERFLOW, EUCLEAN, EREMOTEIO}) {
        SCOPED_TRACE(error);
        const QString reason = detail::ReasonForErrno(error, detail::Access::Writing);
        // A reason must contain neither the generic fallback word nor the system's own strerror
        // text.
        EXPECT_FALSE(reason.contains(QLatin1String("Systemfehler"))) << reason.toStdString();
        EXPECT_FALSE(reason.contains(QString::fromLocal8Bit(std::strerror(error)))) << reason.toStdString();
    }
    EXPECT_EQ(detail::ReasonForErrno(EXDEV, detail::Access::Writing),
              QStringLiteral("die Datei kann nicht zwischen zwei Datenträgern verschoben werden"));
    // An errno without a German text falls back to its number and symbol name. EDOM is 33 on
    // Linux.
    EXPECT_EQ(detail::ReasonForErrno(EDOM, detail::Access::Writing), QStringLiteral("Systemfehler 33 (EDOM)"));
}

// A camera photo as the writer sees it: Exif with an orientation and a thumbnail, IPTC,
// XMP (with its own orientation) and an RGB profile.
QByteArray CameraJpeg(const QImage& stored) {
    // The photo is tagged with a Display P3 colour space, which the output's profile is later
    // checked against.
    QImage withProfile = stored;
    withProfile.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    // The yellow 160x120 thumbnail stands apart from the photo's pixels.
    QImage thumbnail(160, 120, QImage::Format_RGB32);
    thumbnail.fill(Qt::yellow);
    const QByteArray thumbJpeg = Encode(thumbnail, "jpeg", 80);
    return EditMetadata(Encode(withProfile, "jpeg", 95), [&](Exiv2::Image& image) {
        Exiv2::ExifData exif;
        exif["Exif.Image.Make"] = "Bildsiegel Testkamera";
        // Orientation 6, and pixel dimensions of the stored (not yet turned) image, both of which
        // the writer must correct.
        exif["Exif.Image.Orientation"] = uint16_t(6);
        exif["Exif.Photo.PixelXDimension"] = uint32_t(stored.width());
        exif["Exif.Photo.PixelYDimension"] = uint32_t(stored.height());
        exif["Exif.Photo.DateTimeOriginal"] = "2024:05:01 12:00:00";
        Exiv2::ExifThumb(exif).setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(thumbJpeg.constData()),
                                                thumbJpeg.size());
        image.setExifData(exif);
        Exiv2::IptcData iptc;
        iptc["Iptc.Application2.Caption"] = "Sonnenuntergang";
        image.setIptcData(iptc);
        Exiv2::XmpData xmp;
        xmp["Xmp.dc.creator"] = "Erika Mustermann";
        // The XMP orientation repeats the Exif one, so a stale value could survive in either
        // place.
        xmp["Xmp.tiff.Orientation"] = "6";
        image.setXmpData(xmp);
    });
}

// The image must be 48x32 with red in the top-left quarter and white in the bottom-right, within a
// tolerance of 20.
void ExpectQuadrantsRoughly(const QImage& image) {
    ASSERT_EQ(image.size(), QSize(48, 32));
    EXPECT_TRUE(Near(image.pixel(12, 8), qRgb(255, 0, 0), 20));
    EXPECT_TRUE(Near(image.pixel(36, 24), qRgb(255, 255, 255), 20));
}

struct Metadata {
    Exiv2::ExifData exif;
    Exiv2::IptcData iptc;
    Exiv2::XmpData xmp;
    QByteArray icc;
};

// The file's metadata is read through exiv2. icc stays empty when the file defines no profile.
Metadata MetadataOf(const QString& path) {
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    image->readMetadata();
    Metadata m{image->exifData(), image->iptcData(), image->xmpData(), {}};
    if (image->iccProfileDefined())
        m.icc = QByteArray(reinterpret_cast<const char*>(image->iccProfile()->pData_), int(image->iccProfile()->size_));
    return m;
}

std::string Exif(const Metadata& m, const char* key) {
    const auto it = m.exif.findKey(Exiv2::ExifKey(key));
    return it == m.exif.end() ? std::string("<none>") : it->toString();
}

class WriterMetadataTest : public WriterTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(WriterMetadataTest, KeepsExifIptcXmpAndProfileButNotOrientationOrThumbnail) {
    const QString source = Path(QStringLiteral("source.jpg"));
    // The source is stored turned for orientation 6, so ReadImage must return it upright at 48x32.
    WriteBytes(source, CameraJpeg(StoredForOrientation(Quadrants(), 6)));
    const LoadedImage photo = ReadImage(source);
    ASSERT_TRUE(photo.result);
    ASSERT_EQ(photo.image.size(), QSize(48, 32));

    const QString target = Path(QStringLiteral("out.") + QLatin1String(GetParam()));
    const WriteReport report = WriteImageNoOverwrite(photo.image, target, source);
    ASSERT_EQ(report.outcome, WriteOutcome::Written) << report.result.message.toStdString();
    EXPECT_TRUE(report.metadataWarning.isEmpty()) << report.metadataWarning.toStdString();

    const Metadata out = MetadataOf(target);
    EXPECT_EQ(Exif(out, "Exif.Image.Make"), "Bildsiegel Testkamera");
    EXPECT_EQ(Exif(out, "Exif.Photo.DateTimeOriginal"), "2024:05:01 12:00:00");
    // The pixels are written upright, so the orientation must say 1 and the pixel dimensions must
    // give the upright 48x32.
    EXPECT_EQ(Exif(out, "Exif.Image.Orientation"), "1");
    EXPECT_EQ(Exif(out, "Exif.Photo.PixelXDimension"), "48");
    EXPECT_EQ(Exif(out, "Exif.Photo.PixelYDimension"), "32");
    EXPECT_EQ(Exiv2::ExifThumbC(out.exif).copy().size_, 0) << "thumbnail shows the unmarked photo";
    if (GetParam() == std::string("webp")) {  // no IPTC in WebP: its XMP twin instead
        const auto description = out.xmp.findKey(Exiv2::XmpKey("Xmp.dc.description"));
        ASSERT_NE(description, out.xmp.end());
        EXPECT_NE(description->toString().find("Sonnenuntergang"), std::string::npos);
    } else {
        const auto caption = out.iptc.findKey(Exiv2::IptcKey("Iptc.Application2.Caption"));
        ASSERT_NE(caption, out.iptc.end());
        EXPECT_EQ(caption->toString(), "Sonnenuntergang");
    }
    const auto creator = out.xmp.findKey(Exiv2::XmpKey("Xmp.dc.creator"));
    ASSERT_NE(creator, out.xmp.end());
    EXPECT_EQ(creator->toString(), "Erika Mustermann");
    const auto xmpOrientation = out.xmp.findKey(Exiv2::XmpKey("Xmp.tiff.Orientation"));
    // XMP orientation may be left out, but if it is present it must agree with the Exif value.
    if (xmpOrientation != out.xmp.end()) {
        EXPECT_EQ(xmpOrientation->toString(), "1");
    }
    ASSERT_FALSE(out.icc.isEmpty());
    EXPECT_EQ(QColorSpace::fromIccProfile(out.icc), QColorSpace(QColorSpace::DisplayP3));

    // And the pixels stay upright: the reader must not turn them again.
    const LoadedImage back = ReadImage(target);
    ASSERT_TRUE(back.result);
    EXPECT_EQ(back.image.size(), QSize(48, 32));
    // The point (36, 8) lies in the top-right quarter, which is green only when the image is
    // upright.
    EXPECT_TRUE(Near(back.image.pixel(36, 8), qRgb(0, 255, 0), 20));
    EXPECT_EQ(back.image.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
}


// A picture that lost its colour space on the way (made from the engine's buffer)
// still gets the source's profile, once.
TEST_P(WriterMetadataTest, TakesTheProfileFromTheSourceWhenTheImageHasNone) {
    const QString source = Path(QStringLiteral("source.jpg"));
    WriteBytes(source, CameraJpeg(Quadrants()));
    QImage plain = Quadrants();
    // Quadrants() carries no colour space, so the profile can only come from the source file.
    ASSERT_FALSE(plain.colorSpace().isValid());
    const QString target = Path(QStringLiteral("out.") + QLatin1String(GetParam()));
    ASSERT_EQ(WriteImageNoOverwrite(plain, target, source).outcome, WriteOutcome::Written);
    const Metadata out = MetadataOf(target);
    EXPECT_EQ(QColorSpace::fromIccProfile(out.icc), QColorSpace(QColorSpace::DisplayP3));
    EXPECT_EQ(ReadImage(target).image.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
    if (GetParam() == std::string("jpg")) {
        // "ICC_PROFILE" marks each ICC segment in a JPEG, so a count of one means the profile was
        // embedded only once.
        EXPECT_EQ(ReadBytes(target).count("ICC_PROFILE"), 1);
    }
}

// A TIFF's Exif holds the layout of its own pixel data (strips, samples); carried into
// another file it would describe data that is not there.
TEST_P(WriterMetadataTest, ATiffSourceGivesItsTagsButNotItsLayout) {
    const QString camera = Path(QStringLiteral("camera.jpg"));
    WriteBytes(camera, CameraJpeg(StoredForOrientation(Quadrants(), 6)));
    const QString tiff = Path(QStringLiteral("source.tif"));
    // A TIFF with the camera's metadata is made first, and the next line checks that its Exif
    // really holds strip offsets.
    ASSERT_EQ(WriteImageNoOverwrite(ReadImage(camera).image, tiff, camera).outcome, WriteOutcome::Written);
    ASSERT_NE(Exif(MetadataOf(tiff), "Exif.Image.StripOffsets"), "<none>");

    const QString target = Path(QStringLiteral("out.") + QLatin1String(GetParam()));
    const WriteReport report = WriteImageNoOverwrite(ReadImage(tiff).image, target, tiff);
    ASSERT_EQ(report.outcome, WriteOutcome::Written) << report.result.message.toStdString();
    EXPECT_TRUE(report.metadataWarning.isEmpty()) << report.metadataWarning.toStdString();
    const Metadata out = MetadataOf(target);
    EXPECT_EQ(Exif(out, "Exif.Image.Make"), "Bildsiegel Testkamera");
    // A TIFF target has strip offsets of its own, so the check applies only to the other formats.
    if (GetParam() != std::string("tif")) {
        EXPECT_EQ(Exif(out, "Exif.Image.StripOffsets"), "<none>");
    }
    const LoadedImage back = ReadImage(target);
    ASSERT_TRUE(back.result) << back.result.message.toStdString();
    ExpectQuadrantsRoughly(back.image);
}

// These are the four output formats that carry the metadata checked above.
INSTANTIATE_TEST_SUITE_P(Formats, WriterMetadataTest, ::testing::Values("jpg", "png", "tif", "webp"));

// The pixels come through the profile into sRGB (ColourModelsTest), and say so.
TEST_F(WriterTest, ACmykProfileNeverReachesTheRgbOutput) {
    const QString source = Path(QStringLiteral("cmyk.jpg"));
    // A CMYK JPEG is given a bare profile; bytes 16-19 of an ICC header hold its colour-space
    // signature.
    WriteBytes(source, WithIccSegment(ReadBytes(DataPath(QStringLiteral("cmyk.jpg"))), BareIccProfile("CMYK")));
    ASSERT_EQ(MetadataOf(source).icc.mid(16, 4), "CMYK");
    const LoadedImage photo = ReadImage(source);
    ASSERT_TRUE(photo.result) << photo.result.message.toStdString();

    const QString target = Path(QStringLiteral("out.jpg"));
    ASSERT_EQ(WriteImageNoOverwrite(photo.image, target, source).outcome, WriteOutcome::Written);
    const QByteArray icc = MetadataOf(target).icc;
    // The output's profile must be RGB and match sRGB, the space the pixels were converted into.
    EXPECT_EQ(icc.mid(16, 4), "RGB ");
    EXPECT_EQ(QColorSpace::fromIccProfile(icc), QColorSpace(QColorSpace::SRgb));
}

// A BMP source has no metadata and must give no warning.
TEST_F(WriterTest, AMetadataSourceWithoutMetadataOrOfAnotherKindIsFine) {
    const QString bmpSource = Path(QStringLiteral("source.bmp"));
    WriteBytes(bmpSource, Encode(Quadrants(), "bmp"));
    const WriteReport fromBmp = WriteImageNoOverwrite(Quadrants(), Path(QStringLiteral("a.jpg")), bmpSource);
    EXPECT_EQ(fromBmp.outcome, WriteOutcome::Written);
    EXPECT_TRUE(fromBmp.metadataWarning.isEmpty()) << fromBmp.metadataWarning.toStdString();

    // Qt reads it by content; exiv2 knows no such type.
    const QString ppmSource = Path(QStringLiteral("really-a-ppm.jpg"));
    WriteBytes(ppmSource, Encode(Quadrants(), "ppm"));
    const WriteReport fromPpm = WriteImageNoOverwrite(Quadrants(), Path(QStringLiteral("c.jpg")), ppmSource);
    EXPECT_EQ(fromPpm.outcome, WriteOutcome::Written);
    EXPECT_TRUE(fromPpm.metadataWarning.isEmpty()) << fromPpm.metadataWarning.toStdString();

    const QString junk = Path(QStringLiteral("junk.jpg"));
    // The file starts as a JPEG with an Exif segment of garbage and has no image data. The
    // explicit length keeps the embedded zero bytes.
    WriteBytes(junk, QByteArray("\xFF\xD8\xFF\xE1\x00\x10" "Exif\0\0garbage!!", 22));
    const WriteReport fromJunk = WriteImageNoOverwrite(Quadrants(), Path(QStringLiteral("b.jpg")), junk);
    EXPECT_EQ(fromJunk.outcome, WriteOutcome::Written) << "a metadata problem must not lose the photo";
    // The photo written after a failed metadata read must still be readable.
    EXPECT_TRUE(ReadImage(Path(QStringLiteral("b.jpg"))).result);
}

}  // namespace
}  // namespace bildsiegel::imaging
