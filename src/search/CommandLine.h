// The program's command line: quoted search and ignore terms, kind letters, /From:, /Not:, /Size:,
// /In:, /A or /AND, /timeout:, /max:, /NOSTART. It fills the search form; the caller runs Start.
#pragma once

#include "core/SearchForm.h"
#include "search/SearchPaths.h"

#include <functional>
#include <string>

namespace kw {

struct TCommandLineResult {
    bool Filled = false;    // a quoted search term was found and the form was filled
    bool AutoStart = false; // Start should run now
    bool NoStart = false;   // /NOSTART or /NOAUTO was given
};

struct TCommandLineDefaults {
    std::function<TStringList()> Sources;  // the default start paths
    std::function<TStringList()> Excludes; // the default exclude paths
};

// CmdLine is the raw command line as the process received it (the program path may lead it).
TCommandLineResult ParseCommandLine(std::u16string_view CmdLine, TSearchForm& Form,
                                    const TCommandLineDefaults& Defaults);

void TakeQuotedList(std::u16string& Rest, TStringList& Lines);
void TakeOption(std::u16string& Rest, std::u16string_view Name, std::u16string& Value);
bool TakeFlag(std::u16string& Rest, std::u16string_view Name, std::u16string_view OtherName);

} // namespace kw
