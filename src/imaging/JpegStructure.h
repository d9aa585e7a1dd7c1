#pragma once
// Private to the imaging library: a check of a JPEG file's marker structure, for the
// JPEG files Qt's reader decodes (CMYK and YCCK; see JpegDecoder.h for the rest).
//
// libjpeg decodes a truncated JPEG with only a warning and fills the missing rows with
// grey, and Qt passes that image on as if it were complete. A photograph that was cut
// off (an interrupted copy, a full memory card) must never count as read, so the
// reader walks the markers itself: the file is complete when the walk reaches the
// end-of-image marker. Data after that marker (maker trailers, the video of a "motion
// photo") is allowed.
//
// The same walk answers what libjpeg and exiv2 do not tell apart from damage: a frame of
// 12 bits per sample, and ICC profile chunks that are numbered wrongly.

#include <QByteArray>

#include <optional>
#include <utility>
#include <vector>

class QIODevice;

namespace bildsiegel::imaging::detail {

// Reads `device` from its current position; true when a JPEG structure from SOI to EOI
// is found. Reads nothing beyond the device.
bool JpegIsComplete(QIODevice& device);

// Reads `device` from its current position up to the frame header: the bits per sample
// its SOF marker declares (8, or 12 for the extended process, ...), or 0 when no frame
// header comes before the first scan. Lets a JPEG that libjpeg refuses for its
// precision be told from a damaged one without decoding anything.
int JpegSamplePrecision(QIODevice& device);

// Whether ICC chunks numbered (sequence number, count) as listed, in stored order, follow
// the rule libjpeg and exiv2 rely on: each states the number of chunks, and each number
// from 1 to it comes exactly once. Chunks that do not are taken in the order they are
// stored.
bool IccChunksNumbered(const std::vector<std::pair<int, int>>& numbers);

// exiv2 0.27 gives up on a JPEG's whole metadata when its ICC chunks are misnumbered (it
// checks a partly assembled profile). For such a file, read from the start of `device`,
// its bytes with the chunks renumbered in stored order, or, when they do not form one
// profile that way, with their identifier spoilt so that exiv2 passes them over; empty
// for every other file. Only for exiv2 to read from: the file itself is not changed.
std::optional<QByteArray> WithIccChunksInStoredOrder(QIODevice& device);

}  // namespace bildsiegel::imaging::detail
