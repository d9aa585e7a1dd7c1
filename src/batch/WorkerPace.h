#pragma once
// How many photographs a run composes at once when the user did not say. A second worker
// pays only when there is a core it can have: on a machine busy with other work it takes
// its share from the first (the two then run slower than one, and each photograph costs
// more processor time). So a run starts with one worker and adds another, up to one per
// core, only while every worker gets its core whole (a photograph's processor time close
// to its wall time); when the workers no longer do, it goes back one, and waits longer
// each time before trying again.

#include <cstdint>

namespace bildsiegel {

class WorkerPace {
public:
    explicit WorkerPace(int cores);

    int workers() const { return workers_; }

    // One photograph finished on a worker: `cpuMilliseconds` of its thread's processor
    // time over `wallMilliseconds`, while `workers()` workers were allowed.
    void finished(std::int64_t cpuMilliseconds, std::int64_t wallMilliseconds);

    // A worker had its core whole at this share of processor over wall time, and is
    // squeezed below the other.
    static constexpr int kWholeCorePercent = 85;
    static constexpr int kSqueezedPercent = 70;

private:
    void setWorkers(int workers);

    int cores_;
    int workers_ = 1;
    int seen_ = 0;            // photographs finished since workers_ last changed
    int lowestPercent_ = 100;
    int sumPercent_ = 0;
    int wait_ = 0;            // photographs still to finish before another worker is tried
    int nextWait_ = 8;
};

}  // namespace bildsiegel
