/*
 * Computes the width of the previews and the places of the buttons and progress bar from the outer
 * window size, using plain arithmetic that rounds halves to even.
 */
#include "app/FormLayout.h"

#include <cmath>

namespace bildsiegel {

int RoundHalfToEven(double value) {
    const double lower = std::floor(value);
    const double diff = value - lower;
    if (diff > 0.5) return int(lower) + 1;
    if (diff < 0.5) return int(lower);
    const int l = int(lower);
    // Exactly halfway goes to the even neighbour: 2.5 gives 2, and 3.5 gives 4.
    return (l % 2 == 0) ? l : l + 1;
}

FormLayout ComputeFormLayout(const FormLayoutInput& in) {
    const int w = in.outer.width();
    const int h = in.outer.height();
    FormLayout out;
    const int d = w - (in.zoomWidth + 25);
    // With the default inputs and a width of 816: d = 816 - 70 = 746, so each preview is 373 wide.
    out.previewWidth = RoundHalfToEven(d / 2.0);
    out.forwardButtonTop = h - in.forwardButtonHeight - 130;
    out.progressBarLeft = RoundHalfToEven(w / 2.0) - RoundHalfToEven(in.progressBarWidth / 2.0);
    out.cancelButtonLeft = out.progressBarLeft + RoundHalfToEven(in.progressBarWidth / 2.0) - 40;
    out.newFilesButtonLeft = out.progressBarLeft;
    out.endButtonLeft = out.progressBarLeft + in.progressBarWidth - in.endButtonWidth;
    return out;
}

}  // namespace bildsiegel
