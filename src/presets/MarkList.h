#pragma once
// The window's list of marks and the one chosen for editing. Adding, duplicating,
// removing and moving keep one to kMaxMarks marks and a chosen mark that exists, so the
// list's buttons only ask whether a step can be made and make it.

#include "presets/Preset.h"

#include <vector>

namespace bildsiegel {

class MarkList {
public:
    MarkList() = default;  // one mark with the defaults
    // Marks beyond kMaxMarks are dropped; an empty list becomes one default mark. The first is chosen.
    explicit MarkList(std::vector<PresetMark> marks);

    const std::vector<PresetMark>& marks() const { return marks_; }
    int size() const { return int(marks_.size()); }
    int chosen() const { return chosen_; }
    const PresetMark& chosenMark() const { return marks_[size_t(chosen_)]; }
    PresetMark& chosenMark() { return marks_[size_t(chosen_)]; }

    bool canAdd() const { return size() < kMaxMarks; }
    bool canRemove() const { return size() > 1; }
    bool canMoveUp() const { return chosen_ > 0; }
    bool canMoveDown() const { return chosen_ + 1 < size(); }

    // Each returns false, changing nothing, when the step cannot be made.
    bool choose(int index);
    // A new mark goes last, so it is laid over the others, and is chosen.
    bool add(const PresetMark& mark);
    // The copy follows the chosen mark and is chosen, so it can be moved at once.
    bool duplicateChosen();
    // The mark that moves into its place is chosen, else the one before it.
    bool removeChosen();
    // The chosen mark moves one place earlier (up) or later (down) in the laying order and
    // stays chosen.
    bool moveChosenUp();
    bool moveChosenDown();

private:
    std::vector<PresetMark> marks_ = std::vector<PresetMark>(1);
    int chosen_ = 0;
};

}  // namespace bildsiegel
