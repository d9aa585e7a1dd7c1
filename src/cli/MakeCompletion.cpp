// Build-time tool: writes the bash completion of bildsiegel-cli from the tool's own option
// list and the settings' words, so a new option or word completes without a change here.
// Usage: bildsiegel-cli-make-completion <output file>
#include "cli/CommandLine.h"
#include "settings/SettingSchema.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

// The run's own options that name a file or folder.
const char* PathCompletion(const QString& option) {
    // Both options name a folder, so only directories are offered.
    if (option == QLatin1String("output") || option == QLatin1String("watch"))
        return "_filedir -d";
    if (option == QLatin1String("watermark"))
        return "_filedir '@(png|PNG|jpg|JPG|jpeg|JPEG|tif|TIF|tiff|TIFF|webp|WEBP|bmp|BMP|svg|SVG)'";
    if (option == QLatin1String("files-from") || option == QLatin1String("preset") ||
        option == QLatin1String("save-preset"))
        return "_filedir";
    // With no path completion, main() looks the option up among the settings for words to offer.
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Exits with 2 when the argument count is wrong, after printing the usage.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output file>\n", argv[0]);
        return 2;
    }
    QStringList all;
    QString cases;
    for (const QCommandLineOption& option : bildsiegel::cli::Options()) {
        for (const QString& name : option.names())
            all << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        // The case label is written with two dashes, so it uses the option's last name.
        const QString name = option.names().constLast();
        // An option without a value needs no case of its own; it only appears in the word list.
        if (option.valueName().isEmpty())
            continue;
        QString reply = QStringLiteral("return");  // a number or a free text: nothing to offer
        if (const char* path = PathCompletion(name)) {
            reply = QStringLiteral("%1\n            return").arg(QLatin1String(path));
        } else if (const bildsiegel::settings::Setting* setting = bildsiegel::settings::SettingKeyed(name)) {
            QStringList words;
            for (const char* word : setting->words)
                words << QString::fromLatin1(word);
            // A Quality setting also accepts "source" besides its words.
            if (setting->type == bildsiegel::settings::SettingType::Quality)
                words << QStringLiteral("source");
            if (!words.isEmpty())
                reply = QStringLiteral("COMPREPLY=($(compgen -W '%1' -- \"$cur\"))\n            return").arg(words.join(QLatin1Char(' ')));
        }
        // Each case completes the value of the option just typed, and its `return` keeps the file
        // completion below from running.
        cases += QStringLiteral("        --%1)\n            %2 ;;\n").arg(name, reply);
    }
    // %1 takes the cases and %2 the option words plus "--". Outside an option's value, a word
    // starting with "-" completes an option, and anything else completes an image file.
    QString script = QStringLiteral(
        "# bash completion for bildsiegel-cli (written at build time from the tool's options)\n"
        "_bildsiegel_cli() {\n"
        "    local cur prev words cword split\n"
        "    _init_completion -s || return\n"
        "\n"
        "    case $prev in\n"
        "%1"
        "    esac\n"
        "    $split && return\n"
        "\n"
        "    if [[ $cur == -* ]]; then\n"
        "        COMPREPLY=($(compgen -W '%2' -- \"$cur\"))\n"
        "        return\n"
        "    fi\n"
        "    _filedir '@(png|PNG|jpg|JPG|jpeg|JPEG|tif|TIF|tiff|TIFF|webp|WEBP|bmp|BMP|svg|SVG)'\n"
        "} && complete -F _bildsiegel_cli bildsiegel-cli\n")
                         .arg(cases, all.join(QLatin1Char(' ')) + QStringLiteral(" --"));
    QFile out(QString::fromLocal8Bit(argv[1]));
    const QByteArray bytes = script.toUtf8();
    // Exits with 1 when the file cannot be opened or not every byte is written.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
        return 1;
    return 0;
}
