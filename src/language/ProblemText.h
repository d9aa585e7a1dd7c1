#pragma once
// The words for a problem (imaging/Problem.h), in German or English: the one place where
// a code and its facts become a sentence for the user.

#include "imaging/Problem.h"

#include <QString>

namespace bildsiegel {

// Installed: in the language of the installed translation, as tr() speaks (the window and
// the tool). German: the program's own text whatever is installed (the imaging layer's
// message for logs and tests).
enum class Wording { Installed, German };

// A sentence naming the file and the reason.
QString ProblemText(const imaging::Problem& problem, Wording wording = Wording::Installed);

// The words for a reason that may not have a code yet: `german` (the message that came
// with it) when it has none, else ProblemText().
QString ReasonText(const imaging::Problem& problem, const QString& german);

// The words for a written photograph's note: `german`, the message that came with it,
// which begins with the note's German words when there is a note (a text mark's tags
// that could not be read) and may go on with a note that has no code yet.
QString NoteText(const imaging::Problem& note, const QString& german);

// A short reason for an errno value, e.g. "der Datenträger ist voll" / "the disk is full".
QString ErrnoReason(int error, bool reading, Wording wording = Wording::Installed);

}  // namespace bildsiegel
