// Filter pass tests and sort orders of the results page.
#include "results/ResultFilters.h"

#include "core/CaseFolding.h"
#include "core/TextCompare.h"
#include "matching/TermMatchers.h"
#include "results/LogicalCompare.h"

#include <algorithm>
#include <cstring>

namespace kw {

namespace {

bool IsBlankLine(std::u16string_view Line) {
    for (char16_t c : Line)
        if (!IsWhiteSpaceChar(c)) return false;
    return true;
}

// Equal units are equal bytes: the library's byte comparison is much faster than a loop over
// 16-bit units, and paths of one search share long beginnings.
bool SameUnits(const char16_t* a, const char16_t* b, std::size_t n) {
    return n == 0 || std::memcmp(a, b, n * sizeof(char16_t)) == 0;
}

bool StartsWith(std::u16string_view s, std::u16string_view prefix) {
    return s.size() >= prefix.size() && SameUnits(s.data(), prefix.data(), prefix.size());
}

bool EndsWith(std::u16string_view s, std::u16string_view suffix) {
    return s.size() >= suffix.size() &&
           SameUnits(s.data() + s.size() - suffix.size(), suffix.data(), suffix.size());
}

} // namespace

std::vector<std::u16string> SplitBoxLines(std::u16string_view Text) {
    std::vector<std::u16string> lines;
    if (Text.empty()) return lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] != u'\r' && Text[i] != u'\n') continue;
        lines.emplace_back(Text.substr(start, i - start));
        if (Text[i] == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    // A final line break ends the last line; it does not start an empty one.
    if (start < Text.size()) lines.emplace_back(Text.substr(start));
    return lines;
}

TPreparedFilters::TPreparedFilters(const TResultFilters& Filters) : F(Filters) {
    for (const std::u16string& line : F.IgnoreLines) {
        if (IsBlankLine(line)) continue;
        // Used as typed: the blanks around a term are part of it.
        const std::u16string lower = LowerCase(line);
        if (IsMaskTerm(line)) {
            // The commonest mask, "*.ext" (what "Ignore this item's type" adds), matches exactly
            // the texts that end with what follows the stars: tested as that, without the
            // matcher's walk over every position of the path.
            const std::size_t plain = lower.find_first_not_of(u'*');
            if (plain != 0 && (plain == std::u16string::npos ||
                               lower.find_first_of(u"*?[", plain) == std::u16string::npos)) {
                FIgnoreEnds.push_back(plain == std::u16string::npos ? std::u16string() : lower.substr(plain));
                continue;
            }
            try {
                FMasks.emplace_back(TMask(lower));
            } catch (const EMaskError&) {
                FMasks.emplace_back(std::nullopt); // an invalid mask hides nothing
            }
        } else {
            FIgnoreText.push_back(lower);
        }
    }
    for (const std::u16string& line : F.ExcludeLines)
        if (!IsBlankLine(line)) FExclude.push_back(LowerCase(line));
}

bool TPreparedFilters::ItemPassesFilters(const TKwensaListItemInternal& Row) const {
    const TListItemType type = UI_Helper_GetItemType(Row.RefData);
    switch (type) {
    case itFile:
        if (!F.chkFilterShowFiles) return false;
        break;
    case itFolder:
        if (!F.chkFilterShowFolders) return false;
        break;
    case itEntry:
        if (!F.chkFilterShowEntries) return false;
        break;
    case itKey:
        if (!F.chkFilterShowKeys) return false;
        break;
    default:
        break;
    }
    const std::u16string_view full = Row.LowerFullPath();
    for (const std::u16string& end : FIgnoreEnds)
        if (EndsWith(full, end)) return false;
    for (const auto& mask : FMasks)
        if (mask && mask->Matches(full)) return false;
    for (const std::u16string& text : FIgnoreText)
        if (full.find(text) != std::u16string_view::npos) return false;
    const std::u16string_view path = Row.LowerPath();
    for (const std::u16string& line : FExclude) {
        if (StartsWith(path, line)) return false;
        // "Ignore this item" puts a file's or an entry's own full path here; a folder or key line
        // keeps hiding only what lies below it.
        if ((type == itFile || type == itEntry) && full.size() == line.size() && StartsWith(full, line))
            return false;
    }
    return true;
}

namespace {

int Logical(const TLogicalKey& a, const TLogicalKey& b, TLogicalCompareFn Fn) {
    if (!Fn) return LogicalCompare(a, b);
    const auto join = [](const TLogicalKey& k) {
        std::u16string s;
        for (int i = 0; i < k.Count; ++i) {
            if (i > 0) s += u':';
            s += k.Parts[i];
        }
        return s;
    };
    return Fn(join(a), join(b));
}

int CompareName(const TKwensaListItem& a, const TKwensaListItem& b, TLogicalCompareFn Fn) {
    return Logical(TLogicalKey{{a.Name, a.Path}, 2}, TLogicalKey{{b.Name, b.Path}, 2}, Fn);
}

int ComparePath(const TKwensaListItem& a, const TKwensaListItem& b, TLogicalCompareFn Fn) {
    return Logical(TLogicalKey{{a.Path, a.Name}, 2}, TLogicalKey{{b.Path, b.Name}, 2}, Fn);
}

int CompareSize(const TKwensaListItem& a, const TKwensaListItem& b, TLogicalCompareFn Fn) {
    if (a.SizeInt == b.SizeInt) return CompareName(a, b, Fn);
    return a.SizeInt < b.SizeInt ? 1 : -1;
}

bool IsFileGroup(std::int32_t Type) {
    return Type == itFile || Type == itFolder;
}

// The text of 10 - type, which puts entries before keys and folders before files.
std::u16string_view TypeRankText(std::int32_t Type) {
    static const std::u16string_view texts[] = {u"10", u"9", u"8", u"7", u"6"};
    return Type >= 0 && Type <= 4 ? texts[Type] : std::u16string_view(u"10");
}

int CompareType(const TKwensaListItem& a, const TKwensaListItem& b, TLogicalCompareFn Fn) {
    const bool sameGroup = a.ItemTypeInt == b.ItemTypeInt ||
                           (IsFileGroup(a.ItemTypeInt) && IsFileGroup(b.ItemTypeInt)) ||
                           (!IsFileGroup(a.ItemTypeInt) && !IsFileGroup(b.ItemTypeInt) &&
                            a.ItemTypeInt != itNone && b.ItemTypeInt != itNone);
    if (!sameGroup) return IsFileGroup(a.ItemTypeInt) ? 1 : -1;
    return Logical(TLogicalKey{{TypeRankText(a.ItemTypeInt), a.Name, a.Path}, 3},
                   TLogicalKey{{TypeRankText(b.ItemTypeInt), b.Name, b.Path}, 3}, Fn);
}

// The number TypeRankText writes.
int TypeRank(std::int32_t Type) {
    return Type >= 0 && Type <= 4 ? 10 - Type : 10;
}

} // namespace

