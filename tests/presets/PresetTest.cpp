// Preset files: every setting survives a round trip; older and newer files load; a wrong
// value is refused with the key and the file named; saving never leaves half a file.

#include "presets/Preset.h"
#include "presets/PresetStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace bildsiegel {
namespace {

// Each test gets its own temporary folder. Write puts a file there and returns its full path,
// which the read errors below are expected to contain.
class PresetTest : public ::testing::Test {
protected:
    QString Write(const QString& name, const QByteArray& text) {
        const QString path = dir_.filePath(name);
        QFile file(path);
        // A failed open is only recorded as a test failure. The path is still returned, so the
        // later read fails visibly instead of the helper stopping the test.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }
    QTemporaryDir dir_;
};

TEST_F(PresetTest, EverySettingSurvivesTheRoundTrip) {
    // A watermark path with the characters an INI file could trip over.
    const QString mark = Write(QStringLiteral("Logo #2 = ä, \"final\".png"), "png");
    // The settings are brace-initialised in member order, so the struct's field order decides
    // which value lands where. The assignments that follow then set further fields by name.
    Preset preset;
    preset.marks[0].watermark = {PresetWatermark::Kind::File, 1, mark};
    preset.marks[0].settings = {77, false, WatermarkAnchor::BottomRight, true, 25, 15, SizeReference::ShorterSide, true, -125};
    preset.marks[0].watermark.darkFile = Write(QStringLiteral("Logo dunkel.png"), "png");
    preset.marks[0].settings.adapt = MarkAdaptation::LightDark;
    preset.marks[0].settings.plate = true;
    // A colour whose four bytes all differ, so bytes swapped or reordered on the round trip would
    // break the equality below.
    preset.marks[0].settings.plateColour = 0x40FFEE0C;
    preset.marks[0].settings.platePaddingPercent = 35;
    // Every output field is moved off its default. The expected file in OneMarkIsWrittenAsBefore
    // shows those defaults: max-size 0, an empty suffix, skip, all, same and source.
    preset.output.maxLongestSide = 2048;
    preset.output.nameSuffix = QStringLiteral(" web ©");  // spaces at its start and end
    preset.output.onConflict = imaging::NameConflict::NewName;
    preset.output.metadata = imaging::MetadataChoice::WithoutGps;
    preset.output.format = OutputFormat::Webp;
    preset.output.jpegQuality = 85;

    const QString path = dir_.filePath(QStringLiteral("Studio.ini"));
    // ASSERT rather than EXPECT, because reading back a file that was not written would only
    // produce confusing follow-on failures.
    ASSERT_TRUE(WritePreset(path, preset));
    Preset back;
    const imaging::Result read = ReadPreset(path, back);
    ASSERT_TRUE(read) << read.message.toStdString();
    // Preset compares with ==, so this one check covers every field set above.
    EXPECT_EQ(back, preset);

    Preset example;
    example.marks[0].watermark = {PresetWatermark::Kind::Example, 10, {}};
    example.output.metadata = imaging::MetadataChoice::AuthorAndCopyright;
    example.output.format = OutputFormat::Tiff;
    // A text mark of two lines, with a backslash, a quote and a field.
    Preset text;
    text.marks[0].watermark.kind = PresetWatermark::Kind::Text;
    // The template holds a real newline, literal quotes, and a backslash followed by n. That
    // backslash and n must come back as two characters, not as a second line break.
    text.marks[0].watermark.text.templateText = QStringLiteral("\"© {Jahr} {Fotograf}\"\nC:\\Fotos\\n");
    text.marks[0].watermark.text.style = {QStringLiteral("DejaVu Serif"), QStringLiteral("Italic"), QColor(10, 20, 30, 40), 2.5,
                                 QColor(200, 100, 0), textmark::TextAlignment::Right, 120};
    // The same path is written again here and once more below, so replacing an existing preset
    // file is exercised twice before the final file count.
    ASSERT_TRUE(WritePreset(path, text));
    Preset textBack;
    ASSERT_TRUE(ReadPreset(path, textBack));
    EXPECT_EQ(textBack, text) << textBack.marks[0].watermark.text.templateText.toStdString();

    ASSERT_TRUE(WritePreset(path, example));  // replaces the earlier one
    Preset exampleBack;
    ASSERT_TRUE(ReadPreset(path, exampleBack));
    EXPECT_EQ(exampleBack, example);
    // The two mark files and the preset: no temporary left.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

// Three marks of three kinds with different anchors and settings, so a reader that mixed up
// sections would put a value on the wrong mark.
TEST_F(PresetTest, ThreeMarksSurviveTheRoundTripInTheirOrder) {
    const QString logo = Write(QStringLiteral("logo.png"), "png");
    Preset preset;
    // resize(3) makes the list exactly three long, so the written file must hold a section for
    // each of the three marks.
    preset.marks.resize(3);
    preset.marks[0].watermark = {PresetWatermark::Kind::File, 1, logo};
    preset.marks[0].settings.anchor = WatermarkAnchor::BottomRight;
    preset.marks[1].watermark.kind = PresetWatermark::Kind::Text;
    preset.marks[1].watermark.text.templateText = QStringLiteral("© {Jahr} Anna\nzweite Zeile");
    preset.marks[1].watermark.text.style.alignment = textmark::TextAlignment::Left;
    preset.marks[1].settings.anchor = WatermarkAnchor::BottomLeft;
    preset.marks[1].settings.visibility = 90;
    preset.marks[1].settings.adapt = MarkAdaptation::LightDark;  // adapting and its plate are each mark's own
    preset.marks[1].settings.plate = true;
    preset.marks[2].watermark = {PresetWatermark::Kind::Example, 3, {}};
    preset.marks[2].settings.tile = true;
    preset.output.format = OutputFormat::Png;

    const QString path = dir_.filePath(QStringLiteral("drei.ini"));
    ASSERT_TRUE(WritePreset(path, preset));
    Preset back;
    const imaging::Result read = ReadPreset(path, back);
    ASSERT_TRUE(read) << read.message.toStdString();
    EXPECT_EQ(back, preset);

    // The first mark where an older program looks for it; the output section once.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The first mark keeps the unnumbered [watermark] section and the second is written as
    // [watermark 2]. Comparing the positions where they are found checks that sections follow the
    // list order.
    EXPECT_LT(text.indexOf(QStringLiteral("[watermark]\nsource = file\n")), text.indexOf(QStringLiteral("[watermark 2]\nsource = text\n")));
    EXPECT_LT(text.indexOf(QStringLiteral("[watermark 2]")), text.indexOf(QStringLiteral("[watermark 3]\nsource = example\n")));
    // The output settings belong to the preset as a whole, so their section must not repeat once
    // per mark.
    EXPECT_EQ(text.count(QStringLiteral("[output]")), 1);

    // A shorter list read into a longer one leaves no mark behind.
    Preset one;
    // one is a default preset with a single mark, while three starts with three marks. Equality
    // after the read shows that the list takes the file's length instead of only the first entry
    // being overwritten.
    ASSERT_TRUE(WritePreset(path, one));
    Preset three;
    three.marks.resize(3);
    ASSERT_TRUE(ReadPreset(path, three));
    EXPECT_EQ(three, one);
}

// The file of one mark is the file older programs wrote and read.
TEST_F(PresetTest, OneMarkIsWrittenAsBefore) {
    Preset preset;
    preset.marks[0].watermark.kind = PresetWatermark::Kind::Text;
    preset.marks[0].watermark.text.templateText = QStringLiteral("© {Jahr}");
    const QString path = dir_.filePath(QStringLiteral("eins.ini"));
    ASSERT_TRUE(WritePreset(path, preset));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The whole byte content is compared. Key order, spacing around =, blank lines between
    // sections and "" for empty strings are all fixed, so any change to the writer's layout fails
    // here.
    EXPECT_EQ(file.readAll().toStdString(), std::string(
        "# Bildsiegel-Voreinstellung\n"
        "\n"
        "[watermark]\n"
        "source = text\n"
        "text = © {Jahr}\n"
        "font = DejaVu Sans:Bold\n"
        "color = #FFFFFFFF\n"
        "outline = 0,#000000FF\n"
        "align = center\n"
        "font-size = 64\n"
        "position = center\n"
        "visibility = 150\n"
        "fit = true\n"
        "shadow = false\n"
        "size = 100\n"
        "size-of = image\n"
        "margin = 0.0\n"
        "tile = false\n"
        "angle = 0.0\n"
        "adapt = off\n"
        "plate = false\n"
        "plate-color = #00000080\n"
        "plate-padding = 20\n"
        "\n"
        "[output]\n"
        "max-size = 0\n"
        "suffix = \"\"\n"
        "on-conflict = skip\n"
        "metadata = all\n"
        "format = same\n"
        "quality = source\n"
        "\n"
        "[rights]\n"
        "creator = \"\"\n"
        "copyright = \"\"\n"
        "credit = \"\"\n"
        "usage-terms = \"\"\n"
        "web-statement = \"\"\n"
        "licensor-url = \"\"\n"
        "marked = false\n"
        "rights-policy = fill\n"));
}

// Errors in a further mark's section must name that section. In the fourth case [watermark 3]
// follows [watermark] with no [watermark 2], and the message must name [watermark 2]. The names
// [watermark 9] and [watermark 1] must also be refused.
TEST_F(PresetTest, AFurtherMarkNamesItsSection) {
    const struct {
        const char* text;
        const char* named;
    } cases[] = {
        {"[watermark 2]\nvisibility = 256\n", "(Abschnitt [watermark 2])"},
        {"[watermark 2]\nsource = text\ntext = {Ort}\n", "„text“ in Abschnitt [watermark 2]"},
        {"[watermark 2]\n[watermark 3]\nsource = file\n", "„file“ in Abschnitt [watermark 3]"},
        {"[watermark]\n[watermark 3]\nposition = center\n", "[watermark 2]"},
        {"[watermark 9]\nposition = center\n", "[watermark 9]"},
        {"[watermark 1]\nposition = center\n", "[watermark 1]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString path = Write(QStringLiteral("bad.ini"), c.text);
        Preset preset;
        const imaging::Result read = ReadPreset(path, preset);
        ASSERT_FALSE(read);
        EXPECT_TRUE(read.message.contains(QString::fromUtf8(c.named))) << read.message.toStdString();
        EXPECT_TRUE(read.message.contains(path)) << read.message.toStdString();
        // A failed read leaves the preset as it was, here the default, so nothing from a partly
        // read file is kept.
        EXPECT_EQ(preset, Preset{});
    }
}

// Spaces around a value, a comma as decimal separator, comments starting with # or ;, CRLF line
// ends, and keys or sections the reader does not know must all be accepted. margin = 2,5 reads as
// 2.5 and is stored as 25 per mille.
TEST_F(PresetTest, MissingKeysDefaultAndUnknownOnesAreIgnored) {
    const QString path = Write(QStringLiteral("old.ini"),
                               "# written by hand\n"
                               "[watermark]\n"
                               "  visibility =  200  \n"
                               "margin = 2,5\n"
                               "glow = true\n"            // a later program's key
                               "; comment\n"
                               "[colour]\n"
                               "profile = sRGB\n"          // a later program's section
                               "[output]\r\n"
                               "format = png\r\n");
    Preset preset;
    const imaging::Result read = ReadPreset(path, preset);
    ASSERT_TRUE(read) << read.message.toStdString();
    Preset expected;
    expected.marks[0].settings.visibility = 200;
    expected.marks[0].settings.marginPerMille = 25;
    expected.output.format = OutputFormat::Png;
    EXPECT_EQ(preset, expected);

    Preset empty;
    // An empty file is valid and yields the default preset.
    ASSERT_TRUE(ReadPreset(Write(QStringLiteral("empty.ini"), ""), empty));
    EXPECT_EQ(empty, Preset{});
}

TEST_F(PresetTest, AWrongValueNamesTheKeyAndTheFile) {
    const struct {
        const char* text;
        const char* key;
    } cases[] = {
        {"[watermark]\nvisibility = 256\n", "„visibility“"},
        {"[watermark]\nvisibility = viel\n", "„visibility“"},
        {"[watermark]\nposition = links\n", "„position“"},
        {"[watermark]\nfit = ja\n", "„fit“"},
        {"[watermark]\nsource = web\n", "„source“"},
        {"[watermark]\nexample = 11\n", "„example“"},
        {"[watermark]\nsource = file\nfile = relative/logo.png\n", "„file“"},
        {"[watermark]\nsource = file\n", "„file“"},
        {"[output]\nmax-size = -5\n", "„max-size“"},
        {"[output]\nsuffix = a/b\n", "„suffix“"},
        {"[output]\non-conflict = overwrite\n", "„on-conflict“"},
        {"[output]\nmetadata = none\n", "„metadata“"},
        {"[output]\nformat = gif\n", "„format“"},
        {"[output]\nquality = 0\n", "„quality“"},
        {"[output]\nquality = best\n", "„quality“"},
        {"[watermark]\nthis line has no value\n", "Zeile 2"},
        {"[watermark]\nsource = text\ntext = {Ort}\n", "„text“"},
        {"[watermark]\ncolor = white\n", "„color“"},
        {"[watermark]\noutline = 30\n", "„outline“"},
        {"[watermark]\noutline = 1,#12\n", "„outline“"},
        {"[watermark]\nalign = justify\n", "„align“"},
        {"[watermark]\nsize = 0\n", "„size“"},
        {"[watermark]\nsize-of = width\n", "„size-of“"},
        {"[watermark]\nmargin = 25.1\n", "„margin“"},
        {"[watermark]\nmargin = 1.25\n", "„margin“"},
        {"[watermark]\ntile = 2\n", "„tile“"},
        {"[watermark]\nangle = -200\n", "„angle“"},
        {"[watermark]\nfont-size = 1\n", "„font-size“"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString path = Write(QStringLiteral("bad.ini"), c.text);
        Preset preset;
        // Visibility is set to 42 first, so the check below can tell an untouched preset from one
        // reset to defaults; the default is 150, as in the expected file above.
        preset.marks[0].settings.visibility = 42;
        const imaging::Result read = ReadPreset(path, preset);
        ASSERT_FALSE(read);
        EXPECT_TRUE(read.message.contains(QString::fromUtf8(c.key))) << read.message.toStdString();
        EXPECT_TRUE(read.message.contains(path)) << read.message.toStdString();
        EXPECT_EQ(preset.marks[0].settings.visibility, 42);  // untouched on failure
    }
}

// The watermark path is absolute but points to a file that was never created, and the message must
// carry that path. A preset file that does not exist is a failure as well.
TEST_F(PresetTest, AMissingWatermarkFileIsNamed) {
    const QString gone = dir_.filePath(QStringLiteral("weg.png"));
    const QString path = Write(QStringLiteral("p.ini"), ("[watermark]\nsource = file\nfile = " + gone + "\n").toUtf8());
    Preset preset;
    const imaging::Result read = ReadPreset(path, preset);
    ASSERT_FALSE(read);
    EXPECT_TRUE(read.message.contains(gone)) << read.message.toStdString();
    EXPECT_FALSE(ReadPreset(dir_.filePath(QStringLiteral("none.ini")), preset));
}

TEST(PresetStoreTest, NamesLiveInTheConfigFolder) {
    QTemporaryDir config;
    // XDG_CONFIG_HOME points at a temporary folder so the test never touches real presets. qputenv
    // leaves the variable set for the rest of the process.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    EXPECT_EQ(PresetFolder(), config.filePath(QStringLiteral("Bildsiegel/Voreinstellungen")));
    EXPECT_TRUE(PresetNames().isEmpty());
    for (const char* name : {"Studio", "hochzeit 10", "hochzeit 9", "Äpfel"})
        ASSERT_TRUE(WritePreset(PresetPath(QString::fromUtf8(name)), Preset{}));
    QStringList names = PresetNames();  // their order follows the user's locale
    // Sorting makes the check independent of locale. QString's default sort compares UTF-16 code
    // units, so S (0x53) comes before h (0x68), Ä (0xC4) comes last, and "hochzeit 10" comes
    // before "hochzeit 9" because 1 comes before 9.
    names.sort();
    EXPECT_EQ(names, (QStringList{"Studio", "hochzeit 10", "hochzeit 9", "Äpfel"}));
    ASSERT_TRUE(DeletePreset(QStringLiteral("Studio")));
    EXPECT_EQ(PresetNames().size(), 3);

    // A bare name maps to the file in the preset folder. Strings like ./mine.ini and mine.INI are
    // returned as given, so an .ini ending in either letter case counts as a file path.
    EXPECT_EQ(PresetPathFor(QStringLiteral("Studio")), PresetPath(QStringLiteral("Studio")));
    EXPECT_EQ(PresetPathFor(QStringLiteral("./mine.ini")), QStringLiteral("./mine.ini"));
    EXPECT_EQ(PresetPathFor(QStringLiteral("mine.INI")), QStringLiteral("mine.INI"));
    // Empty and blank names, a slash, a leading dot and a tab each get a non-empty problem text. A
    // name with an en dash, spaces and digits gets none.
    for (const char* bad : {"", "  ", "a/b", ".hidden", "tab\there"})
        EXPECT_FALSE(PresetNameProblem(QString::fromUtf8(bad)).isEmpty()) << bad;
    EXPECT_TRUE(PresetNameProblem(QStringLiteral("Studio – Web 2026")).isEmpty());
}

}  // namespace
}  // namespace bildsiegel
