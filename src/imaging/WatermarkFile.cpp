/*
 * Vets the watermark path with stat before any read, turns that verdict into the end of a German
 * sentence, and loads the file into the engine's Image. LoadWatermark runs CheckWatermarkFile
 * first, then ReadImage, then copies through ViewOf. So a missing, special or inaccessible path is
 * refused before it is opened.
 */
#include "imaging/WatermarkFile.h"

#include "imaging/EngineView.h"
#include "imaging/ImageReader.h"
#include "imaging/MarkColours.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <cerrno>

namespace bildsiegel::imaging {

Problem CheckWatermarkFile(const QString& path) {
    struct stat info {};
    // stat follows links, so a link to a regular file passes. errno is saved at once, before
    // anything can change it.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        const int error = errno;
        // A missing entry or a path component that is not a folder counts as missing. Other errors
        // keep their errno for the message.
        if (error == ENOENT || error == ENOTDIR)
            return {ProblemCode::WatermarkMissing, path};
        return {ProblemCode::WatermarkInaccessible, path, error};
    }
    if (S_ISREG(info.st_mode))
        return {};
    if (S_ISDIR(info.st_mode))
        return {ProblemCode::WatermarkIsFolder, path};
    if (S_ISFIFO(info.st_mode))
        return {ProblemCode::WatermarkIsPipe, path};
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return {ProblemCode::WatermarkIsDevice, path};
    return {ProblemCode::WatermarkNotRegularFile, path};
}

// Example: for the sentence "Das Bildsiegel „x.png“ gibt es nicht." the search finds „x.png“ with
// its trailing space, mid takes what follows, and chop drops the final full stop, leaving "gibt es
// nicht".
QString WatermarkFileProblem(const QString& path) {
    const Problem problem = CheckWatermarkFile(path);
    if (problem.isNone())
        return {};
    // The sentence is "Das Bildsiegel „<path>“ <end>.": its end is what follows the name.
    const QString sentence = Result::failure(problem).message;
    const QString name = QStringLiteral("„%1“ ").arg(QDir::toNativeSeparators(path));
    QString end = sentence.mid(sentence.indexOf(name) + name.size());
    end.chop(1);
    return end;
}

Result LoadWatermark(const QString& path, Image& watermark, std::string* colourProfile) {
    if (Problem problem = CheckWatermarkFile(path); !problem.isNone())
        return Result::failure(std::move(problem));
    LoadedImage loaded = ReadImage(path);
    // An image that cannot be viewed as an engine image is also unreadable. A cause is attached
    // only when ReadImage itself failed.
    if (!loaded.result || !ViewableAsEngineImage(loaded.image)) {
        Problem problem{ProblemCode::WatermarkUnreadable, path};
        if (!loaded.result)
            problem.cause = std::make_shared<const Problem>(loaded.result.problem);
        return Result::failure(std::move(problem));
    }
    if (colourProfile)
        *colourProfile = WatermarkProfileOf(loaded.image.colorSpace());
    watermark = Image::copyOf(ViewOf(loaded.image));
    // An empty copy is reported as too large for memory.
    if (watermark.empty())
        return Result::failure(Problem{ProblemCode::WatermarkTooLarge, path});
    return Result::success();
}

}  // namespace bildsiegel::imaging
