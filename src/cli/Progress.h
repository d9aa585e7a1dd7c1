#pragma once
// The progress line the tool keeps on a terminal: "12/480  ETA 0:41".

#include <QString>

namespace bildsiegel::cli {

// `done` of `total` photographs finished after `elapsedMs`. The estimate assumes the rest
// take as long each as those so far; there is none before the first one has finished.
QString ProgressText(int done, int total, qint64 elapsedMs);

}  // namespace bildsiegel::cli
