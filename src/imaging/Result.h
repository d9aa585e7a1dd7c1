#pragma once
// Errors travel as data: a failed operation carries a problem (a code and its facts,
// imaging/Problem.h) and, for logs and for callers that do not choose words themselves,
// its German message naming the file and the reason.

#include "imaging/Problem.h"

#include <QString>

namespace bildsiegel::imaging {

struct Result {
    bool ok = true;
    QString message;  // German, for the user; empty when ok
    Problem problem;  // code None when ok

    static Result success() { return {}; }
    // A reason without a code of its own yet.
    static Result failure(QString message) {
        Result result{false, std::move(message), {}};
        result.problem.code = ProblemCode::Other;
        result.problem.detail = result.message;
        return result;
    }
    static Result failure(Problem problem);  // the message in German (ImageReader.cpp)
    explicit operator bool() const { return ok; }
};

}  // namespace bildsiegel::imaging
