<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>CommandLine</name>
    <message>
        <source>Unbekannte Option „%1“.</source>
        <translation>Unknown option “%1”.</translation>
    </message>
    <message>
        <source>Nach %1 fehlt der Wert.</source>
        <translation>%1 needs a value.</translation>
    </message>
    <message>
        <source>%1 nimmt keinen Wert.</source>
        <translation>%1 takes no value.</translation>
    </message>
    <message>
        <source>Zielordner; er muss schon vorhanden sein</source>
        <translation>output folder; it must already exist</translation>
    </message>
    <message>
        <source>ORDNER</source>
        <translation>FOLDER</translation>
    </message>
    <message>
        <source>das Bildsiegel, ein Bild oder eine SVG-Datei (Vorgabe:
Bildsiegel1.png neben dem Programm oder unter share/bildsiegel);
jedes weitere --watermark oder --text legt ein weiteres darüber</source>
        <translation>the watermark, a picture or an SVG file (default:
Bildsiegel1.png beside the program or under share/bildsiegel);
every further --watermark or --text lays another one over it</translation>
    </message>
    <message>
        <source>Auf ein Foto gehen höchstens %1 Bildsiegel; angegeben sind %2 (--watermark und --text).</source>
        <translation>At most %1 watermarks go onto a photo; %2 are given (--watermark and --text).</translation>
    </message>
    <message>
        <source>Mehrere Bildsiegel: Jedes --watermark DATEI und jedes --text VORLAGE beginnt ein weiteres, bis zu %1, gelegt in dieser Reihenfolge. Die Optionen eines Bildsiegels (%2) gelten für das, dem sie folgen; die vor dem ersten für das erste. Mit --preset ersetzen die genannten Bildsiegel die der Voreinstellung, das erste liegt dabei, wo und wie deren erstes lag; ohne ein genanntes Bildsiegel ändern die Optionen das erste der Voreinstellung. --save-preset speichert alle.</source>
        <translation>Several watermarks: every --watermark FILE and every --text TEMPLATE starts another one, up to %1, laid in this order. The options of a watermark (%2) apply to the one they follow; those before the first to the first. With --preset the watermarks given replace the preset's, the first one laid where and how the preset's first was; without a watermark given, the options change the preset's first one. --save-preset saves them all.</translation>
    </message>
    <message>
        <source>Ein Logo rechts unten und eine Zeile links unten:</source>
        <translation>A logo bottom right and a line bottom left:</translation>
    </message>
    <message>
        <source>bildsiegel-cli --output ~/Ausgabe --watermark logo.png --position bottom-right --size 15 --text &quot;© {Jahr} Anna Beispiel&quot; --position bottom-left --no-fit ~/Bilder</source>
        <translation>bildsiegel-cli --output ~/Output --watermark logo.png --position bottom-right --size 15 --text &quot;© {Year} Anna Example&quot; --position bottom-left --no-fit ~/Pictures</translation>
    </message>
    <message>
        <source>DATEI</source>
        <translation>FILE</translation>
    </message>
    <message>
        <source>die Einstellungen einer Voreinstellung; weitere Optionen ändern
nur ihre eine Einstellung. NAME sucht im Ordner
~/.config/Bildsiegel/Voreinstellungen, eine DATEI (mit &quot;/&quot;
oder auf .ini) wird direkt gelesen</source>
        <translation>the settings of a preset; further options change only their
one setting. NAME looks in the folder
~/.config/Bildsiegel/Voreinstellungen, a FILE (with &quot;/&quot; or
ending in .ini) is read directly</translation>
    </message>
    <message>
        <source>NAME|DATEI</source>
        <translation>NAME|FILE</translation>
    </message>
    <message>
        <source>die geltenden Einstellungen als Voreinstellung speichern (NAME
oder DATEI wie bei --preset) und nichts weiter tun</source>
        <translation>save the settings in force as a preset (NAME or FILE as with
--preset) and do nothing else</translation>
    </message>
    <message>
        <source>so viele Fotos gleichzeitig (Vorgabe: eines je Prozessorkern)</source>
        <translation>this many photos at once (default: one per processor core)</translation>
    </message>
    <message>
        <source>aus einem Ordner auch die Unterordner nehmen; ihr Baum
entsteht unter dem Zielordner neu</source>
        <translation>take the subfolders of a folder too; their tree is made
again below the output folder</translation>
    </message>
    <message>
        <source>die Fotos (oder Ordner) aus einer Liste, ein Pfad je Zeile;
&quot;-&quot; liest die Standardeingabe</source>
        <translation>the photos (or folders) from a list, one path per line;
&quot;-&quot; reads standard input</translation>
    </message>
    <message>
        <source>LISTE</source>
        <translation>LIST</translation>
    </message>
    <message>
        <source>die Pfade der Liste sind durch NUL-Zeichen getrennt
(wie von find -print0)</source>
        <translation>the paths of the list are separated by NUL characters
(as from find -print0)</translation>
    </message>
    <message>
        <source>diese Hilfe</source>
        <translation>this help</translation>
    </message>
    <message>
        <source>die Version des Programms</source>
        <translation>the program’s version</translation>
    </message>
    <message>
        <source>Aufruf: bildsiegel-cli --output ORDNER [OPTION...] FOTO|ORDNER...
        bildsiegel-cli --output ORDNER [OPTION...] --files-from LISTE [--null]

Legt das Bildsiegel auf jedes Foto und schreibt das Ergebnis unter dem Dateinamen des
Fotos in den Zielordner. Vorhandene Dateien werden nie überschrieben. Ein Ordner steht
für die Fotos darin, in der Reihenfolge, in der das Fenster sie zeigt.

</source>
        <translation>Usage: bildsiegel-cli --output FOLDER [OPTION...] PHOTO|FOLDER...
       bildsiegel-cli --output FOLDER [OPTION...] --files-from LIST [--null]

Lays the watermark onto each photo and writes the result under the photo’s file name
into the output folder. Existing files are never overwritten. A folder stands for the
photos in it, in the order the window shows them.

</translation>
    </message>
    <message>
        <source>alles Folgende sind Fotos, auch wenn es mit &quot;-&quot; beginnt</source>
        <translation>everything that follows is a photo, even if it starts with &quot;-&quot;</translation>
    </message>
    <message>
        <source>
Ausgabe: je Foto eine Zeile mit Dateiname, Tabulator und Status (&quot;ok&quot;,
&quot;übersprungen, Datei vorhanden&quot; oder &quot;Fehler: ...&quot;); gab --on-conflict rename
dem Foto einen neuen Namen, folgt dieser nach einem weiteren Tabulator. Tabulator
und Zeilenumbruch im Dateinamen erscheinen als \t und \n. Ist die
Standardfehlerausgabe ein Terminal, steht dort der Fortschritt (12/480  ETA 0:41).
Rückgabewert: 0 alle Fotos geschrieben oder übersprungen, 1 mindestens ein Foto
fehlgeschlagen oder die Ausgabe nicht schreibbar, 2 fehlerhafter Aufruf, 130 bzw. 143
abgebrochen mit Strg+C (SIGINT) bzw. SIGTERM: laufende Fotos werden fertig
geschrieben, keine weiteren begonnen.
</source>
        <translation>
Output: one line per photo with file name, tab and status; the status words are the
same in every language, for scripts: &quot;ok&quot;, &quot;übersprungen, Datei vorhanden&quot; (skipped,
file exists) or &quot;Fehler: ...&quot; (error). When --on-conflict rename gave the photo a
new name, another tab and that name follow. A tab or line break in a file name appears as
\t and \n. While standard error is a terminal it shows the progress
(12/480  ETA 0:41).
Exit status: 0 all photos written or skipped, 1 at least one photo failed or the output
could not be written, 2 wrong call, 130 or 143 cancelled with Ctrl+C (SIGINT) or
SIGTERM: photos under way are finished, no more are started.
</translation>
    </message>
    <message>
        <source>--jobs braucht eine ganze Zahl von 1 bis 256, nicht „%1“.</source>
        <translation>--jobs needs a whole number from 1 to 256, not “%1”.</translation>
    </message>
    <message>
        <source>--size und --size-of gelten nur beim Anpassen an das Bild, nicht mit --no-fit.</source>
        <translation>--size and --size-of apply only when fitting to the photo, not with --no-fit.</translation>
    </message>
    <message>
        <source>--%1 kennt „%2“ nicht; möglich: %3.</source>
        <translation>--%1 does not know “%2”; possible: %3.</translation>
    </message>
    <message>
        <source>--null gilt nur zusammen mit --files-from.</source>
        <translation>--null applies only together with --files-from.</translation>
    </message>
    <message>
        <source>Die Standardeingabe kann nur einmal mit --files-from gelesen werden.</source>
        <translation>Standard input can be read only once with --files-from.</translation>
    </message>
    <message>
        <source>Der Zielordner fehlt (--output ORDNER).</source>
        <translation>The output folder is missing (--output FOLDER).</translation>
    </message>
    <message>
        <source>Es ist kein Foto angegeben.</source>
        <translation>No photo is given.</translation>
    </message>
    <message>
        <source>Der Zielordner „%1“ existiert nicht oder ist kein Ordner.</source>
        <translation>The output folder “%1” does not exist or is not a folder.</translation>
    </message>
    <message>
        <source>Das Beispiel-Bildsiegel „%1“ fehlt; bitte mit --watermark DATEI angeben.</source>
        <translation>The example watermark “%1” is missing; please give one with --watermark FILE.</translation>
    </message>
    <message>
        <source>Die Liste „%1“ kann nicht gelesen werden.</source>
        <translation>The list “%1” cannot be read.</translation>
    </message>
    <message>
        <source>Standardeingabe</source>
        <translation>standard input</translation>
    </message>
    <message>
        <source>Die angegebenen Ordner und Listen enthalten kein Foto.</source>
        <translation>The folders and lists given contain no photo.</translation>
    </message>
    <message>
        <source>bildsiegel-cli: Die Ergebnisliste kann nicht ausgegeben werden: %1. Es werden keine weiteren Fotos begonnen.
