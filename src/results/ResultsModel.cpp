// The results page's data side: rows from the session, the filter pass, sorting, ignore commands.
#include "results/ResultsModel.h"

#include "core/TextCompare.h"
#include "results/LogicalCompare.h"
#include "results/StableMergeSort.h"

#include <cstdio>
#include <vector>

namespace kw {

namespace {

// The row key: upper-case hexadecimal, a two-digit block and an eight-digit block, as the keys
// always looked; the number counts rows over the whole run, so no two rows ever share a key.
std::u16string RowKey(std::uint64_t Number) {
    // The high part fills the two-digit block and the low 32 bits the eight-digit block; for
    // example, row number 0x100000005 gives "01" and "00000005", so the key is "0100000005", and
    // row 1 gives "0000000001".
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02X%08X", static_cast<unsigned>(Number >> 32),
                  static_cast<unsigned>(Number & 0xFFFFFFFFu));
    // Each byte widens to one char16_t unit, which keeps the text as is because hexadecimal digits
    // are ASCII.
    return std::u16string(buf, buf + std::char_traits<char>::length(buf));
}

} // namespace

TResultsModel::TResultsModel() {
    // The lambda reads FSortOption and FLogical at each comparison, so later SetSortOption or
    // SetLogicalCompare calls take effect without rewiring the list.
    FList.OnCompare = [this](const TKwensaListItem& a, const TKwensaListItem& b, int& Compare) {
        Compare = ResultListCompare(a, b, FSortOption, FLogical);
    };
}

// An unchecked type box or a non-empty include text counts. The exclude text counts only while its
// box is shown, matching the FilterNeg rule in UI_ApplySearchFilters. An ignore or exclude line
// counts only when it holds more than blanks.
bool TResultsModel::FilterActive() const {
    if (!Filters.AllTypesShown() || !FilterInclude.empty() || (FilterExcludeShown && !FilterExclude.empty()))
        return true;
    for (const auto* lines : {&Filters.IgnoreLines, &Filters.ExcludeLines})
        for (const std::u16string& line : *lines)
            if (!TrimBlanks(line).empty()) return true;
    return false;
}

void TResultsModel::Clear() {
    // FNextRowNumber is not reset, so keys stay unique across clears within a run.
    FList.Clear();
    // Without this, the outermost EndUpdate of the batch would run a filter pass for rows that are
    // gone.
    FRowsAdded = false;
}

void TResultsModel::BeginUpdate(const char* CallerID) {
    ++FUpdateDepth;
    FList.BeginUpdate(CallerID);
}

void TResultsModel::EndUpdate(const char* CallerID) {
    // Only the outermost EndUpdate of a batch that took rows runs the pass. It runs before the
    // list's own EndUpdate, so the pass happens inside the still-open bracket. The depth check
    // keeps an unmatched call from driving the depth below zero.
    if (FUpdateDepth > 0 && --FUpdateDepth == 0 && FRowsAdded) UI_ApplySearchFilters();
    FList.EndUpdate(CallerID);
}

TKwensaListItem TResultsModel::MakeListItem(const TSearchResult& Item) {
    TKwensaListItem row;
    row.RowID = RowKey(++FNextRowNumber);
    row.Name = Item.Name;
    row.Path = Item.Path;
    row.ItemTypeStr = Item.ItemTypeStr;
    row.ItemTypeInt = Item.ItemType;
    // Only entries carry a value, and only files carry a size and a hit; other types keep the
    // row's defaults.
    if (Item.ItemType == itEntry) row.EntryValue = Item.EntryValue;
    if (Item.ItemType == itFile) {
        row.SizeInt = Item.FileSize;
        row.SizeStr = UI_Helper_FormatFilesize(static_cast<std::int64_t>(Item.FileSize));
    }
    row.IconID = IconIDOfType(Item.ItemType);
    if (Item.ItemType == itFile) row.Hit = Item.Hit;
    return row;
}

void TResultsModel::Add(const TSearchResult& Item, bool ShowValue, bool ShowSize) {
    // A row the list refuses does not mark the batch for a filter pass.
    if (FList.Add(MakeListItem(Item), ShowValue, ShowSize)) FRowsAdded = true;
}

void TResultsModel::SetSortOption(TSortOption Option) {
    FSortOption = Option;
    // The age options have no comparison, so like sortNone they leave the rows in arrival order.
    FNoSortMode = Option == sortNone || Option == sortAge1 || Option == sortAge2;
}

void TResultsModel::ResetSortMode() {
    FSortOption = sortNone;
    FNoSortMode = true;
}

