// bildsiegel-cli: the batch run for scripts. One line per photograph on stdout (file name,
// tab, status); exit code 0 when every photograph was written or skipped, 1 when any
// failed or the lines could not be written, 2 when the call itself is wrong (nothing is
// processed then), 130 / 143 when SIGINT / SIGTERM cancelled the run.

#include "batch/BatchRunner.h"
#include "imaging/SystemErrors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

#include <pthread.h>

using namespace bildsiegel;

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitSignalBase = 128;  // the shell's convention: 128 + the signal's number

const char* const kUsage =
    "Aufruf: bildsiegel-cli --output ORDNER [--watermark DATEI] [--position P] [--visibility N]\n"
    "                      [--fit | --no-fit] [--shadow] [--jobs N] FOTO...\n"
    "\n"
    "Legt das Bildsiegel auf jedes Foto und schreibt das Ergebnis unter dem Dateinamen des\n"
    "Fotos in den Zielordner. Vorhandene Dateien werden nie überschrieben.\n"
    "\n"
    "  --output ORDNER     Zielordner; er muss schon vorhanden sein\n"
    "  --watermark DATEI   das Bildsiegel (Vorgabe: Bildsiegel1.png neben dem Programm)\n"
    "  --position P        top-left, top-center, top-right, middle-left, center,\n"
    "                      middle-right, bottom-left, bottom-center oder bottom-right\n"
    "                      (Vorgabe: center)\n"
    "  --visibility N      Sichtbarkeit des Bildsiegels, 0 bis 255 (Vorgabe: 150)\n"
    "  --fit               Größe an Bild anpassen (Vorgabe)\n"
    "  --no-fit            Größe behalten; nur ein zu großes Bildsiegel wird verkleinert\n"
    "  --shadow            weicher Schatten um das Bildsiegel\n"
    "  --jobs N            so viele Fotos gleichzeitig (Vorgabe: eines je Prozessorkern)\n"
    "  --help              diese Hilfe\n"
    "  --                  alles Folgende sind Fotos, auch wenn es mit \"-\" beginnt\n"
    "\n"
    "Ausgabe: je Foto eine Zeile mit Dateiname, Tabulator und Status (\"ok\",\n"
    "\"übersprungen, Datei vorhanden\" oder \"Fehler: ...\"); Tabulator und Zeilenumbruch\n"
    "im Dateinamen erscheinen als \\t und \\n.\n"
    "Rückgabewert: 0 alle Fotos geschrieben oder übersprungen, 1 mindestens ein Foto\n"
    "fehlgeschlagen oder die Ausgabe nicht schreibbar, 2 fehlerhafter Aufruf, 130 bzw. 143\n"
    "abgebrochen durch Strg+C (SIGINT) bzw. SIGTERM: laufende Fotos werden fertig\n"
    "geschrieben, keine weiteren begonnen.\n";

struct Options {
    BatchRequest request;
    bool help = false;
    QString error;  // a usage error, German
};

std::optional<WatermarkAnchor> AnchorNamed(const QString& name) {
    static const struct {
        const char* name;
        WatermarkAnchor anchor;
    } kAnchors[] = {
        {"top-left", WatermarkAnchor::TopLeft},         {"top-center", WatermarkAnchor::TopCenter},
        {"top-right", WatermarkAnchor::TopRight},       {"middle-left", WatermarkAnchor::MiddleLeft},
        {"center", WatermarkAnchor::Center},            {"middle-right", WatermarkAnchor::MiddleRight},
        {"bottom-left", WatermarkAnchor::BottomLeft},   {"bottom-center", WatermarkAnchor::BottomCenter},
        {"bottom-right", WatermarkAnchor::BottomRight},
    };
    for (const auto& entry : kAnchors)
        if (name == QLatin1String(entry.name))
            return entry.anchor;
    return std::nullopt;
}

