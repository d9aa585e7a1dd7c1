#pragma once
// A colour chosen through the colour dialog and shown on its button as a swatch: a text
// mark's colours and a mark's plate.

#include <QColor>
#include <QIcon>

#include <functional>
#include <optional>

class QWidget;

namespace bildsiegel {

// Asks for a colour, with its opacity; nothing when the dialog was dismissed. Tests put a
// stand-in in its place.
using ColourDialog = std::function<std::optional<QColor>(QWidget* parent, const QColor& current)>;
std::optional<QColor> AskForColour(QWidget* parent, const QColor& current);

// A swatch on a checkerboard, so a see-through colour looks see-through.
QIcon ColourSwatch(const QColor& colour);

}  // namespace bildsiegel
