#include "batch/WorkerPace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bildsiegel {
namespace {

// A run as its photographs finish: each with the share of its wall time it had a core,
// in percent, and the workers allowed after it.
struct PaceCase {
    std::string name;
    int cores;
    std::vector<int> percents;
    std::vector<int> workersAfter;
};

class WorkerPaceTest : public testing::TestWithParam<PaceCase> {};

TEST_P(WorkerPaceTest, FollowsTheCoresTheWorkersGet) {
    const PaceCase& c = GetParam();
    ASSERT_EQ(c.percents.size(), c.workersAfter.size());
    WorkerPace pace(c.cores);
    EXPECT_EQ(pace.workers(), 1);
    for (std::size_t i = 0; i < c.percents.size(); ++i) {
        pace.finished(c.percents[i] * 10, 1000);
        EXPECT_EQ(pace.workers(), c.workersAfter[i]) << "after photograph " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, WorkerPaceTest,
    testing::Values(
        // An idle machine: the second worker comes after two photographs and stays.
        PaceCase{"idle", 2, {99, 98, 95, 96, 97, 95}, {1, 2, 2, 2, 2, 2}},
        // Up to one per core, never more.
        PaceCase{"four_cores", 4, {99, 99, 97, 96, 95, 95, 95, 95, 95, 95}, {1, 2, 2, 3, 3, 3, 4, 4, 4, 4}},
        PaceCase{"one_core", 1, {100, 100, 100}, {1, 1, 1}},
        // A busy machine: the one worker never has its core whole, so it stays alone.
        PaceCase{"busy", 2, {60, 66, 70, 64, 67, 62}, {1, 1, 1, 1, 1, 1}},
        // A second worker that only takes from the first goes again, and is tried again
        // only after eight more photographs.
        PaceCase{"squeezed",
                 2,
                 {99, 99, 60, 62, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99},
                 {1, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2}},
        // One slow photograph among fast ones does not send a worker away.
        PaceCase{"one_slow", 2, {99, 99, 50, 95, 96, 95}, {1, 2, 2, 2, 2, 2}}),
    [](const testing::TestParamInfo<PaceCase>& run) { return run.param.name; });

TEST(WorkerPace, ShortPhotographsAreNotJudged) {
    WorkerPace pace(2);
    for (int i = 0; i < 10; ++i)
        pace.finished(1, 10);  // 10 ms: too short to tell
    EXPECT_EQ(pace.workers(), 1);
}

}  // namespace
}  // namespace bildsiegel
