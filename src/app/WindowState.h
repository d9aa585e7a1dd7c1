#pragma once
// Process-wide state of the main window's module. Touched on the UI thread only: the
// preview and the batch run hand their workers a snapshot instead.

#include <QString>

namespace bildsiegel {

extern QString BildsiegelDatei;   // the current watermark file; empty until one is chosen
extern bool VorschauLaeuft;       // a preview rendering holds the busy flag
extern bool AbbruchAngefordert;   // the user asked to cancel the batch run
extern QString Zielordner;        // output folder of the latest batch run

}  // namespace bildsiegel