void TResultsModel::TSortKeys::Extend(const TKwensaList& List, std::uint64_t Generation, bool ByPath) {
    // A new list generation means the list was cleared, so every key built so far belongs to rows
    // that are gone.
    if (FGeneration != Generation) {
        FUnits.clear();
        FEnds.clear();
        FGeneration = Generation;
    }
    std::size_t more = 0;
    for (int i = static_cast<int>(FEnds.size()); i < List.CountAll(); ++i)
        more += List.ArrivedRow(i).RefData.Name.size() + List.ArrivedRow(i).RefData.Path.size() + 8;
    FUnits.reserve(FUnits.size() + more);
    FEnds.reserve(static_cast<std::size_t>(List.CountAll()));
    for (int i = static_cast<int>(FEnds.size()); i < List.CountAll(); ++i) {
        const TKwensaListItem& d = List.ArrivedRow(i).RefData;
        const TLogicalKey parts =
            ByPath ? TLogicalKey{{d.Path, d.Name}, 2} : TLogicalKey{{d.Name, d.Path}, 2};
        for (int p = 0; p < parts.Count; ++p) {
            // The parts are joined in order, path then name when ByPath is set, with the key form
            // of ":" between them.
            if (p > 0) AppendLogicalSortKey(FUnits, u":");
            AppendLogicalSortKey(FUnits, parts.Parts[p]);
        }
        FEnds.push_back(FUnits.size());
    }
}

std::u16string_view TResultsModel::TSortKeys::Key(int Row) const {
    const std::size_t end = FEnds[static_cast<std::size_t>(Row)];
    // A row's key starts where the previous one ends; with FEnds {5, 12}, row 1 is units 5 to 11.
    const std::size_t begin = Row == 0 ? 0 : FEnds[static_cast<std::size_t>(Row) - 1];
    return std::u16string_view(FUnits).substr(begin, end - begin);
}

void TResultsModel::UI_SortResultsList() {
    if (FNoSortMode) return;
    FList.BeginUpdate("UI_SortResultsList");
    // The rows up to the count of the last sort by the same order are still in it unless the list
    // was cleared or reordered since; only the rows added after them need sorting.
    const bool sameOrder = FSorted.Option == FSortOption && FSorted.Logical == FLogical &&
                           FSorted.OrderVersion == FList.OrderVersion() && FSorted.Rows <= FList.CountAll();
    const TSortOption option = FSortOption;
    const TLogicalCompareFn logical = FLogical;
    // The first sortedRows entries of the display order are already in order, and StableMergeSort
    // only sorts the rest and merges it behind them.
    const std::size_t sortedRows = sameOrder ? static_cast<std::size_t>(FSorted.Rows) : 0;
    const std::vector<int>& display = FList.DisplayOrder();
    std::vector<TResultSortEntry> entries(display.size());
    for (std::size_t pos = 0; pos < display.size(); ++pos) {
        entries[pos].Row = display[pos];
        entries[pos].Major = ResultSortMajor(FList.ArrivedRow(display[pos]).RefData, option);
    }
    const bool descending = ResultSortDescending(option);
    if (logical) {
        // The host's comparison sees exactly the texts ResultListCompare gives it; they are joined
        // once per sort, each followed by a NUL for a comparison that hands them to a C function.
        std::u16string texts;
        std::vector<std::size_t> ends(entries.size());
        for (std::size_t pos = 0; pos < entries.size(); ++pos) {
            AppendResultSortText(texts, FList.ArrivedRow(entries[pos].Row).RefData, option);
            ends[pos] = texts.size();
            texts += u'\0';
        }
        // Pointers are taken only after every text is appended, because appending can reallocate
        // texts and move earlier ones. With texts "ab\0cde\0", ends is {2, 6}, so entry 1 begins
        // at 3 with length 3.
        for (std::size_t pos = 0; pos < entries.size(); ++pos) {
            const std::size_t begin = pos == 0 ? 0 : ends[pos - 1] + 1;
            entries[pos].Key = texts.data() + begin;
            entries[pos].KeyLength = ends[pos] - begin;
        }
        // Size and type places are numbers the comparison would read by value at the front of the
        // text (a type's place) or are decided before it (a size); only equal ones reach it.
        StableMergeSort(entries, sortedRows,
                        [logical, descending](const TResultSortEntry& a, const TResultSortEntry& b) {
                            int r;
                            if (a.Major != b.Major)
                                r = a.Major < b.Major ? -1 : 1;
                            else
                                r = logical(std::u16string_view(a.Key, a.KeyLength),
                                            std::u16string_view(b.Key, b.KeyLength));
                            // Equal rows give r == 0, which is false either way, so in both
                            // directions the merge keeps them in their existing order.
                            return descending ? r > 0 : r < 0;
                        });
    } else {
        // Keys in the portable order persist across sorts in one cache per key shape, so only rows
        // new since the last sort are keyed.
        TSortKeys& keys = ResultSortByPath(option) ? FPathKeys : FNameKeys;
        keys.Extend(FList, FList.Generation(), ResultSortByPath(option));
        for (TResultSortEntry& e : entries)
            SetResultSortKey(e, keys.Key(e.Row));
        if (descending)
            StableMergeSort(entries, sortedRows, [](const TResultSortEntry& a, const TResultSortEntry& b) {
                return ResultSortEntryCompare(a, b) > 0;
            });
        else
            StableMergeSort(entries, sortedRows, [](const TResultSortEntry& a, const TResultSortEntry& b) {
                return ResultSortEntryCompare(a, b) < 0;
            });
    }
    std::vector<int> order(entries.size());
    for (std::size_t pos = 0; pos < entries.size(); ++pos)
        order[pos] = entries[pos].Row;
    FList.Reorder(std::move(order));
    // OrderVersion is read after Reorder, so it matches the list as this sort left it, and the
    // next call can tell whether anything reordered it since.
    FSorted = {option, logical, FList.OrderVersion(), FList.CountAll()};
    FList.EndUpdate("UI_SortResultsList");
}