Options Parse(const QStringList& arguments) {
    Options options;
    auto fail = [&options](const QString& message) {
        if (options.error.isEmpty())
            options.error = message;
    };
    bool outputGiven = false;
    bool fitGiven = false;
    bool noFitGiven = false;
    bool onlyPhotos = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (onlyPhotos || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            options.request.files << argument;
            continue;
        }
        if (argument == QLatin1String("--")) {
            onlyPhotos = true;
            continue;
        }
        QString name = argument;
        std::optional<QString> value;
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        if (argument.startsWith(QLatin1String("--")) && equals > 2) {
            name = argument.left(equals);
            value = argument.mid(equals + 1);
        }
        const bool takesValue = name == QLatin1String("--output") || name == QLatin1String("--watermark") ||
                                name == QLatin1String("--position") || name == QLatin1String("--visibility") ||
                                name == QLatin1String("--jobs");
        if (takesValue && !value) {
            if (i + 1 >= arguments.size()) {
                fail(QStringLiteral("Nach %1 fehlt der Wert.").arg(name));
                continue;
            }
            value = arguments.at(++i);
        }
        if (!takesValue && value) {
            fail(QStringLiteral("%1 nimmt keinen Wert.").arg(name));
            continue;
        }

        if (name == QLatin1String("--help")) {
            options.help = true;
        } else if (name == QLatin1String("--output")) {
            options.request.outputFolder = *value;
            outputGiven = true;
        } else if (name == QLatin1String("--watermark")) {
            options.request.watermarkFile = *value;
        } else if (name == QLatin1String("--position")) {
            if (const auto anchor = AnchorNamed(*value))
                options.request.settings.anchor = *anchor;
            else
                fail(QStringLiteral("Unbekannte Position „%1“.").arg(*value));
        } else if (name == QLatin1String("--visibility")) {
            bool ok = false;
            const int visibility = value->toInt(&ok);
            if (ok && visibility >= 0 && visibility <= 255)
                options.request.settings.visibility = visibility;
            else
                fail(QStringLiteral("Die Sichtbarkeit muss eine ganze Zahl von 0 bis 255 sein, nicht „%1“.").arg(*value));
        } else if (name == QLatin1String("--jobs")) {
            bool ok = false;
            const int jobs = value->toInt(&ok);
            if (ok && jobs >= 1 && jobs <= 256)
                options.request.workers = jobs;
            else
                fail(QStringLiteral("--jobs braucht eine ganze Zahl von 1 bis 256, nicht „%1“.").arg(*value));
        } else if (name == QLatin1String("--fit")) {
            fitGiven = true;
            options.request.settings.fitToPhoto = true;
        } else if (name == QLatin1String("--no-fit")) {
            noFitGiven = true;
            options.request.settings.fitToPhoto = false;
        } else if (name == QLatin1String("--shadow")) {
            options.request.settings.shadow = true;
        } else {
            fail(QStringLiteral("Unbekannte Option „%1“.").arg(argument));
        }
    }
    if (options.help)
        return options;
    if (fitGiven && noFitGiven)
        fail(QStringLiteral("--fit und --no-fit schließen einander aus."));
    if (!outputGiven || options.request.outputFolder.isEmpty())
        fail(QStringLiteral("Der Zielordner fehlt (--output ORDNER)."));
    if (options.request.files.isEmpty())
        fail(QStringLiteral("Es ist kein Foto angegeben."));
    return options;
}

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

    void attach(BatchRunner* runner) {
        std::lock_guard lock(mutex_);
        runner_ = runner;
        if (runner_ && received_)
            runner_->cancel();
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
            if (runner_)
                runner_->cancel();
        }
    }

    sigset_t signals_{};
    std::atomic<int> received_{0};
    std::mutex mutex_;
    BatchRunner* runner_ = nullptr;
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

int UsageError(const QString& message) {
    PrintTo(stderr, QStringLiteral("bildsiegel-cli: %1\n\n").arg(message) + QString::fromUtf8(kUsage));
    return kExitUsage;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Lives as long as the process: its thread may take a signal until the very end.
    static SignalCancel* const signalCancel = new SignalCancel;
    // A reader that went away (`| head`) is a write error to handle, not a reason to die
    // with a temporary file left behind.
    std::signal(SIGPIPE, SIG_IGN);
    // QImage reads and writes without a GUI application.
    QCoreApplication app(argc, argv);

    Options options = Parse(app.arguments().mid(1));
    if (options.help) {
        PrintTo(stdout, QString::fromUtf8(kUsage));
        return kExitOk;
    }
    if (!options.error.isEmpty())
        return UsageError(options.error);

    BatchRequest& request = options.request;
    const QFileInfo output(request.outputFolder);
    if (!output.isDir())
        return UsageError(QStringLiteral("Der Zielordner „%1“ existiert nicht oder ist kein Ordner.")
                              .arg(QDir::toNativeSeparators(request.outputFolder)));
    if (request.watermarkFile.isEmpty()) {
        const QString example = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Bildsiegel1.png"));
        if (!QFileInfo(example).isFile())
            return UsageError(QStringLiteral("Das Beispiel-Bildsiegel „%1“ fehlt; bitte mit --watermark DATEI angeben.")
                                  .arg(QDir::toNativeSeparators(example)));
        request.watermarkFile = example;
    }
    request.continueAfterError = true;

    int exitCode = kExitOk;
    bool outputLost = false;
    BatchRunner runner;
    // Without its lines nobody learns what was written: stop starting photographs.
    const auto reportLostOutput = [&] {
        if (outputLost)
            return;
        outputLost = true;
        exitCode = kExitFailed;
        PrintTo(stderr, QStringLiteral("bildsiegel-cli: Die Ergebnisliste kann nicht ausgegeben werden: %1. "
                                       "Es werden keine weiteren Fotos begonnen.\n")
                            .arg(imaging::detail::ReasonForErrno(errno ? errno : EIO, imaging::detail::Access::Writing)));
        runner.cancel();
    };
    QObject::connect(&runner, &BatchRunner::fileFinished,
                     [&](int, const QString& fileName, FileStatus status, const QString& message, const QImage&) {
                         if (status == FileStatus::Failed)
                             exitCode = kExitFailed;
                         if (!outputLost && !PrintTo(stdout, OneField(fileName) + QLatin1Char('\t') +
                                                                  StatusText(status, message) + QLatin1Char('\n')))
                             reportLostOutput();
                         if (status == FileStatus::Written && !message.isEmpty())  // written, but not all metadata
                             PrintTo(stderr, QStringLiteral("bildsiegel-cli: Hinweis: %1\n").arg(message.simplified()));
                     });
    QObject::connect(&runner, &BatchRunner::finished, [&](RunEnd end, const QString& message) {
        if (end == RunEnd::Completed)
            return;
        exitCode = kExitFailed;
        if (!outputLost || end != RunEnd::Cancelled)
            PrintTo(stderr, QStringLiteral("bildsiegel-cli: %1\n").arg(message));
    });
    signalCancel->attach(&runner);
    runner.start(request);
    runner.waitForFinished();
    signalCancel->attach(nullptr);
    // The last line may only fail on closing (a pipe or a network file).
    if (std::fclose(stdout) != 0 && !outputLost)
        reportLostOutput();
    if (const int signal = signalCancel->received())
        return kExitSignalBase + signal;
    return exitCode;
}
