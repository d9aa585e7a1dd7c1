#pragma once
// One photograph of a batch run: skip it, or read, compose and write it. Runs on a
// worker thread; touches nothing but its arguments and the files.

#include "batch/BatchRequest.h"
#include "watermark/ComposeWatermark.h"

#include <QImage>
#include <QString>

namespace bildsiegel {

struct PhotoOutcome {
    FileStatus status = FileStatus::Failed;
    // German, naming the file: the reason when Failed; when Written, a note that the
    // metadata could not all be carried over (empty when it was).
    QString message;
    QImage composed;  // the written image (Written only)
};

// A name that is taken is skipped before anything is decoded (unless a new name is to be
// chosen); the writer's atomic no-overwrite still has the final word for a name taken
// meanwhile. `output` is assumed checked (OutputChoicesProblem).
PhotoOutcome ProcessPhoto(const QString& photoPath, const QString& outputFolder, WatermarkCache& watermark,
                          const WatermarkSettings& settings, const OutputChoices& output = {});

}  // namespace bildsiegel
