#pragma once
// Private to the imaging library: operating-system errors in German, for messages that
// have no problem code of their own yet.

#include <QString>

namespace bildsiegel::imaging::detail {

enum class Access { Reading, Writing };

// A short German reason for an errno value, e.g. "der Datenträger ist voll".
QString ReasonForErrno(int error, Access access);

// A path as the user knows it (native separators).
QString ForDisplay(const QString& path);

}  // namespace bildsiegel::imaging::detail
