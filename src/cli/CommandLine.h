#pragma once
// What one call of bildsiegel-cli asks for, read from its arguments.
//
// A setting that a preset holds as well is declared in settings/SettingSchema.cpp and read
// here like every other; only the run's own options (output, lists, jobs, presets) are
// declared in Options() and read in ParseCommandLine(). A wrong value is a usage error
// that names the option.

#include "batch/BatchRequest.h"
#include "cli/Shard.h"
#include "presets/Preset.h"

#include <QCommandLineOption>
#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace bildsiegel::cli {

// The tool's texts follow the user's language; the status words of its output lines
// ("ok", "übersprungen, Datei vorhanden", "Fehler: ...") never do, since scripts read them.
class CommandLine {
    Q_DECLARE_TR_FUNCTIONS(CommandLine)
};

struct CliOptions {
    // The settings in effect: a --preset's, with every option given overriding its one
    // setting. Also in `request`, except an example watermark, which main() finds.
    Preset preset;
    QString savePreset;      // --save-preset: write `preset` here and do nothing else
    BatchRequest request;    // everything but the files, which come from the inputs below
    QStringList inputs;      // photos and folders, as given
    QStringList fileLists;   // --files-from, in order; "-" is standard input
    bool nullSeparated = false;
    QString report;          // --report: JSON Lines of the run here ("-": standard output)
    bool recursive = false;
    QString watchFolder;        // --watch: the hot folder, instead of photos and lists
    std::optional<Shard> shard;  // --shard K/N
    bool help = false;
    bool version = false;
    QString error;           // a usage error, in the user's language, naming the option
};

// `arguments` without the program's name.
CliOptions ParseCommandLine(const QStringList& arguments);

// The options in the order --help lists them.
QList<QCommandLineOption> Options();

// The text of --help.
QString UsageText();
// How several marks are given, with the two-mark example (for --help; wrapped).
QString SeveralMarksText();
// The two-mark example in one line: a logo bottom right, a credit line bottom left.
QString TwoMarksExample();
// What follows a usage error: the first line of the help and where the rest is.
QString UsageHint();

}  // namespace bildsiegel::cli
