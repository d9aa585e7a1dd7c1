// bildsiegel-cli as a script sees it: exit codes, one line per photograph, "--", folders
// and lists of photos, progress only on a terminal.

#include "batch/BatchFixtures.h"
#include "batch/BatchRunner.h"
#include "cli/CommandLine.h"
#include "imaging/PhotoMetadata.h"
#include "presets/Preset.h"
#include "presets/PresetSettings.h"
#include "presets/PresetStore.h"
#include "settings/SettingSchema.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// RunCli returns a default Outcome when the tool passes its time limit or does not exit normally.
// An exit code of -1 with empty texts therefore marks a run that never finished.
struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

// Starts the tool under test (the BILDSIEGEL_CLI path) in `workingDirectory`, so relative photo
// names resolve there.
Outcome RunCli(const QStringList& arguments, const QString& workingDirectory, const QByteArray& input = {}) {
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
    process.start(QStringLiteral(BILDSIEGEL_CLI), arguments);
    // Closing the write channel after the input gives a tool reading its list from "-" an end of
    // input. Without it, such a run would wait until the time limit.
    process.write(input);
    process.closeWriteChannel();
    // Both output streams are read only after the process has ended; QProcess buffers them
    // meanwhile.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// A TIFF libtiff warns about (a private tag it does not know), yet reads.
QByteArray TiffWithUnknownTag() {
    // Builds by hand an 8×8 little-endian TIFF with three samples per pixel in one uncompressed
    // strip, plus one tag the reader does not know.
    constexpr int kSide = 8;
    QByteArray pixels;
    for (int i = 0; i < kSide * kSide; ++i)
        pixels += QByteArray("\xc8\x32\x32", 3);
    struct Entry {
        quint16 tag, type;
        quint32 count, value;
    };
    constexpr int kEntries = 11;
    // The directory starts at 8: an 8-byte header, a 2-byte entry count, 11 entries of 12 bytes
    // and a 4-byte next-directory offset give 146. The three BitsPerSample values do not fit in an
    // entry, so they go right after it.
    constexpr quint32 kBitsAt = 8 + 2 + kEntries * 12 + 4;
    // Three 2-byte values after kBitsAt: 146 + 6 = 152.
    constexpr quint32 kPixelsAt = kBitsAt + 6;
    // Entries are in ascending tag order, as TIFF directories require. Entry 258 has count 3, so
    // its value is the offset kBitsAt rather than the data.
    const Entry entries[kEntries] = {{256, 3, 1, kSide},  {257, 3, 1, kSide},       {258, 3, 3, kBitsAt},
                                     {259, 3, 1, 1},      {262, 3, 1, 2},           {273, 4, 1, kPixelsAt},
                                     {277, 3, 1, 3},      {278, 3, 1, kSide},       {279, 4, 1, quint32(pixels.size())},
                                     {284, 3, 1, 1},      {65000, 4, 1, 7}};
    // A little-endian TIFF header. put(8, 4) below points to the first directory right after it.
    QByteArray tiff("II*\0", 4);
    // Appends the low `bytes` bytes of `value`, lowest first, matching the "II" byte order.
    const auto put = [&tiff](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            tiff += char((value >> (8 * i)) & 0xff);
    };
    put(8, 4);
    put(kEntries, 2);
    for (const Entry& e : entries) {
        put(e.tag, 2);
        put(e.type, 2);
        put(e.count, 4);
        put(e.value, 4);  // a SHORT sits in the first two bytes, little-endian
    }
    // A zero next-directory offset ends the chain after one directory.
    put(0, 4);
    // The three bits-per-sample values land at offset 146, where entry 258 points.
    for (int sample = 0; sample < 3; ++sample)
        put(8, 2);
    // The header, directory and sample values make 152 bytes, so the pixels start exactly at
    // kPixelsAt.
    return tiff + pixels;
}

// Relative paths below `root`: "x/" a folder, "*.png" a photo, anything else a text file.
bool MakeTree(const QString& root, const QStringList& entries) {
    // Each photo gets the next seed, so no two written photos are identical.
    int seed = 1;
    for (const QString& entry : entries) {
        const QString path = root + QLatin1Char('/') + entry;
        // A folder entry is made itself; any other entry gets only its parent folder. An entry
        // like "out/sub", without a slash, therefore becomes a file.
        if (!QDir().mkpath(entry.endsWith(QLatin1Char('/')) ? path : QFileInfo(path).path()))
            return false;
        // Names ending in .png become real photos through WritePhoto with the "good" kind.
        if (entry.endsWith(QLatin1String(".png")) && !batchtest::WritePhoto(path, QStringLiteral("good"), seed++))
            return false;
        // Everything that is neither folder nor photo is a short text file. The folder tests use
        // this to put a file where the tool wants a folder.
        if (!entry.endsWith(QLatin1Char('/')) && !entry.endsWith(QLatin1String(".png"))) {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write("text\n") <= 0)
                return false;
        }
    }
    return true;
}

// Every file below `folder`, as relative paths.
QStringList FilesBelow(const QString& folder) {
    QStringList files;
    // Hidden is included, so a leftover dot-file such as a temporary file would show up. Only
    // files are listed, so empty folders do not appear.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    // Sorted, so the expected lists in folders_data can be given in plain lexical order.
    files.sort();
    return files;
}

// The marks a call leads to, in order: "file:NAME", "text:TEMPLATE" or "example:N", then
// every setting of the mark that differs from the default; or "error: ..." for a usage error.
QString MarksOf(const QStringList& arguments) {
    // Parses only; nothing runs. The arguments are wrapped between "--output out" and one photo,
    // so a missing output or photo never becomes the error.
    const bildsiegel::cli::CliOptions options =
        bildsiegel::cli::ParseCommandLine(QStringList{"--output", "out"} + arguments + QStringList{"a.png"});
    if (!options.error.isEmpty())
        return QStringLiteral("error: ") + options.error;
    using bildsiegel::PresetWatermark;
    // A default Preset is the reference: a setting is printed only when its text differs from the
    // default's.
    const bildsiegel::Preset defaults;
    QStringList marks;
    for (int i = 0; i < int(options.preset.marks.size()); ++i) {
        const PresetWatermark& watermark = options.preset.marks[size_t(i)].watermark;
        // The mark's kind decides the label: a file mark by file name, a text mark by its
        // template, otherwise the example number.
        QString mark = watermark.kind == PresetWatermark::Kind::File   ? QStringLiteral("file:") + QFileInfo(watermark.file).fileName()
                       : watermark.kind == PresetWatermark::Kind::Text ? QStringLiteral("text:") + watermark.text.templateText
                                                                       : QStringLiteral("example:%1").arg(watermark.example);
        for (const bildsiegel::settings::Setting& setting : bildsiegel::settings::AllSettings()) {
            using bildsiegel::settings::SettingId;
            // Settings that pick the mark's source are skipped, since the label already shows
            // them.
            if (!bildsiegel::IsMarkSetting(setting) || setting.id == SettingId::Source || setting.id == SettingId::Example ||
                setting.id == SettingId::File || setting.id == SettingId::Text)
                continue;
            const QString value = bildsiegel::TextOf(options.preset, setting.id, i);
            // Differences are appended in the order of AllSettings, not in the order given on the
            // command line. This is why the expected strings read "font-size=20
            // position=bottom-left fit=false".
            if (value != bildsiegel::TextOf(defaults, setting.id))
                mark += QStringLiteral(" %1=%2").arg(QLatin1String(setting.key), value);
        }
        marks << mark;
    }
    // The request the run would use must have as many marks as the preset. Otherwise the count is
    // returned, which no expected string matches.
    if (options.request.marks.size() != options.preset.marks.size())
        return QStringLiteral("the run has %1 marks").arg(options.request.marks.size());
    return marks.join(QStringLiteral(" | "));
}

}  // namespace

class CliTest : public QObject {
    Q_OBJECT

private:
    // Shared by every slot. It holds the watermark made in initTestCase and one subfolder per test
    // or data row.
    QTemporaryDir dir_;

private slots:
    void initTestCase() {
        // The tool speaks the desktop's language; these tests read its German.
        qunsetenv("LANGUAGE");
        // qputenv changes this test process's environment, which every QProcess started later
        // inherits. Tests that switch to English set it back before checking anything.
        qputenv("LC_ALL", "C.UTF-8");
        QVERIFY(dir_.isValid());
        // Made once. Later tests name it by its absolute path or copy it next to their photos.
        QVERIFY(batchtest::Watermark().save(dir_.filePath(QStringLiteral("siegel.png"))));
    }

