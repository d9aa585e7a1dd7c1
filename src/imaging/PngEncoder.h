#pragma once
// Private to the imaging library: PNG output of photographs. The chunks ahead of the image
// data come from libpng as Qt's writer makes them (header, colour profile, density,
// texts); the image data is every row filtered by its upper neighbour and compressed by
// libdeflate in one go.
//
// Measured on three photographs: the "up" filter alone deflates 1-8 % smaller than
// libpng's per-row choice (the least sum of differences, which mostly picks Paeth), in an
// eighth of its filtering time. libdeflate's level 6 on top is the lowest level whose
// files are as small as Qt's writer made them (level 4 was up to 4 % larger), in a third
// of that writer's CPU time (libpng's heuristic and zlib).

#include <QByteArray>
#include <QImage>

#include <optional>

namespace bildsiegel::imaging::detail {

// Whether EncodePng takes images of this format: 8-bit RGB, with or without alpha.
bool EncodePngAccepts(QImage::Format format);

// `image` as a PNG with its colour space, density and texts; nullopt when it cannot be
// encoded.
std::optional<QByteArray> EncodePng(const QImage& image);

}  // namespace bildsiegel::imaging::detail
