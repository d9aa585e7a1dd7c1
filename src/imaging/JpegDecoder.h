#pragma once
// Private to the imaging library: JPEG decoding straight through libjpeg-turbo.
//
// Qt's JPEG reader passes damaged data on as a whole image: libjpeg reports a scan that
// ends early, a frame that declares more rows than the data holds, or a corrupt entropy
// segment only as a warning and fills the rest with grey, and Qt merely logs that. Here
// every warning raised while the pixels are decoded is counted, so the caller can refuse
// such a photograph. Decoding also writes libjpeg's B,G,R,A output directly into the
// rows of a Format_RGB32 image, with no RGB888 row buffer and no conversion pass.

#include <QImage>
#include <QSize>
#include <QString>

class QIODevice;
struct jpeg_decompress_struct;

namespace bildsiegel::imaging::detail {

struct JpegDecodeRequest {
    // Empty: full size. Otherwise the wanted size of a thumbnail: libjpeg reduces by the
    // largest of 1/2, 1/4, 1/8 that still covers it (with its fast IDCT and without
    // smooth chroma upsampling), and the result is scaled smoothly to exactly this size.
    QSize thumbnailSize;
    // Not 0 (and no thumbnail): the photograph is wanted with its longer side reduced to
    // this. libjpeg then decodes at half size when that leaves the longer side at least
    // this long, with its accurate IDCT, so that the caller's final resampling starts
    // from a quarter of the pixels.
    int reduceTowardsLongestSide = 0;
    // Images with more pixels are refused before anything is allocated.
    qint64 maxPixels = 0;
};

enum class JpegDecodeStatus {
    Decoded,      // `image` holds the pixels; see `warnings`
    Unsupported,  // not a JPEG this decoder handles (12-bit, unreadable header ...):
                  // nothing was decoded, another reader may try
    Damaged,      // libjpeg stopped with an error while decoding the pixels
    NotEightBit,  // a frame of other than 8 bits per sample (`precision`), which
                  // libjpeg as built here cannot read: nothing was decoded
    TooLarge,     // above maxPixels; `sizeInFile` says how large
    OutOfMemory,  // the image could not be allocated
};

struct JpegDecodeResult {
    JpegDecodeStatus status = JpegDecodeStatus::Unsupported;
    // Format_RGB32, upright as stored (the Exif orientation is not applied), with the
    // embedded ICC profile as its colour space, the comment markers as its texts and the
    // density as its dots per metre, as Qt's reader sets them. A CMYK or YCCK photograph
    // comes converted through its profile into sRGB, and says so.
    QImage image;
    // The embedded profile as stored, also one Qt cannot read (empty: none, or a CMYK
    // photograph's, which its pixels no longer are in).
    QByteArray iccProfile;
    QSize sizeInFile;
    int precision = 0;  // bits per sample, with NotEightBit
    // libjpeg's warnings while decoding the pixels (premature end of file, corrupt
    // entropy data, ...), plus two kinds of damage libjpeg passes over in silence: a
    // progressive file missing its last scans, and bytes left over in a restart
    // interval. Warnings about header segments do not count: they leave the pixels
    // intact.
    int warnings = 0;
    QString libjpegMessage;  // the error or the first counted warning, in libjpeg's English
};

// Whether a progressive file lacks scans: libjpeg decodes such a file without a warning.
// Valid while the decompressor still holds its progression state (before finishing).
bool ProgressionIncomplete(const jpeg_decompress_struct& info);

// jpeg_read_icc_profile without its warning: the profile from the APP2 "ICC_PROFILE"
// segments saved with jpeg_save_markers, in the order of their sequence numbers; when
// that numbering is broken (duplicated, zero, out of range, counts that disagree, as
// some cameras and editors write it) the chunks are taken in the order they are stored,
// and kept if they then form a profile of the size its header declares. The data is
// malloc'ed for the caller to free, as libjpeg's own.
bool ReadIccChunks(const jpeg_decompress_struct* info, unsigned char** data, unsigned int* length);

// Decodes the JPEG in `device` from its start. Never throws, never exits.
JpegDecodeResult DecodeJpeg(QIODevice& device, const JpegDecodeRequest& request);

}  // namespace bildsiegel::imaging::detail
