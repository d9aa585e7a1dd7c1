#include "batch/WorkerPace.h"

#include <algorithm>

namespace bildsiegel {

namespace {

// Enough photographs at one worker count to judge it: one per worker, two at least.
int Judged(int workers) { return std::max(2, workers); }

// Photographs this short say more about the clock than about the cores.
constexpr std::int64_t kShortestJudged = 20;

}  // namespace

WorkerPace::WorkerPace(int cores) : cores_(std::max(1, cores)) {}

void WorkerPace::setWorkers(int workers) {
    workers_ = workers;
    seen_ = 0;
    lowestPercent_ = 100;
    sumPercent_ = 0;
}

void WorkerPace::finished(std::int64_t cpuMilliseconds, std::int64_t wallMilliseconds) {
    if (wait_ > 0)
        --wait_;
    if (wallMilliseconds < kShortestJudged)
        return;
    const int percent = int(std::clamp<std::int64_t>(cpuMilliseconds * 100 / wallMilliseconds, 0, 100));
    ++seen_;
    lowestPercent_ = std::min(lowestPercent_, percent);
    sumPercent_ += percent;
    if (seen_ < Judged(workers_))
        return;
    if (workers_ > 1 && sumPercent_ < kSqueezedPercent * seen_) {
        setWorkers(workers_ - 1);
        wait_ = nextWait_;
        nextWait_ = std::min(nextWait_ * 2, 256);
        return;
    }
    if (workers_ < cores_ && wait_ == 0 && lowestPercent_ >= kWholeCorePercent) {
        setWorkers(workers_ + 1);
        return;
    }
    // Judge the next photographs afresh: the machine's other work comes and goes.
    setWorkers(workers_);
}

}  // namespace bildsiegel
