/*
 * The constructor clamps the list to one to kMaxMarks marks. Each edit tests its can...() check
 * from the header first and returns false with nothing changed; otherwise it changes marks_ and
 * then moves chosen_ so that it still indexes an existing mark.
 */
#include "presets/MarkList.h"

#include <utility>

namespace bildsiegel {

MarkList::MarkList(std::vector<PresetMark> marks) : marks_(std::move(marks)) {
    if (marks_.size() > size_t(kMaxMarks)) marks_.resize(size_t(kMaxMarks));
    if (marks_.empty()) marks_.resize(1);
}

bool MarkList::choose(int index) {
    if (index < 0 || index >= size()) return false;
    chosen_ = index;
    return true;
}

bool MarkList::add(const PresetMark& mark) {
    if (!canAdd()) return false;
    marks_.push_back(mark);
    chosen_ = size() - 1;
    return true;
}

bool MarkList::duplicateChosen() {
    if (!canAdd()) return false;
    const PresetMark copy = chosenMark();
    // Inserting at chosen_ + 1 puts the copy right after the original; incrementing chosen_ then
    // makes the copy the chosen mark.
    marks_.insert(marks_.begin() + chosen_ + 1, copy);
    ++chosen_;
    return true;
}

bool MarkList::removeChosen() {
    if (!canRemove()) return false;
    marks_.erase(marks_.begin() + chosen_);
    // When the last mark is removed (e.g. chosen 2 of 3), chosen_ drops to 1, the one before it.
    // Otherwise the next mark has slid into chosen_'s index.
    if (chosen_ >= size()) chosen_ = size() - 1;
    return true;
}

bool MarkList::moveChosenUp() {
    if (!canMoveUp()) return false;
    std::swap(marks_[size_t(chosen_)], marks_[size_t(chosen_ - 1)]);
    --chosen_;
    return true;
}

bool MarkList::moveChosenDown() {
    if (!canMoveDown()) return false;
    std::swap(marks_[size_t(chosen_)], marks_[size_t(chosen_ + 1)]);
    ++chosen_;
    return true;
}

}  // namespace bildsiegel