</source>
        <translation>bildsiegel-cli: The result lines cannot be written: %1. No more photos are started.
</translation>
    </message>
    <message>
        <source>bildsiegel-cli: Der Text kann nicht ausgegeben werden: %1.
</source>
        <translation>bildsiegel-cli: The text cannot be written: %1.
</translation>
    </message>
    <message>
        <source>bildsiegel-cli: Hinweis: %1
</source>
        <translation>bildsiegel-cli: Note: %1
</translation>
    </message>
    <message>
        <source>--%1 und --%2 schließen einander aus.</source>
        <translation>--%1 and --%2 exclude each other.</translation>
    </message>
    <message>
        <source>--%1 gilt nur zusammen mit --%2.</source>
        <translation>--%1 applies only together with --%2.</translation>
    </message>
    <message>
        <source>--%1: unbekannte Farbe „%2“; erwartet %3.</source>
        <translation>--%1: unknown colour “%2”; expected %3.</translation>
    </message>
    <message>
        <source>--%1 braucht %2, nicht „%3“.</source>
        <translation>--%1 needs %2, not “%3”.</translation>
    </message>
    <message>
        <source>Mehr dazu: bildsiegel-cli --help</source>
        <translation>More: bildsiegel-cli --help</translation>
    </message>
    <message>
        <source>Ordner beobachten: erst jedes Foto darin, dann jedes, das neu
hinzukommt, sobald es fertig geschrieben ist (Namen auf .part,
.tmp, .crdownload und versteckte Dateien erst nach dem
Umbenennen). Läuft bis Strg+C oder SIGTERM; Fotos mit vorhandenem
Ergebnis werden übersprungen, ein Neustart wiederholt also nichts</source>
        <translation>watch a folder: first every photo in it, then every one that
arrives, once it is completely written (names ending in .part,
.tmp, .crdownload and hidden files only once renamed). Runs until
Ctrl+C or SIGTERM; photos whose result exists are skipped, so a
restart repeats nothing</translation>
    </message>
    <message>
        <source>nur Teil K von N nehmen (K von 1 bis N): die Fotos, deren Pfad
unter dem angegebenen Ordner (bei einzeln genannten Fotos der
Pfad wie angegeben) in diesen Teil fällt. N Aufrufe mit 1/N bis
N/N, auch auf verschiedenen Rechnern, nehmen jedes Foto genau
einmal</source>
        <translation>take only part K of N (K from 1 to N): the photos whose path
below the folder given (for photos named one by one, the path as
given) falls into this part. N calls with 1/N to N/N, also on
different machines, take every photo exactly once</translation>
    </message>
    <message>
        <source>--shard braucht K/N mit ganzen Zahlen 1 ≤ K ≤ N, etwa 2/4, nicht „%1“.</source>
        <translation>--shard needs K/N with whole numbers 1 ≤ K ≤ N, such as 2/4, not “%1”.</translation>
    </message>
    <message>
        <source>--watch nimmt die Fotos aus seinem Ordner; weitere Fotos oder Listen gehen nicht.</source>
        <translation>--watch takes the photos from its folder; further photos or lists are not possible.</translation>
    </message>
    <message>
        <source>Der beobachtete Ordner „%1“ existiert nicht oder ist kein Ordner.</source>
        <translation>The watched folder “%1” does not exist or is not a folder.</translation>
    </message>
    <message>
        <source>--watch gilt nur mit --on-conflict skip: das Vorhandensein des Ergebnisses zeigt, was schon erledigt ist.</source>
        <translation>--watch applies only with --on-conflict skip: an existing result is what shows that a photo is done.</translation>
    </message>
    <message>
        <source>Der Zielordner „%1“ darf den beobachteten Ordner „%2“ nicht enthalten: die Ergebnisse kämen als neue Fotos wieder herein.</source>
        <translation>The output folder “%1” must not contain the watched folder “%2”: the results would come back in as new photos.</translation>
    </message>
    <message>
        <source>einen Bericht des Laufs schreiben, JSON Lines: ein Objekt je Foto
und eines zum Schluss; &quot;-&quot; schreibt ihn auf die Standardausgabe
(die Ergebniszeilen gehen dann auf die Standardfehlerausgabe)</source>
        <translation>write a report of the run, JSON Lines: one object per photo
and one at the end; &quot;-&quot; writes it to standard output
(the result lines then go to standard error)</translation>
    </message>
    <message>
        <source>--report braucht einen Dateinamen oder &quot;-&quot;.</source>
        <translation>--report needs a file name or &quot;-&quot;.</translation>
    </message>
    <message>
        <source>bildsiegel-cli: Der Bericht „%1“ kann nicht geschrieben werden: %2.
</source>
        <translation>bildsiegel-cli: The report “%1” cannot be written: %2.
</translation>
    </message>
</context>
<context>
    <name>FileCount</name>
    <message numerus="yes">
        <source>%n Datei</source>
        <translation>
            <numerusform>%n file</numerusform>
            <numerusform>%n files</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n Dateien</source>
        <translation>
            <numerusform>%n file</numerusform>
            <numerusform>%n files</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>GuardedApplication</name>
    <message>
        <source>Nicht genügend Arbeitsspeicher.</source>
        <translation>Not enough memory.</translation>
    </message>
    <message>
        <source>Unbekannter Fehler.</source>
        <translation>Unknown error.</translation>
    </message>
</context>
<context>
    <name>HomePage</name>
    <message>
        <source>Benutzerhandbuch (README.md)</source>
        <translation>User guide (README.md)</translation>
    </message>
</context>
<context>
    <name>ImageFormats</name>
    <message>
        <source>Bilddateien (%1);;Alle Dateien (*)</source>
        <translation>Image files (%1);;All files (*)</translation>
    </message>
</context>
<context>
    <name>Look</name>
    <message>
        <source>Stil &apos;%1&apos; nicht gefunden</source>
        <translation>Style &apos;%1&apos; not found</translation>
    </message>
</context>
<context>
    <name>OutputChoices</name>
    <message>
        <source>Die längste Seite muss zwischen 1 und %1 Pixel liegen, nicht %2.</source>
        <translation>The longest side must be between 1 and %1 pixels, not %2.</translation>
    </message>
    <message>
        <source>Der Namenszusatz „%1“ darf keinen Schrägstrich enthalten.</source>
        <translation>The name suffix “%1” must not contain a slash.</translation>
    </message>
    <message>
        <source>Der Namenszusatz darf keine Steuerzeichen enthalten.</source>
        <translation>The name suffix must not contain control characters.</translation>
    </message>
    <message>
        <source>Der Namenszusatz ist zu lang (höchstens %1 Zeichen).</source>
        <translation>The name suffix is too long (at most %1 characters).</translation>
    </message>
    <message>
        <source>Das Format %1 kann auf diesem System nicht geschrieben werden.</source>
        <translation>The format %1 cannot be written on this system.</translation>
    </message>
</context>
<context>
    <name>PhotoPaths</name>
    <message>
        <source>„%1“ gibt es nicht.</source>
        <translation>“%1” does not exist.</translation>
    </message>
    <message>
        <source>„%1“ ist kein Foto, das Bildsiegel lesen kann.</source>
        <translation>“%1” is not a photo Bildsiegel can read.</translation>
    </message>
    <message>
        <source>„%1“ kann nicht gelesen werden.</source>
        <translation>“%1” cannot be read.</translation>
    </message>
    <message>
        <source>Der Ordner „%1“ kann nicht gelesen werden.</source>
        <translation>The folder “%1” cannot be read.</translation>
    </message>
    <message>
        <source>„%1“ wurde nicht geöffnet: es wird immer nur ein Ordner gezeigt.</source>
        <translation>“%1” was not opened: only one folder is shown at a time.</translation>
    </message>
    <message>
        <source>„%1“ liegt nicht im Ordner „%2“ und wurde nicht gewählt.</source>
        <translation>“%1” is not in the folder “%2” and was not chosen.</translation>
    </message>
