#pragma once
// Writing finished photographs: never over an existing file, never a partial file.

#include "imaging/Result.h"
#include "imaging/Rights.h"

#include <QImage>
#include <QString>

#include <optional>

namespace bildsiegel::imaging {

// Photographs are published: Qt's default of 75 visibly degrades them. JPEG output from
// a JPEG source keeps the source's own quality unless a fixed one is asked for.
inline constexpr int kJpegQuality = 92;
// libheif's lossy quality for HEIC (x265) and AVIF (aom) output, measured on photographs
// for size and faithfulness against the decoded source (bench/heif, see the README). At 75
// a phone-sized HEIC comes back at its own size and 55-61 dB PSNR, better than at 80,
// which makes it 14-23 % larger; lower settings discard detail the source still had.
inline constexpr int kHeifQuality = 75;
// aom's scale differs: 80 brings an AVIF written at a good setting back at its own size.
inline constexpr int kAvifQuality = 80;

enum class WriteOutcome {
    Written,        // the file now exists under its name, complete
    AlreadyExists,  // the name was taken (file, folder or dangling link); nothing written
    Failed,         // nothing left behind; `result.message` says why
};

// Which of the source's tags go onto the output.
enum class MetadataChoice {
    All,                 // everything the format can hold
    WithoutGps,          // all but the position: the Exif GPS directory, XMP exif:GPS* and
                         // the IPTC Extension's location structures
    AuthorAndCopyright,  // only Artist/Copyright (Exif), Creator/Rights (XMP dc), By-line/
                         // CopyrightNotice (IPTC); orientation 1, the colour profile and
                         // the Exif fields a JPEG needs to be valid (version, resolution,
                         // colour space) stay
};

// What happens when the output's name is taken.
enum class NameConflict {
    Skip,     // nothing is written
    NewName,  // the first free "NAME (2).EXT", "NAME (3).EXT", ...
};

struct WriteOptions {
    MetadataChoice metadata = MetadataChoice::All;
    NameConflict onConflict = NameConflict::Skip;
    // JPEG output: 1-100 encodes at that quality (4:2:0, baseline); nothing encodes with
    // a JPEG source's own quantisation tables, chroma subsampling and progressive mode,
    // and at kJpegQuality from any other source.
    std::optional<int> jpegQuality;
    // The photographer's rights, filled for this photo; none: the tags are the source's.
    Rights rights;
    // Whether the caller shows the written photograph: only then does a JPEG that kept its
    // blocks make its reduced copy for display (some 4 % of its time).
    bool display = true;
};

struct WriteReport {
    WriteOutcome outcome = WriteOutcome::Failed;
    Result result;
    QString writtenPath;  // Written: where the file went (another name with NewName)
    // Written, but the metadata of the source could not (all) be carried over: a German
    // note naming the file; empty otherwise. The pixels are complete either way.
    QString metadataWarning;
};

// Whether something already occupies `path`: a file, a folder, or a symbolic link even
// when it points nowhere. Such a name is never written to.
bool NameTaken(const QString& path);

// The output path for a photograph: the folder joined with the photograph's file name
// (a folder ending in a separator, such as "/", works).
QString OutputPathFor(const QString& outputFolder, const QString& photoPath);

// Whether photographs can be written into `folder` at all: it exists, is a folder, this
// process may create files in it, and its file system has room and a free file entry.
// Checked once before a run, so that an unusable folder does not cost a decode per
// photograph; every write still checks for itself.
Result CheckOutputFolder(const QString& folder);

// Temporary files are named ".bildsiegel-XXXXXXXXXX.tmp" and held under an exclusive
// advisory lock (flock) while they are written. A run killed without a chance to clean
// up (kill -9, a power cut) leaves its temporary file behind; this removes, from
// `folder`, every file of that pattern that is at least `minimumAge` seconds old and not
// locked by anyone, and returns how many it removed. Never follows a symbolic link.
inline constexpr int kStaleTemporarySeconds = 5 * 60;
int RemoveStaleTemporaries(const QString& folder, int minimumAge = kStaleTemporarySeconds);

// Encodes `image` in the format that the extension of `targetPath` names (case-
// insensitive), carries over the metadata of `metadataSource` (may be empty), writes the
// bytes to a temporary file in the target folder and moves it into place only if the
// name is still free. The file's data and then the folder entry are flushed to the disk
// before it counts as written, so a power cut cannot lose a file reported "ok".
//
// Metadata (JPEG, PNG, TIFF, WebP, HEIC and AVIF output): the source's Exif, IPTC and XMP
// (as much of them as `options.metadata` keeps), with the
// orientation set to 1 (the pixels are upright) and the pixel dimensions of `image`; no
// embedded image of the photograph (it would show it without the watermark): no Exif
// thumbnail, no maker-note preview, no XMP thumbnail, and nothing of the source's other
// segments (MPF images, FlashPix and Photoshop thumbnails, data after its end). A JPEG or
// HEIF source's Exif block goes onto JPEG, PNG, WebP and HEIF output as stored, changed
// in place, so that its maker note stays whole; its previews are blanked there. The colour
// profile is `image`'s colour space, else the source's profile; a profile that is not
// an RGB profile (CMYK, grey) is never put on the RGB output.
//
// A TIFF keeps a TIFF source's compression (none, LZW, Deflate), predictor and tiles;
// from any other source, or one compressed otherwise, it is Deflate-compressed with the
// horizontal predictor, in strips.
//
// Safe to call from several threads and processes at once, also for the same target:
// with NameConflict::Skip exactly one call then reports Written; with NewName every call
// is Written, each under a name of its own, each name claimed by the no-overwrite move
// itself (never checked first and taken later). A file system that can neither rename
// without replacing nor hard-link gets a check right before a plain rename instead: the
// final name never holds a partial file there either, and this process's own calls never
// race, but another program taking the name in that moment would lose its file.
WriteReport WriteImageNoOverwrite(const QImage& image, const QString& targetPath,
                                  const QString& metadataSource = {}, const WriteOptions& options = {});

// Writes a JPEG that was encoded elsewhere (from the source's own coefficients) by the
// rules above, except that the orientation tag is kept, since `jpeg` is stored as the
// source is; `storedSize` is its size as stored. With `needsOrientation` (the source is
// stored turned or mirrored) a file whose tags cannot be carried over would show the
// wrong way round: nothing is written then, and the report is Failed without a message.
WriteReport WriteEncodedJpegNoOverwrite(const QByteArray& jpeg, QSize storedSize, const QString& targetPath,
                                        const QString& metadataSource, const WriteOptions& options = {},
                                        bool needsOrientation = false);

// "NAME (n).EXT" for "NAME.EXT" (n >= 2), in the same folder.
QString NumberedName(const QString& path, int number);

}  // namespace bildsiegel::imaging
