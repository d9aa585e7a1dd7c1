#pragma once
// What is known of one photograph of a run besides its row: why it failed, as data, and
// what it cost. For the window's and the tool's own words and for the run's report.

#include "imaging/Problem.h"
#include "watermark/MarkVariant.h"

#include <QMetaType>
#include <QString>

#include <vector>

namespace bildsiegel {

// How a JPEG output was made: the source's blocks kept and only those under the mark
// encoded anew, or the whole photograph decoded and encoded. None for other formats and
// for photographs never written.
enum class JpegRoute { None, KeptBlocks, Full };

struct PhotoFacts {
    imaging::Problem problem;  // code None when written; NameTaken when skipped
    // Written: the photograph's tags could not be read for its text mark
    // (MetadataUnreadable; the German `message` begins with its words); else None.
    imaging::Problem note;
    qint64 bytesIn = -1;       // the photograph's size; -1 when it could not be told
    qint64 bytesOut = -1;      // the written file's size; -1 when nothing was written
    JpegRoute jpegRoute = JpegRoute::None;
    qint64 cpuMilliseconds = 0;  // the worker thread's processor time for this photograph
    // The variant each mark that adapts was laid in, in the marks' order; empty when none adapts.
    std::vector<MarkVariant> variants;
};

// The variants in words, joined by ", ": "hell" or "dunkel" (`english`: "light" or "dark",
// as the report spells them); empty when no mark adapts.
QString VariantWords(const std::vector<MarkVariant>& variants, bool english = false);

}  // namespace bildsiegel

Q_DECLARE_METATYPE(bildsiegel::PhotoFacts)
Q_DECLARE_METATYPE(bildsiegel::imaging::Problem)
