// The window's mark list: each step keeps one to eight marks, the laying order the user
// asked for, and a chosen mark that exists; a step that cannot be made changes nothing.

#include "presets/MarkList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bildsiegel {
namespace {

// Marks told apart by their visibility.
MarkList ListOf(const std::vector<int>& visibilities, int chosen) {
    // The constructor only sets the marks, and a new list starts with index 0 chosen; choose() is
    // checked here so that a row whose chosen index does not fit its list fails at once instead of
    // quietly testing from mark 0.
    std::vector<PresetMark> marks;
    for (int v : visibilities) {
        PresetMark mark;
        mark.settings.visibility = v;
        marks.push_back(mark);
    }
    MarkList list(marks);
    EXPECT_TRUE(list.choose(chosen));
    return list;
}

// Reads the list back in laying order, index 0 at the bottom and the last index on top, so one
// vector comparison checks the whole order after a step.
std::vector<int> Visibilities(const MarkList& list) {
    std::vector<int> out;
    for (const PresetMark& mark : list.marks()) out.push_back(mark.settings.visibility);
    return out;
}

// Choose5 asks for index 5, which lies beyond the three-mark list of the only row that uses it, so
// the choice must be refused.
enum class Step { Add, Duplicate, Remove, Up, Down, Choose5 };

// A row gives the list and the chosen index before the step, the step, whether it should report
// success, and the list and index it must leave. For a refused step, after and chosenAfter repeat
// before and chosen.
struct StepCase {
    std::string name;
    std::vector<int> before;
    int chosen;
    Step step;
    bool made;
    std::vector<int> after;
    int chosenAfter;
};

class MarkListStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(MarkListStep, KeepsOrderAndChoice) {
    const StepCase& c = GetParam();
    MarkList list = ListOf(c.before, c.chosen);
    // Visibility 7 tells the added mark apart. The only list that already holds a 7 is kEight,
    // where adding is refused, so a 7 in after can only be the new mark.
    PresetMark added;
    added.settings.visibility = 7;
    bool made = false;
    switch (c.step) {
    case Step::Add: made = list.add(added); break;
    case Step::Duplicate: made = list.duplicateChosen(); break;
    case Step::Remove: made = list.removeChosen(); break;
    case Step::Up: made = list.moveChosenUp(); break;
    case Step::Down: made = list.moveChosenDown(); break;
    case Step::Choose5: made = list.choose(5); break;
    }
    EXPECT_EQ(made, c.made);
    EXPECT_EQ(Visibilities(list), c.after);
    EXPECT_EQ(list.chosen(), c.chosenAfter);
}

// A full list at the eight-mark limit, so Add and Duplicate must both be refused and leave it
// unchanged.
const std::vector<int> kEight{1, 2, 3, 4, 5, 6, 7, 8};

// Each instance is named after its row, for example
// Steps/MarkListStep.KeepsOrderAndChoice/RemoveChoosesTheNext. In that row, removing index 1 from
// {1,2,3} leaves {1,3}, and index 1 now holds 3, the mark that lay above.
INSTANTIATE_TEST_SUITE_P(
    Steps, MarkListStep,
    ::testing::Values(
        StepCase{"AddGoesOnTopAndIsChosen", {1, 2}, 0, Step::Add, true, {1, 2, 7}, 2},
        StepCase{"AddAtTheLimit", kEight, 3, Step::Add, false, kEight, 3},
        StepCase{"DuplicateLiesAboveTheOriginal", {1, 2, 3}, 1, Step::Duplicate, true, {1, 2, 2, 3}, 2},
        StepCase{"DuplicateAtTheLimit", kEight, 0, Step::Duplicate, false, kEight, 0},
        StepCase{"RemoveChoosesTheNext", {1, 2, 3}, 1, Step::Remove, true, {1, 3}, 1},
        StepCase{"RemoveTheTopChoosesTheOneBelow", {1, 2, 3}, 2, Step::Remove, true, {1, 2}, 1},
        StepCase{"TheLastMarkStays", {1}, 0, Step::Remove, false, {1}, 0},
        StepCase{"UpSwapsAndFollows", {1, 2, 3}, 2, Step::Up, true, {1, 3, 2}, 1},
        StepCase{"UpAtTheBottom", {1, 2, 3}, 0, Step::Up, false, {1, 2, 3}, 0},
        StepCase{"DownSwapsAndFollows", {1, 2, 3}, 0, Step::Down, true, {2, 1, 3}, 1},
        StepCase{"DownAtTheTop", {1, 2, 3}, 2, Step::Down, false, {1, 2, 3}, 2},
        StepCase{"ChooseBeyondTheList", {1, 2, 3}, 1, Step::Choose5, false, {1, 2, 3}, 1}),
    [](const ::testing::TestParamInfo<StepCase>& row) { return row.param.name; });

// An empty vector still yields one mark, and nine marks are cut to kMaxMarks with index 0 chosen.
// A default list of one mark can neither shrink nor move.
TEST(MarkListTest, ALoadedListIsTrimmedToTheLimitsWithTheFirstChosen) {
    EXPECT_EQ(MarkList(std::vector<PresetMark>{}).size(), 1);
    MarkList nine(std::vector<PresetMark>(9));
    EXPECT_EQ(nine.size(), kMaxMarks);
    EXPECT_EQ(nine.chosen(), 0);
    EXPECT_FALSE(nine.canAdd());
    const MarkList one;
    EXPECT_FALSE(one.canRemove());
    EXPECT_FALSE(one.canMoveUp());
    EXPECT_FALSE(one.canMoveDown());
}

}  // namespace
}  // namespace bildsiegel