</context>
<context>
    <name>PhotoStepper</name>
    <message>
        <source>Foto %1 von %2</source>
        <translation>Photo %1 of %2</translation>
    </message>
</context>
<context>
    <name>PresetStore</name>
    <message>
        <source>Die Voreinstellung braucht einen Namen.</source>
        <translation>The preset needs a name.</translation>
    </message>
    <message>
        <source>Der Name „%1“ darf keinen Schrägstrich enthalten.</source>
        <translation>The name “%1” must not contain a slash.</translation>
    </message>
    <message>
        <source>Der Name „%1“ darf nicht mit einem Punkt beginnen.</source>
        <translation>The name “%1” must not start with a dot.</translation>
    </message>
    <message>
        <source>Der Name darf keine Steuerzeichen enthalten.</source>
        <translation>The name must not contain control characters.</translation>
    </message>
    <message>
        <source>Der Name „%1“ ist zu lang.</source>
        <translation>The name “%1” is too long.</translation>
    </message>
</context>
<context>
    <name>ProblemText</name>
    <message>
        <source>keine Leseberechtigung</source>
        <translation>no permission to read</translation>
    </message>
    <message>
        <source>keine Schreibberechtigung</source>
        <translation>no permission to write</translation>
    </message>
    <message>
        <source>der Datenträger ist voll</source>
        <translation>the disk is full</translation>
    </message>
    <message>
        <source>das Speicherkontingent (Quota) ist erschöpft</source>
        <translation>the disk quota is used up</translation>
    </message>
    <message>
        <source>der Datenträger ist schreibgeschützt</source>
        <translation>the disk is read-only</translation>
    </message>
    <message>
        <source>die Datei oder der Ordner existiert nicht</source>
        <translation>the file or folder does not exist</translation>
    </message>
    <message>
        <source>ein Teil des Pfades ist kein Ordner</source>
        <translation>a part of the path is not a folder</translation>
    </message>
    <message>
        <source>der Pfad ist ein Ordner</source>
        <translation>the path is a folder</translation>
    </message>
    <message>
        <source>der Dateiname ist zu lang</source>
        <translation>the file name is too long</translation>
    </message>
    <message>
        <source>Ein-/Ausgabefehler des Datenträgers</source>
        <translation>input/output error of the disk</translation>
    </message>
    <message>
        <source>die Datei ist für den Datenträger zu groß</source>
        <translation>the file is too large for the disk</translation>
    </message>
    <message>
        <source>die Datei ist zu groß</source>
        <translation>the file is too large</translation>
    </message>
    <message>
        <source>zu viele verkettete symbolische Verknüpfungen</source>
        <translation>too many chained symbolic links</translation>
    </message>
    <message>
        <source>zu viele geöffnete Dateien</source>
        <translation>too many open files</translation>
    </message>
    <message>
        <source>zu wenig Arbeitsspeicher</source>
        <translation>not enough memory</translation>
    </message>
    <message>
        <source>die Datei kann nicht zwischen zwei Datenträgern verschoben werden</source>
        <translation>the file cannot be moved between two disks</translation>
    </message>
    <message>
        <source>der Name ist schon vergeben</source>
        <translation>the name is already taken</translation>
    </message>
    <message>
        <source>der Ordner enthält zu viele Einträge</source>
        <translation>the folder holds too many entries</translation>
    </message>
    <message>
        <source>die Datei ist in Benutzung</source>
        <translation>the file is in use</translation>
    </message>
    <message>
        <source>der Vorgang wurde unterbrochen, bitte erneut versuchen</source>
        <translation>the operation was interrupted, please try again</translation>
    </message>
    <message>
        <source>der Name oder der Vorgang ist für dieses Dateisystem ungültig</source>
        <translation>the name or the operation is not valid on this file system</translation>
    </message>
    <message>
        <source>die Datei ist nicht (mehr) geöffnet</source>
        <translation>the file is not (or no longer) open</translation>
    </message>
    <message>
        <source>der Empfänger der Ausgabe ist beendet</source>
        <translation>the receiver of the output has ended</translation>
    </message>
    <message>
        <source>das Gerät ist nicht verfügbar</source>
        <translation>the device is not available</translation>
    </message>
    <message>
        <source>das Dateisystem unterstützt den Vorgang nicht</source>
        <translation>the file system does not support the operation</translation>
    </message>
    <message>
        <source>keine Dateisperre verfügbar</source>
        <translation>no file lock available</translation>
    </message>
    <message>
        <source>die Netzwerkfreigabe ist nicht mehr gültig</source>
        <translation>the network share is no longer valid</translation>
    </message>
    <message>
        <source>die Netzwerkverbindung zum Speicherort ist gestört</source>
        <translation>the network connection to the storage is disturbed</translation>
    </message>
    <message>
        <source>das Dateisystem ist beschädigt und muss geprüft werden</source>
        <translation>the file system is damaged and must be checked</translation>
    </message>
    <message>
        <source>Systemfehler %1 (%2)</source>
        <translation>system error %1 (%2)</translation>
    </message>
    <message>
        <source>Systemfehler %1</source>
        <translation>system error %1</translation>
    </message>
    <message>
        <source>Es wurde keine Bilddatei angegeben.</source>
        <translation>No image file was given.</translation>
    </message>
    <message>
        <source>Die Datei „%1“ wurde nicht gefunden.</source>
        <translation>The file “%1” was not found.</translation>
    </message>
    <message>
        <source>Die Datei „%1“ kann nicht geöffnet werden: ihr Name ist kein gültiges UTF-8. Bitte die Datei umbenennen.</source>
        <translation>The file “%1” cannot be opened: its name is not valid UTF-8. Please rename the file.</translation>
    </message>
    <message>
        <source>Die Datei „%1“ kann nicht geöffnet werden.</source>
        <translation>The file “%1” cannot be opened.</translation>
    </message>
    <message>
        <source>Die Datei „%1“ kann nicht geöffnet werden: %2.</source>
        <translation>The file “%1” cannot be opened: %2.</translation>
    </message>
    <message>
        <source>„%1“ ist ein Ordner, keine Bilddatei.</source>
        <translation>“%1” is a folder, not an image file.</translation>
    </message>
    <message>
        <source>„%1“ ist keine gewöhnliche Datei.</source>
        <translation>“%1” is not a regular file.</translation>
    </message>
    <message>
        <source>Die Datei „%1“ ist leer (0 Bytes).</source>
        <translation>The file “%1” is empty (0 bytes).</translation>
    </message>
    <message>
        <source>Das Bild „%1“ ist zu groß: %2 × %3 Pixel (%4 Megapixel); höchstens %5 Megapixel werden verarbeitet.</source>
        <translation>The image “%1” is too large: %2 × %3 pixels (%4 megapixels); at most %5 megapixels are processed.</translation>
    </message>
    <message>
        <source>Die Datei „%1“ ist zu groß (über 1 GB).</source>
        <translation>The file “%1” is too large (over 1 GB).</translation>
    </message>
    <message>
        <source>Die Datei „%1“ ist beschädigt und kann nicht gelesen werden.</source>
        <translation>The file “%1” is damaged and cannot be read.</translation>
    </message>
    <message>
        <source>Die Datei „%1“ ist beschädigt oder unvollständig und kann nicht gelesen werden.</source>
        <translation>The file “%1” is damaged or incomplete and cannot be read.</translation>
    </message>
    <message>
        <source>Die Datei „%1“ ist unvollständig (abgeschnitten) und kann nicht gelesen werden.</source>
        <translation>The file “%1” is incomplete (cut off) and cannot be read.</translation>
    </message>
    <message>
        <source>Die Datei „%1“ ist ein JPEG mit %2 Bit je Farbwert. Solche JPEG-Dateien werden nicht unterstützt, nur JPEG mit 8 Bit.</source>
        <translation>The file “%1” is a JPEG with %2 bits per sample. Such JPEG files are not supported, only 8-bit JPEG.</translation>
    </message>
    <message>
        <source>Für das Bild „%1“ reicht der Arbeitsspeicher nicht.</source>
        <translation>There is not enough memory for the image “%1”.</translation>
    </message>
    <message>
        <source>Das Bild „%1“ (%2 × %3 Pixel) kann nicht gelesen werden: zu wenig Arbeitsspeicher oder beschädigte Daten.</source>
        <translation>The image “%1” (%2 × %3 pixels) cannot be read: not enough memory or damaged data.</translation>
    </message>
    <message>
        <source>Die Datei „%1“ ist kein Bild in einem bekannten Format.</source>
        <translation>The file “%1” is not an image in a known format.</translation>
    </message>
    <message>
        <source>Die Datei „%1“ kann nicht gelesen werden: für das Format %2 fehlt auf diesem Rechner der Decoder.</source>
        <translation>The file “%1” cannot be read: this computer has no decoder for the format %2.</translation>
    </message>
    <message>
        <source>Die Datei „%1“ kann nicht vollständig gelesen werden.</source>
        <translation>The file “%1” cannot be read completely.</translation>
    </message>
    <message>
        <source>„%1“: Das Bild kann nicht dekodiert werden.</source>
        <translation>“%1”: the image cannot be decoded.</translation>
    </message>
    <message>
        <source>Die Datei „%1“ kann nicht geschrieben werden: keine Schreibberechtigung im Ordner „%2“.</source>
        <translation>The file “%1” cannot be written: no permission to write in the folder “%2”.</translation>
    </message>
    <message>
        <source>Die Datei „%1“ kann nicht geschrieben werden: %2.</source>
        <translation>The file “%1” cannot be written: %2.</translation>
    </message>
    <message>
        <source>Die Datei „%1“ kann nicht geschrieben werden: alle Namen bis „%2“ sind vergeben.</source>
        <translation>The file “%1” cannot be written: all names up to “%2” are taken.</translation>
    </message>
    <message>
        <source>Die Datei „%1“ ist schon vorhanden.</source>
        <translation>The file “%1” already exists.</translation>
    </message>
    <message>
        <source>„%1“: Das Bildsiegel zeichnet auf diesem Foto nichts: sein Text bleibt hier leer (etwa weil keines seiner Felder einen Wert hat). Ohne Bildsiegel wird das Foto nicht geschrieben.</source>
        <translation>“%1”: the watermark draws nothing on this photo: its text stays empty here (for instance because none of its fields has a value). Without a watermark the photo is not written.</translation>
    </message>
    <message>
        <source>Der Zielordner „%1“ existiert nicht.</source>
        <translation>The output folder “%1” does not exist.</translation>
    </message>
    <message>
        <source>„%1“ ist kein Ordner.</source>
        <translation>“%1” is not a folder.</translation>
    </message>
    <message>
        <source>In den Zielordner „%1“ kann nicht geschrieben werden: %2.</source>
        <translation>The output folder “%1” cannot be written to: %2.</translation>
    </message>
    <message>
        <source>Das Bildsiegel „%1“ gibt es nicht.</source>
        <translation>The watermark “%1” does not exist.</translation>
    </message>
    <message>
        <source>Das Bildsiegel „%1“ kann nicht gelesen werden: %2.</source>
        <translation>The watermark “%1” cannot be read: %2.</translation>
    </message>
    <message>
        <source>Das Bildsiegel „%1“ ist ein Ordner, keine Bilddatei.</source>
        <translation>The watermark “%1” is a folder, not an image file.</translation>
    </message>
    <message>
        <source>Das Bildsiegel „%1“ ist eine benannte Pipe (FIFO), keine Bilddatei.</source>
        <translation>The watermark “%1” is a named pipe (FIFO), not an image file.</translation>
    </message>
    <message>
        <source>Das Bildsiegel „%1“ ist ein Gerät, keine Bilddatei.</source>
        <translation>The watermark “%1” is a device, not an image file.</translation>
    </message>
    <message>
        <source>Das Bildsiegel „%1“ ist keine gewöhnliche Datei.</source>
        <translation>The watermark “%1” is not a regular file.</translation>
    </message>
    <message>
        <source>Das Bildsiegel „%1“ kann nicht gelesen werden: %2</source>
        <translation>The watermark “%1” cannot be read: %2</translation>
    </message>
    <message>
        <source>Das Bild kann nicht gelesen werden.</source>
        <translation>The image cannot be read.</translation>
    </message>
    <message>
        <source>Das Bildsiegel „%1“ ist zu groß für den Arbeitsspeicher.</source>
        <translation>The watermark “%1” is too large for the memory.</translation>
    </message>
    <message>
        <source>Die Metadaten von „%1“ können nicht gelesen werden; die Felder bleiben leer.</source>
        <translation>The metadata of “%1” cannot be read; the fields stay empty.</translation>
    </message>
    <message>
        <source>Die SVG-Grafik „%1“ ist fehlerhaft (Zeile %2) und kann nicht gezeichnet werden.</source>
        <translation>The SVG drawing “%1” is malformed (line %2) and cannot be drawn.</translation>
    </message>
    <message>
        <source>Die Datei „%1“ ist keine SVG-Grafik, die gezeichnet werden kann.</source>
        <translation>The file “%1” is not an SVG drawing that can be drawn.</translation>
    </message>
    <message>
        <source>Die SVG-Grafik „%1“ ist zu groß: höchstens 16 MB werden gelesen.</source>
        <translation>The SVG drawing “%1” is too large: at most 16 MB are read.</translation>
    </message>
    <message>
        <source>Die SVG-Grafik „%1“ ist zu aufwendig: sie zeichnet mehr als 100 000 Elemente.</source>
        <translation>The SVG drawing “%1” is too complex: it draws more than 100,000 elements.</translation>
    </message>
    <message>
        <source>Die SVG-Grafik „%1“ ist zu tief verschachtelt.</source>
        <translation>The SVG drawing “%1” is nested too deeply.</translation>
    </message>
    <message>
        <source>Die SVG-Grafik „%1“ hat keine brauchbare Größe (Breite, Höhe oder viewBox fehlen, sind null oder übergroß).</source>
        <translation>The SVG drawing “%1” has no usable size (its width, height or viewBox is missing, zero or huge).</translation>
    </message>
    <message>
        <source>Die SVG-Grafik „%1“ verweist auf „%2“ außerhalb ihrer selbst. Aus Sicherheitsgründen wird nichts nachgeladen und solche Grafiken werden nicht verwendet; bitte das Verwiesene in die Grafik einbetten.</source>
        <translation>The SVG drawing “%1” refers to “%2” outside itself. For safety nothing is loaded from elsewhere and such drawings are not used; please embed what it refers to in the drawing.</translation>
    </message>
    <message>
        <source>Die SVG-Grafik „%1“ deklariert XML-Entitäten (&lt;!ENTITY&gt;), wie ältere Illustrator-Exporte. Aus Sicherheitsgründen werden solche Grafiken nicht verwendet; bitte als einfaches SVG neu speichern.</source>
        <translation>The SVG drawing “%1” declares XML entities (&lt;!ENTITY&gt;), as older Illustrator exports do. For safety such drawings are not used; please save it again as a plain SVG.</translation>
    </message>
    <message>
        <source>Die dunkle Fassung „%1“ ist keine SVG-Grafik: zu einem Bildsiegel aus einer SVG-Grafik passt nur eine SVG-Grafik als dunkle Fassung.</source>
        <translation>The dark version “%1” is not an SVG drawing: a watermark made from an SVG drawing takes only an SVG drawing as its dark version.</translation>
    </message>
