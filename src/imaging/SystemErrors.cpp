/*
 * Routes the imaging library's German texts through language/ProblemText.h: errno reasons and
 * problem messages are both worded in German, and paths are shown with native separators.
 * Result::failure(Problem) keeps the problem and its German message together.
 */
#include "imaging/SystemErrors.h"

#include "imaging/Result.h"
#include "language/ProblemText.h"

#include <QDir>


namespace bildsiegel::imaging::detail {

QString ReasonForErrno(int error, Access access) {
    return ErrnoReason(error, access == Access::Reading, Wording::German);
}

QString ForDisplay(const QString& path) {
    return QDir::toNativeSeparators(path);
}

}  // namespace bildsiegel::imaging::detail

namespace bildsiegel::imaging {

Result Result::failure(Problem problem) {
    Result result;
    result.ok = false;
    result.message = ProblemText(problem, Wording::German);
    result.problem = std::move(problem);
    return result;
}

}  // namespace bildsiegel::imaging
