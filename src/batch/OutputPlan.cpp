/*
 * Decides before a run, in list order, each photograph's folder and target path, and which later
 * photographs share a target with an earlier one. A single hash from the cleaned target path to an
 * index serves both modes. Without NewName, the hash keeps the first holder, and every later
 * photograph is given a refusal. With NewName, the hash keeps the latest holder, and each later
 * photograph records it in `after`.
 */
#include "batch/OutputPlan.h"

#include "batch/OutputChoices.h"
#include "imaging/ImageWriter.h"

#include <QDir>
#include <QHash>

namespace bildsiegel {

std::vector<PlannedOutput> PlanOutputs(const BatchRequest& request) {
    const QStringList& files = request.files;
    std::vector<PlannedOutput> plan(static_cast<size_t>(files.size()));
    QHash<QString, qsizetype> firstWithTarget;
    for (qsizetype i = 0; i < files.size(); ++i) {
        PlannedOutput& planned = plan[static_cast<size_t>(i)];
        // A subfolder list shorter than the files, or an empty entry in it, puts the photograph
        // straight into the output folder.
        const bool inSubfolder = i < request.outputSubfolders.size() && !request.outputSubfolders.at(i).isEmpty();
        planned.folder = inSubfolder ? QDir(request.outputFolder).filePath(request.outputSubfolders.at(i))
                                     : request.outputFolder;
        planned.target = imaging::OutputPathFor(planned.folder, OutputFileName(files.at(i), request.output));
        // Keyed by the cleaned path, so "out/./a.jpg" and "out/a.jpg" count as the same target.
        const QString key = QDir::cleanPath(planned.target);
        // A new name for a taken one is the writer's to find, once the photograph before
        // with this target has found its own.
        if (request.output.onConflict == imaging::NameConflict::NewName) {
            if (const auto before = firstWithTarget.constFind(key); before != firstWithTarget.cend())
                planned.after = int(*before);
            // Overwriting the entry chains the waits: with three photographs of one target, the
            // third waits on the second, not on the first.
            firstWithTarget.insert(key, i);
            continue;
        }
        const auto first = firstWithTarget.constFind(key);
        if (first == firstWithTarget.cend())
            firstWithTarget.insert(key, i);
        else
            planned.refusal = QStringLiteral("gleicher Dateiname wie „%1“")
                                  .arg(QDir::toNativeSeparators(QDir::cleanPath(QDir().absoluteFilePath(files.at(*first)))));
    }
    return plan;
}

}  // namespace bildsiegel
