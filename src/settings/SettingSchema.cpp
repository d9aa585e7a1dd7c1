/*
 * Holds one constant table of 37 Setting records and three ways to look them up. Each record must
 * sit at the position equal to its SettingId. A compile-time check in AllSettings enforces this,
 * so SettingFor can index the array directly, while SettingKeyed scans it by name. For a Word
 * setting, the order of its word list matters just as much, because Parse stores the index of the
 * matched word: the first word of each list reads as 0. Callers get spans, references and pointers
 * into this static array, which lasts as long as the program.
 */
#include "settings/SettingSchema.h"

#include "watermark/WatermarkSettings.h"

#include <array>

namespace bildsiegel::settings {

namespace {

// In the order of PresetWatermark::Kind, WatermarkAnchor, SizeReference, TextAlignment,
// NameConflict, MetadataChoice, OutputFormat, RightsPolicy and MarkAdaptation.
constexpr const char* kSources[] = {"example", "file", "text"};
// Nine anchors in three rows of three, top to bottom and left to right within each row. Parse
// gives a Word its index in this list, so the default "center" reads as 4 and "bottom-right" as 8.
// Inserting a word anywhere but the end would shift every later index and change what stored
// numbers mean. The Position description's {words} lists all nine in this order.
constexpr const char* kPositions[] = {"top-left",    "top-center", "top-right",     "middle-left", "center",
                                      "middle-right", "bottom-left", "bottom-center", "bottom-right"};
// "image" is held as 0 and "short-side" as 1; the SizeOf default "image" reads as 0.
constexpr const char* kSizeReferences[] = {"image", "short-side"};
// The Align default "center" reads as 1, between "left" at 0 and "right" at 2.
constexpr const char* kAlignments[] = {"left", "center", "right"};
// The OnConflict default "skip" is index 0 and "rename" is 1.
constexpr const char* kConflicts[] = {"skip", "rename"};
// The Metadata default "all" reads as 0, "no-gps" as 1 and "minimal" as 2.
constexpr const char* kMetadata[] = {"all", "no-gps", "minimal"};
// The first word, "same", is index 0 and the Format default; "jpg" to "tif" follow as 1 to 4.
constexpr const char* kFormats[] = {"same", "jpg", "png", "webp", "tif"};
// The RightsPolicy default "fill" is 0 and "replace" is 1.
constexpr const char* kRightsPolicies[] = {"fill", "replace"};
// The Adapt default "off" is 0 and "light-dark" is 1, the only value under which MarkDark's
// description says it is used.
constexpr const char* kAdaptations[] = {"off", "light-dark"};

using enum SettingId;

// Entries name only the fields that differ from Setting's defaults. Each defaultText must be text
// that Parse accepts for the entry's type, because DefaultValue parses it: the Outline default
// "0,#000000FF" reads as width 0 with opaque black, while File's empty default is not an absolute
// path and so yields an empty Value. Tenths ranges are given in tenths, and Angle's negative min
// is what lets a minus sign through. Description fills only {min}, {max}, {default} and {words},
// so field names such as {Jahr} stay as written.
constexpr std::array<Setting, 37> kSettings{{
    {.id = Source, .key = "source", .section = "watermark", .type = SettingType::Word, .words = kSources,
     .defaultText = "example",
     .description = {"woher das Bildsiegel kommt: {words}", "where the watermark comes from: {words}"},
     .isOption = false},
    {.id = Example, .key = "example", .section = "watermark", .type = SettingType::Whole, .min = 1, .max = 10,
     .defaultText = "1",
     .description = {"das Beispiel-Bildsiegel {min} bis {max}", "the example watermark {min} to {max}"},
     .isOption = false},
    {.id = File, .key = "file", .section = "watermark", .type = SettingType::AbsolutePath,
     .description = {"das eigene Bildsiegel", "the own watermark"}, .isOption = false},
    {.id = Text, .key = "text", .section = "watermark", .type = SettingType::Template,
     .valueName = {"VORLAGE", "TEMPLATE"},
     .description = {"statt eines Bildsiegels dieser Text; \\n trennt Zeilen. Felder aus den Daten jedes Fotos: "
                     "{Jahr} {Datum} {Uhrzeit} {Fotograf} {Copyright} {Kamera} {Objektiv} {Titel} {Dateiname}; "
                     "{{ und }} für Klammern",
                     "this text instead of a watermark image; \\n separates lines. Fields from each photo’s data "
                     "(names as written): {Jahr} year, {Datum} date, {Uhrzeit} time, {Fotograf} photographer, "
                     "{Copyright}, {Kamera} camera, {Objektiv} lens, {Titel} title, {Dateiname} file name; "
                     "{{ and }} for braces"}},
    {.id = Font, .key = "font", .section = "watermark", .type = SettingType::Font,
     .defaultText = "DejaVu Sans:Bold", .valueName = {"FAMILIE[:SCHNITT]", "FAMILY[:STYLE]"},
     .description = {"Schrift des Textes (Vorgabe: \"{default}\")", "font of the text (default: \"{default}\")"},
     .onlyWith = "text"},
    {.id = Colour, .key = "color", .section = "watermark", .type = SettingType::Colour,
     .defaultText = "#FFFFFFFF", .valueName = {"#RRGGBB[AA]", "#RRGGBB[AA]"},
     .description = {"Farbe des Textes mit Deckkraft (Vorgabe: {default})",
                     "colour of the text with opacity (default: {default})"},
     .onlyWith = "text"},
    {.id = Outline, .key = "outline", .section = "watermark", .type = SettingType::Outline, .max = 25,
     .defaultText = "0,#000000FF", .valueName = {"BREITE[,#RRGGBB[AA]]", "WIDTH[,#RRGGBB[AA]]"},
     .description = {"Umriss um den Text, Breite in Prozent der Schriftgröße ({min} bis {max}) und Farbe "
                     "(Vorgabe: keiner; Farbe #000000)",
                     "outline around the text, width in percent of the font size ({min} to {max}) and colour "
                     "(default: none; colour #000000)"},
     .onlyWith = "text"},
    {.id = Align, .key = "align", .section = "watermark", .type = SettingType::Word, .words = kAlignments,
     .defaultText = "center",
     .description = {"Ausrichtung der Zeilen (Vorgabe: {default})", "alignment of the lines (default: {default})"},
     .onlyWith = "text"},
    {.id = FontSize, .key = "font-size", .section = "watermark", .type = SettingType::Whole, .min = 4, .max = 2000,
     .defaultText = "64", .valueName = {"PX", "PX"},
     .description = {"Schriftgröße in Pixeln, {min} bis {max}, wenn der Text nicht angepasst wird "
                     "(--no-fit; Vorgabe: {default})",
                     "font size in pixels, {min} to {max}, when the text is not fitted (--no-fit; default: {default})"},
     .onlyWith = "text"},
    {.id = Position, .key = "position", .section = "watermark", .type = SettingType::Word, .words = kPositions,
     .defaultText = "center", .valueName = {"P", "P"},
     .description = {"{words} (Vorgabe: {default})", "{words} (default: {default})"}},
    {.id = Visibility, .key = "visibility", .section = "watermark", .type = SettingType::Whole, .min = 0, .max = 255,
     .defaultText = "150", .valueName = {"N", "N"},
     .description = {"Sichtbarkeit des Bildsiegels, {min} bis {max} (Vorgabe: {default})",
                     "visibility of the watermark, {min} to {max} (default: {default})"}},
    {.id = Fit, .key = "fit", .section = "watermark", .type = SettingType::Switch, .defaultText = "true",
     .description = {"Größe an Bild anpassen (Vorgabe)", "fit the size to the photo (default)"},
     .offSwitch = "no-fit",
     .offDescription = {"Größe behalten; nur ein zu großes Bildsiegel wird verkleinert",
                        "keep the size; only a watermark that is too large is reduced"}},
    {.id = Shadow, .key = "shadow", .section = "watermark", .type = SettingType::Switch, .defaultText = "false",
     .description = {"weicher Schatten um das Bildsiegel", "soft shadow around the watermark"}},
    {.id = Size, .key = "size", .section = "watermark", .type = SettingType::Whole, .min = kMinSizePercent,
     .max = kMaxSizePercent, .defaultText = "100", .valueName = {"P", "P"},
     .description = {"Größe des Bildsiegels in Prozent, {min} bis {max}, gemessen am ganzen Bild wie --size-of "
                     "sagt, nicht an der Fläche innerhalb von --margin; nur beim Anpassen an das Bild (Vorgabe: "
                     "{default})",
                     "size of the watermark in percent, {min} to {max}, of the whole photo as --size-of says, not "
                     "of the area inside --margin; only when fitting to the photo (default: {default})"}},
    {.id = SizeOf, .key = "size-of", .section = "watermark", .type = SettingType::Word, .words = kSizeReferences,
     .defaultText = "image",
     .description = {"image: Breite und Höhe des Bildes (Vorgabe); short-side: die kürzere Seite, so wird das "
                     "Bildsiegel auf Hoch- und Querformat gleich groß",
                     "image: width and height of the photo (default); short-side: the shorter side, so the "
                     "watermark is the same size on portrait and landscape photos"}},
    {.id = Margin, .key = "margin", .section = "watermark", .type = SettingType::Tenths, .min = 0, .max = kMaxMarginPerMille,
     .defaultText = "0.0", .valueName = {"M", "M"},
     .description = {"Abstand vom Rand in Prozent der kürzeren Seite, {min} bis {max} in Schritten von 0,1 (Punkt "
                     "oder Komma); rückt das Bildsiegel nach innen und verkleinert es nur, wo es sonst in den Rand "
                     "reichte; zugleich der Abstand zwischen den Kacheln (Vorgabe: {default})",
                     "distance from the edge in percent of the shorter side, {min} to {max} in steps of 0.1 (point "
                     "or comma); moves the watermark inward and reduces it only where it would reach into the "
                     "margin; also the gap between tiles (default: {default})"}},
    {.id = Tile, .key = "tile", .section = "watermark", .type = SettingType::Switch, .defaultText = "false",
     .description = {"das Bildsiegel über das ganze Bild wiederholen (Kacheln)",
                     "repeat the watermark over the whole photo (tiles)"}},
    {.id = Angle, .key = "angle", .section = "watermark", .type = SettingType::Tenths, .min = -kMaxAngleTenths,
     .max = kMaxAngleTenths, .defaultText = "0.0", .valueName = {"GRAD", "DEG"},
     .description = {"das Bildsiegel um seine Mitte drehen, in Grad gegen den Uhrzeigersinn, {min} bis {max} in "
                     "Schritten von 0,1 (Punkt oder Komma; 45 steigt nach rechts an); Größe, Rand und Kacheln "
                     "gelten für den Umriss des gedrehten Bildsiegels (Vorgabe: {default})",
                     "turn the watermark about its centre, in degrees counter-clockwise, {min} to {max} in steps of "
                     "0.1 (point or comma; 45 rises to the right); size, margin and tiles apply to the turned "
                     "watermark’s bounding box (default: {default})"}},
    {.id = Adapt, .key = "adapt", .section = "watermark", .type = SettingType::Word, .words = kAdaptations,
     .defaultText = "off",
     .description = {"Farbe anpassen: off (Vorgabe) oder light-dark: auf jedem Foto die helle oder die dunkle "
                     "Fassung des Bildsiegels, je nachdem, welche sich stärker vom Foto darunter abhebt",
                     "adapt the colour: off (default) or light-dark: on each photo the light or the dark version "
                     "of the watermark, whichever stands out more from the photo under it"}},
    {.id = MarkDark, .key = "mark-dark", .section = "watermark", .type = SettingType::AbsolutePath,
     .valueName = {"DATEI", "FILE"},
     .description = {"die dunkle Fassung eines Bildsiegels für --adapt light-dark, zu einer SVG-Grafik eine "
                     "SVG-Grafik (Vorgabe: das Bildsiegel mit umgekehrter Helligkeit, Farbton und Deckkraft "
                     "bleiben; bei einem Text tauschen Farbe und Umriss)",
                     "the dark version of a watermark for --adapt light-dark, of an SVG drawing an SVG drawing "
                     "(default: the watermark with its lightness turned over, hue and opacity kept; a text swaps "
                     "its colour and outline)"}},
    {.id = Plate, .key = "plate", .section = "watermark", .type = SettingType::Switch, .defaultText = "false",
     .description = {"Hinterlegung: ein abgerundetes Rechteck hinter dem Bildsiegel, das mit der hellen oder "
                     "dunklen Fassung seine Helligkeit tauscht",
                     "backing plate: a rounded rectangle behind the watermark, which turns its lightness over "
                     "with the light or dark version"}},
    {.id = PlateColour, .key = "plate-color", .section = "watermark", .type = SettingType::Colour,
     .defaultText = "#00000080", .valueName = {"#RRGGBB[AA]", "#RRGGBB[AA]"},
     .description = {"Farbe der Hinterlegung mit Deckkraft (Vorgabe: {default})",
                     "colour of the backing plate with opacity (default: {default})"}},
    {.id = PlatePadding, .key = "plate-padding", .section = "watermark", .type = SettingType::Whole, .min = 0,
     .max = 100, .defaultText = "20", .valueName = {"P", "P"},
     .description = {"Innenabstand der Hinterlegung in Prozent der Höhe des Bildsiegels, {min} bis {max} "
                     "(Vorgabe: {default})",
                     "padding of the backing plate in percent of the watermark’s height, {min} to {max} "
                     "(default: {default})"}},
    {.id = MaxSize, .key = "max-size", .section = "output", .type = SettingType::Whole, .min = 0, .max = 100000,
     .defaultText = "0", .valueName = {"N", "N"},
     .description = {"die längste Seite jedes Fotos auf höchstens N Pixel verkleinern, bis {max} (Lanczos-3, nie "
                     "vergrößert; Vorgabe: {default}, Originalgröße)",
                     "reduce the longest side of each photo to at most N pixels, up to {max} (Lanczos-3, never "
                     "enlarged; default: {default}, original size)"}},
    {.id = Suffix, .key = "suffix", .section = "output", .type = SettingType::Plain, .valueName = {"TEXT", "TEXT"},
     .description = {"Namenszusatz vor der Endung: IMG_0001_bildsiegel.jpg (Vorgabe: keiner)",
                     "suffix before the extension: IMG_0001_bildsiegel.jpg (default: none)"}},
    {.id = OnConflict, .key = "on-conflict", .section = "output", .type = SettingType::Word, .words = kConflicts,
     .defaultText = "skip",
     .description = {"wenn der Name vergeben ist: skip (überspringen, Vorgabe) oder rename (erster freier Name "
                     "\"IMG_0001 (2).jpg\"); nie überschrieben",
                     "when the name is taken: skip (default) or rename (first free name \"IMG_0001 (2).jpg\"); "
                     "never overwritten"}},
    {.id = Metadata, .key = "metadata", .section = "output", .type = SettingType::Word, .words = kMetadata,
     .defaultText = "all",
     .description = {"all (alles behalten, Vorgabe), no-gps (ohne GPS-Position) oder minimal (nur Urheber und "
                     "Copyright)",
                     "all (keep everything, default), no-gps (without GPS position) or minimal (only author and "
                     "copyright)"}},
    {.id = Format, .key = "format", .section = "output", .type = SettingType::Word, .words = kFormats, .defaultText = "same",
     .valueName = {"F", "F"},
     .description = {"Format jeder Ausgabe: same (das des Fotos, Vorgabe), jpg, png, webp oder tif; die Endung "
                     "ändert sich mit",
                     "format of each output: same (the photo’s, default), jpg, png, webp or tif; the extension "
                     "changes with it"}},
    {.id = Quality, .key = "quality", .section = "output", .type = SettingType::Quality, .min = 1, .max = 100,
     .defaultText = "source", .valueName = {"Q", "Q"},
     .description = {"JPEG-Qualität: source (Vorgabe) übernimmt die des Originals und lässt alles außerhalb des "
                     "Bildsiegels unverändert; {min} bis {max} kodiert das ganze Foto mit dieser Qualität neu",
                     "JPEG quality: source (default) keeps the original’s and leaves everything outside the "
                     "watermark unchanged; {min} to {max} encodes the whole photo again at that quality"}},
    {.id = Creator, .key = "creator", .section = "rights", .type = SettingType::Plain, .valueName = {"TEXT", "TEXT"},
     .description = {"Urheber, in jede Ausgabe geschrieben (XMP dc:creator, IPTC By-line, Exif Artist); Felder wie "
                     "im Text des Bildsiegels, etwa {Jahr}, aus den Daten jedes Fotos (Vorgabe: keiner)",
                     "creator, written into every output (XMP dc:creator, IPTC By-line, Exif Artist); fields as in "
                     "the watermark text, such as {Jahr}, from each photo’s data (default: none)"}},
    {.id = CopyrightNotice, .key = "copyright", .section = "rights", .type = SettingType::Plain,
     .valueName = {"TEXT", "TEXT"},
     .description = {"Copyright-Vermerk (XMP dc:rights, IPTC CopyrightNotice, Exif Copyright), etwa "
                     "\"© {Jahr} Anna Müller\" (Vorgabe: keiner)",
                     "copyright notice (XMP dc:rights, IPTC CopyrightNotice, Exif Copyright), such as "
                     "\"© {Jahr} Anna Müller\" (default: none)"}},
    {.id = Credit, .key = "credit", .section = "rights", .type = SettingType::Plain, .valueName = {"TEXT", "TEXT"},
     .description = {"Quellenangabe (XMP photoshop:Credit, IPTC Credit; Vorgabe: keine)",
                     "credit line (XMP photoshop:Credit, IPTC Credit; default: none)"}},
    {.id = UsageTerms, .key = "usage-terms", .section = "rights", .type = SettingType::Plain,
     .valueName = {"TEXT", "TEXT"},
     .description = {"Nutzungsbedingungen (XMP xmpRights:UsageTerms; Vorgabe: keine)",
                     "usage terms (XMP xmpRights:UsageTerms; default: none)"}},
    {.id = WebStatement, .key = "web-statement", .section = "rights", .type = SettingType::Plain,
     .valueName = {"URL", "URL"},
     .description = {"Web-Adresse der Rechteerklärung (XMP xmpRights:WebStatement; Vorgabe: keine)",
                     "web address of the rights statement (XMP xmpRights:WebStatement; default: none)"}},
    {.id = LicensorUrl, .key = "licensor-url", .section = "rights", .type = SettingType::Plain,
     .valueName = {"URL", "URL"},
     .description = {"Web-Adresse des Lizenzgebers (XMP plus:Licensor/plus:LicensorURL; Vorgabe: keine)",
                     "web address of the licensor (XMP plus:Licensor/plus:LicensorURL; default: none)"}},
    {.id = Marked, .key = "marked", .section = "rights", .type = SettingType::Switch, .defaultText = "false",
     .description = {"als urheberrechtlich geschützt kennzeichnen (XMP xmpRights:Marked)",
                     "mark as protected by copyright (XMP xmpRights:Marked)"}},
    {.id = RightsPolicy, .key = "rights-policy", .section = "rights", .type = SettingType::Word,
     .words = kRightsPolicies, .defaultText = "fill",
     .description = {"fill (nur leere Felder füllen, Vorgabe): was das Foto schon sagt, bleibt; replace "
                     "(ersetzen): die Rechte-Angaben überschreiben die des Fotos",
                     "fill (only empty fields, default): what the photo already says stays; replace: the rights "
                     "fields overwrite the photo’s"}},
}};

// Runs at compile time and is true only if entry i carries SettingId i for every i. A swapped
// entry fails the build. So does a left-out entry, because the trailing slot it leaves gets a
// zero-initialised id, Source, which does not match its position.
constexpr bool InIdOrder() {
    // SettingId(i) casts the position to the enumerator with that value; for this enum without
    // explicit values, that is its place in the declaration.
    for (std::size_t i = 0; i < kSettings.size(); ++i)
        if (kSettings[i].id != SettingId(i))
            return false;
    // Reached only when all 37 positions match their ids.
    return true;
}

}  // namespace

// Returns a view of the whole static table, in SettingId order as InIdOrder proves; the view stays
// valid for the program's lifetime.
std::span<const Setting> AllSettings() {
    // Checked when this file compiles, not each time the function runs, so the ordering is
    // guaranteed before any caller of SettingFor can run.
    static_assert(InIdOrder(), "the list is looked up by SettingId");
    // The std::array converts to a span over all 37 entries without copying them.
    return kSettings;
}

// Indexes directly, with no search and no bounds check, which is correct only because InIdOrder
// holds; id must be one of SettingId's enumerators.
const Setting& SettingFor(SettingId id) { return kSettings[std::size_t(id)]; }

// Linear scan over the 37 entries that compares the whole text exactly and case-sensitively:
// "font-size" matches, but "Font-Size" or "--font-size" does not, so callers strip the dashes
// first.
const Setting* SettingKeyed(QStringView key) {
    // Entries are tried in table order, each one's current key before its old keys, so the first
    // record naming the text wins.
    for (const Setting& setting : kSettings) {
        // Keys are ASCII, so a Latin-1 view of the key compares correctly against any text the
        // caller passes.
        if (key == QLatin1String(setting.key))
            return &setting;
        // As the table stands, no entry sets oldKeys, so this loop finds nothing and only current
        // keys resolve.
        for (const char* old : setting.oldKeys)
            if (key == QLatin1String(old))
                return &setting;
    }
    // An unknown key yields null; what to do with it is left to the caller.
    return nullptr;
}

}  // namespace bildsiegel::settings
