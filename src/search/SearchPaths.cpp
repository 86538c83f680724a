// Size texts, term lists, path lists and path syntax of a search request.
#include "search/SearchPaths.h"

#include "core/CaseFolding.h"
#include "core/TextCompare.h"
#include "matching/TermMatchers.h"
#include "search/SearchTexts.h"

#include <algorithm>
#include <cstdlib>

namespace kw {

namespace {

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}
bool IsLetter(char16_t c) {
    // A non-ASCII character counts as a letter only when its lower and upper case differ, so
    // characters from caseless scripts do not.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c > 127 && LowerChar(c) != UpperChar(c));
}
bool IsLetterOrDigit(char16_t c) {
    return IsDigit(c) || IsLetter(c);
}

// Drops characters from both ends while keep rejects them; the result is a view into the caller's
// text.
template <typename Pred> std::u16string_view StripEnds(std::u16string_view s, Pred keep) {
    while (!s.empty() && !keep(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && !keep(s.back()))
        s.remove_suffix(1);
    return s;
}

std::u16string_view TrimView(std::u16string_view s) {
    while (!s.empty() && IsWhiteSpaceChar(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsWhiteSpaceChar(s.back()))
        s.remove_suffix(1);
    return s;
}

bool IsBlankText(std::u16string_view s) {
    return TrimView(s).empty();
}

// A function-local static holds an optional override of the environment lookup; it is empty until
// SetEnvironmentLookup is called.
std::function<std::u16string(std::u16string_view)>& EnvLookup() {
    static std::function<std::u16string(std::u16string_view)> fn;
    return fn;
}

std::u16string Count(std::uint64_t n) {
    return IntToText(static_cast<long long>(n));
}

} // namespace

// A kind outside the listed cases yields an empty string.
std::u16string LimitNoticeText(const TLimitNotice& N) {
    switch (N.Kind) {
    case lkSearchTerms:
        return FormatText(
            Translate(u"Only the first {1} of {2} search terms are used.", "Kwensa.log-limit-terms"),
            {Count(N.Used), Count(N.Given)});
    case lkIgnoreTerms:
        return FormatText(
            Translate(u"Only the first {1} of {2} ignore terms are used.", "Kwensa.log-limit-ignore"),
            {Count(N.Used), Count(N.Given)});
    case lkStartPaths:
        return FormatText(
            Translate(u"Only the first {1} of {2} start paths are searched; not searched from: {3}",
                      "Kwensa.log-limit-sources"),
            {Count(N.Used), Count(N.Given), N.Item});
    case lkExcludePaths:
        return FormatText(
            Translate(u"Only the first {1} of {2} exclude paths are used; not excluded from: {3}",
                      "Kwensa.log-limit-excludes"),
            {Count(N.Used), Count(N.Given), N.Item});
    case lkResultLimit:
        return FormatText(Translate(u"The result limit {1} is above the largest allowed; {2} is used.",
                                    "Kwensa.log-limit-results"),
                          {Count(N.Given), Count(N.Used)});
    case lkMissingPath:
        return FormatText(Translate(u"Start path not found: {1}", "Kwensa.log-missing-source"), {N.Item});
    }
    return {};
}

// An optional sign and at most 18 characters keep the value within long long; any other text gives
// DefaultResultLimit. For example, "+250" gives 250, while "12a", "-" and "" all give the default.
int ReadResultLimit(std::u16string_view Text, TLimitNotices& Notices) {
    const std::u16string_view t = TrimView(Text);
    std::size_t i = t.empty() || (t[0] != u'-' && t[0] != u'+') ? 0 : 1;
    if (i >= t.size() || t.size() > 18) return DefaultResultLimit;
    long long v = 0;
    for (; i < t.size(); ++i) {
        if (!IsDigit(t[i])) return DefaultResultLimit;
        v = v * 10 + (t[i] - u'0');
    }
    if (t[0] == u'-') v = -v;
    // Negative values pass through unchanged; only a value above MaxResultLimit is capped, and a
    // notice records the given and used numbers.
    if (v <= MaxResultLimit) return static_cast<int>(v);
    Notices.push_back({lkResultLimit, static_cast<std::uint64_t>(v), MaxResultLimit, {}});
    return MaxResultLimit;
}

// Non-alphanumeric characters are stripped from both ends. The number and unit are split at the
// first space or at a trailing "b"/"B"; without either, the text is a plain byte count. For
// example, "5 MB" gives 5 << 20 = 5242880 and "100KB" gives 102400, while "1.5 GB" is an error
// because '.' is not a digit.
std::uint64_t ParseSizeText(std::u16string_view Text, bool& Error) {
    Error = false;
    const std::u16string_view t = StripEnds(Text, IsLetterOrDigit);
    if (t.empty()) {
        Error = true;
        return 0;
    }
    std::u16string unit, number;
    const auto blank = t.find(u' ');
    if (blank != std::u16string_view::npos) {
        // The unit is read from at most 8 characters after the space.
        unit = TrimLower(t.substr(blank + 1, 8));
        number = std::u16string(TrimView(t.substr(0, blank)));
    } else if (t.back() == u'b' || t.back() == u'B') {
        // Without a space, the unit is the letters among the last two characters and the number is
        // the text with the non-digits stripped from its ends.
        unit = LowerCase(StripEnds(t.substr(t.size() >= 2 ? t.size() - 2 : 0), IsLetter));
        number = std::u16string(StripEnds(t, IsDigit));
    } else {
        number = std::u16string(t);
    }
    std::uint64_t value = 0;
    bool readable = !number.empty();
    for (char16_t c : number) {
        // Parsing stops before value * 10 + 9 could exceed UINT64_MAX, so an overlong number is
        // reported as an error instead of wrapping.
        if (!IsDigit(c) || value > (UINT64_MAX - 9) / 10) {
            readable = false;
            break;
        }
        value = value * 10 + static_cast<unsigned>(c - u'0');
    }
    if (!readable) {
        value = 0;
        if (number != u"0") {
            Error = true;
            return 0;
        }
    }
    int shift = 0;
    if (unit.empty())
        shift = 0;
    else if (unit == u"kb")
        shift = 10;
    else if (unit == u"mb")
        shift = 20;
    else if (unit == u"gb")
        shift = 30;
    else if (unit == u"tb")
        shift = 40;
    else {
        Error = true;
        return 0;
    }
    // The value must still fit after the shift; for example, any value above UINT64_MAX >> 40 with
    // "tb" is an error.
    if (shift > 0 && value > (UINT64_MAX >> shift)) {
        Error = true;
        return 0;
    }
    return value << shift;
}

// Sorts by a lowercase key with a stable sort and keeps the first of each case-insensitive
// duplicate with its own case; for example, "B", "a", "b" become "a", "B".
void SortUniqueText(TStringList& List) {
    std::vector<std::pair<std::u16string, std::u16string>> keyed;
    keyed.reserve(List.size());
    for (auto& s : List)
        keyed.emplace_back(LowerCase(s), std::move(s));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    List.clear();
    for (std::size_t i = 0; i < keyed.size(); ++i)
        if (i == 0 || keyed[i].first != keyed[i - 1].first) List.push_back(std::move(keyed[i].second));
}

// Terms containing a backslash, regex terms and mask terms are kept verbatim. A single plain term
// is also kept as given; with two or more plain terms, blank ones are dropped, the rest are
// lowercased, and any word containing another word is removed. For example, "Report", "rep",
// "Annual" become "annual", "rep".
void PrepareTermList(TStringList& Terms) {
    TStringList result, rest;
    for (auto& t : Terms) {
        if (t.find(u'\\') != std::u16string::npos || IsRegExTerm(t) || IsMaskTerm(t))
            result.push_back(t);
        else
            rest.push_back(t);
    }
    if (rest.size() == 1) {
        result.push_back(rest.front());
    } else if (rest.size() > 1) {
        TStringList words;
        for (auto& t : rest)
            if (!IsBlankText(t)) words.push_back(LowerCase(t));
        for (std::size_t i = 0; i < words.size(); ++i) {
            const std::u16string t = words[i];
            for (std::size_t j = 0; j < words.size();) {
                // Identical words are not erased here; SortUniqueText removes them afterwards.
                if (words[j] != t && words[j].find(t) != std::u16string::npos) {
                    words.erase(words.begin() + static_cast<std::ptrdiff_t>(j));
                    // Erasing a word before index i shifts the list, so i is moved back to keep
                    // pointing at the same word t.
                    if (j < i) --i;
                } else {
                    ++j;
                }
            }
        }
        result.insert(result.end(), words.begin(), words.end());
    }
    SortUniqueText(result);
    Terms = std::move(result);
}

// An empty function restores the lookup through getenv.
void SetEnvironmentLookup(std::function<std::u16string(std::u16string_view)> Lookup) {
    EnvLookup() = std::move(Lookup);
}

// Only the first %NAME% pair is expanded. A lone '%' or an empty "%%" returns the text unchanged,
// and an unknown name expands to nothing; for example, "a%X%b" with X unset becomes "ab".
std::u16string ExpandEnvVar(std::u16string_view Text) {
    const auto a = Text.find(u'%');
    if (a == std::u16string_view::npos) return std::u16string(Text);
    const auto b = Text.find(u'%', a + 1);
    if (b == std::u16string_view::npos || b == a + 1) return std::u16string(Text);
    const std::u16string_view name = Text.substr(a + 1, b - a - 1);
    std::u16string value;
    if (EnvLookup()) {
        value = EnvLookup()(name);
    } else if (const char* v = std::getenv(Utf16ToUtf8(name).c_str())) {
        value = Utf8ToUtf16(v);
    }
    return std::u16string(Text.substr(0, a)) + value + std::u16string(Text.substr(b + 1));
}

std::u16string PathWithSlashLower(std::u16string_view p) {
    std::u16string s = TrimLower(p);
    if (s.empty() || s.back() != u'\\') s += u'\\';
    return s;
}

// Every line, even a blank one, becomes at least "\"; for example, "  \"C:\\Data\"  " becomes
// "c:\data\". The list is then sorted without case-insensitive duplicates.
void NormalizePathList(TStringList& Paths) {
    for (auto& line : Paths) {
        std::u16string s = TrimLower(ExpandEnvVar(line));
        std::size_t a = 0, b = s.size();
        while (a < b && s[a] == u'"')
            ++a;
        while (b > a && s[b - 1] == u'"')
            --b;
        s = s.substr(a, b - a);
        if (s.empty() || s.back() != u'\\') s += u'\\';
        line = std::move(s);
    }
    SortUniqueText(Paths);
}

// Entries of two characters or fewer, such as the lone "\" left by a blank line, are dropped.
// Variables are expanded, and doubled backslashes are collapsed unless the path begins with one.
// Finally, any path that starts with another listed path is removed.
void ReducePathList(TStringList& Paths) {
    TStringList kept;
    for (const auto& line : Paths) {
        std::u16string s = TrimLower(line);
        if (s.size() <= 2) continue;
        s = ExpandEnvVar(s);
        if (s.rfind(u"\\\\", 0) != 0) {
            std::size_t pos;
            while ((pos = s.find(u"\\\\")) != std::u16string::npos)
                s.erase(pos, 1);
        }
        if (s.size() > 2) kept.push_back(std::move(s));
    }
    for (bool changed = true; changed;) {
        changed = false;
        // After each erase the scan restarts from the beginning because indices have shifted.
        // Since every path ends in a backslash, "c:\data\sub\" is removed under "c:\data\", while
        // "c:\database\" is not.
        for (std::size_t i = 0; i < kept.size() && !changed; ++i)
            for (std::size_t j = 0; j < kept.size(); ++j)
                if (i != j && kept[i].rfind(kept[j], 0) == 0) {
                    kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
                    changed = true;
                    break;
                }
    }
    Paths = std::move(kept);
}

int CountFileSystemSources(const TStringList& Paths) {
    int n = 0;
    for (const auto& p : Paths)
        if (p.size() > 2 && (p[1] == u':' || p[1] == u'\\')) ++n;
    return n;
}

int CountRegistrySources(const TStringList& Paths) {
    int n = 0;
    for (const auto& p : Paths)
        if (StartsText(u"hkey_", p)) ++n;
    return n;
}

// Requires "x:\" with an ASCII drive letter and rejects a second '\' or ':' right after the root,
// control characters, the characters " * / : ? |, a backslash after a space or another backslash,
// and inner "." or ".." segments.
bool IsValidLocalPath(std::u16string_view p) {
    if (p.size() < 3 || p[1] != u':' || p[2] != u'\\') return false;
    if (p.size() > 3 && (p[3] == u'\\' || p[3] == u':')) return false;
    const char16_t d = LowerChar(p[0]);
    if (d < u'a' || d > u'z') return false;
    for (std::size_t i = 3; i < p.size(); ++i) {
        const char16_t c = p[i];
        if (c < 32 || c == u'"' || c == u'*' || c == u'/' || c == u':' || c == u'?' || c == u'|')
            return false;
        if (c == u'\\' && (p[i - 1] == u' ' || p[i - 1] == u'\\')) return false;
    }
    return p.find(u"\\.\\") == std::u16string_view::npos && p.find(u"\\..\\") == std::u16string_view::npos;
}

bool IsValidFilePathOrUNC(std::u16string_view p) {
    if (p.size() >= 2 && p[0] == u'\\' && p[1] == u'\\')
        return IsValidLocalPath(u"c:\\" + std::u16string(p.substr(2)));
    return IsValidLocalPath(p);
}

bool IsRegistryRootName(std::u16string_view s) {
    return SameText(s, u"hkey_local_machine") || SameText(s, u"hkey_current_user") ||
           SameText(s, u"hkey_users") || SameText(s, u"hkey_classes_root");
}

bool IsValidRegistryPath(std::u16string_view p) {
    if (p.size() <= 7 || p[4] != u'_') return false;
    const auto slash = p.find(u'\\');
    if (slash == std::u16string_view::npos || slash + 1 < 10 || slash + 1 > 32) return false;
    if (!IsRegistryRootName(p.substr(0, slash))) return false;
    std::u16string_view first = p.substr(slash + 1, 32);
    first = first.substr(0, first.find(u'\\'));
    if (IsRegistryRootName(first)) return false;
    std::u16string_view scan = p;
    const auto sep = p.find(u"\\ :");
    if (sep != std::u16string_view::npos && sep + 1 >= 6) {
        const char16_t before = p[sep - 1];
        if (before == u'\\' || before == u' ') return false;
        scan = p.substr(0, sep);
    }
    for (std::size_t i = 3; i < scan.size(); ++i) {
        const char16_t c = scan[i];
        // Control characters other than tab are rejected, as is a backslash after a space or
        // another backslash.
        if (c < 32 && c != u'\t') return false;
        if (c == u'\\' && (scan[i - 1] == u' ' || scan[i - 1] == u'\\')) return false;
    }
    return true;
}

bool IsValidSourcePath(std::u16string_view p) {
    if (p.size() < 3) return false;
    // Text with neither ':' nor '\' as its second character is treated as a registry path and must
    // have '_' as its fifth character; everything else goes to the local-path check.
    if (p[1] != u':' && p[1] != u'\\') return p.size() >= 5 && p[4] == u'_' && IsValidRegistryPath(p);
    return IsValidLocalPath(p);
}

} // namespace kw
