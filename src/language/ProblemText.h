#pragma once
// The words for a problem (imaging/Problem.h), in German or English: the one place where
// a code and its facts become a sentence for the user.

#include "imaging/Problem.h"
#include "language/UiLanguage.h"

#include <QString>

namespace bildsiegel {

// A sentence naming the file and the reason. German is the program's own text; English
// comes from the installed translation (InstallTranslators(UiLanguage::English)).
QString ProblemText(const imaging::Problem& problem, UiLanguage language);

// The words for a reason that may not have a code yet: `german` (the message that came
// with it) when it has none, else ProblemText().
QString ReasonText(const imaging::Problem& problem, const QString& german, UiLanguage language);

// A short reason for an errno value, e.g. "der Datenträger ist voll" / "the disk is full".
QString ErrnoReason(int error, bool reading, UiLanguage language);

}  // namespace bildsiegel
