#pragma once
// Errors travel as data: a failed operation carries a German message for the user that
// names the file and the reason.

#include <QString>

namespace bildsiegel::imaging {

struct Result {
    bool ok = true;
    QString message;  // German, for the user; empty when ok

    static Result success() { return {}; }
    static Result failure(QString message) { return {false, std::move(message)}; }
    explicit operator bool() const { return ok; }
};

}  // namespace bildsiegel::imaging
