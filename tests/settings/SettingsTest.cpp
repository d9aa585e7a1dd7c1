// One schema, read alike everywhere: a text given to --KEY and the same text in a preset
// file are both accepted with the same value or both refused; the defaults in the structs
// are the schema's; the installed completion offers every option and every word.

#include "cli/CommandLine.h"
#include "presets/Preset.h"
#include "presets/PresetSettings.h"
#include "settings/SettingSchema.h"
#include "settings/SettingText.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <set>
#include <string>

namespace bildsiegel {
namespace {

using settings::SettingId;

struct Case {
    const char* key;
    const char* text;
    bool accepted;
};

// The texts the tool and a preset used to judge differently, each number's edges, and
// a wrong word of each list (every right word is added from the schema below).
const Case kCases[] = {
    {"margin", "1e1", false},    {"margin", "+2.5", false},   {"margin", "2.5", true},
    {"margin", "2,5", true},     {"margin", "2.50", true},    {"margin", "25", true},
    {"margin", "25.1", false},   {"margin", "1.25", false},   {"margin", "-0", false},
    {"margin", "", false},       {"outline", "5", true},      {"outline", "5,", false},
    {"outline", "5,#FFFFFF", true}, {"outline", "2.5, #00000080", true}, {"outline", "25.5", false},
    {"outline", "1e1", false},   {"outline", "+2", false},    {"outline", "3,#12", false},
    {"visibility", "0", true},   {"visibility", "255", true}, {"visibility", "256", false},
    {"visibility", "-1", false}, {"visibility", "+5", false}, {"visibility", "1e2", false},
    {"visibility", "viel", false}, {"size", "0", false},      {"size", "1", true},
    {"size", "100", true},       {"size", "101", false},      {"font-size", "3", false},
    {"font-size", "4", true},    {"font-size", "2000", true}, {"font-size", "2001", false},
    {"max-size", "0", true},     {"max-size", "100000", true}, {"max-size", "100001", false},
    {"max-size", "-5", false},   {"quality", "source", true}, {"quality", "1", true},
    {"quality", "100", true},    {"quality", "0", false},     {"quality", "101", false},
    {"quality", "best", false},  {"color", "#FFFFFF", true},  {"color", "#ff000080", true},
    {"color", "white", false},   {"color", "#12", false},     {"font", "DejaVu Serif:Italic", true},
    {"font", ":Bold", false},    {"suffix", "_web", true},    {"suffix", "a/b", false},
    {"position", "middle", false}, {"position", "Center", false}, {"align", "justify", false},
    {"size-of", "width", false}, {"on-conflict", "overwrite", false}, {"metadata", "none", false},
    {"format", "gif", false},    {"angle", "12.5", true},     {"angle", "12,5", true},
    {"angle", "-30", true},      {"angle", "-180", true},     {"angle", "180.0", true},
    {"angle", "-0,5", true},     {"angle", "200", false},     {"angle", "-180.1", false},
    {"angle", "abc", false},     {"angle", "+30", false},     {"angle", "12.25", false},
    {"angle", "--5", false},     {"angle", "", false},
};

// Defaults to refused, so the empty Verdict that File returns when it cannot write counts as a
// refusal.
struct Verdict {
    bool accepted = false;
    QString value;  // the setting as a preset would write it, when accepted
};

// Builds the command line `--output out [--<onlyWith> x] --<key> <text> a.png` and parses it. The
// text counts as accepted when the parser reports no error. The value is read back from the parsed
// preset with TextOf even when the text was refused; only accepted cases compare it.
Verdict Tool(const settings::Setting& setting, const QString& text) {
    QStringList arguments{"--output", "out"};
    // A setting tied to another option gets that option too, with the text x, so the verdict rests
    // on the text under test rather than on a missing companion.
    if (setting.onlyWith)
        arguments << QStringLiteral("--%1").arg(QLatin1String(setting.onlyWith)) << QStringLiteral("x");
    arguments << QStringLiteral("--%1").arg(QLatin1String(setting.key)) << text << QStringLiteral("a.png");
    const cli::CliOptions options = cli::ParseCommandLine(arguments);
    return {options.error.isEmpty(), TextOf(options.preset, setting.id)};
}

// Writes a one-section preset file and reads it with ReadPreset. It always uses the same path
// p.ini in `dir`, and Truncate empties it first, so each call sees only its own text.
Verdict File(const QTemporaryDir& dir, const settings::Setting& setting, const QString& text) {
    QString contents = QStringLiteral("[%1]\n").arg(QLatin1String(setting.section));
    // The file-side counterpart of the companion option Tool passes: for any onlyWith setting it
    // sets source = text and text = x before the key under test.
    if (setting.onlyWith)
        contents += QStringLiteral("source = text\ntext = x\n");
    contents += QStringLiteral("%1 = %2\n").arg(QLatin1String(setting.key), text);
    const QString path = dir.filePath(QStringLiteral("p.ini"));
    QFile file(path);
    // If the file cannot be opened or written, the refusal that comes back makes every case
    // expected to be accepted fail.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contents.toUtf8()) < 0)
        return {};
    // Closing flushes the bytes before ReadPreset opens the same path.
    file.close();
    Preset preset;
    const bool read = ReadPreset(path, preset).ok;
    return {read, TextOf(preset, setting.id)};
}

// Each text goes through both readers, and both verdicts must match the expected one. Accepted
// texts must also produce the same written value from both.
TEST(SettingsTest, TheToolAndAPresetGiveEveryTextTheSameVerdict) {
    // The hand-written table is extended with one accepted case for every word of every setting
    // that is an option, so a new word in the schema is tested without editing the table.
    std::vector<Case> cases(std::begin(kCases), std::end(kCases));
    for (const settings::Setting& setting : settings::AllSettings())
        if (setting.isOption)
            for (const char* word : setting.words)
                cases.push_back({setting.key, word, true});
    // One temporary directory serves all cases; File rewrites its p.ini each time.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        // Labels any failure with key and text, e.g. "margin 2,5".
        SCOPED_TRACE(std::string(c.key) + " " + c.text);
        const settings::Setting* setting = settings::SettingKeyed(QString::fromLatin1(c.key));
        // A table key that the schema does not know stops the test here rather than dereferencing
        // null.
        ASSERT_NE(setting, nullptr);
        const Verdict tool = Tool(*setting, QString::fromUtf8(c.text));
        const Verdict file = File(dir, *setting, QString::fromUtf8(c.text));
        EXPECT_EQ(tool.accepted, c.accepted);
        EXPECT_EQ(file.accepted, c.accepted);
        if (c.accepted) {
            // E.g. margin "2,5" must become the same written text from the command line as from
            // the file.
            EXPECT_EQ(tool.value.toStdString(), file.value.toStdString());
        }
    }
}

// Each entry holds a setting, a given text and the text TextOf must write for it. For example,
// margin "7" is written "7.0", and outline "2.5" gains the colour "#000000FF".
TEST(SettingsTest, AnAcceptedTextIsWrittenAsItReadsBack) {
    for (const auto& [id, text, written] :
         {std::tuple{SettingId::Margin, "2,5", "2.5"}, {SettingId::Margin, "7", "7.0"},
          {SettingId::Outline, "2.5", "2.5,#000000FF"}, {SettingId::Outline, "0.1,#ff0000", "0.1,#FF0000FF"},
          {SettingId::Colour, "#ff000080", "#FF000080"}, {SettingId::Quality, "source", "source"},
          {SettingId::Font, " DejaVu Serif : Italic ", "DejaVu Serif:Italic"}, {SettingId::Angle, "-12,5", "-12.5"},
          {SettingId::Angle, "-0.5", "-0.5"}, {SettingId::Angle, "-0", "0.0"}, {SettingId::Angle, "90", "90.0"}}) {
        const settings::Setting& setting = settings::SettingFor(id);
        Preset preset;
        // Success is a false return from SetFromText; these asserts treat any true value as a
        // refusal.
        ASSERT_FALSE(SetFromText(preset, setting, QString::fromUtf8(text))) << text;
        EXPECT_EQ(TextOf(preset, id), QString::fromUtf8(written)) << text;
        Preset back;
        // The written text is read once more into a fresh preset, which must equal the first, so
        // written output reads back unchanged.
        ASSERT_FALSE(SetFromText(back, setting, TextOf(preset, id))) << text;
        EXPECT_EQ(back, preset) << text;
    }
}

TEST(SettingsTest, TheStructsStartFromTheSchemasDefaults) {
    // A default-constructed Preset, whose every setting's text must equal the schema's
    // defaultText.
    const Preset defaults;
    for (const settings::Setting& setting : settings::AllSettings())
        EXPECT_EQ(TextOf(defaults, setting.id), QString::fromUtf8(setting.defaultText)) << setting.key;
    // The renderer and the writer clamp to the same limits the schema lets through.
    EXPECT_EQ(settings::SettingFor(SettingId::FontSize).min, textmark::kMinFontPixelSize);
    EXPECT_EQ(settings::SettingFor(SettingId::FontSize).max, textmark::kMaxFontPixelSize);
    EXPECT_EQ(settings::SettingFor(SettingId::Outline).max, textmark::kMaxOutlinePercent);
    EXPECT_EQ(settings::SettingFor(SettingId::MaxSize).max, kMaxLongestSide);
}

TEST(SettingsTest, EachWordMeansItsOwnValue) {
    // The words are held by index: the last of each list shows the enum's order agrees.
    Preset preset;
    // Position, Metadata and Format each appear twice, and the later word overwrites the earlier.
    // The checks below therefore expect middle-left, no-gps and webp.
    for (const auto& [id, word] : {std::pair{SettingId::Source, "text"}, {SettingId::Position, "bottom-right"},
                                   {SettingId::SizeOf, "short-side"}, {SettingId::Align, "right"},
                                   {SettingId::OnConflict, "rename"}, {SettingId::Metadata, "minimal"},
                                   {SettingId::Format, "tif"}, {SettingId::Position, "middle-left"},
                                   {SettingId::Metadata, "no-gps"}, {SettingId::Format, "webp"}})
        ASSERT_FALSE(SetFromText(preset, settings::SettingFor(id), QString::fromLatin1(word))) << word;
    EXPECT_EQ(preset.marks[0].watermark.kind, PresetWatermark::Kind::Text);
    EXPECT_EQ(preset.marks[0].settings.anchor, WatermarkAnchor::MiddleLeft);
    EXPECT_EQ(preset.marks[0].settings.sizeReference, SizeReference::ShorterSide);
    EXPECT_EQ(preset.marks[0].watermark.text.style.alignment, textmark::TextAlignment::Right);
    EXPECT_EQ(preset.output.onConflict, imaging::NameConflict::NewName);
    EXPECT_EQ(preset.output.metadata, imaging::MetadataChoice::WithoutGps);
    EXPECT_EQ(preset.output.format, OutputFormat::Webp);
    // Setting the first words again shows that bottom-right and tif map to their own enum values,
    // not only that the last write wins.
    ASSERT_FALSE(SetFromText(preset, settings::SettingFor(SettingId::Position), QStringLiteral("bottom-right")));
    EXPECT_EQ(preset.marks[0].settings.anchor, WatermarkAnchor::BottomRight);
    ASSERT_FALSE(SetFromText(preset, settings::SettingFor(SettingId::Format), QStringLiteral("tif")));
    EXPECT_EQ(preset.output.format, OutputFormat::Tiff);
}

// What the installed completion offers for `words` (the last one being completed), with
// bash-completion's helpers stubbed.
std::set<std::string> Completions(const std::string& words) {
    // Stubs _init_completion to take cur and prev from COMP_WORDS, and makes _filedir reply with
    // the marker FILES. It also makes complete a no-op, then sources the installed script.
    // COMP_CWORD is set to the last word's index, and each reply is printed on its own line.
    const std::string script =
        "_init_completion() { cur=${COMP_WORDS[COMP_CWORD]}; prev=${COMP_WORDS[COMP_CWORD-1]}; split=false; }\n"
        "_filedir() { COMPREPLY=(FILES); }\n"
        "complete() { :; }\n"
        "source '" BILDSIEGEL_COMPLETION "'\n"
        "COMP_WORDS=(bildsiegel-cli " + words + "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
        "_bildsiegel_cli; printf '%s\\n' \"${COMPREPLY[@]}\"\n";
    // The script goes to bash -c inside single quotes; each ' in it becomes '\'' (close, escaped
    // quote, reopen) so bash receives it unchanged.
    FILE* bash = popen(("bash -c " + std::string("'") + [&] {
                           std::string quoted;
                           for (char ch : script) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
                           return quoted;
                       }() + "'").c_str(), "r");
    std::set<std::string> offered;
    // If bash cannot be started, the empty set makes the completion checks fail instead of
    // crashing.
    if (!bash)
        return offered;
    char line[4096];
    // Reads one reply per line, up to 4095 characters each. The newline is dropped, empty lines
    // are skipped, and the set removes repeats.
    while (std::fgets(line, sizeof line, bash)) {
        std::string word(line);
        if (!word.empty() && word.back() == '\n') word.pop_back();
        if (!word.empty()) offered.insert(word);
    }
    // Waits for bash to finish before the replies are returned.
    pclose(bash);
    return offered;
}

TEST(SettingsTest, TheCompletionOffersEveryOptionAndEveryWord) {
    ASSERT_TRUE(QFile::exists(QStringLiteral(BILDSIEGEL_COMPLETION)));
    // Completing "--" must offer the last name of each option the command line defines, with "--"
    // in front.
    const std::set<std::string> options = Completions("--");
    for (const QCommandLineOption& option : cli::Options())
        EXPECT_TRUE(options.count("--" + option.names().constLast().toStdString())) << option.names().constLast().toStdString();
    for (const settings::Setting& setting : settings::AllSettings()) {
        if (!setting.isOption || setting.words.empty())
            continue;
        // The empty quoted word after --key is the one being completed, so every word of that
        // setting should appear. The size check shows nothing else is offered.
        const std::set<std::string> offered = Completions(std::string("--") + setting.key + " ''");
        EXPECT_EQ(offered.size(), setting.words.size()) << setting.key;
        for (const char* word : setting.words)
            EXPECT_TRUE(offered.count(word)) << setting.key << " " << word;
    }
    EXPECT_EQ(Completions("--output ''"), std::set<std::string>{"FILES"});  // folders, from bash-completion
    // A numeric setting such as visibility gets no suggestions at all.
    EXPECT_TRUE(Completions("--visibility ''").empty());
}

}  // namespace
}  // namespace bildsiegel
