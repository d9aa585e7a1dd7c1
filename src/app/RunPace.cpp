#include "app/RunPace.h"

#include <algorithm>
#include <cmath>

namespace bildsiegel {

namespace {

// Before this the run has mostly started workers and filled caches: no pace to go by.
constexpr qint64 kMinRunMs = 1000;

}  // namespace

std::optional<qint64> SecondsLeft(const RunPace& pace, qint64 nowMs) {
    if (pace.donePixels <= 0 || pace.lastFinishedAtMs <= 0 || nowMs < kMinRunMs ||
        pace.donePixels >= pace.totalPixels)
        return std::nullopt;
    nowMs = std::max(nowMs, pace.lastFinishedAtMs);
    const double paceSoFar = double(pace.donePixels) / double(pace.lastFinishedAtMs);  // pixels per ms
    const double underWay = std::min(paceSoFar * double(nowMs - pace.lastFinishedAtMs), double(pace.inFlightPixels));
    const double done = double(pace.donePixels) + underWay;
    const double paceNow = done / double(nowMs);
    const double leftMs = (double(pace.totalPixels) - done) / paceNow;
    return qint64(std::ceil(std::max(0.0, leftMs) / 1000.0));
}

}  // namespace bildsiegel
