// The console program's switches ("--name" or "--name=value" before the command line) and its
// --help text, made from the same table: a switch the console takes is one it documents, and the
// help names none it does not take. Each switch is carried out where its subject lives (the form,
// the results, the services, the settings, the language); this table only names them.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kw {

enum TConsoleSwitchGroup : unsigned char {
    csgSearch,   // the search form and the program's own (help, language)
    csgResults,  // the rows: sort, filter, output format, export
    csgServices, // version check, About
    csgSettings, // the settings file and saved searches
};

struct TConsoleSwitch {
    std::u16string_view Name; // without "--"
    const char* Usage;        // as the help shows it: "--export=FILE"
    const char* Help;         // one or more lines, "\n" between them
    TConsoleSwitchGroup Group;
};

// Every switch, in the order of the help text.
const std::vector<TConsoleSwitch>& ConsoleSwitchTable();

// The entry of Name (without "--"), or null for a switch the console does not take.
const TConsoleSwitch* FindConsoleSwitch(std::u16string_view Name);

// The whole --help text, line feeds only.
std::string ConsoleHelpText();

using TConsoleSwitchList = std::vector<std::pair<std::u16string, std::u16string>>;

// Takes the leading "--name[=value]" switches off Rest (quotes inside a switch only keep blanks in
// its value); names without "--", values after the first "=".
TConsoleSwitchList TakeConsoleSwitches(std::u16string& Rest);

} // namespace kw
