#pragma once
// Private to the imaging library: a check that a BMP file holds all the pixel data its
// header announces.
//
// Qt decodes a cut-off BMP without complaint: the rows that are missing stay as the
// buffer was allocated, and the image counts as read. A photograph cut off by an
// interrupted copy must never count as read, so the reader checks the length itself:
// uncompressed data must cover every row; run-length data must reach its end marker
// (or its last row).

class QIODevice;

namespace bildsiegel::imaging::detail {

// Reads `device` from its start; true when the pixel data is all there, and for
// header variants and compressions it does not know (Qt refuses those itself).
bool BmpIsComplete(QIODevice& device);

}  // namespace bildsiegel::imaging::detail
