/*
 * Turns each photograph's record into one JSON object line and a run's totals into a closing
 * summary line, and writes them out through ReportFile, which holds a raw file descriptor.
 * WriteRunReport shows the order: open the file, then for each record fold it into RunTotals and
 * append its line, then append the summary built from those totals. Every step reports an errno (0
 * on success) rather than throwing, and the first failure ends the run's report.
 */
#include "batch/PhotoReport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace bildsiegel {

namespace {

// Failed leaves the switch and reaches the final return, so any value not matched above is also
// reported as "failed".
QString StatusName(FileStatus status) {
    switch (status) {
    case FileStatus::Written:
        return QStringLiteral("ok");
    case FileStatus::Skipped:
        return QStringLiteral("skipped");
    case FileStatus::Failed:
        break;
    }
    return QStringLiteral("failed");
}

QString EndName(RunEnd end) {
    switch (end) {
    case RunEnd::Completed:
        return QStringLiteral("completed");
    case RunEnd::Cancelled:
        return QStringLiteral("cancelled");
    case RunEnd::Failed:
        break;
    }
    return QStringLiteral("failed");
}

// A negative count means the size is unknown and becomes JSON null; 0 stays a real zero, so an
// empty output file reads 0, not null.
QJsonValue SizeOrNull(qint64 bytes) {
    return bytes < 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(bytes);
}

// An empty string becomes null, so "output" for a failed photograph is null rather than "".
QJsonValue TextOrNull(const QString& text) {
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

QByteArray Line(const QJsonObject& object) {
    // Compact JSON escapes line breaks inside strings: one object is one line.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

}  // namespace

void RunTotals::add(const PhotoRecord& record) {
    ++photos;
    switch (record.status) {
    case FileStatus::Written:
        ++ok;
        break;
    case FileStatus::Skipped:
        ++skipped;
        break;
    case FileStatus::Failed:
        ++failed;
        break;
    }
    // Unknown sizes (negative) are clamped to 0 so they cannot lower the totals: bytesIn 500 then
    // -1 sums to 500, not 499.
    bytesIn += std::max<qint64>(record.facts.bytesIn, 0);
    bytesOut += std::max<qint64>(record.facts.bytesOut, 0);
    cpuMilliseconds += record.facts.cpuMilliseconds;
}

QByteArray PhotoReportLine(const PhotoRecord& record) {
    QJsonValue route(QJsonValue::Null);
    // Any other route leaves "jpeg_path" null.
    if (record.facts.jpegRoute == JpegRoute::KeptBlocks)
        route = QStringLiteral("kept_blocks");
    else if (record.facts.jpegRoute == JpegRoute::Full)
        route = QStringLiteral("full");
    // VariantWords joins with ", ", and removing the spaces yields the compact form, e.g. "dark,
    // light" becomes "dark,light".
    QJsonObject object{
        {QStringLiteral("type"), QStringLiteral("photo")},
        {QStringLiteral("source"), record.source},
        {QStringLiteral("status"), StatusName(record.status)},
        {QStringLiteral("output"), TextOrNull(record.output)},
        {QStringLiteral("code"), TextOrNull(QString::fromLatin1(imaging::CodeName(record.facts.problem.code)))},
        {QStringLiteral("message"), record.message},
        {QStringLiteral("bytes_in"), SizeOrNull(record.facts.bytesIn)},
        {QStringLiteral("bytes_out"), SizeOrNull(record.facts.bytesOut)},
        {QStringLiteral("jpeg_path"), route},
        {QStringLiteral("cpu_ms"), record.facts.cpuMilliseconds},
        {QStringLiteral("variant"), record.facts.variants.empty()
                                        ? QJsonValue(QJsonValue::Null)
                                        : QJsonValue(VariantWords(record.facts.variants, true).remove(QLatin1Char(' ')))},
    };
    return Line(object);
}

QByteArray SummaryReportLine(const RunTotals& totals, RunEnd end, const QString& message,
                             const imaging::Problem& problem) {
    return Line(QJsonObject{
        {QStringLiteral("type"), QStringLiteral("summary")},
        {QStringLiteral("photos"), totals.photos},
        {QStringLiteral("ok"), totals.ok},
        {QStringLiteral("skipped"), totals.skipped},
        {QStringLiteral("failed"), totals.failed},
        {QStringLiteral("end"), EndName(end)},
        {QStringLiteral("code"), TextOrNull(QString::fromLatin1(imaging::CodeName(problem.code)))},
        {QStringLiteral("message"), message},
        {QStringLiteral("bytes_in"), totals.bytesIn},
        {QStringLiteral("bytes_out"), totals.bytesOut},
        {QStringLiteral("cpu_ms"), totals.cpuMilliseconds},
    });
}

ReportFile::~ReportFile() {
    if (ownsFd_)
        ::close(fd_);
}

int ReportFile::open(const QString& path) {
    // Standard output is not owned, so the destructor leaves it open.
    if (path == QLatin1String("-")) {
        fd_ = STDOUT_FILENO;
        ownsFd_ = false;
        return 0;
    }
    // O_TRUNC empties an earlier report, O_APPEND makes every write land at the end, and O_CLOEXEC
    // keeps the descriptor out of child processes.
    fd_ = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0666);
    if (fd_ < 0)
        return errno;
    ownsFd_ = true;
    return 0;
}

int ReportFile::append(const QByteArray& line) {
    // Reached before open() or after a failed open, while fd_ is still -1.
    if (fd_ < 0)
        return EBADF;
    // One call writes the whole line to a file; only a signal or a full disk stops it
    // short, and then the rest follows (or the error is told).
    const char* data = line.constData();
    qint64 left = line.size();
    while (left > 0) {
        const ssize_t written = ::write(fd_, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // A short write moves on past what was written: a 100-byte line written 60 bytes at a time
        // leaves 40 bytes for the next call.
        data += written;
        left -= written;
    }
    return 0;
}

// On an error, the lines already appended stay in the file and the summary line is not written.
int WriteRunReport(const QString& path, const QList<PhotoRecord>& records, RunEnd end, const QString& message,
                   const imaging::Problem& problem) {
    ReportFile file;
    if (const int error = file.open(path); error != 0)
        return error;
    RunTotals totals;
    for (const PhotoRecord& record : records) {
        totals.add(record);
        if (const int error = file.append(PhotoReportLine(record)); error != 0)
            return error;
    }
    if (const int error = file.append(SummaryReportLine(totals, end, message, problem)); error != 0)
        return error;
    return 0;
}

}  // namespace bildsiegel
