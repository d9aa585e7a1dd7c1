#pragma once
// A preset: every setting of the watermark and of the written files, kept under a name so
// that the window and the command-line tool can start from the same setup.
//
// Stored as a small UTF-8 text file, one per preset, `NAME.ini` in the folder
// PresetFolder(). The format (documented for people who edit it by hand):
//
//     # Bildsiegel-Voreinstellung
//     [watermark]
//     source = example          # example | file | text
//     example = 1               # 1 to 10, with source = example
//     file = /home/anna/logo.png  # an absolute path, with source = file
//     text = © {Jahr} {Fotograf}\nZweite Zeile   # with source = text; \n breaks
//                               # the line, \\ is one backslash
//     font = DejaVu Sans:Bold   # FAMILY[:STYLE], as --font
//     color = #FFFFFFFF         # #RRGGBB[AA]
//     outline = 0,#000000FF     # width in percent of the text height[,#RRGGBB[AA]]
//     align = center            # left | center | right
//     font-size = 64            # pixels, when not fitted
//     position = bottom-right   # the words of --position
//     visibility = 150          # 0 to 255
//     fit = true                # true | false
//     shadow = false            # true | false
//     size = 100                # 1 to 100 percent of the reference, when fitted
//     size-of = image           # image | short-side
//     margin = 0.0              # 0.0 to 25.0 percent of the shorter side
//     tile = false              # true | false
//     angle = 0.0               # -180.0 to 180.0 degrees, counter-clockwise
//
//     [watermark 2]             # a further mark, laid over the first; the same keys
//     source = text             # up to [watermark 8], numbered without gaps
//     text = © {Jahr} Anna Beispiel
//     position = bottom-left
//
//     [output]
//     max-size = 0              # longest side in pixels; 0 = original size
//     suffix = "_bildsiegel"    # quotes keep spaces at either end
//     on-conflict = skip        # skip | rename
//     metadata = all            # all | no-gps | minimal
//     format = same             # same | jpg | png | webp | tif
//     quality = source          # JPEG quality: source (the source JPEG's own) | 1 to 100
//
// A line is a section in brackets, `key = value`, empty, or a comment starting with "#" or
// ";" (a "#" after a value is part of the value, so a path may hold one). Keys are the
// command-line options without the dashes, and a value is read as the option's is: both
// follow settings/SettingSchema.cpp, which also says what an older program called a key.
// Unknown sections and keys are ignored (a newer program's preset still loads); a missing
// key keeps its default; a wrong value is an error naming the key, its section and the file.
// The first mark stays in [watermark], so an older program still reads it (and ignores
// the further ones as unknown sections).

#include "batch/MarkChoice.h"
#include "batch/OutputChoices.h"
#include "imaging/Result.h"
#include "textmark/TextMark.h"
#include "watermark/WatermarkSettings.h"

#include <QString>

#include <optional>
#include <vector>

namespace bildsiegel {

// How many marks one run lays on each photograph, at most.
inline constexpr int kMaxMarks = 8;

struct PresetWatermark {
    enum class Kind { Example, File, Text };
    Kind kind = Kind::Example;
    int example = 1;  // 1..10, "Beispiel N"
    QString file = {};  // absolute
    textmark::TextMark text = {};  // with Kind::Text
    QString darkFile = {};  // absolute; the dark variant when the mark adapts (empty: derived)

    friend bool operator==(const PresetWatermark&, const PresetWatermark&) = default;
};

// One mark of the list: what is laid on and where and how.
struct PresetMark {
    PresetWatermark watermark;   // an example, a file (a picture or an .svg) or a text
    WatermarkSettings settings;

    friend bool operator==(const PresetMark&, const PresetMark&) = default;
};

struct Preset {
    std::vector<PresetMark> marks = std::vector<PresetMark>(1);  // 1..kMaxMarks, in laying order
    OutputChoices output;

    friend bool operator==(const Preset&, const Preset&) = default;
};

// The marks as a run lays them: an example stands for its file among the examples
// beside the program in `programDir` (ExampleWatermarkPath).
std::vector<MarkChoice> MarkChoicesOf(const Preset& preset, const QString& programDir);

// When a preset's watermark file that cannot be used (missing, a folder, a FIFO, a device)
// is found out: on reading the preset, or by the run that reads the file, which then
// fails as it does for a watermark named on the command line.
enum class WatermarkFileCheck { OnRead, ByTheRun };

// Reads the preset file at `path` into `preset`, which should start from the defaults.
// On failure `preset` is unchanged and the message (German) names the file, and the key
// when one value is wrong. A watermark file that cannot be used is such an error, unless
// `check` leaves it to the run.
imaging::Result ReadPreset(const QString& path, Preset& preset, WatermarkFileCheck check = WatermarkFileCheck::OnRead);

// Writes `preset` to `path` atomically: a complete file replaces the old one, or nothing
// changes. The folder is made when missing.
imaging::Result WritePreset(const QString& path, const Preset& preset);

}  // namespace bildsiegel
