#pragma once
// The output names of a run, decided before it starts.
//
// Two photographs with one file name from different folders would race for one output
// name, and which of them ends up in the folder would be chance. The first in list order
// keeps the name; every later one is refused with a message naming the first. When the
// output choices give a taken name a new one ("neuen Namen wählen"), nobody is refused:
// the writer numbers the later ones, in list order.

#include "batch/BatchRequest.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace bildsiegel {

struct PlannedOutput {
    QString folder;   // where the photograph is written: the output folder or a subfolder of it
    QString target;   // the path it is written to
    QString refusal;  // German, naming the photograph that keeps the name; empty when free
    // With a new name for a taken one: the nearest earlier photograph of the same target,
    // which must have claimed its name before this one looks for one, so the numbers follow
    // the list whatever the number of workers; -1 when none.
    int after = -1;
};

// Makes no folder: a subfolder that is missing is made when its first photograph starts.
std::vector<PlannedOutput> PlanOutputs(const BatchRequest& request);

}  // namespace bildsiegel
