#pragma once
// One photograph of a batch run: skip it, or read, compose and write it. Runs on a
// worker thread; touches nothing but its arguments and the files.

#include "batch/BatchRequest.h"
#include "batch/PhotoFacts.h"
#include "batch/PhotoMark.h"

#include <QImage>
#include <QString>

#include <optional>
#include <span>

namespace bildsiegel {

struct PhotoOutcome {
    FileStatus status = FileStatus::Failed;
    // German, naming the file: the reason when Failed; when Written, a note that the
    // metadata could not all be carried over or not be read for a text mark (empty when
    // all went well).
    QString message;
    // The written image (Written only, and only when asked for display); reduced in size
    // when a JPEG kept its blocks and was never decoded whole.
    QImage composed;
    bool writeFailed = false;  // Failed while writing: the output side, not the photograph
    QString writtenPath = {};  // Written: where the file went (a numbered name when its own was taken)
    PhotoFacts facts = {};     // the reason as data (German `message` is its wording), sizes, route
};

// One mark of a run with where and how it is laid.
struct MarkToLay {
    PhotoMark mark;
    WatermarkSettings settings;
};

// Lays `marks` on the photograph in their order, in one pass: the photograph is read and
// written once. It fails as drawing nothing only when no mark draws anything.
// A name that is taken is skipped before anything is decoded (unless a new name is to be
// chosen); the writer's atomic no-overwrite still has the final word for a name taken
// meanwhile. `output` is assumed checked (OutputChoicesProblem). Without `display` the
// outcome carries no picture, and none is made for it.
PhotoOutcome ProcessPhoto(const QString& photoPath, const QString& outputFolder, std::span<const MarkToLay> marks,
                          const OutputChoices& output = {}, bool display = true);
// One mark.
PhotoOutcome ProcessPhoto(const QString& photoPath, const QString& outputFolder, const PhotoMark& mark,
                          const WatermarkSettings& settings, const OutputChoices& output = {}, bool display = true);

}  // namespace bildsiegel
