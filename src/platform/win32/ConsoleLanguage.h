// The console program's "--lang" switch: reads the language the window would use, applies the
// switch and writes the language list or the refusal of an unknown language.
#pragma once

#include "i18n/LanguageChoice.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kw {

// The "Translation" setting, the application mode and the suite's folder, read through the
// settings file exactly as the window reads them at start-up.
TStoredLanguage Win32StoredLanguage();

// Takes every "lang" entry off Switches (the last one counts) and activates the language before
// anything translated is printed. Also makes a console window show the UTF-8 output as such for
// the life of the process. Returns the exit status when the program must end now: 0 after
// "--lang=list" (printed on standard output), 2 after an unknown language (refused on standard
// error).
std::optional<int> TakeConsoleLanguage(std::vector<std::pair<std::u16string, std::u16string>>& Switches);

} // namespace kw
