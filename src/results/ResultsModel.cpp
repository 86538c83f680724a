// The results page's data side: rows from the session, the filter pass, sorting, ignore commands.
#include "results/ResultsModel.h"

#include "core/TextCompare.h"

#include <cstdio>
#include <vector>

namespace kw {

namespace {

// The row key: upper-case hexadecimal, a two-digit block and an eight-digit block, as the keys
// always looked; the number counts rows over the whole run, so no two rows ever share a key.
std::u16string RowKey(std::uint64_t Number) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02X%08X", static_cast<unsigned>(Number >> 32),
                  static_cast<unsigned>(Number & 0xFFFFFFFFu));
    return std::u16string(buf, buf + std::char_traits<char>::length(buf));
}

} // namespace

TResultsModel::TResultsModel() {
    FList.OnCompare = [this](const TKwensaListItem& a, const TKwensaListItem& b, int& Compare) {
        Compare = ResultListCompare(a, b, FSortOption, FLogical);
    };
}

bool TResultsModel::FilterActive() const {
    if (!Filters.AllTypesShown() || !FilterInclude.empty() || (FilterExcludeShown && !FilterExclude.empty()))
        return true;
    for (const auto* lines : {&Filters.IgnoreLines, &Filters.ExcludeLines})
        for (const std::u16string& line : *lines)
            if (!TrimBlanks(line).empty()) return true;
    return false;
}

void TResultsModel::Clear() {
    FList.Clear();
    FRowsAdded = false;
}

void TResultsModel::BeginUpdate(const char* CallerID) {
    ++FUpdateDepth;
    FList.BeginUpdate(CallerID);
}

void TResultsModel::EndUpdate(const char* CallerID) {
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
    if (Item.ItemType == itEntry) row.EntryValue = Item.EntryValue;
    if (Item.ItemType == itFile) {
        row.SizeInt = Item.FileSize;
        row.SizeStr = UI_Helper_FormatFilesize(static_cast<std::int64_t>(Item.FileSize));
    }
    row.IconID = IconIDOfType(Item.ItemType);
    return row;
}

void TResultsModel::Add(const TSearchResult& Item, bool ShowValue, bool ShowSize) {
    if (FList.Add(MakeListItem(Item), ShowValue, ShowSize)) FRowsAdded = true;
}

void TResultsModel::SetSortOption(TSortOption Option) {
    FSortOption = Option;
    FNoSortMode = Option == sortNone || Option == sortAge1 || Option == sortAge2;
}

void TResultsModel::ResetSortMode() {
    FSortOption = sortNone;
    FNoSortMode = true;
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
    const int sortedRows = sameOrder ? FSorted.Rows : 0;
    if (logical) {
        FList.SortRows(
            [this, option, logical](int a, int b) {
                return ResultListCompare(FList.ArrivedRow(a).RefData, FList.ArrivedRow(b).RefData, option,
                                         logical);
            },
            sortedRows);
    } else {
        std::vector<TResultSortEntry> entries(static_cast<std::size_t>(FList.CountAll()));
        for (int i = 0; i < FList.CountAll(); ++i)
            entries[static_cast<std::size_t>(i)] = ResultSortEntry(FList.ArrivedRow(i), option);
        FList.SortRows(
            [&entries, option](int a, int b) {
                return ResultSortEntryCompare(entries[static_cast<std::size_t>(a)],
                                              entries[static_cast<std::size_t>(b)], option);
            },
            sortedRows);
    }
    FSorted = {option, logical, FList.OrderVersion(), FList.CountAll()};
    FList.EndUpdate("UI_SortResultsList");
}

void TResultsModel::UI_ApplySearchFilters() {
    if (FLock_ApplyFilters || FList.CountAll() == 0) return;
    FLock_ApplyFilters = true;
    FRowsAdded = false;
    FList.BeginUpdate("UI_ApplySearchFilters");
    struct TFinish {
        TResultsModel& M;
        ~TFinish() {
            M.FList.Rebuild(false);
            M.FList.EndUpdate("UI_ApplySearchFilters");
            M.FLock_ApplyFilters = false;
        }
    } finish{*this};
    FList.FilterPos = FilterInclude;
    FList.FilterNeg = FilterExcludeShown ? FilterExclude : std::u16string();
    const TPreparedFilters prepared(Filters);
    for (int i = 0; i < FList.CountAll(); ++i)
        FList.SetFilteredStatusAt(i, !prepared.ItemPassesFilters(FList.Row(i)));
    UI_SortResultsList();
    if (OnFiltersApplied) OnFiltersApplied();
}

std::u16string TResultsModel::IgnoreItem() {
    const std::u16string line = UI_Helper_GetItemFullPath(FList.ItemFocused());
    if (line.empty()) return line;
    Filters.ExcludeLines.push_back(line);
    UI_ApplySearchFilters();
    return line;
}

std::u16string TResultsModel::IgnoreItemPath() {
    const std::u16string line = UI_Helper_GetItemMainPath(FList.ItemFocused());
    if (line.empty()) return line;
    Filters.ExcludeLines.push_back(line);
    UI_ApplySearchFilters();
    return line;
}

std::u16string TResultsModel::IgnoreItemTypeCaption() const {
    const TKwensaListItem& item = FList.ItemFocused();
    if (UI_Helper_GetItemType(item) != itFile) return {};
    return TrimUpper(ExtractTypeExt(UI_Helper_GetItemFullPath(item)));
}

std::u16string TResultsModel::IgnoreItemType() {
    const TKwensaListItem& item = FList.ItemFocused();
    if (UI_Helper_GetItemType(item) != itFile) return {};
    const std::u16string ext = ExtractTypeExt(UI_Helper_GetItemFullPath(item));
    if (ext.empty()) return {};
    const std::u16string line = u"*" + ext;
    Filters.IgnoreLines.push_back(line);
    UI_ApplySearchFilters();
    return line;
}

} // namespace kw