</context>
<context>
    <name>ProcessButtonCaption</name>
    <message numerus="yes">
        <source>%n Datei mit Bildsiegel versehen</source>
        <translation>
            <numerusform>Watermark %n file</numerusform>
            <numerusform>Watermark %n files</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n Dateien mit Bildsiegel versehen</source>
        <translation>
            <numerusform>Watermark %n file</numerusform>
            <numerusform>Watermark %n files</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>RightsTemplate</name>
    <message>
        <source>Urheber</source>
        <translation>Creator</translation>
    </message>
    <message>
        <source>Copyright-Vermerk</source>
        <translation>Copyright notice</translation>
    </message>
    <message>
        <source>Quellenangabe</source>
        <translation>Credit line</translation>
    </message>
    <message>
        <source>Nutzungsbedingungen</source>
        <translation>Usage terms</translation>
    </message>
    <message>
        <source>Web-Adresse der Rechteerklärung</source>
        <translation>Web statement of rights</translation>
    </message>
    <message>
        <source>Lizenzgeber-URL</source>
        <translation>Licensor URL</translation>
    </message>
    <message>
        <source>%1: die Angabe muss in einer Zeile stehen.</source>
        <translation>%1: the text must stay on one line.</translation>
    </message>
</context>
<context>
    <name>SelectionCaption</name>
    <message>
        <source>Bitte wählen Sie die Bilder, die ein Bildsiegel erhalten sollen</source>
        <translation>Please choose the photos that should get a watermark</translation>
    </message>
    <message numerus="yes">
        <source>%1 (%n gewählt)</source>
        <translation>
            <numerusform>%1 (%n chosen)</numerusform>
            <numerusform>%1 (%n chosen)</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TextTemplate</name>
    <message>
        <source>Die Klammer „{“ wird nicht geschlossen. Für eine Klammer im Text „{{“ schreiben.</source>
        <translation>The brace “{” is not closed. For a brace in the text, write “{{”.</translation>
    </message>
    <message>
        <source>Unbekanntes Feld „{%1}“. Bekannt sind: %2.</source>
        <translation>Unknown field “{%1}”. Known are: %2.</translation>
    </message>
    <message>
        <source>Einzelne Klammer „}“. Für eine Klammer im Text „}}“ schreiben.</source>
        <translation>Single brace “}”. For a brace in the text, write “}}”.</translation>
    </message>
    <message>
        <source>Der Text des Bildsiegels ist leer.</source>
        <translation>The text of the watermark is empty.</translation>
    </message>
    <message>
        <source>Der Text des Bildsiegels besteht nur aus Satzzeichen und würde nicht gezeichnet.</source>
        <translation>The text of the watermark is only punctuation and would not be drawn.</translation>
    </message>
