#pragma once
// Private to the imaging library: a check that a GIF file holds its first picture whole.
//
// Qt decodes a cut-off GIF without complaint and fills what is missing with the
// background. The program reads only the first picture of a GIF (a watermark, say), so
// the file is complete when the data blocks of that picture end with their terminator.

class QIODevice;

namespace bildsiegel::imaging::detail {

// Reads `device` from its start; true when the first picture's data is all there, and
// for files whose structure it does not recognise (Qt refuses those itself).
bool GifIsComplete(QIODevice& device);

}  // namespace bildsiegel::imaging::detail
