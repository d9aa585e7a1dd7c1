#pragma once
// The output names of a run, decided before it starts.
//
// Two photographs with one file name from different folders would race for one output
// name, and which of them ends up in the folder would be chance. The first in list order
// keeps the name; every later one is refused with a message naming the first. A choice
// that gives such a photograph a name of its own would resolve the clash here, before
// the run, in place of the refusal.

#include <QString>
#include <QStringList>

#include <vector>

namespace bildsiegel {

struct PlannedOutput {
    QString target;   // where the photograph is written
    QString refusal;  // German, naming the photograph that keeps the name; empty when free
};

std::vector<PlannedOutput> PlanOutputs(const QStringList& files, const QString& outputFolder);

}  // namespace bildsiegel
