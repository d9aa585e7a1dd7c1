// bildsiegel-cli: the batch run for scripts. One line per photograph on stdout (file name,
// tab, status); exit code 0 when every photograph was written or skipped, 1 when any
// failed or the lines could not be written, 2 when the call itself is wrong (nothing is
// processed then), 130 / 143 when SIGINT / SIGTERM cancelled the run. With --watch the run
// goes on, photo batch after photo batch, until such a signal ends it.

#include "batch/BatchRunner.h"
#include "batch/MemoryReuse.h"
#include "batch/OutputChoices.h"
#include "batch/PhotoReport.h"
#include "cli/CommandLine.h"
#include "cli/HotFolder.h"
#include "cli/PhotoInputs.h"
#include "cli/Progress.h"
#include "cli/Shard.h"
#include "imaging/SystemErrors.h"
#include "imaging/WatermarkFile.h"
#include "language/ProblemText.h"
#include "language/UiLanguage.h"
#include "preview/WatermarkSource.h"
#include "textmark/TextRenderer.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <pthread.h>
#include <unistd.h>

using namespace bildsiegel;
using bildsiegel::cli::CommandLine;

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitSignalBase = 128;  // the shell's convention: 128 + the signal's number

// False when the text did not reach the stream (a full disk, a closed pipe); errno says why.
bool PrintTo(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    errno = 0;
    const bool written = std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream) ==
                         static_cast<size_t>(bytes.size());
    return std::fflush(stream) == 0 && written;
}

// SIGINT and SIGTERM cancel the run instead of killing the process halfway through a
// photograph. They are blocked in every thread and taken by one thread of their own,
// which may call BatchRunner::cancel() where a signal handler could not.
class SignalCancel {
public:
    SignalCancel() {
        sigemptyset(&signals_);
        sigaddset(&signals_, SIGINT);
        sigaddset(&signals_, SIGTERM);
        // Before any other thread exists, so that all of them inherit the mask.
        pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
        std::thread([this] { waitForSignals(); }).detach();
    }

    // The signal that cancelled, or 0.
    int received() const { return received_.load(); }

    // Until a runner is attached for the first time nothing has been written, and a
    // signal ends the process at once (it may be waiting for a list on standard input).
    void attach(BatchRunner* runner) {
        std::lock_guard lock(mutex_);
        runner_ = runner;
        running_ = true;
    }

private:
    void waitForSignals() {
        for (;;) {
            int signal = 0;
            if (sigwait(&signals_, &signal) != 0)
                continue;
            int none = 0;
            received_.compare_exchange_strong(none, signal);
            std::lock_guard lock(mutex_);
            if (!running_)
                std::_Exit(kExitSignalBase + signal);
            if (runner_)
                runner_->cancel();
        }
    }

    sigset_t signals_{};
    std::atomic<int> received_{0};
    std::mutex mutex_;
    BatchRunner* runner_ = nullptr;
    bool running_ = false;
};

// A file name as one field of a line: a tab or a line break in the name would split the
// line a script reads, so control characters are written as escapes (\t, \n, \xHH).
QString OneField(const QString& name) {
    QString field;
    field.reserve(name.size());
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u != 0x7F) {
            field += c;
        } else if (u == u'\t') {
            field += QLatin1String("\\t");
        } else if (u == u'\n') {
            field += QLatin1String("\\n");
        } else if (u == u'\r') {
            field += QLatin1String("\\r");
        } else {
            field += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        }
    }
    return field;
}

// Keeps "12/480  ETA 0:41" on the last line of a terminal; where standard error is no
// terminal (a log, a pipe) it writes nothing, so scripts see only what they saw before.
class ProgressLine {
public:
    ProgressLine() : shown_(::isatty(STDERR_FILENO) == 1) { clock_.start(); }
    void show(int done, int total) {
        if (shown_)
            PrintTo(stderr, QLatin1Char('\r') + cli::ProgressText(done, total, clock_.elapsed()) + QLatin1String("\x1b[K"));
    }
    // Before anything else is written to the terminal, and at the end.
    void clear() {
        if (shown_)
            PrintTo(stderr, QStringLiteral("\r\x1b[K"));
    }

private:
    bool shown_;
    QElapsedTimer clock_;
};

