#pragma once
// Private to the imaging library: checks that a TIFF file stores all the rows it
// declares.
//
// Libtiff only warns when a file's first directory declares more rows than its strips or
// tiles hold ("Incorrect count for StripOffsets", "Improper JPEG strip/tile size") and
// Qt's reader then hands on an image whose missing rows are invented. Such a file is
// damaged: the reader checks the directory against the file before decoding, and counts
// libtiff's warnings while decoding.

class QIODevice;

namespace bildsiegel::imaging::detail {

// Reads `device` from its start. False when the first directory has fewer strip or tile
// entries than its image size needs, an entry that reaches past the end of the file, or
// uncompressed data shorter than the rows it must hold; true otherwise, also for
// directories it cannot make sense of (libtiff refuses those itself).
bool TiffStoresAllRows(QIODevice& device);

// Counts the warnings libtiff gives while `device` is being decoded, from construction
// to destruction. Safe with several decodes on several threads: libtiff names the
// device each warning is about.
class TiffWarningCounter {
public:
    explicit TiffWarningCounter(const QIODevice& device);
    ~TiffWarningCounter();
    TiffWarningCounter(const TiffWarningCounter&) = delete;
    TiffWarningCounter& operator=(const TiffWarningCounter&) = delete;

    int warnings() const;

private:
    const QIODevice* device_;
};

}  // namespace bildsiegel::imaging::detail
