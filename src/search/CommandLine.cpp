// Command-line parsing into the search form.
#include "search/CommandLine.h"

#include "core/CaseFolding.h"
#include "core/ContentKinds.h"
#include "core/TextCompare.h"
#include "search/SearchTexts.h"

#include <algorithm>

namespace kw {

namespace {

std::u16string Trim(std::u16string_view s) {
    while (!s.empty() && IsWhiteSpaceChar(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsWhiteSpaceChar(s.back()))
        s.remove_suffix(1);
    return std::u16string(s);
}

// Case-insensitive find, 0-based; npos when absent.
std::size_t FindText(std::u16string_view Sub, std::u16string_view S) {
    const std::ptrdiff_t p = PosText(Sub, S);
    return p > 0 ? static_cast<std::size_t>(p - 1) : std::u16string_view::npos;
}

TStringList SplitLines(std::u16string_view Text) {
    TStringList out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= Text.size(); ++i) {
        if (i == Text.size() || Text[i] == u'\n' || Text[i] == u'\r') {
            out.emplace_back(Text.substr(start, i - start));
            if (i + 1 < Text.size() && Text[i] == u'\r' && Text[i + 1] == u'\n') ++i;
            start = i + 1;
        }
    }
    return out;
}

// Pieces between "|", blank ones dropped, at most MaxListPieces kept. Given counts every non-blank
// piece and FirstLeftOut is the first one beyond the limit, so that the caller can say what it cut.
TStringList SplitPieces(std::u16string_view Text, bool TrimPieces, std::size_t& Given,
                        std::u16string& FirstLeftOut) {
    TStringList out;
    Given = 0;
    FirstLeftOut.clear();
    std::size_t start = 0;
    for (std::size_t i = 0; i <= Text.size(); ++i) {
        if (i == Text.size() || Text[i] == u'|') {
            std::u16string piece(Text.substr(start, i - start));
            start = i + 1;
            if (TrimPieces) piece = Trim(piece);
            if (Trim(piece).empty()) continue;
            if (++Given <= MaxListPieces)
                out.push_back(std::move(piece));
            else if (Given == MaxListPieces + 1)
                FirstLeftOut = std::move(piece);
        }
    }
    return out;
}

bool IsAlnum(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
           (c > 127 && LowerChar(c) != UpperChar(c));
}

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

bool IsPositiveWholeNumber(std::u16string_view v) {
    if (v.empty() || v.size() > 9) return false;
    for (char16_t c : v)
        if (c < u'0' || c > u'9') return false;
    long n = 0;
    for (char16_t c : v)
        n = n * 10 + (c - u'0');
    return n > 0;
}

// Where "/" + Name starts a blank-separated piece of Rest outside double quotes, as a whole word: a
// flag must be followed by a blank or the end, an option by anything but a letter or digit.
std::size_t FindOption(std::u16string_view Rest, std::u16string_view Name, bool Flag) {
    bool quoted = false;
    for (std::size_t i = 0; i < Rest.size(); ++i) {
        if (Rest[i] == u'"') quoted = !quoted;
        if (quoted || Rest[i] != u'/' || (i > 0 && !IsBlank(Rest[i - 1]))) continue;
        const std::size_t end = i + 1 + Name.size();
        if (end > Rest.size() || !SameText(Rest.substr(i + 1, Name.size()), Name)) continue;
        if (end == Rest.size() || (Flag ? IsBlank(Rest[end]) : !IsAlnum(Rest[end]))) return i;
    }
    return std::u16string_view::npos;
}

// The blank-separated pieces of Text; blanks inside double quotes do not separate.
TStringList SplitWords(std::u16string_view Text) {
    TStringList out;
    bool quoted = false;
    std::u16string word;
    for (std::size_t i = 0; i <= Text.size(); ++i) {
        if (i == Text.size() || (!quoted && IsBlank(Text[i]))) {
            if (!word.empty()) out.push_back(std::move(word));
            word.clear();
            continue;
        }
        if (Text[i] == u'"') quoted = !quoted;
        word += Text[i];
    }
    return out;
}

bool IsKindLetters(std::u16string_view Word) {
    if (Word.size() < 2 || Word[0] != u'/') return false;
    for (char16_t c : Word.substr(1))
        if (!ContainsText(std::u16string_view(&c, 1), u"KEFD")) return false;
    return true;
}

} // namespace

std::size_t TakeQuotedList(std::u16string& Rest, TStringList& Lines) {
    Lines.clear();
    // A quote that does not start a blank-separated piece belongs to an option value:
    // /From:"c:\my docs" or /From:c:\"my docs".
    const auto q = Rest.find(u'"');
    if (q == std::u16string::npos || (q > 0 && !IsBlank(Rest[q - 1]))) return 0;
    Rest = Trim(std::u16string_view(Rest).substr(q + 1));
    const auto close = Rest.find(u'"');
    if (close == std::u16string::npos) return 0;
    const std::u16string list = Trim(std::u16string_view(Rest).substr(0, close));
    Rest = Trim(std::u16string_view(Rest).substr(close + 1));
    if (list.find(u'|') != std::u16string::npos) {
        std::size_t given = 0;
        std::u16string leftOut;
        Lines = SplitPieces(list, false, given, leftOut);
        return given;
    }
    if (!list.empty()) Lines = SplitLines(list);
    return Lines.size();
}

bool TakeOption(std::u16string& Rest, std::u16string_view Name, std::u16string& Value) {
    Value.clear();
    const std::size_t i = FindOption(Rest, Name, false);
    if (i == std::u16string::npos) return false;
    // One separator character, then the value; blanks before it are passed over, but not onto the
    // next option: "/From: /F" has an empty value.
    std::size_t from = std::min(Rest.size(), i + Name.size() + 2);
    std::size_t j = from;
    while (j < Rest.size() && IsBlank(Rest[j]))
        ++j;
    if (j > from && j < Rest.size() && Rest[j] == u'/') j = from;
    bool quoted = false;
    for (; j < Rest.size() && (quoted || !IsBlank(Rest[j])); ++j) {
        if (Rest[j] == u'"')
            quoted = !quoted;
        else
            Value += Rest[j];
    }
    Rest.erase(i, j - i);
    Value = Trim(Value);
    return true;
}

bool TakeFlag(std::u16string& Rest, std::u16string_view Name, std::u16string_view OtherName) {
    for (std::u16string_view n : {OtherName, Name}) {
        const std::size_t i = FindOption(Rest, n, true);
        if (i != std::u16string::npos) {
            Rest.erase(i, n.size() + 1);
            return true;
        }
    }
    return false;
}

std::u16string UnknownContentKindText(std::u16string_view Word) {
    std::u16string known;
    for (const TContentKind& k : ContentKinds())
        known += (known.empty() ? u"" : u", ") + std::u16string(k.Name);
    return FormatText(
        Translate(u"Unknown content type in /In: {1} (known: {2})", "Kwensa.error-cli-unknown-in"),
        {Word, known});
}

std::u16string UnknownOptionText(std::u16string_view Option) {
    return FormatText(Translate(u"Unknown command-line parameter: {1}", "Kwensa.error-cli-unknown"),
                      {Option});
}

std::u16string ProgramArguments(std::u16string_view Cmd) {
    std::size_t i = 0;
    if (!Cmd.empty() && Cmd[0] == u'"') {
        const auto close = Cmd.find(u'"', 1);
        i = close == std::u16string_view::npos ? Cmd.size() : close + 1;
    }
    while (i < Cmd.size() && !IsBlank(Cmd[i]))
        ++i;
    while (i < Cmd.size() && IsBlank(Cmd[i]))
        ++i;
    return std::u16string(Cmd.substr(i));
}

TCommandLineResult ParseCommandLine(std::u16string_view CmdLine, TSearchForm& Form,
                                    const TCommandLineDefaults& Defaults) {
    TCommandLineResult result;
    std::u16string rest(CmdLine);
    const std::size_t exe = FindText(u".exe\" ", rest);
    if (exe != std::u16string::npos && exe > 0) rest = Trim(std::u16string_view(rest).substr(exe + 5));

    // Options written before the quoted terms count as well ("/F "x""); any other text there is
    // the program path, which the quoted list drops.
    std::u16string before;
    if (const auto q = rest.find(u'"'); q != std::u16string::npos && q > 0 && IsBlank(rest[q - 1]))
        for (const auto& w : SplitWords(std::u16string_view(rest).substr(0, q)))
            if (w.front() == u'/') before += w + u' ';

    TStringList terms;
    const std::size_t givenTerms = TakeQuotedList(rest, terms);
    if (terms.empty()) return result;
    if (givenTerms > terms.size()) result.Notices.push_back({lkSearchTerms, givenTerms, terms.size(), {}});
    // The memo takes the terms trimmed as a whole: outer blanks of the first and last line go.
    std::size_t a = 0;
    while (a < terms.front().size() && IsWhiteSpaceChar(terms.front()[a]))
        ++a;
    terms.front().erase(0, a);
    while (!terms.back().empty() && IsWhiteSpaceChar(terms.back().back()))
        terms.back().pop_back();
    Form.memSearch = terms;
    result.Filled = true;
    TStringList ignore;
    const std::size_t givenIgnore = TakeQuotedList(rest, ignore);
    if (givenIgnore > ignore.size())
        result.Notices.push_back({lkIgnoreTerms, givenIgnore, ignore.size(), {}});
    Form.memIgnore = ignore;

    // Two blanks become one, but not inside a quoted value: "c:\my  docs" keeps its name.
    rest = before + rest;
    std::u16string squeezed;
    bool quoted = false;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        squeezed += rest[i];
        if (rest[i] == u'"') quoted = !quoted;
        if (!quoted && rest[i] == u' ' && i + 1 < rest.size() && rest[i + 1] == u' ') ++i;
    }
    rest = Trim(squeezed);

