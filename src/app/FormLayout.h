#pragma once
// Where the window's resizable parts go for a given outer window size. Pure, so the
// figures can be checked without a window.

#include <QSize>

namespace bildsiegel {

// Rounds to the nearest whole number, a value exactly halfway to the even neighbour
// (200.5 -> 200, 417.5 -> 418).
int RoundHalfToEven(double value);

struct FormLayoutInput {
    QSize outer;           // the window with frame, title and menu bar
    int zoomWidth = 45;    // the zoom bar between the two preview views
    int forwardButtonHeight = 81;
    int progressBarWidth = 401;
    int endButtonWidth = 163;
};

struct FormLayout {
    int previewWidth = 0;      // both preview views
    int forwardButtonTop = 0;  // ">>Weiter"
    int progressBarLeft = 0;
    int cancelButtonLeft = 0;  // "Abbruch"
    int newFilesButtonLeft = 0;  // "Weitere Dateien bearbeiten"
    int endButtonLeft = 0;     // "Programm beenden"
};

FormLayout ComputeFormLayout(const FormLayoutInput& in);

}  // namespace bildsiegel
