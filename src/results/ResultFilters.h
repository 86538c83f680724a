// The main window's side of the results list: which rows the type boxes, the ignore terms and the
// excluded paths hide, and the sort orders of the results page.
#pragma once

#include "matching/Mask.h"
#include "results/KwensaList.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kw {

// The filter boxes of the results page and the two request boxes the next search will use.
struct TResultFilters {
    bool chkFilterShowFolders = true, chkFilterShowFiles = true, chkFilterShowEntries = true,
         chkFilterShowKeys = true;
    std::vector<std::u16string> IgnoreLines;  // memIgnore, one term per line
    std::vector<std::u16string> ExcludeLines; // memExclude, one path per line

    bool AllTypesShown() const {
        return chkFilterShowFolders && chkFilterShowFiles && chkFilterShowEntries && chkFilterShowKeys;
    }
};

// The lines of a box's text (CR LF, LF or CR), empty lines included.
std::vector<std::u16string> SplitBoxLines(std::u16string_view Text);

// The filters made ready for one pass over every row: masks compiled, texts lower-cased.
class TPreparedFilters {
public:
    explicit TPreparedFilters(const TResultFilters& Filters);
    bool ItemPassesFilters(const TKwensaListItemInternal& Row) const;

private:
    const TResultFilters& F;
    std::vector<std::u16string> FIgnoreText;  // lower-cased substrings
    std::vector<std::optional<TMask>> FMasks; // lower-cased masks; none when invalid
    std::vector<std::u16string> FIgnoreEnds;  // "*" + plain text masks: the lower-cased text
    std::vector<std::u16string> FExclude;     // lower-cased, as typed
};

// The sort options of the results page, in the order in which they are tested.
enum TSortOption : std::uint8_t {
    sortNone,
    sortName1, // Name (A to Z)
    sortName2, // Name (Z to A)
    sortPath1, // Path (A to Z)
    sortPath2,
    sortSize1, // Size (Largest first)
    sortSize2, // Size (Smallest first)
    sortAge1,  // hidden; no comparison
    sortAge2,
    sortType1, // Type (Registry data first)
    sortType2, // Type (Files first)
};

// A logical comparison of two whole texts: -1, 0 or 1. On Windows the window may hand in the
// shell's own (platform/win32/ShellCompare.h); none means the portable LogicalCompare.
using TLogicalCompareFn = int (*)(std::u16string_view, std::u16string_view);

// ResultListCompare's answer for one option: negative when Item1 sorts first.
int ResultListCompare(const TKwensaListItem& Item1, const TKwensaListItem& Item2, TSortOption Option,
                      TLogicalCompareFn Logical = nullptr);

// A row made ready for sorting by one option: what decides first (its size or the place of its
// type; 0 for name and path), then its key, the composite text of the option. The first units of
// the key sit in the entry itself, so that most comparisons decide without reading the key; the
// entries of all rows side by side are what the sort moves. A key in the portable logical order
// (LogicalSortKey) compares as plain code units; a joined text for a host's comparison is
// compared by that comparison alone.
struct TResultSortEntry {
    static constexpr int PrefixWords = 2;
    std::uint64_t Major = 0;
    std::uint64_t Prefix[PrefixWords]{}; // four units to a word, the first highest; pad past the end
    const char16_t* Key = nullptr;
    std::size_t KeyLength = 0;
    std::int32_t Row = 0; // arrival number
};

// Whether an option's key is path first (path, then name) or name first.
bool ResultSortByPath(TSortOption Option);
// Whether the option is the reverse of the one before it, equal rows still in arrival order.
bool ResultSortDescending(TSortOption Option);
// Major of a row for an option, ascending as the option without reversal sorts.
std::uint64_t ResultSortMajor(const TKwensaListItem& Item, TSortOption Option);
// The text a host's comparison compares for an option: the parts ResultListCompare joins.
void AppendResultSortText(std::u16string& Out, const TKwensaListItem& Item, TSortOption Option);
// Points an entry at its key in the portable order and fills its prefix.
void SetResultSortKey(TResultSortEntry& Entry, std::u16string_view Key);
// ResultListCompare's answer with the portable logical order, before any reversal.
int ResultSortEntryCompare(const TResultSortEntry& Entry1, const TResultSortEntry& Entry2);

// The console's names: name, name-desc, path, path-desc, size (smallest first), size-desc,
// type (registry data first), type-desc. nullopt for any other name.
std::optional<TSortOption> SortOptionFromName(std::u16string_view Name);

} // namespace kw