</context>
<context>
    <name>UserGuide</name>
    <message>
        <source>Benutzerhandbuch</source>
        <translation>User guide</translation>
    </message>
</context>
<context>
    <name>WatermarkSource</name>
    <message>
        <source>Auswahl einer eigenen Datei...</source>
        <translation>Choose your own file...</translation>
    </message>
    <message>
        <source>Beispiel %1</source>
        <translation>Example %1</translation>
    </message>
    <message>
        <source>Text …</source>
        <translation>Text …</translation>
    </message>
</context>
<context>
    <name>bildsiegel::MainWindow</name>
    <message>
        <source>Datei</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Benutzerhandbuch</source>
        <translation>User Guide</translation>
    </message>
    <message>
        <source>Beenden</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>Der Ordner „%1“ kann nicht angelegt werden.</source>
        <translation>The folder “%1” cannot be created.</translation>
    </message>
    <message>
        <source>Verarbeitung abgebrochen</source>
        <translation>Processing cancelled</translation>
    </message>
    <message numerus="yes">
        <source>… und %n weitere.</source>
        <translation>
            <numerusform>… and %n more.</numerusform>
            <numerusform>… and %n more.</numerusform>
        </translation>
    </message>
    <message>
        <source>Während der Verarbeitung können keine weiteren Fotos geöffnet werden.</source>
        <translation>No more photos can be opened while processing.</translation>
    </message>
    <message>
        <source>Es konnte nichts geöffnet werden:</source>
        <translation>Nothing could be opened:</translation>
    </message>
    <message>
        <source>Nicht alles konnte geöffnet werden:</source>
        <translation>Not everything could be opened:</translation>
    </message>
    <message>
        <source>Der Ordner „%1“ kann nicht geöffnet werden: es ist kein Dateimanager eingerichtet, der ihn zeigen könnte.</source>
        <translation>The folder “%1” cannot be opened: no file manager is set up that could show it.</translation>
    </message>
    <message>
        <source>Die Fotos behielten dort ihren Namen (kein Zusatz, gleiches Format); vorhandene Dateien werden nie überschrieben, daher würde dort kein Foto geschrieben.</source>
        <translation>The photos would keep their names there (no suffix, same format); existing files are never overwritten, so no photo would be written there.</translation>
    </message>
    <message>
        <source>%1 von %2 Fotos behielten dort ihren Namen (kein Zusatz, gleiches Format); vorhandene Dateien werden nie überschrieben, daher würden sie übersprungen.</source>
        <translation>%1 of %2 photos would keep their names there (no suffix, same format); existing files are never overwritten, so they would be skipped.</translation>
    </message>
    <message>
        <source>Der Zielordner „%1“ ist der Ordner der Fotos.</source>
        <translation>The output folder “%1” is the photos’ own folder.</translation>
    </message>
    <message>
        <source>Den Unterordner „%1“ anlegen und verwenden?</source>
        <translation>Create and use the subfolder “%1”?</translation>
    </message>
    <message>
        <source>Die Verarbeitung läuft noch. Abbrechen und schließen?</source>
        <translation>Processing is still running. Cancel and close?</translation>
    </message>
    <message>
        <source>Bericht speichern …</source>
        <translation>Save Report …</translation>
    </message>
    <message>
        <source>Bericht speichern</source>
        <translation>Save Report</translation>
    </message>
    <message>
        <source>JSON Lines (*.jsonl);;Alle Dateien (*)</source>
        <translation>JSON Lines (*.jsonl);;All files (*)</translation>
    </message>
    <message>
        <source>Der Bericht „%1“ kann nicht gespeichert werden: %2.</source>
        <translation>The report “%1” cannot be saved: %2.</translation>
    </message>
</context>
<context>
    <name>bildsiegel::MarkListPanel</name>
    <message>
        <source>oben links</source>
        <translation>top left</translation>
    </message>
    <message>
        <source>oben</source>
        <translation>top</translation>
    </message>
    <message>
        <source>oben rechts</source>
        <translation>top right</translation>
    </message>
    <message>
        <source>links</source>
        <translation>left</translation>
    </message>
    <message>
        <source>Mitte</source>
        <translation>centre</translation>
    </message>
    <message>
        <source>rechts</source>
        <translation>right</translation>
    </message>
    <message>
        <source>unten links</source>
        <translation>bottom left</translation>
    </message>
    <message>
        <source>unten</source>
        <translation>bottom</translation>
    </message>
    <message>
        <source>unten rechts</source>
        <translation>bottom right</translation>
    </message>
    <message>
        <source>Beispiel %1</source>
        <translation>Example %1</translation>
    </message>
    <message>
        <source>SVG: %1</source>
        <translation>SVG: %1</translation>
    </message>
    <message>
        <source>Bild: %1</source>
        <translation>Image: %1</translation>
    </message>
    <message>
        <source>Text: %1</source>
        <translation>Text: %1</translation>
    </message>
    <message>
        <source>gekachelt</source>
        <translation>tiled</translation>
    </message>
    <message>
        <source>Bildsiegel dieses Laufs</source>
        <translation>Watermarks of this run</translation>
    </message>
    <message>
        <source>In dieser Reihenfolge aufgelegt, das letzte über den anderen; die Einstellungen darunter gelten dem gewählten (Entf entfernt, Strg+Pfeil verschiebt)</source>
        <translation>Laid on in this order, the last over the others; the settings below belong to the chosen one (Del removes, Ctrl+arrow moves)</translation>
    </message>
    <message>
        <source>+ B&amp;ild …</source>
        <translation>+ I&amp;mage …</translation>
    </message>
    <message>
        <source>Ein Bild als weiteres Bildsiegel hinzufügen</source>
        <translation>Add an image as a further watermark</translation>
    </message>
    <message>
        <source>+ SVG …</source>
        <translation>+ SVG …</translation>
    </message>
    <message>
        <source>Eine SVG-Grafik als weiteres Bildsiegel hinzufügen; sie wird auf jedem Foto scharf gezeichnet</source>
        <translation>Add an SVG graphic as a further watermark; it is drawn sharp on every photo</translation>
    </message>
    <message>
        <source>+ &amp;Text</source>
        <translation>+ &amp;Text</translation>
    </message>
    <message>
        <source>Einen Text als weiteres Bildsiegel hinzufügen</source>
        <translation>Add a text as a further watermark</translation>
    </message>
    <message>
        <source>&amp;Duplizieren</source>
        <translation>&amp;Duplicate</translation>
    </message>
    <message>
        <source>Eine Kopie des gewählten Bildsiegels hinzufügen</source>
        <translation>Add a copy of the chosen watermark</translation>
    </message>
    <message>
        <source>&amp;Entfernen</source>
        <translation>R&amp;emove</translation>
    </message>
    <message>
        <source>Das gewählte Bildsiegel entfernen (Entf)</source>
        <translation>Remove the chosen watermark (Del)</translation>
    </message>
    <message>
        <source>Das gewählte Bildsiegel früher auflegen (Strg+Pfeil hoch)</source>
        <translation>Lay the chosen watermark on earlier (Ctrl+Up)</translation>
    </message>
    <message>
        <source>Das gewählte Bildsiegel später auflegen, über den anderen (Strg+Pfeil runter)</source>
        <translation>Lay the chosen watermark on later, over the others (Ctrl+Down)</translation>
    </message>
    <message>
        <source>Nach oben</source>
        <translation>Move up</translation>
    </message>
    <message>
        <source>Nach unten</source>
        <translation>Move down</translation>
    </message>
    <message>
        <source>Höchstens %1 Bildsiegel je Lauf</source>
        <translation>At most %1 watermarks per run</translation>
    </message>
    <message>
        <source>Ein Bildsiegel bleibt immer</source>
        <translation>One watermark always stays</translation>
    </message>
    <message>
        <source>Das gewählte wird schon zuerst aufgelegt</source>
        <translation>The chosen one is already laid on first</translation>
    </message>
    <message>
        <source>Das gewählte wird schon zuletzt aufgelegt</source>
        <translation>The chosen one is already laid on last</translation>
    </message>