bool ReadFileList(const QString& list, bool nullSeparated, QStringList& paths) {
    QFile file;
    const bool opened = list == QLatin1String("-") ? file.open(stdin, QIODevice::ReadOnly)
                                                    : (file.setFileName(list), file.open(QIODevice::ReadOnly));
    if (!opened)
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    paths = cli::SplitFileList(bytes, nullSeparated);
    return true;
}

int UsageError(const QString& message) {
    PrintTo(stderr, QStringLiteral("bildsiegel-cli: %1\n").arg(message) + cli::UsageHint());
    return kExitUsage;
}

}  // namespace

int main(int argc, char* argv[]) {
    KeepFreedMemoryForReuse();  // before any thread exists
    // Lives as long as the process: its thread may take a signal until the very end.
    static SignalCancel* const signalCancel = new SignalCancel;
    // A reader that went away (`| head`) is a write error to handle, not a reason to die
    // with a temporary file left behind.
    std::signal(SIGPIPE, SIG_IGN);
    // Text marks need Qt's fonts, which come with a GUI application; the tool never shows
    // a window, so it needs no display either.
    // Qt's own warnings about the desktop it runs without would only clutter the
    // tool's error output, which scripts read.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's own debug log (QT_LOGGING_RULES="bildsiegel.jpeg.debug=true") reaches
    // it only when asked for, as Qt passes on only the categories switched on.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        const bool ownLog = context.category && std::strncmp(context.category, "bildsiegel.", 11) == 0;
        if (ownLog)
            std::fprintf(stderr, "bildsiegel-cli: %s: %s\n", context.category, message.toLocal8Bit().constData());
        else if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "bildsiegel-cli: %s\n", message.toLocal8Bit().constData());
    });
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("bildsiegel-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BILDSIEGEL_VERSION));
    // Help and messages follow the desktop's language; the status words of the result
    // lines never do, since scripts read them.
    InstallTranslators(SystemUiLanguage());

    cli::CliOptions options = cli::ParseCommandLine(app.arguments().mid(1));
    if (options.help || options.version) {
        const QString text = options.help ? cli::UsageText()
                                          : QStringLiteral("bildsiegel-cli %1\n").arg(QCoreApplication::applicationVersion());
        // Asked for the text, a script must learn when it got none (a full disk, a closed pipe).
        if (!PrintTo(stdout, text) || std::fclose(stdout) != 0) {
            const int error = errno ? errno : EIO;
            PrintTo(stderr, CommandLine::tr("bildsiegel-cli: Der Text kann nicht ausgegeben werden: %1.\n")
                                .arg(imaging::detail::ReasonForErrno(error, imaging::detail::Access::Writing)));
            return kExitFailed;
        }
        return kExitOk;
    }
    if (!options.error.isEmpty())
        return UsageError(options.error);

    if (!options.savePreset.isEmpty()) {
        for (const PresetMark& mark : options.preset.marks) {
            const PresetWatermark& watermark = mark.watermark;
            if (watermark.kind == PresetWatermark::Kind::File)
                if (const imaging::Problem problem = imaging::CheckWatermarkFile(watermark.file); !problem.isNone())
                    return UsageError(ProblemText(problem));
        }
        if (const imaging::Result written = WritePreset(options.savePreset, options.preset); !written) {
            PrintTo(stderr, QStringLiteral("bildsiegel-cli: %1\n").arg(written.message));
            return kExitFailed;
        }
        return kExitOk;
    }

    BatchRequest& request = options.request;
    const QFileInfo output(request.outputFolder);
    if (!output.isDir())
        return UsageError(CommandLine::tr("Der Zielordner „%1“ existiert nicht oder ist kein Ordner.")
                              .arg(QDir::toNativeSeparators(request.outputFolder)));
    for (size_t i = 0; i < request.marks.size(); ++i) {
        MarkChoice& mark = request.marks[i];
        if (mark.text) {
            const textmark::TextMarkStyle& style = mark.text->style;
            if (const QString problem = textmark::FontProblem(style.family, style.styleName); !problem.isEmpty())
                return UsageError(QStringLiteral("--font: ") + problem);
        } else if (mark.file.isEmpty()) {
            const QString example =
                ExampleWatermarkPath(QCoreApplication::applicationDirPath(), options.preset.marks[i].watermark.example);
            if (!QFileInfo(example).isFile())
                return UsageError(CommandLine::tr("Das Beispiel-Bildsiegel „%1“ fehlt; bitte mit --watermark DATEI angeben.")
                                      .arg(QDir::toNativeSeparators(example)));
            mark.file = example;
        }
    }
    request.continueAfterError = true;
    request.display = false;  // nothing is shown, so the JPEG path makes no reduced copy

    QStringList inputs = options.inputs;
    for (const QString& list : options.fileLists) {
        QStringList listed;
        if (!ReadFileList(list, options.nullSeparated, listed))
            return UsageError(CommandLine::tr("Die Liste „%1“ kann nicht gelesen werden.")
                                  .arg(list == QLatin1String("-") ? CommandLine::tr("Standardeingabe")
                                                                  : QDir::toNativeSeparators(list)));
        inputs += listed;
    }
    cli::PhotoInputs photos;
    for (const QString& input : inputs)
        cli::AddInput(input, options.recursive, request.outputFolder, photos);
    const bool watching = !options.watchFolder.isEmpty();
    if (photos.files.isEmpty() && !watching)
        return UsageError(CommandLine::tr("Die angegebenen Ordner und Listen enthalten kein Foto."));
    if (watching)
        if (const QString problem = cli::HotFolderProblem(options.watchFolder, request.outputFolder); !problem.isEmpty())
            return UsageError(problem);
    // A shard without photos has nothing to do, which is no error: the other shards have them.
    if (options.shard)
        photos = cli::InShard(photos, *options.shard);

    int exitCode = kExitOk;
    // The report, opened before the first photograph so a wrong path costs no work.
    ReportFile reportFile;
    RunTotals reportTotals;
    if (!options.report.isEmpty()) {
        if (const int error = reportFile.open(options.report); error != 0) {
            PrintTo(stderr, CommandLine::tr("bildsiegel-cli: Der Bericht „%1“ kann nicht geschrieben werden: %2.\n")
                                .arg(QDir::toNativeSeparators(options.report), ErrnoReason(error, false)));
            return kExitFailed;
        }
    }
    // With the report on standard output, the rows go to standard error: one stream, one format.
    FILE* const rows = options.report == QLatin1String("-") ? stderr : stdout;
    bool outputLost = false;
    bool runFailed = false;  // the run itself, not a photo: a hot folder stops watching
    ProgressLine progress;
    BatchRunner runner;
    // Without its lines nobody learns what was written: stop starting photographs.
    const auto reportLostOutput = [&] {
        if (outputLost)
            return;
        outputLost = true;
        exitCode = kExitFailed;
        progress.clear();
        PrintTo(stderr, CommandLine::tr("bildsiegel-cli: Die Ergebnisliste kann nicht ausgegeben werden: %1. "
                                        "Es werden keine weiteren Fotos begonnen.\n")
                            .arg(imaging::detail::ReasonForErrno(errno ? errno : EIO, imaging::detail::Access::Writing)));
        runner.cancel();
    };
    QObject::connect(&runner, &BatchRunner::fileFinished,
                     [&](int index, const QString& fileName, FileStatus status, const QString& message, const QImage&,
                         const QString& writtenName, const PhotoFacts& facts, const QString& writtenPath) {
                         if (status == FileStatus::Failed)
                             exitCode = kExitFailed;
                         // A photo of a subfolder is named with its place in the tree, so two
                         // photos of one name stay apart.
                         const QString& subfolder = photos.subfolders.at(index);
                         const auto inTree = [&](const QString& file) {
                             return subfolder.isEmpty() ? file : subfolder + QLatin1Char('/') + file;
                         };
                         const QString reason = status == FileStatus::Written ? NoteText(facts.note, message)
                                                                              : ReasonText(facts.problem, message);
                         QString line = OneField(inTree(fileName)) + QLatin1Char('\t') + StatusText(status, reason);
                         // A mark that adapts: the variant laid, after the status words.
                         if (status == FileStatus::Written && !facts.variants.empty())
                             line += QLatin1Char('\t') + VariantWords(facts.variants);
                         // A name already taken gave the photo a numbered one: a third field
                         // says which, after the status words scripts look for.
                         if (status == FileStatus::Written && !writtenName.isEmpty() &&
                             writtenName != OutputFileName(fileName, request.output))
                             line += QLatin1Char('\t') + OneField(inTree(writtenName));
                         progress.clear();
                         if (!outputLost && !PrintTo(rows, line + QLatin1Char('\n')))
                             reportLostOutput();
                         if (reportFile.isOpen()) {
                             PhotoRecord record{request.files.at(index), status,
                                                status == FileStatus::Skipped ? facts.problem.file : writtenPath,
                                                status == FileStatus::Skipped
                                                    ? ProblemText(facts.problem)
                                                    : reason,
                                                facts};
                             reportTotals.add(record);
                             if (!outputLost && reportFile.append(PhotoReportLine(record)) != 0)
                                 reportLostOutput();
                         }
                         if (status == FileStatus::Written && !reason.isEmpty())  // written, but not all metadata
                             PrintTo(stderr, CommandLine::tr("bildsiegel-cli: Hinweis: %1\n").arg(reason.simplified()));
                         progress.show(index + 1, int(photos.files.size()));
                     });
    QObject::connect(&runner, &BatchRunner::finished, [&](RunEnd end, const QString& germanMessage,
                                                          const imaging::Problem& problem) {
        const QString message = ReasonText(problem, germanMessage);
        progress.clear();
        if (reportFile.isOpen() && !outputLost && reportFile.append(SummaryReportLine(reportTotals, end, message, problem)) != 0)
            reportLostOutput();
        if (end == RunEnd::Completed)
            return;
        exitCode = kExitFailed;
        runFailed = runFailed || end == RunEnd::Failed;
        if (!outputLost || end != RunEnd::Cancelled)
            PrintTo(stderr, QStringLiteral("bildsiegel-cli: %1\n").arg(message));
    });
    const auto runPhotos = [&](cli::PhotoInputs batch) {
        photos = std::move(batch);
        request.files = photos.files;
        request.outputSubfolders = photos.subfolders;
        progress.show(0, int(photos.files.size()));
        runner.start(request);
        // A signal taken between two batches of a hot folder must not be lost to start().
        if (signalCancel->received())
            runner.cancel();
        runner.waitForFinished();
    };
    signalCancel->attach(&runner);
    if (!watching) {
        if (!photos.files.isEmpty())
            runPhotos(std::move(photos));
    } else {
        cli::HotFolder hotFolder(options.watchFolder, options.recursive, request.outputFolder,
                                 cli::HotFolderTimingFromEnvironment());
        while (!signalCancel->received() && !outputLost && !runFailed) {
            cli::PhotoInputs arrived = hotFolder.arrived();
            if (options.shard)
                arrived = cli::InShard(arrived, *options.shard);
            if (arrived.files.isEmpty())
                hotFolder.wait();
            else
                runPhotos(std::move(arrived));
        }
    }
    signalCancel->attach(nullptr);
    // The last line may only fail on closing (a pipe or a network file).
    if (std::fclose(stdout) != 0 && !outputLost)
        reportLostOutput();
    if (const int signal = signalCancel->received())
        return kExitSignalBase + signal;
    return exitCode;
}