    void calls_data() {
        QTest::addColumn<QStringList>("photos");     // made in the working folder: name[:garbage]
        QTest::addColumn<QStringList>("arguments");  // "OUT" is the output folder
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stdoutLines");    // exact, for exit codes 0 and 1
        QTest::addColumn<QStringList>("written");    // the output folder afterwards
        QTest::addColumn<QString>("complaint");      // exit code 2: what the message names

        // "OUT" is replaced in calls() by the row's own output folder.
        const QStringList wm{"--watermark", "siegel.png", "--output", "OUT"};
        // One row per photo in the order given: name, a tab, then the status word.
        QTest::newRow("two photos") << QStringList{"a.png", "b.jpg"} << wm + QStringList{"a.png", "b.jpg"} << 0
                                    << QStringLiteral("a.png\tok\nb.jpg\tok\n") << QStringList{"a.png", "b.jpg"} << QStringLiteral("");
        QTest::newRow("all settings, one job")
            << QStringList{"a.png"}
            << wm + QStringList{"--position", "bottom-right", "--visibility=255", "--no-fit", "--shadow", "--jobs", "1", "a.png"}
            << 0 << QStringLiteral("a.png\tok\n") << QStringList{"a.png"} << QStringLiteral("");
        // a.png holds garbage and fails, yet b.png is still written. A null stdoutLines skips the
        // exact check, and calls() checks the two lines one by one instead.
        QTest::newRow("a failure goes on and exits 1")
            << QStringList{"a.png:garbage", "b.png"} << wm + QStringList{"a.png", "b.png"} << 1
            << QString() << QStringList{"b.png"} << QStringLiteral("");
        // After "--", names starting with dashes are photos. The written list is in lexical order,
        // which is why "--y.png" comes first.
        QTest::newRow("names after -- are photos")
            << QStringList{"-x.png", "--y.png"} << wm + QStringList{"--", "-x.png", "--y.png"} << 0
            << QStringLiteral("-x.png\tok\n--y.png\tok\n") << QStringList{"--y.png", "-x.png"} << QStringLiteral("");
        // A tab or line break in a name is written as a backslash escape in the row, so each photo
        // stays on one line. The files themselves keep the real characters.
        QTest::newRow("tab and line break in names stay one line each")
            << QStringList{"a\tb.png", "c\nd.png"} << wm + QStringList{"a\tb.png", "c\nd.png"} << 0
            << QStringLiteral("a\\tb.png\tok\nc\\nd.png\tok\n") << QStringList{"a\tb.png", "c\nd.png"} << QStringLiteral("");
        // Without "--", "-x.png" is taken as an option. The complaint quotes it in German
        // quotation marks.
        QTest::newRow("dash name without --") << QStringList{"-x.png"} << wm + QStringList{"-x.png"} << 2 << QString()
                                              << QStringList{} << QStringLiteral("„-x.png“");
        QTest::newRow("no photo") << QStringList{} << wm << 2 << QString() << QStringList{} << QStringLiteral("Foto");
        QTest::newRow("no output") << QStringList{"a.png"} << QStringList{"--watermark", "siegel.png", "a.png"} << 2
                                   << QString() << QStringList{} << QStringLiteral("--output");
        QTest::newRow("output folder missing")
            << QStringList{"a.png"} << QStringList{"--watermark", "siegel.png", "--output", "nirgends", "a.png"} << 2
            << QString() << QStringList{} << QStringLiteral("nirgends");
        // One above the range the other rows use (255 and below) is refused by value.
        QTest::newRow("visibility out of range") << QStringList{"a.png"} << wm + QStringList{"--visibility", "256", "a.png"}
                                                 << 2 << QString() << QStringList{} << QStringLiteral("„256“");
        QTest::newRow("unknown position") << QStringList{"a.png"} << wm + QStringList{"--position", "middle", "a.png"} << 2
                                          << QString() << QStringList{} << QStringLiteral("„middle“");
        QTest::newRow("fit and no-fit") << QStringList{"a.png"} << wm + QStringList{"--fit", "--no-fit", "a.png"} << 2
                                        << QString() << QStringList{} << QStringLiteral("--no-fit");
        QTest::newRow("rights written")
            << QStringList{"a.jpg"}
            << wm + QStringList{"--creator", "Anna Müller", "--copyright", "© {Dateiname}", "--rights-policy",
                                "replace", "--marked", "a.jpg"}
            << 0 << QStringLiteral("a.jpg\tok\n") << QStringList{"a.jpg"} << QStringLiteral("");
        QTest::newRow("unknown rights policy") << QStringList{"a.png"} << wm + QStringList{"--rights-policy", "keep", "a.png"}
                                               << 2 << QString() << QStringList{} << QStringLiteral("--rights-policy");
        QTest::newRow("quality out of range") << QStringList{"a.png"} << wm + QStringList{"--quality", "0", "a.png"} << 2
                                              << QString() << QStringList{} << QStringLiteral("--quality");
        QTest::newRow("quality neither source nor a number")
            << QStringList{"a.png"} << wm + QStringList{"--quality=best", "a.png"} << 2 << QString() << QStringList{}
            << QStringLiteral("„best“");
        QTest::newRow("jobs zero") << QStringList{"a.png"} << wm + QStringList{"--jobs", "0", "a.png"} << 2 << QString()
                                   << QStringList{} << QStringLiteral("--jobs");
        // No watermark arguments here: --output as the last argument, with no value after it, is
        // the error.
        QTest::newRow("value missing at the end") << QStringList{"a.png"} << QStringList{"a.png", "--output"} << 2
                                                  << QString() << QStringList{} << QStringLiteral("Nach --output fehlt der Wert");
        QTest::newRow("value given to a switch")
            << QStringList{"a.png"} << wm + QStringList{"--shadow=ja", "a.png"} << 2 << QString() << QStringList{}
            << QStringLiteral("--shadow nimmt keinen Wert");
        // "-sh" is not read as two one-letter switches; the whole word is named as unknown.
        QTest::newRow("single dash does not bundle letters")
            << QStringList{"a.png"} << wm + QStringList{"-sh", "a.png"} << 2 << QString() << QStringList{}
            << QStringLiteral("„-sh“");
        // A single dash before a word is read like two, so "-visibility=3" is accepted.
        QTest::newRow("a word after a single dash is a long option")
            << QStringList{"a.png"} << wm + QStringList{"-visibility=3", "a.png"} << 0
            << QStringLiteral("a.png\tok\n") << QStringList{"a.png"} << QString();
        // Size limit, name suffix, format and rename handling together turn a.png into
        // "a_web.jpg".
        QTest::newRow("output choices")
            << QStringList{"a.png"}
            << wm + QStringList{"--max-size", "20", "--suffix", "_web", "--format", "jpg", "--on-conflict", "rename",
                                "--metadata=no-gps", "a.png"}
            << 0 << QStringLiteral("a.png\tok\n") << QStringList{"a_web.jpg"} << QString();
        // Each bad value is one row named after the option and value. The option's name is what
        // the message must contain.
        for (const auto& [option, value] : {std::pair{"--max-size", "-1"}, {"--max-size", "groß"}, {"--suffix", "a/b"},
                                            {"--on-conflict", "overwrite"}, {"--metadata", "none"}, {"--format", "gif"},
                                            {"--preset", "Gibt es nicht"}})
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(option), QString::fromUtf8(value))))
                << QStringList{"a.png"} << wm + QStringList{QLatin1String(option), QString::fromUtf8(value), "a.png"} << 2
                << QString() << QStringList{} << QString::fromLatin1(option);
        // Text rows use no --watermark: the --text option itself starts the mark.
        const QStringList text{"--output", "OUT"};
        // "\\n" puts a backslash and an n into the argument, which the tool reads as a line break
        // in the template.
        QTest::newRow("text mark with its style")
            << QStringList{"a.png"}
            << text + QStringList{"--text", "© {Jahr}\\n{Dateiname}", "--font", "DejaVu Serif:Italic", "--color", "#FF000080",
                                  "--outline", "5,#FFFFFF", "--align", "right", "--no-fit", "--font-size", "12", "a.png"}
            << 0 << QStringLiteral("a.png\tok\n") << QStringList{"a.png"} << QString();
        // Each pair is the arguments and the part of the message that names what is wrong: an
        // unknown field, font, style, colour, outline value or alignment. The last pair uses a
        // text option with no --text.
        for (const auto& [arguments, named] :
             {std::pair{QStringList{"--text", "© {Jahr} {Ort}"}, "„{Ort}“"},
              {QStringList{"--text", "x", "--font", "Keine Solche Schrift"}, "„Keine Solche Schrift“"},
              {QStringList{"--text", "x", "--font", "DejaVu Sans:Fett"}, "„Fett“"},
              {QStringList{"--text", "x", "--color", "rot"}, "„rot“"},
              {QStringList{"--text", "x", "--outline", "3,#12"}, "„#12“"},
              {QStringList{"--text", "x", "--outline", "30"}, "--outline"},
              {QStringList{"--text", "x", "--align", "justify"}, "„justify“"},
              {QStringList{"--color", "#FFFFFF"}, "--color"}})
            QTest::newRow(qPrintable(QStringLiteral("text usage: ") + arguments.join(QLatin1Char(' '))))
                << QStringList{"a.png"} << text + arguments + QStringList{"a.png"} << 2 << QString() << QStringList{}
                << QString::fromUtf8(named);
        // A decimal comma in the margin is accepted, as the next row does with a point.
        QTest::newRow("size, margin with a comma and tiling")
            << QStringList{"a.png"}
            << wm + QStringList{"--size", "20", "--size-of", "short-side", "--margin", "2,5", "--tile", "a.png"} << 0
            << QStringLiteral("a.png\tok\n") << QStringList{"a.png"} << QString();
        QTest::newRow("margin with a point") << QStringList{"a.png"} << wm + QStringList{"--margin=0.3", "a.png"} << 0
                                             << QStringLiteral("a.png\tok\n") << QStringList{"a.png"} << QString();
        QTest::newRow("size out of range") << QStringList{"a.png"} << wm + QStringList{"--size", "0", "a.png"} << 2
                                           << QString() << QStringList{} << QStringLiteral("--size braucht eine ganze Zahl von 1 bis 100");
        QTest::newRow("margin beyond 25") << QStringList{"a.png"} << wm + QStringList{"--margin", "25.1", "a.png"} << 2
                                          << QString() << QStringList{} << QStringLiteral("--margin braucht eine Zahl von 0 bis 25");
        // 1,25 has a second decimal place, and the margin takes tenths only.
        QTest::newRow("margin finer than 0.1") << QStringList{"a.png"} << wm + QStringList{"--margin", "1,25", "a.png"}
                                               << 2 << QString() << QStringList{} << QStringLiteral("--margin");
        QTest::newRow("unknown size reference")
            << QStringList{"a.png"} << wm + QStringList{"--size-of", "width", "a.png"} << 2 << QString() << QStringList{}
            << QStringLiteral("--size-of kennt „width“ nicht");
        // --size only applies while fitting is on, so together with --no-fit it is a usage error.
        QTest::newRow("size without fitting")
            << QStringList{"a.png"} << wm + QStringList{"--no-fit", "--size", "50", "a.png"} << 2 << QString()
            << QStringList{} << QStringLiteral("--no-fit");
        QTest::newRow("unknown option") << QStringList{"a.png"} << wm + QStringList{"--fast", "a.png"} << 2 << QString()
                                        << QStringList{} << QStringLiteral("„--fast“");
    }

    // Each --watermark or --text starts a mark; the mark options that follow are its own.
    void marksFollowTheirOrder_data() {
        // Each row compares MarksOf's summary of the parsed marks, in the form that function
        // builds.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("marks");
        // Options given before any mark belong to the first mark, wherever it is named.
        QTest::newRow("options before the first mark are the first mark's")
            << QStringList{"--position", "top-left", "--watermark", "a.png", "--visibility", "90"}
            << QStringLiteral("file:a.png position=top-left visibility=90");
        // Within each mark, settings print in AllSettings order, so font-size comes before
        // position and fit.
        QTest::newRow("each mark its own options")
            << QStringList{"--watermark", "logo.png", "--position", "bottom-right", "--size", "15", "--text", "© {Jahr}",
                           "--position=bottom-left", "--no-fit", "--font-size", "20"}
            << QStringLiteral("file:logo.png position=bottom-right size=15 | "
                              "text:© {Jahr} font-size=20 position=bottom-left fit=false");
        // "A\\nB" shows up in the summary with a real line break.
        QTest::newRow("two texts, each with its style")
            << QStringList{"--text", "A\\nB", "--align", "left", "--text", "C", "--shadow"}
            << QStringLiteral("text:A\nB align=left | text:C shadow=true");
        // The later --visibility, 10, wins, and only within the text mark.
        QTest::newRow("the later of one option wins within its mark")
            << QStringList{"--watermark", "a.png", "--tile", "--text", "x", "--visibility", "9", "--visibility", "10"}
            << QStringLiteral("file:a.png tile=true | text:x visibility=10");
        // Angles print with one decimal: 45 becomes "45.0".
        QTest::newRow("each mark turned on its own")
            << QStringList{"--angle", "45", "--watermark", "a.png", "--text", "x", "--angle=-90"}
            << QStringLiteral("file:a.png angle=45.0 | text:x angle=-90.0");
        // --fit is the default, so the second mark shows no fit entry, only its size.
        QTest::newRow("fit on one mark, no-fit on the next")
            << QStringList{"--watermark", "a.png", "--no-fit", "--watermark", "b.png", "--fit", "--size", "30"}
            << QStringLiteral("file:a.png fit=false | file:b.png size=30");
        // After "--", "--watermark" is a photo name, not a mark.
        QTest::newRow("after -- nothing starts a mark")
            << QStringList{"--text", "x", "--", "--watermark"} << QStringLiteral("text:x");
        // The file mark was the last one named, so --font has no text mark to apply to.
        QTest::newRow("a text's style on a picture mark")
            << QStringList{"--text", "x", "--watermark", "b.png", "--font", "DejaVu Sans"}
            << QStringLiteral("error: --font gilt nur zusammen mit --text.");
        // Both options land on the second mark, which is what makes them clash.
        QTest::newRow("fit and no-fit on one mark")
            << QStringList{"--watermark", "a.png", "--watermark", "b.png", "--fit", "--no-fit"}
            << QStringLiteral("error: --fit und --no-fit schließen einander aus.");
        // Eight marks is the limit that is accepted; one more gives the error in the next row.
        QStringList eight;
        for (int i = 1; i <= 8; ++i)
            eight << QStringLiteral("--text") << QString::number(i);
        QTest::newRow("eight marks") << eight
                                     << QStringLiteral("text:1 | text:2 | text:3 | text:4 | text:5 | text:6 | text:7 | text:8");
        QTest::newRow("nine marks") << eight + QStringList{"--watermark", "a.png"}
                                    << QStringLiteral("error: Auf ein Foto gehen höchstens 8 Bildsiegel; angegeben sind 9 "
                                                      "(--watermark und --text).");
    }

    void marksFollowTheirOrder() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, marks);
        QCOMPARE(MarksOf(arguments), marks);
    }

    // With a preset, marks named on the command line replace its list; options without one
    // change its first mark.
    void marksWithAPreset() {
        // A preset with a file mark at top right and a text mark at bottom left, written to disk
        // so --preset can read it.
        bildsiegel::Preset preset;
        preset.marks.resize(2);
        preset.marks[0].watermark = {bildsiegel::PresetWatermark::Kind::File, 1, dir_.filePath(QStringLiteral("siegel.png"))};
        preset.marks[0].settings.anchor = bildsiegel::WatermarkAnchor::TopRight;
        preset.marks[1].watermark.kind = bildsiegel::PresetWatermark::Kind::Text;
        preset.marks[1].watermark.text.templateText = QStringLiteral("© {Jahr}");
        preset.marks[1].settings.anchor = bildsiegel::WatermarkAnchor::BottomLeft;
        const QString path = dir_.filePath(QStringLiteral("zwei.ini"));
        QVERIFY(bildsiegel::WritePreset(path, preset));
        const QStringList withPreset{"--preset", path};

        // Options without a mark on the command line change the preset's first mark only; the
        // second keeps its own settings.
        QCOMPARE(MarksOf(withPreset + QStringList{"--visibility", "9"}),
                 QStringLiteral("file:siegel.png position=top-right visibility=9 | text:© {Jahr} position=bottom-left"));
        // The preset's first mark is a file mark, so a text option has nothing to apply to.
        QCOMPARE(MarksOf(withPreset + QStringList{"--font-size", "20"}),
                 QStringLiteral("error: --font-size gilt nur zusammen mit --text."));
        // The first mark named is laid where the preset's first was, with its own style.
        QCOMPARE(MarksOf(withPreset + QStringList{"--text", "x", "--watermark", "b.png", "--tile"}),
                 QStringLiteral("text:x position=top-right | file:b.png tile=true"));

        // --save-preset keeps the whole list.
        const Outcome saved =
            RunCli(QStringList{"--watermark", "siegel.png", "--position", "bottom-right", "--text", "© {Jahr}", "--position",
                               "bottom-left", "--save-preset", "saved.ini"},
                   dir_.path());
        // Saving needs no output folder or photos; the call ends with 0.
        QCOMPARE(saved.exitCode, 0);
        // The saved file must hold both marks, with the text mark's template and position intact.
        bildsiegel::Preset back;
        QVERIFY(bildsiegel::ReadPreset(dir_.filePath(QStringLiteral("saved.ini")), back));
        QCOMPARE(back.marks.size(), size_t(2));
        QCOMPARE(back.marks[1].watermark.text.templateText, QStringLiteral("© {Jahr}"));
        QCOMPARE(back.marks[1].settings.anchor, bildsiegel::WatermarkAnchor::BottomLeft);
    }

    void calls() {
        QFETCH(QStringList, photos);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, stdoutLines);
        QFETCH(QStringList, written);
        QFETCH(QString, complaint);

        // Spaces in the row name become underscores, giving each row its own working folder, so no
        // row sees another's files.
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
        const QString work = dir_.filePath(tag);
        const QString output = work + QStringLiteral("/out");
        QVERIFY(QDir().mkpath(output));
        // The arguments name the watermark relative to the working folder, so a copy sits next to
        // the photos.
        QVERIFY(QFile::copy(dir_.filePath(QStringLiteral("siegel.png")), work + QStringLiteral("/siegel.png")));
        int seed = 1;
        // A photo entry is "name" or "name:kind". Without a colon the kind is "good", and seeds
        // count up from 1.
        for (const QString& entry : photos)
            QVERIFY(batchtest::WritePhoto(work + QLatin1Char('/') + entry.section(QLatin1Char(':'), 0, 0),
                                          entry.contains(QLatin1Char(':')) ? entry.section(QLatin1Char(':'), 1) : QStringLiteral("good"),
                                          seed++));
        // The anchored pattern replaces only an argument that is exactly "OUT".
        arguments.replaceInStrings(QRegularExpression(QStringLiteral("^OUT$")), output);

        const Outcome outcome = RunCli(arguments, work);
        QCOMPARE(outcome.exitCode, exitCode);
        // A usage error writes nothing on standard output. Standard error holds at most a short
        // usage hint naming --help, and the complaint is on its first line.
        if (exitCode == 2) {
            QVERIFY(outcome.out.isEmpty());
            QVERIFY(outcome.err.contains(QLatin1String("Aufruf: bildsiegel-cli")));
            // One usage line and where the help is, not the whole help after the message.
            QVERIFY2(outcome.err.count(QLatin1Char('\n')) <= 4 && outcome.err.contains(QLatin1String("--help")),
                     qPrintable(outcome.err));
            QVERIFY2(outcome.err.section(QLatin1Char('\n'), 0, 0).contains(complaint), qPrintable(outcome.err));
        } else if (!stdoutLines.isEmpty()) {
            QCOMPARE(outcome.out, stdoutLines);
        }
        // The one exit-1 row lists a.png (garbage) first, so its line must be an error and b.png's
        // plain "ok".
        if (exitCode == 1) {
            const QStringList lines = outcome.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            QCOMPARE(lines.size(), photos.size());
            QVERIFY(lines[0].startsWith(QLatin1String("a.png\tFehler: ")));
            QCOMPARE(lines[1], QStringLiteral("b.png\tok"));
        }
        // The output folder holds exactly the expected files; a failed photo leaves nothing.
        QCOMPARE(batchtest::Entries(output), written);
        if (arguments.contains(QStringLiteral("--creator"))) {  // filled for the photo, in Exif and XMP
            using bildsiegel::imaging::ReadPhotoMetadata;
            // Reads back the file made by the "rights written" row, the only row passing
            // --creator.
            const auto tags = ReadPhotoMetadata(output + QStringLiteral("/a.jpg")).metadata;
            QCOMPARE(tags.exifArtist, QStringLiteral("Anna Müller"));
            QCOMPARE(tags.xmpCreator, QStringLiteral("Anna Müller"));
            // {Dateiname} is filled with the source's name without its extension, "a".
            QCOMPARE(tags.exifCopyright, QStringLiteral("© a"));  // the name without its extension
            QCOMPARE(tags.xmpRights, QStringLiteral("© a"));
        }
    }

    void folders_data() {
        QTest::addColumn<QStringList>("tree");       // below the working folder, see MakeTree
        QTest::addColumn<QStringList>("arguments");  // the watermark is added
        QTest::addColumn<QByteArray>("input");       // standard input, or the file "list" if named
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stdoutLines");
        QTest::addColumn<QStringList>("written");    // below out/ afterwards

        // One tree for several rows. It holds a hidden file, a hidden folder, a text file and
        // nested folders, plus out/ for the results.
        const QStringList photos{"in/img10.png", "in/img2.png", "in/.hidden.png", "in/notes.txt",
                                 "in/sub/b.png", "in/sub/deeper/c.png", "in/.secret/d.png", "out/"};
        // Natural order puts img2 before img10 in the rows. The written list is sorted lexically
        // by FilesBelow, so there img10 comes first. The hidden file, the text file and the
        // subfolders are left out.
        QTest::newRow("a folder gives its photos in natural order")
            << photos << QStringList{"--output", "out", "in"} << QByteArray() << 0
            << QStringLiteral("img2.png\tok\nimg10.png\tok\n") << QStringList{"img10.png", "img2.png"};
        // A photo and a folder keep the order they were given in.
        QTest::newRow("photos and folders mixed keep the order given")
            << photos << QStringList{"--output", "out", "in/sub/b.png", "in/sub/deeper"} << QByteArray() << 0
            << QStringLiteral("b.png\tok\nc.png\tok\n") << QStringList{"b.png", "c.png"};
        // With --recursive the rows carry paths relative to the folder given, and the output
        // mirrors them. The hidden folder's d.png is not processed.
        QTest::newRow("recursive mirrors the tree, hidden folders left out")
            << photos << QStringList{"--recursive", "--output", "out", "in"} << QByteArray() << 0
            << QStringLiteral("img2.png\tok\nimg10.png\tok\nsub/b.png\tok\nsub/deeper/c.png\tok\n")
            << QStringList{"img10.png", "img2.png", "sub/b.png", "sub/deeper/c.png"};
        // The output folder lies inside the tree but is not read. old.png appears in the written
        // list only because it was there already.
        QTest::newRow("recursive leaves out an output folder inside the tree")
            << QStringList{"in/a.png", "in/out/old.png", "in/sub/b.png"}
            << QStringList{"--recursive", "--output", "in/out", "in"} << QByteArray() << 0
            << QStringLiteral("a.png\tok\nsub/b.png\tok\n") << QStringList{"a.png", "old.png", "sub/b.png"};
        // MakeTree makes "out/sub" as a text file, so the folder sub/ cannot be made. Only
        // sub/b.png fails, and the text file stays in the written list as "sub".
        QTest::newRow("a subfolder that cannot be made fails its photos only")
            << QStringList{"in/a.png", "in/sub/b.png", "in/z/c.png", "out/sub"}
            << QStringList{"--recursive", "--output", "out", "in"} << QByteArray() << 1 << QString()
            << QStringList{"a.png", "sub", "z/c.png"};
        // The input becomes the file "list". CRLF endings are read as line ends, the empty line is
        // skipped, and the folder "in" yields b.png.
        QTest::newRow("list file with CRLF, empty lines and a folder")
            << QStringList{"a.png", "in/b.png"} << QStringList{"--output", "out", "--files-from", "list"}
            << QByteArray("a.png\r\n\r\nin\r\n") << 0 << QStringLiteral("a.png\tok\nb.png\tok\n")
            << QStringList{"a.png", "b.png"};
        // 14 bytes: "a\nb.png" plus its NUL is 8, "c.png" plus its NUL is 6. The length is given
        // because the literal contains NULs.
        QTest::newRow("NUL-separated standard input keeps a line break in a name")
            << QStringList{"a\nb.png", "c.png"} << QStringList{"--output", "out", "--files-from", "-", "--null"}
            << QByteArray("a\nb.png\0c.png\0", 14) << 0 << QStringLiteral("a\\nb.png\tok\nc.png\tok\n")
            << QStringList{"a\nb.png", "c.png"};
        // Photos named as arguments are processed before those read from standard input.
        QTest::newRow("arguments come before the list")
            << QStringList{"a.png", "c.png"} << QStringList{"--output", "out", "--files-from=-", "c.png"}
            << QByteArray("a.png\n") << 0 << QStringLiteral("c.png\tok\na.png\tok\n") << QStringList{"a.png", "c.png"};
        // A folder with no photos in it leaves nothing to do, which is a usage error.
        QTest::newRow("a folder without photos") << QStringList{"in/notes.txt", "out/"}
                                                 << QStringList{"--output", "out", "in"} << QByteArray() << 2
                                                 << QString() << QStringList{};
        QTest::newRow("an empty list") << QStringList{"out/"} << QStringList{"--output", "out", "--files-from", "-"}
                                       << QByteArray() << 2 << QString() << QStringList{};
        QTest::newRow("a missing list") << QStringList{"out/"}
                                        << QStringList{"--output", "out", "--files-from", "fehlt.txt"} << QByteArray()
                                        << 2 << QString() << QStringList{};
        // --null only applies to a list given with --files-from.
        QTest::newRow("--null without a list") << QStringList{"a.png", "out/"}
                                               << QStringList{"--output", "out", "--null", "a.png"} << QByteArray() << 2
                                               << QString() << QStringList{};
    }

    void folders() {
        QFETCH(QStringList, tree);
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QString, stdoutLines);
        QFETCH(QStringList, written);

        // Row names are used as they are; each row gets its own folder below folders/.
        const QString work = dir_.filePath(QStringLiteral("folders/") + QString::fromLatin1(QTest::currentDataTag()));
        // "out/" is always added, so the usual output folder exists even where the tree does not
        // list it.
        QVERIFY(MakeTree(work, tree + QStringList{"out/"}));
        // Only an argument that is exactly "list" turns the input into a file. The input is then
        // cleared, so nothing reaches standard input.
        if (arguments.contains(QLatin1String("list"))) {
            QFile list(work + QStringLiteral("/list"));
            QVERIFY(list.open(QIODevice::WriteOnly) && list.write(input) == input.size());
            input.clear();
        }
        const Outcome outcome =
            RunCli(QStringList{"--watermark", dir_.filePath(QStringLiteral("siegel.png"))} + arguments, work, input);
        QCOMPARE(outcome.exitCode, exitCode);
        if (exitCode == 2) {
            QVERIFY(outcome.out.isEmpty());
            // Usage errors in these rows start with the tool's name and a colon.
            QVERIFY(outcome.err.startsWith(QLatin1String("bildsiegel-cli: ")));
        } else if (!stdoutLines.isEmpty()) {
            QCOMPARE(outcome.out, stdoutLines);
            // QProcess connects standard error to a pipe, not a terminal, so no progress may
            // appear there.
            QCOMPARE(outcome.err, QString());  // no progress where standard error is no terminal
        } else {
            // Only the subfolder row gets here: its rows start with a.png written and sub/b.png
            // failed, and end with z/c.png written.
            QVERIFY2(outcome.out.startsWith(QLatin1String("a.png\tok\nsub/b.png\tFehler: ")), qPrintable(outcome.out));
            QVERIFY(outcome.out.endsWith(QLatin1String("z/c.png\tok\n")));
        }
        // The output folder is the argument after --output; in one row that is "in/out".
        const QString output = arguments.at(arguments.indexOf(QLatin1String("--output")) + 1);
        QCOMPARE(FilesBelow(work + QLatin1Char('/') + output), written);
    }

    void progressOnlyOnATerminal() {
        // script(1) gives the tool a terminal for its standard error.
        const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
        // The test needs a terminal, and script(1) is what supplies one.
        if (script.isEmpty())
            QSKIP("script(1) is not installed");
        const QString work = dir_.filePath(QStringLiteral("terminal"));
        QVERIFY(MakeTree(work, {"a.png", "b.png", "out/"}));
        // The order of the redirections matters: "2>&1" first points standard error at script's
        // terminal, then ">rows.txt" moves standard output alone into the file.
        const QString command = QStringLiteral("'%1' --watermark '%2' --output out a.png b.png 2>&1 >rows.txt")
                                    .arg(QStringLiteral(BILDSIEGEL_CLI), dir_.filePath(QStringLiteral("siegel.png")));
        QProcess process;
        process.setWorkingDirectory(work);
        // -q keeps script quiet, -e passes on the command's exit code, -c runs the command, and
        // /dev/null discards the typescript.
        process.start(script, {"-qec", command, "/dev/null"});
        QVERIFY(process.waitForFinished(60000));
        const QString terminal = QString::fromUtf8(process.readAllStandardOutput());
        QCOMPARE(process.exitCode(), 0);
        // Progress is drawn by rewriting one line: "\r0/2" before any photo is done, and "\r1/2
        // ETA " after the first.
        QVERIFY2(terminal.contains(QLatin1String("\r0/2")) && terminal.contains(QLatin1String("\r1/2  ETA ")),
                 qPrintable(terminal));
        // A carriage return and the terminal's erase-to-end-of-line sequence clear the progress
        // line when the run ends.
        QVERIFY2(terminal.endsWith(QLatin1String("\r\x1b[K")), qPrintable(terminal));  // the line is gone at the end
        QFile rows(work + QStringLiteral("/rows.txt"));
        QVERIFY(rows.open(QIODevice::ReadOnly));
        // The result rows went only to the file, untouched by the progress output.
        QCOMPARE(rows.readAll(), QByteArray("a.png\tok\nb.png\tok\n"));
    }

    // A valid 12-bit JPEG, which libjpeg as Debian builds it cannot read, is named as such
    // in its line, not called damaged; the run goes on, writes nothing for it and exits 1.
    void twelveBitJpegIsNamedNotDamaged() {
        const QString work = dir_.filePath(QStringLiteral("twelve"));
        QVERIFY(QDir().mkpath(work + QStringLiteral("/out")));
        // The "twelvebit" kind comes from batchtest::WritePhoto. The message below names the bit
        // depth rather than calling the file damaged.
        QVERIFY(batchtest::WritePhoto(work + QStringLiteral("/a.jpg"), QStringLiteral("twelvebit"), 1));
        QVERIFY(batchtest::WritePhoto(work + QStringLiteral("/b.png"), QStringLiteral("good"), 2));
        const Outcome outcome = RunCli({"--watermark", dir_.filePath(QStringLiteral("siegel.png")), "--output",
                                        work + QStringLiteral("/out"), "a.jpg", "b.png"},
                                       work);
        QCOMPARE(outcome.exitCode, 1);
        QCOMPARE(outcome.out, QStringLiteral("a.jpg\tFehler: Die Datei „a.jpg“ ist ein JPEG mit 12 Bit je Farbwert. Solche "
                                             "JPEG-Dateien werden nicht unterstützt, nur JPEG mit 8 Bit.\nb.png\tok\n"));
        // Only the readable PNG reaches the output folder.
        QCOMPARE(batchtest::Entries(work + QStringLiteral("/out")), QStringList{QStringLiteral("b.png")});
    }

    void secondCallSkips() {
        const QString work = dir_.filePath(QStringLiteral("again"));
        QVERIFY(QDir().mkpath(work + QStringLiteral("/out")));
        QVERIFY(batchtest::WritePhoto(work + QStringLiteral("/a.png"), QStringLiteral("good"), 1));
        // Same call twice: the first writes a.png, the second finds it there.
        const QStringList arguments{"--watermark", dir_.filePath(QStringLiteral("siegel.png")), "--output", "out", "a.png"};
        QCOMPARE(RunCli(arguments, work).exitCode, 0);
        const Outcome second = RunCli(arguments, work);
        QCOMPARE(second.exitCode, 0);
        // The default handling of a taken name skips the photo, still with exit code 0.
        QCOMPARE(second.out, QStringLiteral("a.png\tübersprungen, Datei vorhanden\n"));
    }

    // A numbered name is named after the status words, which stay as they are for scripts.
    void renamedPhotoNamesTheFileWritten() {
        const QString work = dir_.filePath(QStringLiteral("renamed"));
        // A photo in a subfolder, processed with --recursive, so the row and the new name both
        // carry "sub/".
        QVERIFY(QDir().mkpath(work + QStringLiteral("/out")) && QDir().mkpath(work + QStringLiteral("/in/sub")));
        QVERIFY(batchtest::WritePhoto(work + QStringLiteral("/in/sub/a.png"), QStringLiteral("good"), 1));
        const QStringList arguments{"--watermark", dir_.filePath(QStringLiteral("siegel.png")), "--output", "out",
                                    "--on-conflict", "rename", "--recursive", "in"};
        const Outcome first = RunCli(arguments, work);
        QCOMPARE(first.out, QStringLiteral("sub/a.png\tok\n"));
        const Outcome second = RunCli(arguments, work);
        QCOMPARE(second.exitCode, 0);
        // A third tab-separated field names the file actually written when the plain name was
        // taken.
        QCOMPARE(second.out, QStringLiteral("sub/a.png\tok\tsub/a (2).png\n"));
        QVERIFY(QFileInfo::exists(work + QStringLiteral("/out/sub/a (2).png")));
    }

    void defaultWatermarkIsTheFirstExample() {
        const QString work = dir_.filePath(QStringLiteral("example"));
        QVERIFY(QDir().mkpath(work + QStringLiteral("/out")));
        QVERIFY(batchtest::WritePhoto(work + QStringLiteral("/a.png"), QStringLiteral("good"), 1));
        // Neither --watermark nor --text is given, yet the run still marks and writes the photo.
        const Outcome outcome = RunCli({"--output", "out", "a.png"}, work);
        QCOMPARE(outcome.out, QStringLiteral("a.png\tok\n"));
        QCOMPARE(outcome.exitCode, 0);
    }

    void metadataThatCannotBeCarriedOverIsNoted() {
        const QString work = dir_.filePath(QStringLiteral("metadata"));
        QVERIFY(QDir().mkpath(work + QStringLiteral("/out")));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        // A plain JPEG from Qt; the broken Exif block goes in front of its content below.
        QVERIFY(batchtest::Gradient(40, 30, 1).save(&buffer, "JPEG", 95));
        // An Exif block whose first directory lies far outside it: exiv2 refuses to read it.
        const QByteArray exif = QByteArray("Exif\0\0MM\0*", 10) + QByteArray(200, '\xFF');
        // An APP1 segment whose 2-byte big-endian length counts itself plus the payload. The
        // payload here is 10 + 200 = 210 bytes, so the length is 212.
        QByteArray segment("\xFF\xE1", 2);
        segment.append(char((exif.size() + 2) >> 8)).append(char((exif.size() + 2) & 0xFF)).append(exif);
        QFile file(work + QStringLiteral("/a.jpg"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The segment goes right after the first two bytes, the JPEG's start marker.
        file.write(jpeg.left(2) + segment + jpeg.mid(2));
        file.close();

        const Outcome outcome =
            RunCli({"--watermark", dir_.filePath(QStringLiteral("siegel.png")), "--output", "out", "a.jpg"}, work);
        // Metadata the tool cannot carry over does not fail the photo: it is written, and standard
        // error has a note naming it.
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(outcome.out, QStringLiteral("a.jpg\tok\n"));
        QVERIFY2(outcome.err.contains(QLatin1String("Hinweis")) && outcome.err.contains(QLatin1String("a.jpg")),
                 qPrintable(outcome.err));
    }

    void textMarkNotesMetadataItCannotRead() {
        const QString work = dir_.filePath(QStringLiteral("metadata-unreadable"));
        QVERIFY(QDir().mkpath(work + QStringLiteral("/out")));
        // exiv2 knows no PPM: the photo is marked with the fields it has, and a note says why.
        QVERIFY(batchtest::Gradient(60, 40, 1).save(work + QStringLiteral("/roh.ppm")));
        // {Dateiname} still has a value, so the mark draws something even though {Fotograf} cannot
        // be read.
        const Outcome outcome = RunCli({"--text", "{Fotograf} {Dateiname}", "--output", "out", "roh.ppm"}, work);
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(outcome.out, QStringLiteral("roh.ppm\tok\n"));
        QVERIFY2(outcome.err.contains(QStringLiteral("Hinweis")) && outcome.err.contains(QStringLiteral("Metadaten")),
                 qPrintable(outcome.err));
    }

    void helpAndVersion_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("start");
        QTest::newRow("--help") << QStringList{"--help"} << QStringLiteral("Aufruf: bildsiegel-cli --output ORDNER");
        QTest::newRow("-h among other options")
            << QStringList{"--output", "x", "-h", "a.png"} << QStringLiteral("Aufruf: bildsiegel-cli --output ORDNER");
        // BILDSIEGEL_VERSION is a string literal joined to the others at compile time; the whole
        // output must equal this one line.
        QTest::newRow("--version") << QStringList{"--version"} << QStringLiteral("bildsiegel-cli " BILDSIEGEL_VERSION "\n");
    }

    // "-h" in the middle of other arguments still prints the help and ends with 0. No usage error
    // is reported for the rest.
    void helpAndVersion() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, start);
        const Outcome outcome = RunCli(arguments, dir_.path());
        QCOMPARE(outcome.exitCode, 0);
        QVERIFY2(outcome.out.startsWith(start), qPrintable(outcome.out));
        QVERIFY(outcome.err.isEmpty());
        // --version must print exactly one line. The help must list every option named in the
        // loop.
        if (arguments.contains(QLatin1String("--version")))
            QCOMPARE(outcome.out, start);
        else  // every option has its line
            for (const char* option : {"--output ORDNER", "--watermark DATEI", "--jobs N", "--size P",
                                       "--size-of image|short-side", "--margin M", "--tile", "-h, --help", "--version"})
                QVERIFY2(outcome.out.contains(QLatin1String(option)), option);
    }

    // Under an English desktop the help and the messages are English, but the status
    // words of the result lines stay as scripts know them.
    void englishKeepsTheStatusWords() {
        const QString work = dir_.filePath(QStringLiteral("english"));
        QVERIFY(QDir().mkpath(work + QStringLiteral("/out")));
        QVERIFY(batchtest::WritePhoto(work + QStringLiteral("/a.png"), QStringLiteral("good"), 1));
        QVERIFY(batchtest::WritePhoto(work + QStringLiteral("/b.png"), QStringLiteral("good"), 2));
        // out/b.png exists already, so b.png is skipped; c.png is garbage and fails. One job keeps
        // the rows in list order.
        QVERIFY(batchtest::WritePhoto(work + QStringLiteral("/out/b.png"), QStringLiteral("good"), 3));
        QVERIFY(batchtest::WritePhoto(work + QStringLiteral("/c.png"), QStringLiteral("garbage"), 4));
        // Changed only for the three runs below, and set back before the first check. A failing
        // QCOMPARE returns at once, which would otherwise leave English for the tests that follow.
        qputenv("LC_ALL", "en_GB.UTF-8");
        const Outcome run = RunCli({"--watermark", dir_.filePath(QStringLiteral("siegel.png")), "--output", "out",
                                    "--jobs", "1", "a.png", "b.png", "c.png"},
                                   work);
        const Outcome help = RunCli({"--help"}, work);
        const Outcome wrong = RunCli({"--output", "out", "--fast", "a.png"}, work);
        qputenv("LC_ALL", "C.UTF-8");

        QCOMPARE(run.exitCode, 1);
        const QStringList rows = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0], QStringLiteral("a.png\tok"));
        // Status words stay German under an English desktop, while the help and usage messages
        // become English.
        QCOMPARE(rows[1], QStringLiteral("b.png\tübersprungen, Datei vorhanden"));
        QVERIFY2(rows[2].startsWith(QStringLiteral("c.png\tFehler: ")), qPrintable(rows[2]));
        QVERIFY2(help.out.startsWith(QStringLiteral("Usage: bildsiegel-cli --output FOLDER")), qPrintable(help.out));
        QCOMPARE(wrong.exitCode, 2);
        // The English message uses English quotation marks around the option.
        QVERIFY2(wrong.err.startsWith(QStringLiteral("bildsiegel-cli: Unknown option “--fast”.")), qPrintable(wrong.err));
    }

    void sameNameTwiceFailsTheLaterOne() {
        const QString work = dir_.filePath(QStringLiteral("same"));
        QVERIFY(QDir().mkpath(work + QStringLiteral("/out")));
        QVERIFY(QDir().mkpath(work + QStringLiteral("/a")));
        QVERIFY(QDir().mkpath(work + QStringLiteral("/b")));
        QVERIFY(batchtest::WritePhoto(work + QStringLiteral("/a/x.png"), QStringLiteral("good"), 1));
        QVERIFY(batchtest::WritePhoto(work + QStringLiteral("/b/x.png"), QStringLiteral("good"), 2));
        const Outcome outcome = RunCli(
            {"--watermark", dir_.filePath(QStringLiteral("siegel.png")), "--output", "out", "a/x.png", "b/x.png"}, work);
        QCOMPARE(outcome.exitCode, 1);
        // The second one fails and names the full path of the one that took the name first.
        QCOMPARE(outcome.out, QStringLiteral("x.png\tok\nx.png\tFehler: gleicher Dateiname wie „%1/a/x.png“\n").arg(work));
    }

    // The lines are the report: when they cannot be written, the call fails and says so.
    void aFullStandardOutputFails() {
        // /dev/full accepts the open but fails every write with "no space left", which is how a
        // full disk is simulated here.
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full here");
        const QString work = dir_.filePath(QStringLiteral("full"));
        QVERIFY(QDir().mkpath(work + QStringLiteral("/out")));
        QVERIFY(batchtest::WritePhoto(work + QStringLiteral("/a.png"), QStringLiteral("good"), 1));
        QProcess process;
        process.setWorkingDirectory(work);
        // The result lines go to /dev/full; standard error stays a pipe so the message can be
        // read.
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
        process.start(QStringLiteral(BILDSIEGEL_CLI),
                      {"--watermark", dir_.filePath(QStringLiteral("siegel.png")), "--output", "out", "a.png"});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        // Normal exit with 1: the tool noticed the failed writes itself and named the result list
        // and the full disk.
        QCOMPARE(process.exitCode(), 1);
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(err.contains(QLatin1String("Ergebnisliste")) && err.contains(QStringLiteral("Datenträger ist voll")),
                 qPrintable(err));
    }

    // Ctrl+C and SIGTERM cancel: the photographs under way are finished, no more are
    // started, every finished one has its line, nothing half-written stays behind.
    void aSignalCancelsCleanly_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
    }

    void aSignalCancelsCleanly() {
        QFETCH(int, signal);
        const QString work = dir_.filePath(QStringLiteral("signal%1").arg(signal));
        QVERIFY(QDir().mkpath(work + QStringLiteral("/out")));
        // A large JPEG (2400×1600), so each photo takes long enough for the signal to arrive
        // mid-run.
        QVERIFY(batchtest::Gradient(2400, 1600, 3).save(work + QStringLiteral("/big.jpg"), nullptr, 90));
        QStringList arguments{"--watermark", dir_.filePath(QStringLiteral("siegel.png")), "--output", "out", "--jobs", "2"};
        constexpr int kPhotos = 40;
        for (int i = 0; i < kPhotos; ++i) {
            // Names p00 to p39, zero-padded to two digits.
            const QString name = QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
            // Hard links: files of their own for the run (a symbolic link is the same photo).
            QVERIFY(::link(QFile::encodeName(work + QStringLiteral("/big.jpg")).constData(),
                           QFile::encodeName(work + QLatin1Char('/') + name).constData()) == 0);
            arguments << name;
        }
        QProcess process;
        process.setWorkingDirectory(work);
        process.start(QStringLiteral(BILDSIEGEL_CLI), arguments);
        QVERIFY(process.waitForStarted());
        QByteArray out;
        // Reads until one full line has arrived, meaning at least one photo is finished, then
        // sends the signal.
        while (!out.contains('\n') && process.waitForReadyRead(60000))
            out += process.readAllStandardOutput();
        QVERIFY2(out.contains('\n'), "no photograph finished");
        ::kill(pid_t(process.processId()), signal);
        // Waits for the tool to end after the signal.
        QVERIFY(process.waitForFinished(60000));
        out += process.readAllStandardOutput();
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        // The tool exits normally with 128 plus the signal number, 130 for SIGINT and 143 for
        // SIGTERM, rather than being killed by the signal.
        QCOMPARE(process.exitCode(), 128 + signal);
        QVERIFY(QString::fromUtf8(process.readAllStandardError()).contains(QLatin1String("Verarbeitung abgebrochen")));

        QStringList written;
        const QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& line : lines) {
            // Every line printed is a success; a photo stopped halfway gets no line.
            QVERIFY2(line.endsWith(QLatin1String("\tok")), qPrintable(line));
            written << line.section(QLatin1Char('\t'), 0, 0);
        }
        // If all 40 finished before the signal arrived, nothing was cancelled and the test would
        // prove nothing.
        QVERIFY2(lines.size() < kPhotos, "the run ended before the signal: make the photographs larger");
        // The output folder holds exactly the photos that have lines, so no half-written or
        // temporary file remains.
        QCOMPARE(batchtest::Entries(work + QStringLiteral("/out")), written);  // no temporary file either
    }

    // A preset saved by the tool, used by the tool and by the batch run the window starts
    // (the same request the window builds from a preset) gives the same bytes.
    void presetGivesTheSameBytesInToolAndWindow() {
        const QString work = dir_.filePath(QStringLiteral("preset"));
        const QString config = work + QStringLiteral("/config");
        QVERIFY(QDir().mkpath(work + QStringLiteral("/tool")) && QDir().mkpath(work + QStringLiteral("/window")));
        QVERIFY(batchtest::WritePhoto(work + QStringLiteral("/a.jpg"), QStringLiteral("good"), 3));
        QVERIFY(QFile::copy(dir_.filePath(QStringLiteral("siegel.png")), work + QStringLiteral("/siegel.png")));
        // Set in this process, so the tool inherits it. PresetPath below is expected to find the
        // tool's saved "Studio" under the same folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));  // inherited by the tool

        // "Studio" is saved by name, not as a path. The relative watermark name must be stored as
        // an absolute path, which is checked below.
        const Outcome saved = RunCli({"--watermark", "siegel.png", "--position", "top-left", "--visibility", "200",
                                      "--no-fit", "--shadow", "--max-size", "30", "--suffix", " (web)", "--format", "png",
                                      "--metadata", "minimal", "--save-preset", "Studio"},
                                     work);
        QCOMPARE(saved.exitCode, 0);
        bildsiegel::Preset preset;
        const bildsiegel::imaging::Result read = bildsiegel::ReadPreset(bildsiegel::PresetPath(QStringLiteral("Studio")), preset);
        QVERIFY2(read, qPrintable(read.message));
        QCOMPARE(preset.marks[0].watermark.file, work + QStringLiteral("/siegel.png"));
        QCOMPARE(preset.marks[0].settings.visibility, 200);
        QCOMPARE(preset.output.nameSuffix, QStringLiteral(" (web)"));

        // An option given with a preset overrides that one setting only.
        QCOMPARE(RunCli({"--preset", "Studio", "--visibility", "9", "--save-preset", "changed.ini"}, work).exitCode, 0);
        bildsiegel::Preset changed;
        QVERIFY(bildsiegel::ReadPreset(work + QStringLiteral("/changed.ini"), changed));
        // The expected preset is the saved one with only the first mark's visibility changed; the
        // preset's == operator compares the rest.
        bildsiegel::Preset expected = preset;
        expected.marks[0].settings.visibility = 9;
        QVERIFY(changed == expected);

        // The tool's run writes into "tool" using the saved preset alone.
        const Outcome tool = RunCli({"--preset", "Studio", "--output", "tool", "a.jpg"}, work);
        QCOMPARE(tool.out, QStringLiteral("a.jpg\tok\n"));

        bildsiegel::BatchRequest request;
        request.files = {work + QStringLiteral("/a.jpg")};
        request.outputFolder = work + QStringLiteral("/window");
        // The request is built from the preset's fields: the first mark's file, no second value,
        // and its settings.
        request.marks = {{preset.marks[0].watermark.file, std::nullopt, preset.marks[0].settings}};
        request.output = preset.output;
        bildsiegel::BatchRunner runner;
        // waitForFinished blocks until the runner has written the photo, so the files can be
        // compared right after.
        runner.start(request);
        runner.waitForFinished();

        const QString name = QStringLiteral("a (web).png");
        QCOMPARE(batchtest::Entries(work + QStringLiteral("/tool")), QStringList{name});
        QFile fromTool(work + QStringLiteral("/tool/") + name);
        QFile fromWindow(work + QStringLiteral("/window/") + name);
        QVERIFY(fromTool.open(QIODevice::ReadOnly) && fromWindow.open(QIODevice::ReadOnly));
        // Both paths must produce byte-identical files.
        QVERIFY(fromTool.readAll() == fromWindow.readAll());
        // A max size of 30 shrinks the 42×30 photo to 30 on its long side. The short side becomes
        // 30×30/42 ≈ 21.4, so 21.
        QCOMPARE(QImage(fromTool.fileName()).size(), QSize(30, 21));  // 42 x 30, reduced
    }

    void textPresetDrawsItsText() {
        const QString work = dir_.filePath(QStringLiteral("textpreset"));
        QVERIFY(QDir().mkpath(work + QStringLiteral("/out")));
        QVERIFY(batchtest::WritePhoto(work + QStringLiteral("/a.png"), QStringLiteral("good"), 1));
        QFile preset(work + QStringLiteral("/text.ini"));
        QVERIFY(preset.open(QIODevice::WriteOnly));
        // A preset written by hand with a text source, read by the tool as a text mark.
        preset.write("[watermark]\nsource = text\ntext = © {Dateiname}\ncolor = #FF0000\n");
        preset.close();
        const Outcome outcome = RunCli({"--preset", "text.ini", "--output", "out", "a.png"}, work);
        QCOMPARE(outcome.out, QStringLiteral("a.png\tok\n"));
        const QImage marked(work + QStringLiteral("/out/a.png"));
        const QImage photo(work + QStringLiteral("/a.png"));
        QCOMPARE(marked.size(), photo.size());
        // The marked photo has the same size but different pixels. The original is converted to
        // the marked image's format so the comparison is of pixels only.
        QVERIFY(marked != photo.convertToFormat(marked.format()));
    }

    // A file system that can neither rename without replacing nor hard-link: the photo is
    // still written to a hidden temporary file and moved into place, so a process killed
    // halfway leaves nothing under the photo's name, and a taken name is still never
    // overwritten.
    void noRenameFileSystemNeverHoldsAHalfFile() {
        const QString work = dir_.filePath(QStringLiteral("norename"));
        const QString out = work + QStringLiteral("/out");
        const QString log = work + QStringLiteral("/calls.txt");
        QVERIFY(QDir().mkpath(out));
        QVERIFY(batchtest::Gradient(300, 200, 1).save(work + QStringLiteral("/a.jpg"), nullptr, 90));
        QVERIFY(batchtest::WritePhoto(work + QStringLiteral("/b.png"), QStringLiteral("good"), 2));
        // A file already takes b.png in the output folder. Its bytes are kept to show it is never
        // overwritten.
        QVERIFY(batchtest::WritePhoto(out + QStringLiteral("/b.png"), QStringLiteral("good"), 3));
        QFile taken(out + QStringLiteral("/b.png"));
        QVERIFY(taken.open(QIODevice::ReadOnly));
        const QByteArray takenBytes = taken.readAll();
        taken.close();
        const auto run = [&](bool killMidWrite) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            // The preload library (the NO_RENAME_SHIM path) refuses both ways of claiming a name.
            // The other variables tell it where to log its calls and which folder it kills the
            // process in mid-write.
            environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(NO_RENAME_SHIM));
            // ASan's link-order check is switched off so a sanitizer build also starts with the
            // preloaded library.
            environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("verify_asan_link_order=0"));
            environment.insert(QStringLiteral("BILDSIEGEL_SHIM_LOG"), log);
            if (killMidWrite)
                environment.insert(QStringLiteral("BILDSIEGEL_SHIM_KILL"), QFileInfo(out).canonicalFilePath());
            // Returned by pointer because QProcess cannot be copied or moved, and both runs are
            // inspected after they end.
            auto process = std::make_unique<QProcess>();
            process->setProcessEnvironment(environment);
            process->setWorkingDirectory(work);
            process->start(QStringLiteral(BILDSIEGEL_CLI), {"--watermark", dir_.filePath(QStringLiteral("siegel.png")),
                                                            "--output", "out", "--on-conflict", "rename", "--jobs", "1",
                                                            "a.jpg", "b.png"});
            process->waitForFinished(60000);
            return process;
        };

        const auto killed = run(true);
        // The shim ends the process while it writes, so QProcess reports a crash.
        QCOMPARE(killed->exitStatus(), QProcess::CrashExit);
        QStringList left = batchtest::Entries(out);
        // Sorted, the hidden temporary file comes before b.png; nothing at all is under a.jpg.
        QCOMPARE(left.size(), 2);  // the taken name and the half temporary file, nothing under "a.jpg"
        QCOMPARE(left[1], QStringLiteral("b.png"));
        QVERIFY2(left[0].startsWith(QLatin1String(".bildsiegel-")) && left[0].endsWith(QLatin1String(".tmp")),
                 qPrintable(left[0]));
        // The half temporary file is removed so the second run's listing holds only its own
        // results.
        QVERIFY(QFile::remove(out + QLatin1Char('/') + left[0]));

        const auto finished = run(false);
        QCOMPARE(finished->exitStatus(), QProcess::NormalExit);
        QCOMPARE(finished->exitCode(), 0);
        // With "rename", b.png gets a new name since the pre-existing one stays; a.jpg is written
        // under its own name.
        QCOMPARE(QString::fromUtf8(finished->readAllStandardOutput()),
                 QStringLiteral("a.jpg\tok\nb.png\tok\tb (2).png\n"));
        QCOMPARE(batchtest::Entries(out), (QStringList{"a.jpg", "b (2).png", "b.png"}));
        QVERIFY(taken.open(QIODevice::ReadOnly));
        QCOMPARE(taken.readAll(), takenBytes);
        // a.jpg is whole: it decodes at the source's full 300×200.
        QCOMPARE(QImage(out + QStringLiteral("/a.jpg")).size(), QSize(300, 200));
        // Both ways of claiming a name were refused, so the checked rename did the work.
        QFile calls(log);
        QVERIFY(calls.open(QIODevice::ReadOnly));
        const QByteArray called = calls.readAll();
        // The log shows both ways were tried and refused before the tool fell back on its checked
        // rename.
        QVERIFY2(called.contains("renameat2\n") && called.contains("link\n"), called.constData());
    }

    // No photograph is written without its mark: a text that is empty everywhere is a
    // wrong call; one whose every field is missing on a photograph fails that photograph.
    // A watermark or a preset's watermark that is no file fails the run with the reason.
    void neverWrittenWithoutTheMark_data() {
        QTest::addColumn<QStringList>("arguments");  // PIPE, FOLDER: a FIFO and a folder named .png
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("statuses");   // the status word of each row
        QTest::addColumn<int>("written");
        QTest::addColumn<QString>("complaint");      // on standard error
        const QStringList photos{"a.png", "b.jpg"};
        // Every text row uses the same two photos after its own template.
        const auto text = [&photos](const char* templateText) { return QStringList{"--text", templateText} + photos; };
        QTest::newRow("empty text") << text("") << 2 << QStringList{} << 0 << QStringLiteral("--text: Der Text des Bildsiegels ist leer");
        // Only spaces and an escaped line break: still empty once the blanks are dropped.
        QTest::newRow("only blanks") << text("  \\n ") << 2 << QStringList{} << 0 << QStringLiteral("ist leer");
        QTest::newRow("only punctuation") << text(" - ") << 2 << QStringList{} << 0 << QStringLiteral("nur aus Satzzeichen");
        QTest::newRow("preset with an empty text") << QStringList{"--preset", "leer.ini"} + photos << 2 << QStringList{}
                                                   << 0 << QStringLiteral("--preset: Der Text des Bildsiegels ist leer");
        // Neither photo has a creator, title or camera, so each fails and nothing is written.
        QTest::newRow("every field missing") << text("{Fotograf} {Titel}\\n{Kamera}") << 1
                                             << QStringList{"Fehler", "Fehler"} << 0 << QStringLiteral("");
        // Two zero-width spaces are not blank to the usage check, yet they draw nothing, so each
        // photo fails.
        QTest::newRow("a text that renders nothing") << text("\u200b\u200b") << 1 << QStringList{"Fehler", "Fehler"}
                                                     << 0 << QString();
        // {Dateiname} always has a value, so both photos are written.
        QTest::newRow("one field there") << text("{Fotograf} {Dateiname}") << 0 << QStringList{"ok", "ok"} << 2 << QStringLiteral("");
        // A watermark that is no file fails the run with exit 1 before any photo row is printed.
        QTest::newRow("watermark is a FIFO") << QStringList{"--watermark", "PIPE"} + photos << 1 << QStringList{} << 0
                                             << QStringLiteral("benannte Pipe");
        QTest::newRow("watermark is a folder") << QStringList{"--watermark", "FOLDER"} + photos << 1 << QStringList{}
                                               << 0 << QStringLiteral("ist ein Ordner");
        QTest::newRow("watermark is a device") << QStringList{"--watermark", "/dev/null"} + photos << 1 << QStringList{}
                                               << 0 << QStringLiteral("ist ein Gerät");
        QTest::newRow("preset names a FIFO") << QStringList{"--preset", "pipe.ini"} + photos << 1 << QStringList{} << 0
                                             << QStringLiteral("benannte Pipe");
        QTest::newRow("preset names a folder") << QStringList{"--preset", "ordner.ini"} + photos << 1 << QStringList{}
                                               << 0 << QStringLiteral("ist ein Ordner");
        // Saving a preset checks the watermark too, and there it is a usage error.
        QTest::newRow("saving a preset with a FIFO")
            << QStringList{"--watermark", "PIPE", "--save-preset", "neu.ini"} << 2 << QStringList{} << 0
            << QStringLiteral("benannte Pipe");
        // One photograph under several paths is processed once (find DIR lists DIR and its files).
        QTest::newRow("a photo listed twice") << QStringList{"--text", "x", "a.png", "./a.png", "b.jpg", "a.png"} << 0
                                              << QStringList{"ok", "ok"} << 2 << QStringLiteral("");
        // verweis.png links to a.png, so it is the same photo and gets no row of its own.
        QTest::newRow("a link to a listed photo") << QStringList{"--text", "x", "a.png", "verweis.png", "b.jpg"} << 0
                                                  << QStringList{"ok", "ok"} << 2 << QString();
        // "." lists a.png and b.jpg; naming them again adds no rows.
        QTest::newRow("a folder and its files") << QStringList{"--text", "x", ".", "a.png", "b.jpg", "./b.jpg"} << 0
                                                << QStringList{"ok", "ok"} << 2 << QStringLiteral("");
    }

    void neverWrittenWithoutTheMark() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QStringList, statuses);
        QFETCH(int, written);
        QFETCH(QString, complaint);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
        // Each row has its own folder, named after the row with underscores for spaces.
        const QString work = dir_.filePath(QStringLiteral("mark_") + tag);
        // Beside the photographs, not among them: "." lists the photographs of the folder.
        const QString pipe = work + QStringLiteral("/marks/pipe.png");
        const QString folder = work + QStringLiteral("/marks/ordner.png");
        QVERIFY(QDir().mkpath(work + QStringLiteral("/out")) && QDir().mkpath(folder));
        // A real FIFO, readable only by this user. Opening it for reading would block until a
        // writer came.
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        QVERIFY(batchtest::WritePhoto(work + QStringLiteral("/a.png"), QStringLiteral("good"), 1));
        QVERIFY(batchtest::WritePhoto(work + QStringLiteral("/b.jpg"), QStringLiteral("good"), 2));
        // A symbolic link with the relative target "a.png", pointing at the photo next to it.
        QVERIFY(QFile::link(QStringLiteral("a.png"), work + QStringLiteral("/verweis.png")));
        // Writes a minimal preset holding only a [watermark] section with the given lines.
        const auto writePreset = [&work](const char* name, const QString& watermark) {
            QFile preset(work + QLatin1Char('/') + QLatin1String(name));
            return preset.open(QIODevice::WriteOnly) && preset.write(("[watermark]\n" + watermark + "\n").toUtf8()) > 0;
        };
        QVERIFY(writePreset("leer.ini", QStringLiteral("source = text\ntext = \"   \"")));
        QVERIFY(writePreset("pipe.ini", QStringLiteral("source = file\nfile = \"%1\"").arg(pipe)));
        QVERIFY(writePreset("ordner.ini", QStringLiteral("source = file\nfile = \"%1\"").arg(folder)));
        arguments.replaceInStrings(QRegularExpression(QStringLiteral("^PIPE$")), pipe);
        arguments.replaceInStrings(QRegularExpression(QStringLiteral("^FOLDER$")), folder);
        // Every row except the one saving a preset runs against the photos with two jobs. That row
        // has no output folder.
        if (!arguments.contains(QLatin1String("--save-preset")))
            arguments = QStringList{"--output", "out", "--jobs", "2"} + arguments;

        const Outcome outcome = RunCli(arguments, work);  // a FIFO opened for reading would hang here
        QCOMPARE(outcome.exitCode, exitCode);
        QStringList words;
        for (const QString& row : outcome.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            words << row.section(QLatin1Char('\t'), 1, 1).section(QLatin1Char(':'), 0, 0);
        QCOMPARE(words, statuses);
        QCOMPARE(batchtest::Entries(work + QStringLiteral("/out")).size(), written);
        QVERIFY2(outcome.err.contains(complaint), qPrintable(outcome.err));
        // A FIFO, folder or device must be named as what it is, never reported as not existing.
        QVERIFY2(!outcome.err.contains(QLatin1String("gibt es nicht")), qPrintable(outcome.err));
        // Photos that fail because their text draws nothing must say so in their rows.
        if (written == 0 && exitCode == 1 && !statuses.isEmpty())
            QVERIFY2(outcome.out.contains(QLatin1String("zeichnet auf diesem Foto nichts")), qPrintable(outcome.out));
    }

    // With several workers and "rename", the numbers follow the list: the first listed keeps
    // the plain name even when a later one, much smaller, is finished first.
    void newNamesFollowTheList() {
        const QString work = dir_.filePath(QStringLiteral("numbers"));
        QVERIFY(QDir().mkpath(work + QStringLiteral("/out")));
        // The first photo is far larger than the other two, so with two jobs the small ones finish
        // first.
        const QList<QSize> sizes{{2400, 1600}, {40, 30}, {60, 40}};
        QStringList arguments{"--watermark", dir_.filePath(QStringLiteral("siegel.png")), "--output", "out",
                              "--on-conflict", "rename", "--jobs", "2"};
        for (int i = 0; i < sizes.size(); ++i) {
            // Each photo sits in its own folder under the same name p.jpg, so all three want the
            // same output name.
            const QString photo = QStringLiteral("%1/p.jpg").arg(i);
            QVERIFY(QDir().mkpath(work + QLatin1Char('/') + QString::number(i)));
            QVERIFY(batchtest::Gradient(sizes[i].width(), sizes[i].height(), i).save(work + QLatin1Char('/') + photo, nullptr, 90));
            arguments << photo;
        }
        const Outcome outcome = RunCli(arguments, work);
        QCOMPARE(outcome.exitCode, 0);
        // Numbers follow the list, not the finishing order. The first listed keeps the plain name,
        // as the sizes below confirm.
        QCOMPARE(outcome.out, QStringLiteral("p.jpg\tok\np.jpg\tok\tp (2).jpg\np.jpg\tok\tp (3).jpg\n"));
        QCOMPARE(QImage(work + QStringLiteral("/out/p.jpg")).size(), sizes[0]);
        QCOMPARE(QImage(work + QStringLiteral("/out/p (2).jpg")).size(), sizes[1]);
        QCOMPARE(QImage(work + QStringLiteral("/out/p (3).jpg")).size(), sizes[2]);
    }

    // Help and version asked for but not written: a script learns it from the exit code.
    void helpThatCannotBeWrittenFails_data() {
        QTest::addColumn<QString>("option");
        QTest::newRow("--help") << QStringLiteral("--help");
        QTest::newRow("--version") << QStringLiteral("--version");
    }

    void helpThatCannotBeWrittenFails() {
        QFETCH(QString, option);
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full here");
        QProcess process;
        // Help or version text sent to a full device must end with 1 and a message naming the
        // cause.
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
        process.start(QStringLiteral(BILDSIEGEL_CLI), {option});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(err.contains(QLatin1String("kann nicht ausgegeben werden")) && err.contains(QStringLiteral("Datenträger ist voll")),
                 qPrintable(err));
    }

    // Standard error carries the tool's own messages only; the debug logs appear when asked for.
    void logsOnlyWhenAskedFor_data() {
        QTest::addColumn<QString>("rules");
        // The rules are set through QT_LOGGING_RULES for that run only.
        QTest::addColumn<QString>("expected");  // on standard error; empty: nothing at all
        QTest::newRow("nothing asked") << QString() << QString();
        // The JPEG category's debug message mentions keeping the blocks of a file.
        QTest::newRow("the JPEG path") << QStringLiteral("bildsiegel.jpeg.debug=true") << QStringLiteral("kept the blocks of");
        // The TIFF category passes on libtiff's warning about tag 65000, the one
        // TiffWithUnknownTag adds.
        QTest::newRow("libtiff's warnings") << QStringLiteral("bildsiegel.tiff.debug=true") << QStringLiteral("Unknown field with tag 65000");
    }

    void logsOnlyWhenAskedFor() {
        QFETCH(QString, rules);
        QFETCH(QString, expected);
        const QString work =
            dir_.filePath(QStringLiteral("log_") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
        QVERIFY(QDir().mkpath(work + QStringLiteral("/out")));
        QVERIFY(batchtest::WritePhoto(work + QStringLiteral("/a.jpg"), QStringLiteral("good"), 1));
        QFile tiff(work + QStringLiteral("/w.tif"));
        // The TIFF that makes libtiff warn. With no rules asked for, standard error must still
        // stay empty.
        QVERIFY(tiff.open(QIODevice::WriteOnly) && tiff.write(TiffWithUnknownTag()) > 0);
        tiff.close();
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Rules inherited from the caller's environment are removed, so only the row's own rules
        // apply.
        environment.remove(QStringLiteral("QT_LOGGING_RULES"));
        if (!rules.isEmpty())
            environment.insert(QStringLiteral("QT_LOGGING_RULES"), rules);
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(work);
        process.start(QStringLiteral(BILDSIEGEL_CLI),
                      {"--watermark", dir_.filePath(QStringLiteral("siegel.png")), "--output", "out", "a.jpg", "w.tif"});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()), QStringLiteral("a.jpg\tok\nw.tif\tok\n"));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        if (expected.isEmpty())
            QVERIFY2(err.isEmpty(), qPrintable(err));
        else
            QVERIFY2(err.contains(expected), qPrintable(err));
    }

    void unreadableWatermarkFails() {
        const QString work = dir_.filePath(QStringLiteral("badmark"));
        QVERIFY(QDir().mkpath(work + QStringLiteral("/out")));
        QVERIFY(batchtest::WritePhoto(work + QStringLiteral("/a.png"), QStringLiteral("good"), 1));
        // The watermark file does not exist. The run ends with 1, names the file and writes no
        // photo.
        const Outcome outcome = RunCli({"--watermark", "fehlt.png", "--output", "out", "a.png"}, work);
        QCOMPARE(outcome.exitCode, 1);
        QVERIFY2(outcome.err.contains(QLatin1String("fehlt.png")), qPrintable(outcome.err));
        QVERIFY(batchtest::Entries(work + QStringLiteral("/out")).isEmpty());
    }

    // An SVG logo is a mark like a picture; one that reaches outside itself ends the run with
    // its own code, worded in the desktop's language.
    void svgMarkFromTheTool() {
        const QString work = dir_.filePath(QStringLiteral("svgmark"));
        QVERIFY(QDir().mkpath(work + QStringLiteral("/out")));
        QVERIFY(batchtest::Gradient(300, 200, 1).save(work + QStringLiteral("/a.jpg"), nullptr, 90));
        const auto write = [&](const char* name, const QByteArray& inside) {
            QFile file(work + QLatin1Char('/') + QLatin1String(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // A 40×20 SVG. The xlink namespace is declared so the second file's image reference
            // can use it.
            file.write("<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                       "width='40' height='20'>" + inside + "</svg>");
        };
        write("logo.svg", "<rect width='40' height='20' fill='#d02020'/>");
        // An image element pointing at a file above the SVG's own folder.
        write("outside.svg", "<image width='40' height='20' xlink:href='../geheim.png'/>");

        const Outcome drawn = RunCli({"--watermark", "logo.svg", "--output", "out", "a.jpg"}, work);
        QCOMPARE(drawn.exitCode, 0);
        QCOMPARE(drawn.out, QStringLiteral("a.jpg\tok\n"));
        const QImage marked(work + QStringLiteral("/out/a.jpg"));
        // Sampled at the middle of the 300×200 photo. The sum of the three channel differences
        // must exceed 30, so the mark has visibly changed that pixel.
        const QRgb before = QImage(work + QStringLiteral("/a.jpg")).pixel(150, 100), after = marked.pixel(150, 100);
        QVERIFY(std::abs(qRed(after) - qRed(before)) + std::abs(qGreen(after) - qGreen(before)) +
                    std::abs(qBlue(after) - qBlue(before)) > 30);
        // Removed, so the later runs start with an empty output folder.
        QVERIFY(QFile::remove(work + QStringLiteral("/out/a.jpg")));

        // With "--report -" the report goes to standard output, and its last line is the summary
        // carrying the run's code.
        const Outcome refused = RunCli({"--watermark", "outside.svg", "--output", "out", "--report", "-", "a.jpg"}, work);
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains(QStringLiteral("verweist auf „../geheim.png“")), qPrintable(refused.err));
        const QJsonObject summary = QJsonDocument::fromJson(refused.out.trimmed().split('\n').last().toUtf8()).object();
        QCOMPARE(summary.value("code").toString(), QStringLiteral("svg_external_reference"));
        QVERIFY(batchtest::Entries(work + QStringLiteral("/out")).isEmpty());

        // English is set only for this child's environment, so the test process keeps its German
        // settings.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
        environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(work);
        process.start(QStringLiteral(BILDSIEGEL_CLI), {"--watermark", "outside.svg", "--output", "out", "a.jpg"});
        QVERIFY(process.waitForFinished(60000));
        const QString english = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(english.contains(QStringLiteral("refers to “../geheim.png” outside itself")), qPrintable(english));

        // Its dark variant may be an SVG of its own; one that cannot be used ends the run
        // before anything is written, as a picture's does.
        write("dunkel.svg", "<rect width='40' height='20' fill='#101060'/>");
        // A usable SVG as the dark variant: the run succeeds, and its output is removed for the
        // loop below.
        const Outcome adapted = RunCli({"--watermark", "logo.svg", "--adapt", "light-dark", "--mark-dark",
                                        work + QStringLiteral("/dunkel.svg"), "--output", "out", "a.jpg"}, work);
        QCOMPARE(adapted.exitCode, 0);
        QVERIFY(QFile::remove(work + QStringLiteral("/out/a.jpg")));
        // An SVG reaching outside itself, and a JPEG where an SVG dark variant is expected. Each
        // ends the run with its own code and writes nothing.
        for (const auto& [dark, code] : {std::pair{"outside.svg", "svg_external_reference"},
                                         std::pair{"a.jpg", "dark_variant_not_svg"}}) {
            const Outcome ended = RunCli({"--watermark", "logo.svg", "--adapt", "light-dark", "--mark-dark",
                                          work + QLatin1Char('/') + QLatin1String(dark), "--output", "out",
                                          "--report", "-", "a.jpg"}, work);
            QCOMPARE(ended.exitCode, 1);
            QVERIFY2(ended.err.contains(QLatin1String(dark)), qPrintable(ended.err));
            const QJsonObject endSummary =
                QJsonDocument::fromJson(ended.out.trimmed().split('\n').last().toUtf8()).object();
            QCOMPARE(endSummary.value("code").toString(), QLatin1String(code));
            QVERIFY(batchtest::Entries(work + QStringLiteral("/out")).isEmpty());
        }
    }

    // --report: one JSON object per photo with its code, then the summary; with "-" the
    // report is standard output alone and the rows move to standard error.
    void reportTellsEachPhotoAsData_data() {
        QTest::addColumn<QString>("reportArgument");
        QTest::newRow("file") << QStringLiteral("bericht.jsonl");
        QTest::newRow("standard output") << QStringLiteral("-");
    }
    void reportTellsEachPhotoAsData() {
        QFETCH(QString, reportArgument);
        // Row names lose their spaces: "report-file" and "report-standardoutput".
        const QString work = dir_.filePath(QStringLiteral("report-") + QString(QTest::currentDataTag()).remove(' '));
        QVERIFY(QDir().mkpath(work + QStringLiteral("/out")));
        QVERIFY(batchtest::Gradient(300, 200, 1).save(work + QStringLiteral("/a.jpg"), nullptr, 90));
        QVERIFY(batchtest::WritePhoto(work + QStringLiteral("/b.png"), QStringLiteral("good"), 2));
        // out/b.png exists, so b.png is skipped. c, d and e fail for damage, bit depth and unknown
        // format, and f.png was never made, so it is not found.
        QVERIFY(batchtest::WritePhoto(work + QStringLiteral("/out/b.png"), QStringLiteral("good"), 3));
        QVERIFY(batchtest::WritePhoto(work + QStringLiteral("/c.jpg"), QStringLiteral("truncated"), 4));
        QVERIFY(batchtest::WritePhoto(work + QStringLiteral("/d.jpg"), QStringLiteral("twelvebit"), 5));
        QVERIFY(batchtest::WritePhoto(work + QStringLiteral("/e.png"), QStringLiteral("garbage"), 6));
        const Outcome outcome = RunCli({"--watermark", dir_.filePath(QStringLiteral("siegel.png")), "--output", "out",
                                        "--report", reportArgument, "a.jpg", "b.png", "c.jpg", "d.jpg", "e.png", "f.png"},
                                       work);
        QCOMPARE(outcome.exitCode, 1);
        QByteArray report = outcome.out.toUtf8();
        if (reportArgument != QLatin1String("-")) {
            QFile file(work + QLatin1Char('/') + reportArgument);
            QVERIFY(file.open(QIODevice::ReadOnly));
            report = file.readAll();
            // With a report file, the rows stay on standard output as usual.
            QVERIFY(outcome.out.startsWith(QStringLiteral("a.jpg\tok\nb.png\tübersprungen, Datei vorhanden\n")));
        } else {
            // With "-", the rows move to standard error.
            QVERIFY2(outcome.err.contains(QLatin1String("a.jpg\tok\n")), qPrintable(outcome.err));
        }
        QVERIFY(report.endsWith('\n'));
        // The final newline is dropped before splitting, giving 7 lines: one per photo and the
        // summary.
        const QList<QByteArray> lines = report.chopped(1).split('\n');
        QCOMPARE(lines.size(), 7);
        QList<QJsonObject> objects;
        for (const QByteArray& line : lines) {
            QJsonParseError error{};
            const QJsonDocument document = QJsonDocument::fromJson(line, &error);
            QVERIFY2(error.error == QJsonParseError::NoError && document.isObject(), line.constData());
            objects << document.object();
        }
        struct Expected {
            const char* source;
            const char* status;
            const char* code;      // "" for null
            const char* output;    // "" for null
            const char* message;   // a part of it
            const char* jpegPath;  // "" for null
        };
        const Expected expected[] = {
            {"a.jpg", "ok", "", "out/a.jpg", "", "kept_blocks"},
            {"b.png", "skipped", "name_taken", "out/b.png", "„out/b.png“ ist schon vorhanden", ""},
            {"c.jpg", "failed", "damaged", "", "beschädigt oder unvollständig", ""},
            {"d.jpg", "failed", "unsupported_bit_depth", "", "12 Bit", ""},
            {"e.png", "failed", "unknown_format", "", "kein Bild in einem bekannten Format", ""},
            {"f.png", "failed", "not_found", "", "nicht gefunden", ""},
        };
        // An empty expected text stands for JSON null.
        const auto nullOr = [](const char* text) {
            return *text ? QJsonValue(QString::fromUtf8(text)) : QJsonValue(QJsonValue::Null);
        };
        for (int i = 0; i < 6; ++i) {
            const QJsonObject& o = objects[i];
            const Expected& e = expected[i];
            QCOMPARE(o.value("type").toString(), QStringLiteral("photo"));
            QCOMPARE(o.value("source").toString(), QString::fromUtf8(e.source));
            QCOMPARE(o.value("status").toString(), QString::fromUtf8(e.status));
            QCOMPARE(o.value("code"), nullOr(e.code));
            QCOMPARE(o.value("output"), nullOr(e.output));
            QCOMPARE(o.value("jpeg_path"), nullOr(e.jpegPath));
            QVERIFY2(o.value("message").toString().contains(QString::fromUtf8(e.message)),
                     qPrintable(o.value("message").toString()));
            QVERIFY(o.value("cpu_ms").isDouble());
            // bytes_in exists for the five sources on disk and equals each file's size; the
            // missing f.png has none.
            const bool exists = QString::fromUtf8(e.source) != QLatin1String("f.png");
            QCOMPARE(o.value("bytes_in").isDouble(), exists);
            if (exists)
                QCOMPARE(o.value("bytes_in").toInteger(), QFileInfo(work + QLatin1Char('/') + e.source).size());
            // Only a.jpg was written, so only its object carries bytes_out.
            QCOMPARE(o.value("bytes_out").isDouble(), i == 0);
        }
        QCOMPARE(objects[0].value("bytes_out").toInteger(), QFileInfo(work + QStringLiteral("/out/a.jpg")).size());
        const QJsonObject& summary = objects[6];
        QCOMPARE(summary.value("type").toString(), QStringLiteral("summary"));
        QCOMPARE(summary.value("photos").toInt(), 6);
        QCOMPARE(summary.value("ok").toInt(), 1);
        QCOMPARE(summary.value("skipped").toInt(), 1);
        QCOMPARE(summary.value("failed").toInt(), 4);
        QCOMPARE(summary.value("end").toString(), QStringLiteral("completed"));
        QVERIFY(summary.value("code").isNull());
        // The summary's bytes_out equals a.jpg's, the only file written.
        QCOMPARE(summary.value("bytes_out").toInteger(), objects[0].value("bytes_out").toInteger());
    }

    // A full disk: the writer's own error path (every write refused with ENOSPC) gives the
    // code disk_full and, on an English desktop, an English reason after the status word.
    void fullDiskIsToldAsSuchInEnglish() {
        const QString work = dir_.filePath(QStringLiteral("disk-full"));
        QVERIFY(QDir().mkpath(work + QStringLiteral("/out")));
        QVERIFY(batchtest::Gradient(300, 200, 1).save(work + QStringLiteral("/a.jpg"), nullptr, 90));
        QVERIFY(batchtest::WritePhoto(work + QStringLiteral("/b.png"), QStringLiteral("good"), 2));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(NO_RENAME_SHIM));
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("verify_asan_link_order=0"));
        // The shim refuses every write into the output folder with a full-disk error.
        environment.insert(QStringLiteral("BILDSIEGEL_SHIM_FULL"), QFileInfo(work + QStringLiteral("/out")).canonicalFilePath());
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
        environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(work);
        // With "--report -", standard output is the report, and the rows go to standard error.
        process.start(QStringLiteral(BILDSIEGEL_CLI), {"--watermark", dir_.filePath(QStringLiteral("siegel.png")),
                                                       "--output", "out", "--report", "-", "a.jpg", "b.png"});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        const QString rows = QString::fromUtf8(process.readAllStandardError());
        // The status word stays German, while the reason after it is English.
        QVERIFY2(rows.contains(QStringLiteral("a.jpg\tFehler: The file “out/a.jpg” cannot be written: the disk is full.")),
                 qPrintable(rows));
        const QList<QByteArray> lines = process.readAllStandardOutput().trimmed().split('\n');
        // Two photo objects and the summary.
        QCOMPARE(lines.size(), 3);
        for (int i = 0; i < 2; ++i) {
            const QJsonObject photo = QJsonDocument::fromJson(lines[i]).object();
            QCOMPARE(photo.value("status").toString(), QStringLiteral("failed"));
            QCOMPARE(photo.value("code").toString(), QStringLiteral("disk_full"));
            QVERIFY(photo.value("message").toString().endsWith(QLatin1String("the disk is full.")));
        }
        // No partial file is left after the refused writes.
        QCOMPARE(batchtest::Entries(work + QStringLiteral("/out")), QStringList());
    }

    // A watermark that cannot be had and a text mark's unreadable tags come as data from
    // below: on an English desktop they are told in English, with their code in the report.
    void watermarkAndTagReasonsInEnglish_data() {
        QTest::addColumn<QStringList>("arguments");  // PIPE: a FIFO; GARBAGE: a .png that is none
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");  // on standard error
        QTest::addColumn<QString>("code");  // the summary's, or null
        QTest::newRow("watermark is a FIFO")
            << QStringList{"--watermark", "PIPE", "a.png"} << 1 << QStringLiteral("is a named pipe (FIFO), not an image file.")
            << QStringLiteral("watermark_is_pipe");
        QTest::newRow("watermark is missing")
            << QStringList{"--watermark", "fehlt.png", "a.png"} << 1 << QStringLiteral("fehlt.png” does not exist.")
            << QStringLiteral("watermark_missing");
        QTest::newRow("watermark is damaged")
            << QStringList{"--watermark", "GARBAGE", "a.png"} << 1
            << QStringLiteral("kaputt.png” cannot be read: The file “") << QStringLiteral("watermark_unreadable");
        // The PPM has no tags exiv2 can read: only a note, exit 0, and no code in the summary.
        QTest::newRow("tags that cannot be read")
            << QStringList{"--text", "{Fotograf} {Dateiname}", "roh.ppm"} << 0
            << QStringLiteral("bildsiegel-cli: Note: The metadata of “") << QString();
    }

    void watermarkAndTagReasonsInEnglish() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        QFETCH(QString, code);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
        const QString work = dir_.filePath(QStringLiteral("english_") + tag);
        QVERIFY(QDir().mkpath(work + QStringLiteral("/out")));
        QVERIFY(batchtest::WritePhoto(work + QStringLiteral("/a.png"), QStringLiteral("good"), 1));
        QVERIFY(batchtest::Gradient(40, 30, 1).save(work + QStringLiteral("/roh.ppm")));  // no tags exiv2 can read
        QVERIFY(::mkfifo(QFile::encodeName(work + QStringLiteral("/pipe.png")).constData(), 0600) == 0);
        QFile garbage(work + QStringLiteral("/kaputt.png"));
        // A file that starts with the PNG signature but holds no picture after it.
        QVERIFY(garbage.open(QIODevice::WriteOnly) && garbage.write("\x89PNG\r\n\x1a\nnot a picture") > 0);
        garbage.close();
        arguments.replaceInStrings(QRegularExpression(QStringLiteral("^PIPE$")), QStringLiteral("pipe.png"));
        arguments.replaceInStrings(QRegularExpression(QStringLiteral("^GARBAGE$")), QStringLiteral("kaputt.png"));
        // Set around the one run and restored before any check, so a failing check cannot leave
        // English behind.
        qputenv("LC_ALL", "en_GB.UTF-8");
        const Outcome outcome = RunCli(QStringList{"--output", "out", "--report", "bericht.jsonl"} + arguments, work);
        qputenv("LC_ALL", "C.UTF-8");
        QCOMPARE(outcome.exitCode, exitCode);
        QVERIFY2(outcome.err.contains(said), qPrintable(outcome.err));
        QFile report(work + QStringLiteral("/bericht.jsonl"));
        QVERIFY(report.open(QIODevice::ReadOnly));
        // The summary is the report's last line.
        const QJsonObject summary = QJsonDocument::fromJson(report.readAll().trimmed().split('\n').last()).object();
        QCOMPARE(summary.value("type").toString(), QStringLiteral("summary"));
        if (code.isEmpty())
            QVERIFY(summary.value("code").isNull());
        else
            QCOMPARE(summary.value("code").toString(), code);
        // The report's words are the ones standard error gave.
        const QString message = summary.value("message").toString();
        // With a code, the summary's message contains the expected text and appears word for word
        // on standard error. Without one, it is empty.
        QVERIFY2(code.isEmpty() ? message.isEmpty() : message.contains(said) && outcome.err.contains(message),
                 qPrintable(message));
    }

    // Killed in the middle of a run, the report holds only whole lines, each a valid object.
    void killedRunLeavesWholeReportLines() {
        const QString work = dir_.filePath(QStringLiteral("killed"));
        QVERIFY(QDir().mkpath(work + QStringLiteral("/out")));
        QStringList arguments{"--watermark", dir_.filePath(QStringLiteral("siegel.png")), "--output", "out",
                              "--jobs", "2", "--report", "bericht.jsonl"};
        // 400 photos, named p000 to p399, far more than finish before the kill.
        for (int i = 0; i < 400; ++i) {
            const QString name = QStringLiteral("p%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
            QVERIFY(batchtest::Gradient(400, 300, i).save(work + QLatin1Char('/') + name, nullptr, 90));
            arguments << name;
        }
        QProcess process;
        process.setWorkingDirectory(work);
        process.start(QStringLiteral(BILDSIEGEL_CLI), arguments);
        QVERIFY(process.waitForStarted());
        QFile report(work + QStringLiteral("/bericht.jsonl"));
        // Waits up to 60 s for more than 600 bytes in the report, so some lines were written
        // before the kill.
        QTRY_VERIFY_WITH_TIMEOUT(report.size() > 600, 60000);
        // SIGKILL, unlike SIGTERM, gives the tool no chance to finish a line or write the summary.
        process.kill();  // SIGKILL: no chance to finish a line
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        QVERIFY(report.open(QIODevice::ReadOnly));
        const QByteArray bytes = report.readAll();
        // The report ends with a newline, so no line was cut off.
        QVERIFY(bytes.endsWith('\n'));
        const QList<QByteArray> lines = bytes.chopped(1).split('\n');
        // At most 400 photo lines, since the run never reached its summary.
        QVERIFY(lines.size() >= 2 && lines.size() < 401);
        for (const QByteArray& line : lines) {
            const QJsonObject photo = QJsonDocument::fromJson(line).object();
            // Every line is a whole photo object. No summary appears, because the run was killed.
            QCOMPARE(photo.value("type").toString(), QStringLiteral("photo"));
            QCOMPARE(photo.value("status").toString(), QStringLiteral("ok"));
        }
    }
};

// Runs the tests with a QCoreApplication and no GUI. The moc include supplies the Q_OBJECT code
// for a class defined in this .cpp.
QTEST_GUILESS_MAIN(CliTest)
#include "CliTest.moc"
