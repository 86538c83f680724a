// The console program's language: a "--lang=IDENTIFIER" switch, "--lang=list", or, without the
// switch, the language the window would use (the stored "Translation" setting, or the suite's own
// language file inside the tool suite).
#pragma once

#include "i18n/Translation.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kw {

// What the settings say, as the window reads it at start-up.
struct TStoredLanguage {
    std::u16string Translation; // the "Translation" setting; empty means English
    bool SuiteMode = false;
    std::filesystem::path SuiteDir;
};

enum TLanguageChoice : unsigned char {
    lcLoaded,  // the language is active; the program goes on
    lcListed,  // Text holds the language list for standard output; the program ends
    lcUnknown, // Text holds the refusal for standard error; the program ends with status 2
};

// Loads the requested language into T (nullopt: the stored one). An identifier is matched without
// regard to case ("german" is German). The refusal of an unknown one is written in the stored
// language, since the user's requested one cannot be.
TLanguageChoice ChooseConsoleLanguage(TTranslator& T, const std::optional<std::u16string>& Requested,
                                      const TStoredLanguage& Stored, std::u16string& Text);

// The 29 languages, one per line: the identifier, padded to one column, then the list entry
// ("German              German - Deutsch").
std::u16string LanguageListText();

} // namespace kw
