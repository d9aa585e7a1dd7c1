/*
 * Builds the selection page's prompt and its caption with the chosen count, both through the
 * "SelectionCaption" translation context.
 */
#include "selection/SelectionCaption.h"

#include <QCoreApplication>

namespace bildsiegel::selection {

QString SelectionPrompt() {
    return QCoreApplication::translate("SelectionCaption", "Bitte wählen Sie die Bilder, die ein Bildsiegel erhalten sollen");
}

QString SelectionCaption(int chosenCount) {
    // The %n count is filled by translate, then arg places the prompt at %1.
    return QCoreApplication::translate("SelectionCaption", "%1 (%n gewählt)", nullptr, chosenCount).arg(SelectionPrompt());
}

}  // namespace bildsiegel::selection
