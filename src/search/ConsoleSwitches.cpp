// The switch table and the help text made from it.
#include "search/ConsoleSwitches.h"

namespace kw {

namespace {

// The usage block that ConsoleHelpText puts first, before the switch list it builds from the
// table.
const char* const HelpHead =
    "Usage: kwensa-cli [--SWITCH[=VALUE]...] \"term one|term two\" [\"ignore one|ignore two\"] [/K|E|F|D]\n"
    "                  [/From:path1|path2] [/Not:path1|path2] [/Size:>10MB]\n"
    "                  [/In:zip|rar|7z|txt|doc|odt|pdf|epub|mail] [/A|/AND] [/timeout:N] [/max:N] "
    "[/NOSTART]\n"
    "\n"
    "After the console switches comes exactly the command line of kwensa.exe. /K, /E, /F, /D choose\n"
    "registry keys, registry entries, files and folders (all four when none is given). Without /From the\n"
    "fixed drives and the registry roots are searched; without /Not the default exclude paths apply.\n"
    "/In: names the content kinds searched by content, or extensions they cover (docx, eml...), apart\n"
    "by | , or ; an unknown name is refused.\n"
    "A command line without any double quote takes its words before the first /option as the quoted\n"
    "search terms, so that  kwensa-cli readme /F /From:c:\\docs  works from shells that rewrite quotes.\n";

// ConsoleHelpText appends this after the last switch line. That line already ends with a line
// feed, so the leading "\n" leaves one empty line between the switch list and this text.
const char* const HelpTail =
    "\n"
    "Output: one row per line in UTF-8 (the full path; registry entries: path : name, TAB, value); the\n"
    "search log on standard error. Exit status: 0 rows found, 1 no rows, 2 request refused, 3 stopped by\n"
    "the time or result limit, 130 stopped by Ctrl+C.\n"
    "\n"
    "With /NOSTART the filled form is printed as name=value lines and nothing is searched. Names:\n"
    "search, ignore, from, not (lines joined with |), files, folders, keys, entries, entry_name,\n"
    "entry_value, entry_type, logic (or/and), proximity, proximity_words, ignore_special_chars,\n"
    "ignore_accents, lemmatize, metadata, by_name, depth, size_filter, size_mode (smaller/larger/equal),\n"
    "size, ext_filter, ext, by_content, in_zip, in_rar, in_7z, in_doc, in_odt, in_pdf, in_epub, in_mail,\n"
    "in_txt, text_exts, timeout, max, per_file_seconds, max_doc_size, max_zip_size, hide_write_protected.\n";

// The heading a group starts with; the groups without one continue the list before them.
const char* GroupHeading(TConsoleSwitchGroup Group) {
    switch (Group) {
    case csgSearch:
        return "\nConsole switches (before the command line):\n";
    case csgSettings:
        return "\nSettings (the same settings file as kwensa.exe; its values are the defaults of the command "
               "line):\n";
    case csgResults:
    case csgServices:
        break;
    }
    // Reached for csgResults, csgServices and any value outside the enum. ConsoleHelpText then
    // adds no heading, so with the table's order (search, results, services, settings) the result
    // and service switches print under "Console switches".
    return nullptr;
}

// Only space and tab count. A line feed or any other character stays inside a switch token in
// TakeConsoleSwitches.
bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

} // namespace

// Built once, on the first call, as a function-local static. The Name views point at string
// literals, so the views and the pointers FindConsoleSwitch returns stay valid for the whole run.
// A group must sit in one unbroken run of entries: if it came back later, ConsoleHelpText would
// print its heading a second time.
const std::vector<TConsoleSwitch>& ConsoleSwitchTable() {
    static const std::vector<TConsoleSwitch> table = {
        {u"help", "--help", "this text", csgSearch},
        {u"lang", "--lang=LANGUAGE", "language of the log and messages (\"German\"); --lang=list lists them",
         csgSearch},
        {u"depth", "--depth=N", "folder and key levels entered below a start path", csgSearch},
        {u"proximity", "--proximity=N", "AND logic with at most N words between the terms", csgSearch},
        {u"ignore-special-chars", "--ignore-special-chars", "natural search: special characters are ignored",
         csgSearch},
        {u"ignore-accents", "--ignore-accents", "natural search: accents are ignored", csgSearch},
        {u"lemmatize", "--lemmatize", "natural search: other forms of the words match", csgSearch},
        {u"metadata", "--metadata", "also match file metadata properties", csgSearch},
        {u"no-names", "--no-names", "do not match file names (only content and metadata)", csgSearch},
        {u"ext", "--ext=LIST", "only files with these extensions (\"txt,log\")", csgSearch},
        {u"text-exts", "--text-exts=LIST", "extensions read as text with /In:txt", csgSearch},
        {u"per-file-seconds", "--per-file-seconds=N", "time limit for the inside of one file", csgSearch},
        {u"max-doc-size", "--max-doc-size=SIZE", "largest document searched by content (\"30MB\")",
         csgSearch},
        {u"max-zip-size", "--max-zip-size=SIZE", "largest archive listed (\"600MB\")", csgSearch},
        {u"hide-write-protected", "--hide-write-protected",
         "hide registry results the current user cannot change", csgSearch},
        {u"entry-match", "--entry-match=LIST",
         "registry entries matched by name, value or both (\"name,value\")", csgSearch},
        {u"entry-types", "--entry-types=LIST",
         "only registry entries of these data types (\"REG_SZ,REG_DWORD\"; also\n"
         "REG_BINARY, REG_QWORD, REG_EXPAND_SZ, REG_MULTI_SZ, REG_LINK, REG_NONE,\n"
         "which stands for every other type too)",
         csgSearch},

        {u"sort", "--sort=ORDER",
         "after the search: name, name-desc, path, path-desc, size (smallest\n"
         "first), size-desc, type (registry entries, keys, folders, files),\n"
         "type-desc",
         csgResults},
        {u"filter", "--filter=TEXT",
         "keep rows whose name, path, value or type contains a term (terms\n"
         "split at | or ; or else ,)",
         csgResults},
        {u"hide", "--hide=TEXT", "hide rows that contain a term", csgResults},
        {u"show", "--show=LIST", "row types to keep: files,folders,keys,entries", csgResults},
        {u"export", "--export=FILE",
         "save the shown rows; .txt, .csv or .html (UTF-8, CR LF); NUL\n"
         "discards them",
         csgResults},
        {u"quiet", "--quiet", "with --export: do not print the rows", csgResults},
        {u"tsv", "--tsv",
         "print each row as type, name, path, value, size in bytes and hit\n"
         "separated by TABs, after a header line that names them",
         csgResults},
        {u"hits", "--hits",
         "after each row found by content, a line with where it matched first:\n"
         "two blanks, the line, page, slide or sheet, and the text around the hit;\n"
         "exports gain the hit too",
         csgResults},

        {u"check-version", "--check-version[=URL]",
         "ask for the latest version (at URL instead of the usual address) and\n"
         "print what the window's footer would show; exit status 0 when the check\n"
         "answered, 2 when it failed",
         csgServices},
        {u"check-timeout-ms", "--check-timeout-ms=N",
         "give the version check at most N milliseconds (default 10000)", csgServices},
        {u"about", "--about", "print the About page's texts", csgServices},

        {u"settings-info", "--settings-info",
         "the mode, the program, temporary and suite folders, the settings file", csgSettings},
        {u"save-settings", "--save-settings", "keep the filled form as the window's settings", csgSettings},
        {u"list-saved", "--list-saved", "the saved searches, one name a line", csgSettings},
        {u"save-search", "--save-search=NAME", "keep the filled form as a saved search (4 to 99 characters)",
         csgSettings},
        {u"saved", "--saved=NAME", "run a saved search (with /NOSTART print it; /timeout: and /max: apply)",
         csgSettings},
        {u"delete-search", "--delete-search=NAME", "delete a saved search", csgSettings},
    };
    return table;
}

// Linear search with an exact, case-sensitive comparison; with two entries of the same name, the
// earlier one is returned.
const TConsoleSwitch* FindConsoleSwitch(std::u16string_view Name) {
    for (const TConsoleSwitch& s : ConsoleSwitchTable())
        if (s.Name == Name) return &s;
    return nullptr;
}

std::string ConsoleHelpText() {
    // Usage column width. The longest usages here, "--ignore-special-chars" and
    // "--hide-write-protected", are exactly 22 characters. A longer usage is not cut; it pushes
    // its help text further right.
    constexpr std::size_t UsageWidth = 22;
    // 26 blanks: two before the usage, the 22-wide column, then the two-blank gap. Continuation
    // lines of a Help text start under its first line.
    const std::string indent(2 + UsageWidth + 2, ' ');
    std::string text = HelpHead;
    // The first flag makes the first entry look up its heading even though group already equals
    // that entry's group.
    bool first = true;
    TConsoleSwitchGroup group = csgSearch;
    for (const TConsoleSwitch& s : ConsoleSwitchTable()) {
        // A heading is added only where the group changes and GroupHeading gives one. A change
        // into csgResults or csgServices adds nothing.
        if (first || s.Group != group)
            if (const char* heading = GroupHeading(s.Group)) text += heading;
        first = false;
        group = s.Group;
        std::string usage = s.Usage;
        // Padding only; a usage that is already 22 wide or more is kept whole.
        if (usage.size() < UsageWidth) usage.resize(UsageWidth, ' ');
        text += "  " + usage + "  ";
        // Copied character by character so that each line feed inside Help is followed by the
        // indent. Help texts do not end in "\n", so no indent is left dangling before the line
        // feed added after the loop.
        for (const char* c = s.Help; *c; ++c) {
            text += *c;
            if (*c == '\n') text += indent;
        }
        text += '\n';
    }
    return text + HelpTail;
}

TConsoleSwitchList TakeConsoleSwitches(std::u16string& Rest) {
    TConsoleSwitchList out;
    std::size_t i = 0;
    for (;;) {
        // Blanks before each switch are skipped. At the end of the string, compare(i, 2, ...) sees
        // an empty piece and ends the loop without throwing.
        while (i < Rest.size() && IsBlank(Rest[i]))
            ++i;
        // The first piece that does not start with "--" ends the switches. It and everything after
        // it stay in Rest as the command line.
        if (Rest.compare(i, 2, u"--") != 0) break;
        std::size_t j = i;
        bool quoted = false;
        std::u16string token;
        // A piece runs to the first blank outside double quotes. Each quote toggles the state and
        // is dropped, and an unclosed quote takes the rest of the string.
        while (j < Rest.size() && (quoted || !IsBlank(Rest[j]))) {
            if (Rest[j] == u'"')
                quoted = !quoted;
            else
                token += Rest[j];
            ++j;
        }
        // The token always begins with the two dashes, so eq is at least 2. For --export="c:\my
        // out.csv" the token is --export=c:\my out.csv, giving name "export" and value "c:\my
        // out.csv". --quiet gives "quiet" with an empty value. Names are not looked up in the
        // table here.
        const auto eq = token.find(u'=');
        out.emplace_back(token.substr(2, eq == std::u16string::npos ? token.npos : eq - 2),
                         eq == std::u16string::npos ? std::u16string() : token.substr(eq + 1));
        i = j;
    }
    // i also covers the blanks after the last switch, so Rest is left starting at the command
    // line's first non-blank character. With no switch at all, only the leading blanks are
    // removed.
    Rest.erase(0, i);
    return out;
}

} // namespace kw
