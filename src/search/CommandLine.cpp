// Command-line parsing into the search form.
#include "search/CommandLine.h"

#include "core/CaseFolding.h"
#include "core/TextCompare.h"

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

TStringList SplitPieces(std::u16string_view Text, bool TrimPieces) {
    TStringList out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= Text.size() && out.size() < 1024; ++i) {
        if (i == Text.size() || Text[i] == u'|') {
            std::u16string piece(Text.substr(start, i - start));
            if (TrimPieces) piece = Trim(piece);
            if (!Trim(piece).empty()) out.push_back(std::move(piece));
            start = i + 1;
        }
    }
    return out;
}

bool IsAlnum(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
           (c > 127 && LowerChar(c) != UpperChar(c));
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

} // namespace

void TakeQuotedList(std::u16string& Rest, TStringList& Lines) {
    Lines.clear();
    const auto q = Rest.find(u'"');
    if (q == std::u16string::npos || (q > 0 && (Rest[q - 1] == u':' || Rest[q - 1] == u'='))) return;
    Rest = Trim(std::u16string_view(Rest).substr(q + 1));
    const auto close = Rest.find(u'"');
    if (close == std::u16string::npos) return;
    const std::u16string list = Trim(std::u16string_view(Rest).substr(0, close));
    Rest = Trim(std::u16string_view(Rest).substr(close + 1));
    if (list.find(u'|') != std::u16string::npos)
        Lines = SplitPieces(list, false);
    else if (!list.empty())
        Lines = SplitLines(list);
}

void TakeOption(std::u16string& Rest, std::u16string_view Name, std::u16string& Value) {
    Value.clear();
    std::u16string option(1, u'/');
    option.append(Name);
    const std::size_t i = FindText(option, Rest);
    if (i == std::u16string::npos) return;
    const std::size_t from = std::min(Rest.size(), i + Name.size() + 2);
    Value = Trim(std::u16string_view(Rest).substr(from));
    const auto blank = Value.find(u' ');
    if (blank != std::u16string::npos) Value.resize(blank);
    Rest.erase(i, std::min(Rest.size() - i, Name.size() + 2 + Value.size()));
    std::size_t a = 0, b = Value.size();
    while (a < b && (Value[a] == u' ' || Value[a] == u'"'))
        ++a;
    while (b > a && (Value[b - 1] == u' ' || Value[b - 1] == u'"'))
        --b;
    Value = Value.substr(a, b - a);
}

bool TakeFlag(std::u16string& Rest, std::u16string_view Name, std::u16string_view OtherName) {
    const std::u16string padded = Rest + u" ";
    for (std::u16string_view n : {OtherName, Name}) {
        std::u16string flag(1, u'/');
        flag.append(n);
        std::u16string spaced = flag;
        spaced.push_back(u' ');
        const std::size_t i = FindText(spaced, padded);
        if (i != std::u16string::npos) {
            Rest.erase(i, std::min(Rest.size() - i, flag.size()));
            return true;
        }
    }
    return false;
}

TCommandLineResult ParseCommandLine(std::u16string_view CmdLine, TSearchForm& Form,
                                    const TCommandLineDefaults& Defaults) {
    TCommandLineResult result;
    std::u16string rest(CmdLine);
    const std::size_t exe = FindText(u".exe\" ", rest);
    if (exe != std::u16string::npos && exe > 0) rest = Trim(std::u16string_view(rest).substr(exe + 5));

    TStringList terms;
    TakeQuotedList(rest, terms);
    if (terms.empty()) return result;
    // The memo takes the terms trimmed as a whole: outer blanks of the first and last line go.
    if (!terms.empty()) {
        std::size_t a = 0;
        while (a < terms.front().size() && IsWhiteSpaceChar(terms.front()[a]))
            ++a;
        terms.front().erase(0, a);
        while (!terms.back().empty() && IsWhiteSpaceChar(terms.back().back()))
            terms.back().pop_back();
    }
    Form.memSearch = terms;
    result.Filled = true;
    TStringList ignore;
    TakeQuotedList(rest, ignore);
    Form.memIgnore = ignore;

    std::u16string squeezed;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        squeezed += rest[i];
        if (rest[i] == u' ' && i + 1 < rest.size() && rest[i + 1] == u' ') ++i;
    }
    rest = Trim(squeezed);

    Form.rdLogicOr = !TakeFlag(rest, u"A", u"AND");
    result.NoStart = TakeFlag(rest, u"NOSTART", u"NOAUTO");
    bool autostart = !result.NoStart;

    std::u16string value;
    TakeOption(rest, u"timeout", value);
    if (IsPositiveWholeNumber(value)) Form.edtMaxSeconds = value;
    TakeOption(rest, u"max", value);
    if (IsPositiveWholeNumber(value)) Form.edtMaxResults = value;

    Form.chkFileSearchBySize = false;
    TakeOption(rest, u"size", value);
    if (!value.empty()) {
        Form.chkFileSearchBySize = true;
        if (value.front() == u'>' || value.back() == u'+')
            Form.rdFileSearchBySize = scLarger;
        else if (value.front() == u'<')
            Form.rdFileSearchBySize = scSmaller;
        else
            Form.rdFileSearchBySize = scEqual;
        std::size_t a = 0, b = value.size();
        while (a < b && !IsAlnum(value[a]))
            ++a;
        while (b > a && !IsAlnum(value[b - 1]))
            --b;
        Form.edtFileSize = value.substr(a, b - a);
        bool err = false;
        ParseSizeText(Form.edtFileSize, err);
        if (err) autostart = false;
    }

    TakeOption(rest, u"in", value);
    Form.chkContentZip = ContainsText(u"zip", value);
    Form.chkContentRar = ContainsText(u"rar", value);
    Form.chkContentTxt = ContainsText(u"txt", value);
    Form.chkContentDoc = ContainsText(u"doc", value);
    Form.chkContentOdt = ContainsText(u"odt", value);
    Form.chkContentPdf = ContainsText(u"pdf", value);
    Form.chkContentEpub = ContainsText(u"epub", value);

    auto paths = [&](std::u16string_view Name, TStringList& Memo, const std::function<TStringList()>& Def) {
        TakeOption(rest, Name, value);
        for (auto& c : value)
            if (c == u';') c = u'|';
        if (value.size() < 2)
            Memo = Def ? Def() : TStringList{};
        else
            Memo = SplitPieces(value, true);
    };
    paths(u"from", Form.memSources, Defaults.Sources);
    paths(u"not", Form.memExclude, Defaults.Excludes);

    const auto slash = rest.find(u'/');
    if (slash == std::u16string::npos) {
        Form.chkKeys = Form.chkEntries = Form.chkFolders = Form.chkFiles = true;
    } else {
        const std::u16string letters = Trim(std::u16string_view(rest).substr(slash + 1, 8));
        Form.chkKeys = ContainsText(u"K", letters);
        Form.chkEntries = ContainsText(u"E", letters);
        Form.chkFolders = ContainsText(u"D", letters);
        Form.chkFiles = ContainsText(u"F", letters);
    }
    result.AutoStart = !Form.memSearch.empty() &&
                       (Form.chkKeys || Form.chkEntries || Form.chkFolders || Form.chkFiles) && autostart;
    return result;
}

} // namespace kw