</context>
<context>
    <name>bildsiegel::OutputChoicesRow</name>
    <message>
        <source>Ausgabe:</source>
        <translation>Output:</translation>
    </message>
    <message>
        <source>Originalgröße</source>
        <translation>Original size</translation>
    </message>
    <message>
        <source>Längste Seite: </source>
        <translation>Longest side: </translation>
    </message>
    <message>
        <source>Zusatz:</source>
        <translation>Suffix:</translation>
    </message>
    <message>
        <source>Dem Dateinamen einen Zusatz anhängen: IMG_0001_bildsiegel.jpg</source>
        <translation>Add a suffix to the file name: IMG_0001_bildsiegel.jpg</translation>
    </message>
    <message>
        <source>überspringen</source>
        <translation>skip</translation>
    </message>
    <message>
        <source>neuen Namen wählen</source>
        <translation>choose a new name</translation>
    </message>
    <message>
        <source>alles behalten</source>
        <translation>keep everything</translation>
    </message>
    <message>
        <source>ohne GPS-Position</source>
        <translation>without GPS position</translation>
    </message>
    <message>
        <source>nur Urheber und Copyright</source>
        <translation>only author and copyright</translation>
    </message>
    <message>
        <source>Metadaten des Fotos</source>
        <translation>Metadata of the photo</translation>
    </message>
    <message>
        <source>wie Original</source>
        <translation>as original</translation>
    </message>
    <message>
        <source>Dateiformat der geschriebenen Fotos</source>
        <translation>File format of the written photos</translation>
    </message>
    <message>
        <source>Größere Fotos werden verkleinert, bevor das Bildsiegel aufgelegt wird; kleinere bleiben, wie sie sind.</source>
        <translation>Larger photos are reduced before the watermark is laid on; smaller ones stay as they are.</translation>
    </message>
    <message>
        <source>Wenn der Dateiname im Zielordner schon vergeben ist. Vorhandene Dateien werden nie überschrieben.</source>
        <translation>When the file name is already taken in the output folder. Existing files are never overwritten.</translation>
    </message>
    <message>
        <source>Qualität: wie das Original</source>
        <translation>Quality: as the original</translation>
    </message>
    <message>
        <source>Qualität: </source>
        <translation>Quality: </translation>
    </message>
    <message>
        <source>JPEG-Qualität der geschriebenen Fotos, 1 bis 100. „Wie das Original“ schreibt ein JPEG-Foto mit seiner eigenen Qualität, andere Fotos mit 92.</source>
        <translation>JPEG quality of the written photos, 1 to 100. “As the original” writes a JPEG photo with its own quality, other photos with 92.</translation>
    </message>
    <message>
        <source>Längste Seite</source>
        <translation>Longest side</translation>
    </message>
    <message>
        <source>Qualität</source>
        <translation>Quality</translation>
    </message>
    <message>
        <source>Zusatz zum Dateinamen</source>
        <translation>File name suffix</translation>
    </message>
    <message>
        <source>&amp;Rechte …</source>
        <translation>&amp;Rights …</translation>
    </message>
    <message>
        <source>&amp;Rechte ✓</source>
        <translation>&amp;Rights ✓</translation>
    </message>
    <message>
        <source>Rechte</source>
        <translation>Rights</translation>
    </message>
</context>
<context>
    <name>bildsiegel::PresetBar</name>
    <message>
        <source>Voreinstellung speichern</source>
        <translation>Save preset</translation>
    </message>
    <message>
        <source>Name der Voreinstellung:</source>
        <translation>Name of the preset:</translation>
    </message>
    <message>
        <source>Voreinstellung:</source>
        <translation>Preset:</translation>
    </message>
    <message>
        <source>keine</source>
        <translation>none</translation>
    </message>
    <message>
        <source>Gespeicherte Einstellungen für Bildsiegel und Ausgabe</source>
        <translation>Saved settings for watermark and output</translation>
    </message>
    <message>
        <source>Speichern …</source>
        <translation>Save …</translation>
    </message>
    <message>
        <source>Löschen</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Die Voreinstellung „%1“ gibt es schon. Ersetzen?</source>
        <translation>The preset “%1” already exists. Replace it?</translation>
    </message>
    <message>
        <source>Die Voreinstellung „%1“ löschen?</source>
        <translation>Delete the preset “%1”?</translation>
    </message>
    <message>
        <source>Voreinstellung</source>
        <translation>Preset</translation>
    </message>
    <message>
        <source>Alle Einstellungen dieser Seite unter einem Namen speichern</source>
        <translation>Save every setting of this page under a name</translation>
    </message>
    <message>
        <source>Die gewählte Voreinstellung löschen</source>
        <translation>Delete the chosen preset</translation>
    </message>
</context>
<context>
    <name>bildsiegel::PreviewRenderer</name>
    <message>
        <source>Es ist kein Foto gewählt.</source>
        <translation>No photo is chosen.</translation>
    </message>
    <message>
        <source>Es ist kein Foto geladen.</source>
        <translation>No photo is loaded.</translation>
    </message>
    <message>
        <source>Das Bildsiegel „%1“ ist nicht vorhanden.</source>
        <translation>The watermark “%1” does not exist.</translation>
    </message>
    <message>
        <source>Für die Vorschau reicht der Arbeitsspeicher nicht.</source>
        <translation>There is not enough memory for the preview.</translation>
    </message>
    <message>
        <source>Es ist kein Bildsiegel gewählt.</source>
        <translation>No watermark is chosen.</translation>
    </message>
</context>
<context>
    <name>bildsiegel::ProcessingPage</name>
    <message>
        <source>%1 – noch etwa %2</source>
        <translation>%1 – about %2 left</translation>
    </message>
    <message>
        <source>%1 geschrieben, %2 übersprungen, %3 Fehler</source>
        <translation>%1 written, %2 skipped, %3 failed</translation>
    </message>
    <message>
        <source>&amp;Abbruch</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>Programm &amp;beenden</source>
        <translation>&amp;Quit program</translation>
    </message>
    <message>
        <source>&amp;Weitere Dateien bearbeiten</source>
        <translation>Process &amp;more files</translation>
    </message>
    <message>
        <source>&amp;Zielordner öffnen</source>
        <translation>&amp;Open output folder</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Verarbeitetes Foto</source>
        <translation>Processed photo</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>ok</translation>
    </message>
    <message>
        <source>ok (%1)</source>
        <translation>ok (%1)</translation>
    </message>
    <message>
        <source>hell</source>
        <translation>light</translation>
    </message>
    <message>
        <source>dunkel</source>
        <translation>dark</translation>
    </message>
    <message>
        <source>übersprungen, Datei vorhanden</source>
        <translation>skipped, file exists</translation>
    </message>
    <message>
        <source>Fehler: %1</source>
        <translation>Error: %1</translation>
    </message>
    <message>
        <source>unbekannter Grund</source>
        <translation>unknown reason</translation>
    </message>
    <message>
        <source>, %1 nicht geschrieben</source>
        <translation>, %1 not written</translation>
    </message>
    <message>
        <source>Foto</source>
        <translation>Photo</translation>
    </message>
    <message>
        <source>Geschrieben als</source>
        <translation>Written as</translation>
    </message>
    <message>
        <source>Kopieren</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Das zuletzt geschriebene Foto</source>
        <translation>The photo written last</translation>
    </message>
    <message>
        <source>Ergebnisse</source>
        <translation>Results</translation>
    </message>
    <message>
        <source>Eine Zeile je Foto: Foto, Status und geschriebener Name; Strg+C kopiert die gewählten Zeilen</source>
        <translation>One row per photo: photo, status and name written; Ctrl+C copies the chosen rows</translation>
    </message>
    <message>
        <source>Nach den begonnenen Fotos aufhören; diese werden fertig geschrieben (Esc)</source>
        <translation>Stop after the photos under way; they are written whole (Esc)</translation>
    </message>
    <message>
        <source>Bildsiegel beenden</source>
        <translation>Quit Bildsiegel</translation>
    </message>
    <message>
        <source>Zurück zur Wahl der Fotos</source>
        <translation>Back to choosing photos</translation>
    </message>
    <message>
        <source>Den Zielordner im Dateimanager zeigen</source>
        <translation>Show the output folder in the file manager</translation>
    </message>
    <message>
        <source>Wird abgebrochen …</source>
        <translation>Cancelling …</translation>
    </message>
    <message>
        <source>Ergebnis: %1</source>
        <translation>Result: %1</translation>
    </message>
    <message>
        <source>Die %1 begonnenen Fotos werden noch fertig geschrieben …</source>
        <translation>The %1 photos under way are still being finished …</translation>
    </message>
    <message>
        <source>Das begonnene Foto wird noch fertig geschrieben …</source>
        <translation>The photo under way is still being finished …</translation>
    </message>
