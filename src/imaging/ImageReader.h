#pragma once
// Reading photographs and watermarks. The only place that decodes image files;
// everything it returns is ready for the engine.

#include "imaging/Result.h"

#include <QImage>
#include <QSize>
#include <QString>

namespace bildsiegel::imaging {

struct LoadedImage {
    // Format_ARGB32 when the file carries transparency, else Format_RGB32; 8 bits per
    // channel; upright (Exif orientation applied); colour space kept as in the file.
    QImage image;
    Result result;
    QSize sizeInFile;  // before orientation was applied
    QSize uprightSize;  // the photograph's own size, upright, whatever size `image` was decoded at
    bool embedded = false;  // ReadThumbnail: the camera's own thumbnail, nothing was decoded
    // ReadImage: the photograph's profile as stored, for the mark's colours, also one Qt
    // cannot read (table-based, grey). Empty for none, and for a CMYK photograph, which
    // comes converted through its profile into sRGB (its colour space says so). A grey
    // photograph's image has the RGB equivalent of its grey profile as colour space.
    QByteArray iccProfile;
};

// Reads by the format the extension names, else by content. Refuses images above
// kMaxPixels and files that are truncated or cannot be decoded, with a German message.
LoadedImage ReadImage(const QString& path);
// The same for a photograph that will be reduced so that its longer side is
// `reducedLongestSide`: a JPEG may come back at half its size (libjpeg reduces in its
// transform at a fraction of the cost), its longer side still at least that.
// `uprightSize` tells the photograph's own size.
LoadedImage ReadImage(const QString& path, int reducedLongestSide);

// A reduced, upright copy that fits inside `bounds` (for thumbnails): the embedded Exif
// thumbnail when it is large enough, otherwise a scaled decode.
LoadedImage ReadThumbnail(const QString& path, QSize bounds);

// The largest photograph accepted, in pixels (at least 200 MP; refuses decompression
// bombs such as a PNG that declares 50000 x 50000).
inline constexpr qint64 kMaxPixels = 250'000'000;

}  // namespace bildsiegel::imaging
