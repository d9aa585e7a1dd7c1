#pragma once
// Tiny image files made in code for the reader and writer tests.

#include <exiv2/exiv2.hpp>

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace bildsiegel::imaging::testing {

// The folder of the committed fixtures (tests/data/imaging).
QString DataPath(const QString& name);

QByteArray ReadBytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);

// Encodes with Qt; quality 100 keeps flat 8x8-aligned blocks nearly exact.
QByteArray Encode(const QImage& image, const char* format, int quality = 100, bool progressive = false);

// Changes the metadata of an encoded image in memory with exiv2.
QByteArray EditMetadata(const QByteArray& encoded, const std::function<void(Exiv2::Image&)>& edit);

// How EncodeWithLibjpeg writes: what Qt's writer cannot (RGB or grey colour model,
// arithmetic coding, restart markers, 4:4:4).
struct JpegRecipe {
    enum class Model { YCbCr, Rgb, Grey };
    Model model = Model::YCbCr;
    bool progressive = false;
    bool arithmetic = false;
    int restartRows = 0;       // a restart marker every so many MCU rows; 0: none
    bool fullChroma = false;   // 4:4:4 instead of libjpeg's default 4:2:0
    bool halfChroma = false;   // 4:2:2
    int quality = 90;
    bool optimised = false;    // Huffman tables made for this image, missing codes it does not use
    int greySampling = 1;      // grey: the sampling factors the one component declares (cjpeg -sample)
};
QByteArray EncodeWithLibjpeg(const QImage& image, const JpegRecipe& recipe);

// A photograph's worth of detail in every 8 x 8 block, the same for the same seed:
// pseudo-random red, green stepping with x, blue with y. Opaque RGB32.
QImage Noise(int width, int height, quint32 seed = 12345);

// A 48 x 32 image of four flat quadrants: red, green / blue, white.
QImage Quadrants();
// The Exif meaning of orientation 1-8: the image as stored when `upright` is what a
// viewer shows.
QImage StoredForOrientation(const QImage& upright, int orientation);

// A PNG whose header declares `width` x `height` with valid CRCs and no pixel data
// worth the name: a decompression bomb as far as a careless reader is concerned.
QByteArray PngDeclaring(quint32 width, quint32 height);

// `tiff` (little-endian, as Qt writes it) with the single-valued tag `tag` of its first
// directory set to `value`, e.g. ImageLength (257) raised above the rows stored.
QByteArray WithTiffTag(const QByteArray& tiff, quint16 tag, quint32 value);
// A TIFF whose pixels are one JPEG-compressed strip (Qt writes none), by libtiff.
QByteArray JpegCompressedTiff(const QImage& image);

// A JPEG APP2 segment carrying `profile` as an ICC profile, inserted after SOI.
QByteArray WithIccSegment(const QByteArray& jpeg, const QByteArray& profile);
// `jpeg` with `profile` cut into as many APP2 ICC chunks as `numbers` has entries, each
// numbered (sequence number, count) as given there, right or wrong; inserted after the
// JFIF and Exif segments, where cameras put them.
QByteArray WithIccChunks(const QByteArray& jpeg, const QByteArray& profile, const std::vector<std::pair<int, int>>& numbers);
// A whole, valid 8 x 8 JPEG of 12 bits per sample (extended sequential, flat grey), which
// Debian's libjpeg cannot read.
QByteArray TwelveBitJpeg();
// A syntactically valid, tagless ICC profile of the given colour space ("CMYK", "GRAY").
QByteArray BareIccProfile(const char colorSpace[4]);

bool Near(QRgb a, QRgb b, int tolerance);

// Profiles made of tables (no matrix, no tone curves), built with Little CMS: Qt reads
// none of them. An RGB one on Adobe RGB-like primaries with gamma 2.2, and a CMYK one
// for a press that prints at most 90 % black and generates only half the black it could.
QByteArray LutRgbProfile();
QByteArray LutCmykProfile();

// A CMYK JPEG by libjpeg from ink amounts (C,M,Y,K bytes per pixel, 255 full ink), as
// YCCK or plain CMYK; `adobe`: with Adobe's marker and the values inverted as Adobe's
// applications store them, else without the marker.
struct CmykRecipe {
    bool ycck = false;
    bool adobe = true;
    int quality = 95;
    QByteArray icc;
};
QByteArray EncodeCmykWithLibjpeg(const std::vector<uchar>& ink, int width, int height, const CmykRecipe& recipe);

// Names of temporary files the writer could have left in `folder`.
QStringList LeftoverTemporaries(const QString& folder);

// Every block's DCT coefficients, per component, in file order, and the sampling.
struct JpegBlocks {
    int maxH = 1, maxV = 1;
    std::vector<int> h, v, widthInBlocks, heightInBlocks;
    std::vector<std::vector<short>> blocks;  // per component: 64 per block, row by row
};

// Read with libjpeg; empty when the file cannot be opened.
JpegBlocks ReadJpegBlocks(const QString& path);

}  // namespace bildsiegel::imaging::testing
