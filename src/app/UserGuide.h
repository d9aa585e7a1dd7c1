#pragma once
// The German user guide, shown inside the program: the guide and its screenshots are built
// into the program, so it is there whether or not the documentation was installed.

class QDialog;
class QWidget;

namespace bildsiegel {

// Opens the guide in a window of its own beside `parent` and returns it; it closes with
// its parent or when the user closes it.
QDialog* ShowUserGuide(QWidget* parent);

}  // namespace bildsiegel
