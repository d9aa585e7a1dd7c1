#pragma once
// The run's report as JSON Lines: one object per photograph, then one summary object.
// Written by the command-line tool as the run goes (--report) and by the window after a
// run (Datei → Bericht speichern …), with the same code and the same field names:
//
//   {"type":"photo","source":PATH,"status":"ok"|"skipped"|"failed","output":PATH|null,
//    "code":NAME|null,"message":TEXT,"bytes_in":N|null,"bytes_out":N|null,
//    "jpeg_path":"kept_blocks"|"full"|null,"cpu_ms":N,"variant":"light"|"dark"|null}
//   {"type":"summary","photos":N,"ok":N,"skipped":N,"failed":N,"end":"completed"|
//    "cancelled"|"failed","code":NAME|null,"message":TEXT,"bytes_in":N,"bytes_out":N,
//    "cpu_ms":N}
//
// `code` is a stable name (imaging::CodeName); `message` is in the user's language.
// `variant` is the variant a mark that adapts was laid in (several such marks: in their
// order, joined by commas, "dark,light"); null when no mark adapts.

#include "batch/BatchRequest.h"
#include "batch/PhotoFacts.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace bildsiegel {

struct PhotoRecord {
    QString source;
    FileStatus status = FileStatus::Failed;
    QString output;   // written: where; skipped: the name that is taken; failed: empty
    QString message;  // the reason or note, in the user's language
    PhotoFacts facts;
};

struct RunTotals {
    int photos = 0, ok = 0, skipped = 0, failed = 0;
    qint64 bytesIn = 0, bytesOut = 0, cpuMilliseconds = 0;
    void add(const PhotoRecord& record);
};

// One line each, ending in '\n', UTF-8, no line break inside.
QByteArray PhotoReportLine(const PhotoRecord& record);
// `problem`: why the run failed (code None otherwise).
QByteArray SummaryReportLine(const RunTotals& totals, RunEnd end, const QString& message,
                             const imaging::Problem& problem = {});

// A report file being written: every line goes out in one write() call, straight to the
// file (no buffer in this process), so a killed run leaves only whole lines.
class ReportFile {
public:
    ReportFile() = default;
    ~ReportFile();
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    // "-" is standard output; a file is created or emptied. The errno on failure, else 0.
    int open(const QString& path);
    bool isOpen() const { return fd_ >= 0; }
    // The errno of a failed write, else 0.
    int append(const QByteArray& line);

private:
    int fd_ = -1;
    bool ownsFd_ = false;
};

// A whole run's report at once (the window, after a run): the errno on failure, else 0.
int WriteRunReport(const QString& path, const QList<PhotoRecord>& records, RunEnd end, const QString& message,
                   const imaging::Problem& problem = {});

}  // namespace bildsiegel
