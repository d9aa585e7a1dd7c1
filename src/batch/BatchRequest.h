#pragma once
// What one batch run is asked to do, and the words it reports with.

#include "batch/MarkChoice.h"
#include "batch/OutputChoices.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace bildsiegel {

struct BatchRequest {
    QStringList files;       // full paths, in the order they are processed and reported
    QString outputFolder;    // must exist; checked once before the first photograph
    // Per file, a folder below outputFolder to write it to, made when missing; a folder that
    // cannot be made fails its photographs only. Empty (or shorter than files): the output
    // folder itself.
    QStringList outputSubfolders;
    std::vector<MarkChoice> marks;  // 1..kMaxMarks, laid on each photograph in this order
    OutputChoices output;    // size, name, format and metadata of the written files
    // Photographs composed at once; 0: one per core, which measured faster than one worker
    // idle and beside other work alike, at the same processor time per photograph.
    int workers = 0;
    // false (the window): the first photograph that cannot be read or written ends the run.
    // true (the command-line tool): every failure gets its row and the run goes on.
    bool continueAfterError = false;
    // true (the window): a photograph that cannot be read or composed gets its row and the
    // run goes on; a failure to write still ends it, as every further photograph would
    // fail alike (missing, read-only or full output folder).
    bool continuePastBadPhoto = false;
    bool display = true;  // false (the command-line tool): rows come without `composed`
};

enum class FileStatus { Written, Skipped, Failed };

// The status column of a row: "ok", "übersprungen, Datei vorhanden" or "Fehler: <Grund>";
// "ok (dunkel)" when `variants` says which variant an adapting mark was laid in.
QString StatusText(FileStatus status, const QString& message, const QString& variants = {});

enum class RunEnd { Completed, Cancelled, Failed };

// The message a cancelled run ends with.
QString CancelledMessage();

}  // namespace bildsiegel
