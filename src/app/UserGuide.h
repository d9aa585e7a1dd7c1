#pragma once
// The user guide, shown inside the program in the window's language (German, or English):
// the guide and its screenshots are built into the program, so it is there whether or not
// the documentation was installed.

#include <QString>

class QDialog;
class QWidget;

namespace bildsiegel {

// The guide's address among the built-in resources, for the window's language.
QString UserGuideSource();

// Opens the guide in a window of its own beside `parent` and returns it; it closes with
// its parent or when the user closes it.
QDialog* ShowUserGuide(QWidget* parent);

}  // namespace bildsiegel
