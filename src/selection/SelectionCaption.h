#pragma once
// The line above the thumbnails that asks for the choice and counts it.

#include <QString>

namespace bildsiegel::selection {

// The text the page starts with, before anything has been counted.
QString SelectionPrompt();
// The text after every change of the choice: the prompt followed by " (N gewählt)".
QString SelectionCaption(int chosenCount);

}  // namespace bildsiegel::selection