</context>
<context>
    <name>bildsiegel::RightsDialog</name>
    <message>
        <source>Rechte</source>
        <translation>Rights</translation>
    </message>
    <message>
        <source>Diese Angaben werden in die Metadaten jeder geschriebenen Datei eingetragen (XMP, IPTC und Exif). Felder wie {Jahr} oder {Fotograf} werden aus den Daten jedes Fotos gefüllt.</source>
        <translation>These details are written into the metadata of every file written (XMP, IPTC and Exif). Fields such as {Jahr} (year) or {Fotograf} (photographer) are filled from each photo’s data.</translation>
    </message>
    <message>
        <source>&amp;Urheber:</source>
        <translation>&amp;Creator:</translation>
    </message>
    <message>
        <source>&amp;Copyright-Vermerk:</source>
        <translation>C&amp;opyright notice:</translation>
    </message>
    <message>
        <source>&amp;Quellenangabe:</source>
        <translation>Cre&amp;dit line:</translation>
    </message>
    <message>
        <source>&amp;Nutzungsbedingungen:</source>
        <translation>&amp;Usage terms:</translation>
    </message>
    <message>
        <source>&amp;Web-Adresse der Rechteerklärung:</source>
        <translation>&amp;Web statement of rights:</translation>
    </message>
    <message>
        <source>&amp;Lizenzgeber-URL:</source>
        <translation>&amp;Licensor URL:</translation>
    </message>
    <message>
        <source>© {Jahr} Vorname Nachname</source>
        <translation>© {Jahr} First Last</translation>
    </message>
    <message>
        <source>urheberrechtlich &amp;geschützt</source>
        <translation>&amp;protected by copyright</translation>
    </message>
    <message>
        <source>nur leere Felder füllen</source>
        <translation>fill empty fields only</translation>
    </message>
    <message>
        <source>ersetzen</source>
        <translation>replace</translation>
    </message>
    <message>
        <source>&amp;Vorhandene Angaben:</source>
        <translation>E&amp;xisting details:</translation>
    </message>
    <message>
        <source>Vorhandene Angaben</source>
        <translation>Existing details</translation>
    </message>
    <message>
        <source>Urheber und Copyright in die Metadaten jeder Ausgabe schreiben (keine gesetzt)</source>
        <translation>Write creator and copyright into the metadata of every output (none set)</translation>
    </message>
    <message>
        <source>weitere Rechte-Angaben</source>
        <translation>further rights details</translation>
    </message>
    <message>
        <source>In jede Ausgabe geschrieben: %1</source>
        <translation>Written into every output: %1</translation>
    </message>
</context>
<context>
    <name>bildsiegel::SelectionPage</name>
    <message>
        <source>&amp;alle wählen</source>
        <translation>Select &amp;all</translation>
    </message>
    <message>
        <source>&amp;keinen wählen</source>
        <translation>Select n&amp;one</translation>
    </message>
    <message>
        <source>&gt;&gt;&amp;Weiter</source>
        <translation>&gt;&gt; &amp;Next</translation>
    </message>
    <message>
        <source>Ordner</source>
        <translation>Folders</translation>
    </message>
    <message>
        <source>Der Ordner, dessen Fotos rechts daneben gezeigt werden</source>
        <translation>The folder whose photos are shown beside it</translation>
    </message>
    <message>
        <source>Fotos</source>
        <translation>Photos</translation>
    </message>
    <message>
        <source>Die Fotos des Ordners; Leertaste oder Klick wählt, Strg und Umschalttaste wählen dazu</source>
        <translation>The folder’s photos; Space or a click chooses, Ctrl and Shift add to the choice</translation>
    </message>
    <message>
        <source>Alle Fotos des Ordners wählen</source>
        <translation>Choose every photo of the folder</translation>
    </message>
    <message>
        <source>Kein Foto wählen</source>
        <translation>Choose no photo</translation>
    </message>
    <message>
        <source>Weiter zum Einstellen des Bildsiegels</source>
        <translation>On to setting the watermark</translation>
    </message>
    <message>
        <source>Zuerst mindestens ein Foto wählen (anklicken, oder „alle wählen“)</source>
        <translation>First choose at least one photo (click it, or “Select all”)</translation>
    </message>
</context>
<context>
    <name>bildsiegel::TextMarkPanel</name>
    <message>
        <source>Farbe wählen</source>
        <translation>Choose colour</translation>
    </message>
    <message>
        <source>Text:</source>
        <translation>Text:</translation>
    </message>
    <message>
        <source>Text eingeben, z. B. © {Jahr} {Fotograf}</source>
        <translation>Type a text, e.g. © {Jahr} {Fotograf}</translation>
    </message>
    <message>
        <source>Feld einfügen</source>
        <translation>Insert field</translation>
    </message>
    <message>
        <source>Schrift:</source>
        <translation>Font:</translation>
    </message>
    <message>
        <source>Schriftart</source>
        <translation>Font family</translation>
    </message>
    <message>
        <source>Schriftschnitt</source>
        <translation>Font style</translation>
    </message>
    <message>
        <source>Schriftgröße:</source>
        <translation>Font size:</translation>
    </message>
    <message>
        <source>Größe des Textes, wenn er nicht an das Bild angepasst wird</source>
        <translation>Size of the text when it is not fitted to the photo</translation>
    </message>
    <message>
        <source>Farbe:</source>
        <translation>Colour:</translation>
    </message>
    <message>
        <source>Farbe des Textes, mit Deckkraft</source>
        <translation>Colour of the text, with opacity</translation>
    </message>
    <message>
        <source>Umriss:</source>
        <translation>Outline:</translation>
    </message>
    <message>
        <source>Breite des Umrisses in Prozent der Schriftgröße; 0 ohne Umriss</source>
        <translation>Width of the outline in percent of the font size; 0 for no outline</translation>
    </message>
    <message>
        <source>Farbe des Umrisses</source>
        <translation>Colour of the outline</translation>
    </message>
    <message>
        <source>Ausrichtung:</source>
        <translation>Alignment:</translation>
    </message>
    <message>
        <source>links</source>
        <translation>left</translation>
    </message>
    <message>
        <source>zentriert</source>
        <translation>centred</translation>
    </message>
    <message>
        <source>rechts</source>
        <translation>right</translation>
    </message>
    <message>
        <source>Ausrichtung der Zeilen zueinander</source>
        <translation>Alignment of the lines to each other</translation>
    </message>
    <message>
        <source>Der Text des Bildsiegels; Felder in geschweiften Klammern werden aus den Daten jedes Fotos gefüllt. {{ und }} ergeben Klammern.</source>
        <translation>The text of the watermark; fields in braces are filled from each photo’s data. {{ and }} give braces.</translation>
    </message>
    <message>
        <source>Text des Bildsiegels</source>
        <translation>Watermark text</translation>
    </message>
    <message>
        <source>Ein Feld aus den Metadaten des Fotos in den Text einfügen</source>
        <translation>Insert a field from the photo’s metadata into the text</translation>
    </message>
    <message>
        <source>Schriftgröße</source>
        <translation>Font size</translation>
    </message>
    <message>
        <source>Textfarbe</source>
        <translation>Text colour</translation>
    </message>
    <message>
        <source>Umrissbreite</source>
        <translation>Outline width</translation>
    </message>
    <message>
        <source>Umrissfarbe</source>
        <translation>Outline colour</translation>
    </message>
    <message>
        <source>Jahr</source>
        <translation>year</translation>
    </message>
    <message>
        <source>Datum</source>
        <translation>date</translation>
    </message>
    <message>
        <source>Uhrzeit</source>
        <translation>time</translation>
    </message>
    <message>
        <source>Fotograf</source>
        <translation>photographer</translation>
    </message>
    <message>
        <source>Copyright</source>
        <translation>Copyright</translation>
    </message>
    <message>
        <source>Kamera</source>
        <translation>camera</translation>
    </message>
    <message>
        <source>Objektiv</source>
        <translation>lens</translation>
    </message>
    <message>
        <source>Titel</source>
        <translation>title</translation>
    </message>
    <message>
        <source>Dateiname</source>
        <translation>file name</translation>
    </message>