    Form.rdLogicOr = !TakeFlag(rest, u"A", u"AND");
    result.NoStart = TakeFlag(rest, u"NOSTART", u"NOAUTO");
    while (TakeFlag(rest, u"A", u"AND") || TakeFlag(rest, u"NOSTART", u"NOAUTO")) {
    }
    bool autostart = !result.NoStart;

    // A repeated option counts with its last value.
    std::u16string value;
    auto takeLast = [&](std::u16string_view Name) {
        bool found = false;
        std::u16string v;
        while (TakeOption(rest, Name, v)) {
            found = true;
            value = v;
        }
        if (!found) value.clear();
        return found;
    };
    takeLast(u"timeout");
    if (IsPositiveWholeNumber(value)) Form.edtMaxSeconds = value;
    takeLast(u"max");
    if (IsPositiveWholeNumber(value)) Form.edtMaxResults = value;

    Form.chkFileSearchBySize = false;
    takeLast(u"size");
    if (!value.empty()) {
        Form.chkFileSearchBySize = true;
        if (value.front() == u'>' || value.back() == u'+')
            Form.rdFileSearchBySize = scLarger;
        else if (value.front() == u'<')
            Form.rdFileSearchBySize = scSmaller;
        else
            Form.rdFileSearchBySize = scEqual;
        std::size_t from = 0, to = value.size();
        while (from < to && !IsAlnum(value[from]))
            ++from;
        while (to > from && !IsAlnum(value[to - 1]))
            --to;
        Form.edtFileSize = value.substr(from, to - from);
        bool err = false;
        ParseSizeText(Form.edtFileSize, err);
        if (err) autostart = false;
    }