void TResultsModel::UI_ApplySearchFilters() {
    // The lock drops a pass started from inside one, including one from OnFiltersApplied, which
    // runs while the lock is still held.
    if (FLock_ApplyFilters || FList.CountAll() == 0) return;
    FLock_ApplyFilters = true;
    FRowsAdded = false;
    FList.BeginUpdate("UI_ApplySearchFilters");
    struct TFinish {
        TResultsModel& M;
        // The destructor runs on every exit, a throw included, so the list is rebuilt, its bracket
        // closed and the lock released.
        ~TFinish() {
            M.FList.Rebuild(false);
            M.FList.EndUpdate("UI_ApplySearchFilters");
            M.FLock_ApplyFilters = false;
        }
    } finish{*this};
    FList.FilterPos = FilterInclude;
    // A hidden exclude box filters nothing.
    FList.FilterNeg = FilterExcludeShown ? FilterExclude : std::u16string();
    const TPreparedFilters prepared(Filters);
    for (int i = 0; i < FList.CountAll(); ++i)
        FList.SetFilteredStatusAt(i, !prepared.ItemPassesFilters(FList.Row(i)));
    UI_SortResultsList();
    if (OnFiltersApplied) OnFiltersApplied();
}

std::u16string TResultsModel::IgnoreItem() {
    const std::u16string line = UI_Helper_GetItemFullPath(FList.ItemFocused());
    // When there is no focused row, the path is empty and nothing is added and no pass runs.
    if (line.empty()) return line;
    Filters.ExcludeLines.push_back(line);
    UI_ApplySearchFilters();
    return line;
}

std::u16string TResultsModel::IgnoreItemPath() {
    // Same as IgnoreItem, but this excludes the row's main path rather than its full path.
    const std::u16string line = UI_Helper_GetItemMainPath(FList.ItemFocused());
    if (line.empty()) return line;
    Filters.ExcludeLines.push_back(line);
    UI_ApplySearchFilters();
    return line;
}

std::u16string TResultsModel::IgnoreItemTypeCaption() const {
    const TKwensaListItem& item = FList.ItemFocused();
    // Returning nothing for a non-file matches IgnoreItemType, which adds nothing then either.
    if (UI_Helper_GetItemType(item) != itFile) return {};
    return TrimUpper(ExtractTypeExt(UI_Helper_GetItemFullPath(item)));
}

std::u16string TResultsModel::IgnoreItemType() {
    const TKwensaListItem& item = FList.ItemFocused();
    if (UI_Helper_GetItemType(item) != itFile) return {};
    const std::u16string ext = ExtractTypeExt(UI_Helper_GetItemFullPath(item));
    if (ext.empty()) return {};
    // The line keeps the extension as extracted, while only the caption is trimmed and
    // upper-cased.
    const std::u16string line = u"*" + ext;
    Filters.IgnoreLines.push_back(line);
    UI_ApplySearchFilters();
    return line;
}

} // namespace kw
