/*
 * Defines the main window's shared state; every value starts empty or false.
 */
#include "app/WindowState.h"

namespace bildsiegel {

QString BildsiegelDatei;
bool VorschauLaeuft = false;
bool AbbruchAngefordert = false;
QString Zielordner;

}  // namespace bildsiegel
