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

class QIODevice;

namespace bildsiegel::imaging::detail {

// Reads `device` from its current position; true when a JPEG structure from SOI to EOI
// is found. Reads nothing beyond the device.
bool JpegIsComplete(QIODevice& device);

}  // namespace bildsiegel::imaging::detail