bool ResultSortByPath(TSortOption Option) {
    return Option == sortPath1 || Option == sortPath2;
}

bool ResultSortDescending(TSortOption Option) {
    return Option == sortName2 || Option == sortPath2 || Option == sortSize2 || Option == sortType2;
}

std::uint64_t ResultSortMajor(const TKwensaListItem& Item, TSortOption Option) {
    switch (Option) {
    case sortSize1:
    case sortSize2:
        return ~Item.SizeInt; // largest first
    case sortType1:
    case sortType2: {
        // CompareType's groups: the registry group (entries, keys and unknown types) before
        // folders and files, each by the number TypeRankText writes, which the logical order
        // reads by value. A row without a type sorts before all; CompareType sets it before files
        // and folders and answers either way against registry rows.
        const std::int32_t t = Item.ItemTypeInt;
        if (t == itNone) return 0;
        return (IsFileGroup(t) ? 0x100u : 0u) + static_cast<std::uint64_t>(TypeRank(t));
    }
    default:
        return 0;
    }
}

void AppendResultSortText(std::u16string& Out, const TKwensaListItem& Item, TSortOption Option) {
    if (Option == sortType1 || Option == sortType2) {
        Out += TypeRankText(Item.ItemTypeInt);
        Out += u':';
    }
    const bool byPath = ResultSortByPath(Option);
    Out += byPath ? Item.Path : Item.Name;
    Out += u':';
    Out += byPath ? Item.Name : Item.Path;
}

void SetResultSortKey(TResultSortEntry& Entry, std::u16string_view Key) {
    Entry.Key = Key.data();
    Entry.KeyLength = Key.size();
    std::size_t i = 0;
    for (std::uint64_t& word : Entry.Prefix) {
        word = 0;
        for (int u = 0; u < 4; ++u, ++i)
            word = (word << 16) | (i < Key.size() ? Key[i] : LogicalSortKeyPad);
    }
}

int ResultSortEntryCompare(const TResultSortEntry& a, const TResultSortEntry& b) {
    if (a.Major != b.Major) return a.Major < b.Major ? -1 : 1;
    for (int w = 0; w < TResultSortEntry::PrefixWords; ++w)
        if (a.Prefix[w] != b.Prefix[w]) return a.Prefix[w] < b.Prefix[w] ? -1 : 1;
    // Equal prefixes hold the same units as far as they go, and a key that ends inside them ends
    // at the same place in the other, since no key has the pad where another has ended. One that
    // ends just where they end may still be shorter than the other.
    constexpr std::size_t seen = 4 * TResultSortEntry::PrefixWords;
    const std::size_t from = std::min({seen, a.KeyLength, b.KeyLength});
    return CompareLogicalSortKeys(std::u16string_view(a.Key + from, a.KeyLength - from),
                                  std::u16string_view(b.Key + from, b.KeyLength - from));
}

int ResultListCompare(const TKwensaListItem& Item1, const TKwensaListItem& Item2, TSortOption Option,
                      TLogicalCompareFn Fn) {
    switch (Option) {
    case sortName1:
        return CompareName(Item1, Item2, Fn);
    case sortName2:
        return -CompareName(Item1, Item2, Fn);
    case sortPath1:
        return ComparePath(Item1, Item2, Fn);
    case sortPath2:
        return -ComparePath(Item1, Item2, Fn);
    case sortSize1:
        return CompareSize(Item1, Item2, Fn);
    case sortSize2:
        return -CompareSize(Item1, Item2, Fn);
    case sortType1:
        return CompareType(Item1, Item2, Fn);
    case sortType2:
        return -CompareType(Item1, Item2, Fn);
    default:
        return 0;
    }
}

std::optional<TSortOption> SortOptionFromName(std::u16string_view Name) {
    static const struct {
        std::u16string_view Name;
        TSortOption Option;
    } names[] = {
        {u"name", sortName1}, {u"name-desc", sortName2}, {u"path", sortPath1}, {u"path-desc", sortPath2},
        {u"size", sortSize2}, {u"size-desc", sortSize1}, {u"type", sortType1}, {u"type-desc", sortType2},
    };
    const std::u16string lower = TrimLower(Name);
    for (const auto& n : names)
        if (lower == n.Name) return n.Option;
    return std::nullopt;
}

} // namespace kw
