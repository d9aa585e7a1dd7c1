/*
 * Builds the terminal progress text from the counts and adds a remaining-time clock scaled from
 * the average time per finished photograph.
 */
#include "cli/Progress.h"

namespace bildsiegel::cli {

QString ProgressText(int done, int total, qint64 elapsedMs) {
    QString text = QStringLiteral("%1/%2").arg(done).arg(total);
    // Also guards the division below: no estimate when done is zero, when nothing remains, or when
    // the elapsed time is negative.
    if (done <= 0 || done >= total || elapsedMs < 0)
        return text;
    // Rounded to whole seconds, upwards: "0:00" while work remains would look finished.
    const qint64 remainingMs = elapsedMs * (total - done) / done;
    const qint64 seconds = (remainingMs + 999) / 1000;
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds / 60 % 60;
    const QString clock = hours > 0 ? QStringLiteral("%1:%2:%3")
                                          .arg(hours)
                                          .arg(minutes, 2, 10, QLatin1Char('0'))
                                          .arg(seconds % 60, 2, 10, QLatin1Char('0'))
                                    : QStringLiteral("%1:%2").arg(minutes).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return text + QStringLiteral("  ETA ") + clock;
}

}  // namespace bildsiegel::cli