    // /In: names kinds apart by anything but letters and digits ("zip|rar", "doc,eml"); a kind's
    // extension names the kind. A word that names none is refused rather than passed over, so that
    // a typing error cannot make a search look into less than was asked.
    takeLast(u"in");
    for (const TContentKind& k : ContentKinds())
        Form.*k.Box = false;
    for (std::size_t i = 0; i < value.size();) {
        if (!IsAlnum(value[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < value.size() && IsAlnum(value[end]))
            ++end;
        const std::u16string word = value.substr(i, end - i);
        if (const TContentKind* k = ContentKindNamed(word))
            Form.*k->Box = true;
        else
            result.UnknownContentKinds.push_back(word);
        i = end;
    }
    if (!result.UnknownContentKinds.empty()) autostart = false;

    auto paths = [&](std::u16string_view Name, TStringList& Memo, const std::function<TStringList()>& Def,
                     TLimitKind Kind) {
        takeLast(Name);
        for (auto& c : value)
            if (c == u';') c = u'|';
        if (value.size() < 2) {
            Memo = Def ? Def() : TStringList{};
            return;
        }
        std::size_t given = 0;
        std::u16string leftOut;
        Memo = SplitPieces(value, true, given, leftOut);
        if (given > Memo.size()) result.Notices.push_back({Kind, given, Memo.size(), leftOut});
    };
    paths(u"from", Form.memSources, Defaults.Sources, lkStartPaths);
    paths(u"not", Form.memExclude, Defaults.Excludes, lkExcludePaths);

    // Kind letters count only as a whole option: "/Debug" is no "/D".
    bool anyKind = false;
    Form.chkKeys = Form.chkEntries = Form.chkFolders = Form.chkFiles = false;
    for (const auto& w : SplitWords(rest)) {
        if (!IsKindLetters(w)) {
            result.UnknownOptions.push_back(w);
            continue;
        }
        anyKind = true;
        Form.chkKeys = Form.chkKeys || ContainsText(u"K", w);
        Form.chkEntries = Form.chkEntries || ContainsText(u"E", w);
        Form.chkFolders = Form.chkFolders || ContainsText(u"D", w);
        Form.chkFiles = Form.chkFiles || ContainsText(u"F", w);
    }
    if (!anyKind) Form.chkKeys = Form.chkEntries = Form.chkFolders = Form.chkFiles = true;
    result.AutoStart = !Form.memSearch.empty() &&
                       (Form.chkKeys || Form.chkEntries || Form.chkFolders || Form.chkFiles) && autostart;
    return result;
}

} // namespace kw
