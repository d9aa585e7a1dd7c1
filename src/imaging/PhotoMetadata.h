#pragma once
// What a photograph says about itself, as far as a text mark can print it: every value
// as found in each place it may stand (Exif, XMP, IPTC, the file system), decoded to
// text. Which place wins is the text mark's rule, not the reader's.

#include "imaging/Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace bildsiegel::imaging {

struct PhotoMetadata {
    QString fileName;  // with extension, without folder

    QString exifDateTimeOriginal;  // "YYYY:MM:DD HH:MM:SS" as stored
    QString xmpDateCreated;        // ISO 8601: exif:DateTimeOriginal, else photoshop:DateCreated, else xmp:CreateDate
    QString iptcDateCreated;       // "YYYY-MM-DD"
    QString iptcTimeCreated;       // "HH:MM:SS", perhaps with a zone
    QDateTime fileModified;        // local time; invalid when unknown

    QString exifArtist, xmpCreator, iptcByline;
    QString exifCopyright, xmpRights, iptcCopyright;
    QString exifMake, exifModel, exifLensModel, xmpLens;
    QString xmpTitle, iptcObjectName;
};

struct PhotoMetadataRead {
    PhotoMetadata metadata;  // the file's name and time even when the tags failed
    Result result;           // failure: the tags could not be read (MetadataUnreadable)
};

// Reads the tags with exiv2. A file exiv2 does not know or cannot parse gives empty tags
// and a failed result; name and modification time are filled whenever the file exists.
PhotoMetadataRead ReadPhotoMetadata(const QString& path);

// Tag text as cameras and programs store it: UCS-2 (with a byte-order mark, or
// recognisable by its zero bytes), else UTF-8 when the bytes are valid UTF-8, else
// Latin-1. Trailing NULs and surrounding blanks are removed; NULs inside (Exif Copyright
// holds "photographer NUL editor") separate parts, which are joined with ", ".
QString DecodeTagText(const QByteArray& bytes);

}  // namespace bildsiegel::imaging
