#include "batch/OutputPlan.h"

#include "imaging/ImageWriter.h"

#include <QDir>
#include <QHash>

namespace bildsiegel {

std::vector<PlannedOutput> PlanOutputs(const QStringList& files, const QString& outputFolder) {
    std::vector<PlannedOutput> plan(static_cast<size_t>(files.size()));
    QHash<QString, qsizetype> firstWithTarget;
    for (qsizetype i = 0; i < files.size(); ++i) {
        PlannedOutput& planned = plan[static_cast<size_t>(i)];
        planned.target = imaging::OutputPathFor(outputFolder, files.at(i));
        const auto first = firstWithTarget.constFind(planned.target);
        if (first == firstWithTarget.cend())
            firstWithTarget.insert(planned.target, i);
        else
            planned.refusal = QStringLiteral("gleicher Dateiname wie „%1“")
                                  .arg(QDir::toNativeSeparators(QDir::cleanPath(QDir().absoluteFilePath(files.at(*first)))));
    }
    return plan;
}

}  // namespace bildsiegel