</context>
<context>
    <name>bildsiegel::WatermarkPage</name>
    <message>
        <source>Wird geladen …</source>
        <translation>Loading …</translation>
    </message>
    <message>
        <source>Einpassen</source>
        <translation>Fit</translation>
    </message>
    <message>
        <source>&amp;Bildsiegel wählen:</source>
        <translation>Choose &amp;watermark:</translation>
    </message>
    <message>
        <source>Bildsiegel wählen</source>
        <translation>Choose watermark</translation>
    </message>
    <message>
        <source>Position:</source>
        <translation>Position:</translation>
    </message>
    <message>
        <source>oben links</source>
        <translation>top left</translation>
    </message>
    <message>
        <source>oben</source>
        <translation>top</translation>
    </message>
    <message>
        <source>oben rechts</source>
        <translation>top right</translation>
    </message>
    <message>
        <source>links</source>
        <translation>left</translation>
    </message>
    <message>
        <source>Mitte</source>
        <translation>centre</translation>
    </message>
    <message>
        <source>rechts</source>
        <translation>right</translation>
    </message>
    <message>
        <source>unten links</source>
        <translation>bottom left</translation>
    </message>
    <message>
        <source>unten</source>
        <translation>bottom</translation>
    </message>
    <message>
        <source>unten rechts</source>
        <translation>bottom right</translation>
    </message>
    <message>
        <source>Sic&amp;htbarkeit des Bildsiegels:</source>
        <translation>Visibi&amp;lity of the watermark:</translation>
    </message>
    <message>
        <source>&amp;Schatten</source>
        <translation>&amp;Shadow</translation>
    </message>
    <message>
        <source>Bildsiegel einen Schatten hinzufügen</source>
        <translation>Add a shadow to the watermark</translation>
    </message>
    <message>
        <source>&amp;Größe an Bild anpassen</source>
        <translation>F&amp;it size to photo</translation>
    </message>
    <message>
        <source>Das Bildsiegel an die Größe des Bildes anpassen.</source>
        <translation>Fit the watermark to the size of the photo.</translation>
    </message>
    <message>
        <source>Größe: </source>
        <translation>Size: </translation>
    </message>
    <message>
        <source>Größe des Bildsiegels beim Anpassen an das Bild</source>
        <translation>Size of the watermark when fitting it to the photo</translation>
    </message>
    <message>
        <source>vom Bild</source>
        <translation>of the photo</translation>
    </message>
    <message>
        <source>von der kürzeren Seite</source>
        <translation>of the shorter side</translation>
    </message>
    <message>
        <source>Woran die Größe gemessen wird; die kürzere Seite gibt Hoch- und Querformat dieselbe Größe</source>
        <translation>What the size is measured against; the shorter side gives portrait and landscape photos the same size</translation>
    </message>
    <message>
        <source>Rand: </source>
        <translation>Margin: </translation>
    </message>
    <message>
        <source>Abstand vom Bildrand in Prozent der kürzeren Seite; beim Kacheln der Abstand zwischen den Kacheln</source>
        <translation>Distance from the edge of the photo in percent of the shorter side; when tiling, the gap between the tiles</translation>
    </message>
    <message>
        <source>Kacheln</source>
        <translation>Tile</translation>
    </message>
    <message>
        <source>Farbe anpassen</source>
        <translation>Adapt colour</translation>
    </message>
    <message>
        <source>Auf jedem Foto die helle oder die dunkle Fassung des Bildsiegels legen, je nachdem, welche sich stärker vom Foto darunter abhebt</source>
        <translation>On each photo, lay the light or the dark version of the watermark, whichever stands out more from the photo under it</translation>
    </message>
    <message>
        <source>Das Bildsiegel über das ganze Bild wiederholen</source>
        <translation>Repeat the watermark over the whole photo</translation>
    </message>
    <message>
        <source>&lt;&lt; &amp;zurück</source>
        <translation>&lt;&lt; &amp;Back</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>Vorschau</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>Vorheriges Foto (Alt+Links, Bild auf)</source>
        <translation>Previous photo (Alt+Left, Page Up)</translation>
    </message>
    <message>
        <source>Vorheriges Foto</source>
        <translation>Previous photo</translation>
    </message>
    <message>
        <source>Nächstes Foto (Alt+Rechts, Bild ab)</source>
        <translation>Next photo (Alt+Right, Page Down)</translation>
    </message>
    <message>
        <source>Nächstes Foto</source>
        <translation>Next photo</translation>
    </message>
    <message>
        <source>Das Foto, wie es ist; Mausrad, Ziehen, + und − wirken auf beide Ansichten</source>
        <translation>The photo as it is; the wheel, dragging, + and − act on both views</translation>
    </message>
    <message>
        <source>Das Foto mit Bildsiegel, wie es geschrieben wird</source>
        <translation>The photo with the watermark, as it will be written</translation>
    </message>
    <message>
        <source>Maßstab beider Ansichten; ganz oben: einpassen</source>
        <translation>Scale of both views; at the top: fit</translation>
    </message>
    <message>
        <source>Von unsichtbar bis voll deckend</source>
        <translation>From invisible to fully opaque</translation>
    </message>
    <message>
        <source>Rand</source>
        <translation>Margin</translation>
    </message>
    <message>
        <source>Größe</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>Zurück zur Wahl der Fotos; die Einstellungen bleiben</source>
        <translation>Back to choosing photos; the settings stay</translation>
    </message>
    <message>
        <source>Fragt nach dem Zielordner und schreibt alle gewählten Fotos mit Bildsiegel (Alt+V)</source>
        <translation>Asks for the output folder and writes every chosen photo with the watermark (Alt+V)</translation>
    </message>
    <message>
        <source>Drehung: </source>
        <translation>Angle: </translation>
    </message>
    <message>
        <source>Das Bildsiegel um seine Mitte drehen, positiv gegen den Uhrzeigersinn; Größe und Rand gelten dem gedrehten Bildsiegel</source>
        <translation>Turn the watermark about its centre, positive counter-clockwise; size and margin apply to the turned watermark</translation>
    </message>
    <message>
        <source>Drehung</source>
        <translation>Angle</translation>
    </message>
    <message>
        <source>SVG-Grafiken (*.svg);;Alle Dateien (*)</source>
        <translation>SVG graphics (*.svg);;All files (*)</translation>
    </message>
    <message>
        <source>Dunkle Fassung …</source>
        <translation>Dark version …</translation>
    </message>
    <message>
        <source>Die dunkle Fassung wieder aus dem Bildsiegel ableiten</source>
        <translation>Derive the dark version from the watermark again</translation>
    </message>
    <message>
        <source>Hinterlegung</source>
        <translation>Backing plate</translation>
    </message>
    <message>
        <source>Ein abgerundetes Rechteck hinter das Bildsiegel legen, wie unter dem Bildnachweis einer Agentur; mit „Farbe anpassen“ tauscht es seine Helligkeit mit der Fassung</source>
        <translation>Lay a rounded rectangle behind the watermark, as under an agency’s credit line; with “Adapt colour” it turns its lightness over with the version</translation>
    </message>
    <message>
        <source>Farbe der Hinterlegung, mit Deckkraft</source>
        <translation>Colour of the backing plate, with opacity</translation>
    </message>
    <message>
        <source>Abstand: </source>
        <translation>Padding: </translation>
    </message>
    <message>
        <source>Innenabstand der Hinterlegung in Prozent der Höhe des Bildsiegels</source>
        <translation>Padding of the backing plate in percent of the watermark’s height</translation>
    </message>
    <message>
        <source>Ein eigenes Bild als dunkle Fassung dieses Bildsiegels; ohne eines wird sie abgeleitet: Helligkeit umgekehrt, Farbton und Deckkraft bleiben</source>
        <translation>A picture of your own as this watermark’s dark version; without one it is derived: lightness turned over, hue and opacity kept</translation>
    </message>
    <message>
        <source>Dunkle Fassung ableiten</source>
        <translation>Derive dark version</translation>
    </message>
    <message>
        <source>Farbe der Hinterlegung</source>
        <translation>Backing plate colour</translation>
    </message>
    <message>
        <source>Abstand der Hinterlegung</source>
        <translation>Backing plate padding</translation>
    </message>
    <message>
        <source>Dunkle Fassung wählen</source>
        <translation>Choose the dark version</translation>
    </message>
    <message>
        <source>Ein Text tauscht für die dunkle Fassung Farbe und Umriss</source>
        <translation>A text swaps its colour and outline for the dark version</translation>
    </message>
    <message>
        <source>Eine eigene SVG-Grafik als dunkle Fassung, an Platz und Größe der hellen; ohne eine wird sie aus jeder Zeichnung abgeleitet: Helligkeit umgekehrt, Farbton und Deckkraft bleiben</source>
        <translation>An SVG graphic of your own as the dark version, in the light one’s place and size; without one it is derived from each drawing: lightness turned over, hue and opacity kept</translation>
    </message>
    <message>
        <source>Eine dunkle Fassung wird nur mit „Farbe anpassen“ gelegt</source>
        <translation>A dark version is laid only with “Adapt colour”</translation>
    </message>
    <message>
        <source>abgeleitet</source>
        <translation>derived</translation>
    </message>
    <message>
        <source>Die dunkle Fassung wird aus dem Bildsiegel abgeleitet</source>
        <translation>The dark version is derived from the watermark</translation>
    </message>
</context>
</TS>
