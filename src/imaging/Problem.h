#pragma once
// Why something failed, as data: a code and the facts its message needs. The words are
// chosen by the window and the command-line tool (language/ProblemText.h), in the user's
// language; a script tells a full disk from a damaged photo by the code alone.

#include <QSize>
#include <QString>

#include <memory>

namespace bildsiegel::imaging {

enum class ProblemCode {
    None,
    Other,              // a reason not yet given a code of its own: `detail` is the German text
    NoFileGiven,
    NotFound,           // file
    InvalidFileName,    // file: not valid UTF-8, cannot be opened by this name again
    CannotOpen,         // file, errorNumber (0: no reason known)
    IsFolder,           // file
    NotRegularFile,     // file
    EmptyFile,          // file
    TooLarge,           // file, size (pixels)
    FileTooBig,         // file: over 1 GB
    Damaged,            // file
    Truncated,          // file
    UnsupportedBitDepth,// file, number (bits per sample)
    OutOfMemory,        // file
    OutOfMemoryOrDamaged, // file, size
    UnknownFormat,      // file
    DecoderMissing,     // file, format
    ReadIncomplete,     // file
    NotDecodable,       // file
    DiskFull,           // file, errorNumber (ENOSPC or EDQUOT)
    PermissionDenied,   // file, errorNumber
    WriteFailed,        // file, errorNumber: any other reason of the operating system
    NamesExhausted,     // file: the last numbered name tried
    NameTaken,          // file: the output name is taken (a skip, not a failure)
    MarkDrawsNothing,   // file
    OutputFolderMissing,   // file: the folder
    OutputFolderNotAFolder,// file
    OutputFolderFull,      // file, errorNumber (ENOSPC or EDQUOT)
    OutputFolderUnusable,  // file, errorNumber
    WatermarkMissing,         // file
    WatermarkInaccessible,    // file, errorNumber: it cannot even be looked at
    WatermarkIsFolder,        // file
    WatermarkIsPipe,          // file
    WatermarkIsDevice,        // file
    WatermarkNotRegularFile,  // file
    WatermarkUnreadable,      // file, cause (none: it reads, but not as an image the engine takes)
    WatermarkTooLarge,        // file: its pixels do not fit in memory
    MetadataUnreadable,       // file: a note, not a failure; a text mark's fields stay empty
    // An SVG mark refused before it is drawn.
    SvgUnreadable,         // file, number: the line of the XML error (0: well-formed, but no SVG)
    SvgTooLarge,           // file, number: SvgLimit, the limit it is over
    SvgExternalReference,  // file, detail: the reference as written
    SvgEntities,           // file: a document type that declares entities
    DarkVariantNotSvg,     // file: a picture given as an SVG mark's dark variant
};
inline constexpr ProblemCode kLastProblemCode = ProblemCode::DarkVariantNotSvg;

// Which of an SVG mark's limits it exceeds (Problem::number of SvgTooLarge).
enum class SvgLimit { FileBytes = 1, Elements = 2, Extent = 3, Nesting = 4 };

struct Problem {
    ProblemCode code = ProblemCode::None;
    QString file = {};     // as given; shown with native separators
    int errorNumber = 0;   // errno
    QSize size = {};
    QString format = {};
    qint64 number = 0;
    QString detail = {};   // Other: the German text
    // The problem underneath one that wraps it (a watermark that cannot be read: why).
    std::shared_ptr<const Problem> cause = {};

    bool isNone() const { return code == ProblemCode::None; }
};

// A stable lowercase name for reports and scripts ("disk_full", "damaged", ...); never
// translated, never changed once released.
inline const char* CodeName(ProblemCode code) {
    switch (code) {
    case ProblemCode::None: return "";
    case ProblemCode::Other: return "other";
    case ProblemCode::NoFileGiven: return "no_file_given";
    case ProblemCode::NotFound: return "not_found";
    case ProblemCode::InvalidFileName: return "invalid_file_name";
    case ProblemCode::CannotOpen: return "cannot_open";
    case ProblemCode::IsFolder: return "is_folder";
    case ProblemCode::NotRegularFile: return "not_regular_file";
    case ProblemCode::EmptyFile: return "empty_file";
    case ProblemCode::TooLarge: return "too_large";
    case ProblemCode::FileTooBig: return "file_too_big";
    case ProblemCode::Damaged: return "damaged";
    case ProblemCode::Truncated: return "truncated";
    case ProblemCode::UnsupportedBitDepth: return "unsupported_bit_depth";
    case ProblemCode::OutOfMemory: return "out_of_memory";
    case ProblemCode::OutOfMemoryOrDamaged: return "out_of_memory_or_damaged";
    case ProblemCode::UnknownFormat: return "unknown_format";
    case ProblemCode::DecoderMissing: return "decoder_missing";
    case ProblemCode::ReadIncomplete: return "read_incomplete";
    case ProblemCode::NotDecodable: return "not_decodable";
    case ProblemCode::DiskFull: return "disk_full";
    case ProblemCode::PermissionDenied: return "permission_denied";
    case ProblemCode::WriteFailed: return "write_failed";
    case ProblemCode::NamesExhausted: return "names_exhausted";
    case ProblemCode::NameTaken: return "name_taken";
    case ProblemCode::MarkDrawsNothing: return "mark_draws_nothing";
    case ProblemCode::OutputFolderMissing: return "output_folder_missing";
    case ProblemCode::OutputFolderNotAFolder: return "output_folder_not_a_folder";
    case ProblemCode::OutputFolderFull: return "output_folder_full";
    case ProblemCode::OutputFolderUnusable: return "output_folder_unusable";
    case ProblemCode::WatermarkMissing: return "watermark_missing";
    case ProblemCode::WatermarkInaccessible: return "watermark_inaccessible";
    case ProblemCode::WatermarkIsFolder: return "watermark_is_folder";
    case ProblemCode::WatermarkIsPipe: return "watermark_is_pipe";
    case ProblemCode::WatermarkIsDevice: return "watermark_is_device";
    case ProblemCode::WatermarkNotRegularFile: return "watermark_not_regular_file";
    case ProblemCode::WatermarkUnreadable: return "watermark_unreadable";
    case ProblemCode::WatermarkTooLarge: return "watermark_too_large";
    case ProblemCode::MetadataUnreadable: return "metadata_unreadable";
    case ProblemCode::SvgUnreadable: return "svg_unreadable";
    case ProblemCode::SvgTooLarge: return "svg_too_large";
    case ProblemCode::SvgExternalReference: return "svg_external_reference";
    case ProblemCode::SvgEntities: return "svg_entities";
    case ProblemCode::DarkVariantNotSvg: return "dark_variant_not_svg";
    }
    return "other";
}

}  // namespace bildsiegel::imaging
