// The program's command line: quoted search and ignore terms, kind letters, /From:, /Not:, /Size:,
// /In: (content kinds by name; an unknown one is refused), /A or /AND, /timeout:, /max:, /NOSTART. It fills
// the search form; the caller runs Start.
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
    // Everything after the quoted lists that is no known option, as written: "/Debug", "/S", a
    // word left over from an unquoted path with a blank. None of it changed the form.
    TStringList UnknownOptions;
    // The words of /In: that name no content kind. Start must not run with any of them.
    TStringList UnknownContentKinds;
    // What the list limits cut from the terms and paths.
    TLimitNotices Notices;
};

struct TCommandLineDefaults {
    std::function<TStringList()> Sources;  // the default start paths
    std::function<TStringList()> Excludes; // the default exclude paths
};

// What follows the program's path on the command line as the process received it (quoted or
// not), blanks after the path dropped.
std::u16string ProgramArguments(std::u16string_view RawCommandLine);

// CmdLine is the raw command line as the process received it (the program path may lead it).
TCommandLineResult ParseCommandLine(std::u16string_view CmdLine, TSearchForm& Form,
                                    const TCommandLineDefaults& Defaults);

// The translated line that names one of TCommandLineResult::UnknownContentKinds and the known kinds.
std::u16string UnknownContentKindText(std::u16string_view Word);

// The translated line that names one of TCommandLineResult::UnknownOptions.
std::u16string UnknownOptionText(std::u16string_view Option);

// Returns how many non-blank pieces the list held; Lines keeps at most MaxListPieces of them.
std::size_t TakeQuotedList(std::u16string& Rest, TStringList& Lines);
// An option is "/" + Name as a whole word at the start of a blank-separated piece, then one
// separator character and the value. The value ends at the first blank outside double quotes, and
// its quotes are dropped: /From:"c:\my docs" gives c:\my docs. False when the option is absent.
bool TakeOption(std::u16string& Rest, std::u16string_view Name, std::u16string& Value);
bool TakeFlag(std::u16string& Rest, std::u16string_view Name, std::u16string_view OtherName);

} // namespace kw
