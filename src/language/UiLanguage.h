#pragma once
// The language the window and the command-line tool speak. German is the program's own
// language and the default; English is chosen when the user's desktop asks for English.

#include <QStringList>

namespace bildsiegel {

enum class UiLanguage { German, English };

// English when the first preferred language (QLocale::uiLanguages(), e.g. "en-GB") is
// English; German for any other, and for the C locale of a bare system or a script.
UiLanguage ChooseUiLanguage(const QStringList& preferredLanguages);

// The choice for the running user, from LANGUAGE, LC_ALL, LC_MESSAGES and LANG as Qt reads
// them.
UiLanguage SystemUiLanguage();

// Loads the program's texts and Qt's own (dialog buttons, file pickers) in `language` into
// the running application, and makes that language the default for numbers and dates.
// The translators belong to the application. False when one of them could not be loaded;
// the texts concerned then stay as they are.
bool InstallTranslators(UiLanguage language);

// The language last given to InstallTranslators(): the one tr() speaks. German before.
UiLanguage InstalledUiLanguage();

}  // namespace bildsiegel
