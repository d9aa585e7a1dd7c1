#include "selection/SelectionCaption.h"

namespace bildsiegel::selection {

QString SelectionPrompt() {
    return QStringLiteral("Bitte wählen Sie die Bilder, die ein Bildsiegel erhalten sollen");
}

QString SelectionCaption(int chosenCount) {
    return SelectionPrompt() + QStringLiteral(" (") + QString::number(chosenCount) +
           QStringLiteral(" gewählt)");
}

}  // namespace bildsiegel::selection
