// The results page without its widgets: the list model fed by the search session's batches, the
// filter pass over the type boxes, ignore terms, excluded paths and text filters, the chosen sort,
// and the three ignore commands. The window and the console program both drive this class.
#pragma once

#include "results/KwensaList.h"
#include "results/ResultFilters.h"
#include "search/ResultQueue.h"
#include "search/SearchSession.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kw {

class TResultsModel final : public ISearchResultsList {
public:
    TResultsModel();

    TKwensaList& List() { return FList; }
    const TKwensaList& List() const { return FList; }

    // ISearchResultsList: what the session sees. A batch's outermost EndUpdate runs the filter
    // pass when rows arrived, so filters and sort apply to rows as they come in.
    int Count() const override { return FList.CountAll(); }
    int VisibleCount() const override { return FList.CountVisible(); }
    bool FilterActive() const override;
    void Clear() override;
    void BeginUpdate(const char* CallerID) override;
    void EndUpdate(const char* CallerID) override;
    void Add(const TSearchResult& Item, bool ShowValue, bool ShowSize) override;
    int Refused() const override { return FList.CountRefused(); }

    // The row a result becomes: a key unique in this run, the size text of a file, the icon name.
    TKwensaListItem MakeListItem(const TSearchResult& Item);

    // Filter state of the results page. Change it, then call UI_ApplySearchFilters.
    TResultFilters Filters;
    std::u16string FilterInclude;   // edtFilterInclude
    std::u16string FilterExclude;   // edtFilterExclude
    bool FilterExcludeShown = true; // false while the window is too narrow to show that box

    // Choosing a sort option; sortNone goes back to arrival order for the rows added from now on.
    void SetSortOption(TSortOption Option);
    TSortOption SortOption() const { return FSortOption; }
    bool NoSortMode() const { return FNoSortMode; }
    // At every search start: rows show in arrival order until an option is chosen again.
    void ResetSortMode();

    // One filter pass; dropped while one runs. OnFiltersApplied follows every pass that ran.
    void UI_ApplySearchFilters();
    void UI_SortResultsList();
    std::function<void()> OnFiltersApplied;

    // The ignore commands act on the focused row and run a filter pass. Each returns the line it
    // added to its box (the window appends the same line to the memo), or empty when there is no
    // focused row or, for the type, no extension.
    std::u16string IgnoreItem();     // full path -> exclude lines
    std::u16string IgnoreItemPath(); // main path -> exclude lines
    std::u16string IgnoreItemType(); // "*" + extension -> ignore lines
    // {1} of "Ignore this item's type: {1}": the focused file's extension, trimmed and upper-cased;
    // empty when the entry is hidden.
    std::u16string IgnoreItemTypeCaption() const;

    // The window on Windows hands in the shell's comparison; by default the portable one sorts.
    void SetLogicalCompare(TLogicalCompareFn Fn) { FLogical = Fn; }

    // Diagnostic lines (refused rows).
    void SetLog(std::function<void(const std::u16string&)> Log) { FList.OnLog = std::move(Log); }

private:
    TKwensaList FList;
    std::uint64_t FNextRowNumber = 0;
    int FUpdateDepth = 0;
    bool FRowsAdded = false;
    bool FLock_ApplyFilters = false;
    bool FNoSortMode = true;
    TSortOption FSortOption = sortNone;
    TLogicalCompareFn FLogical = nullptr;
    // What the list was last sorted by and how far: rows added since then are merged in.
    struct TSortedState {
        TSortOption Option = sortNone;
        TLogicalCompareFn Logical = nullptr;
        std::uint64_t OrderVersion = 0;
        int Rows = 0;
    } FSorted;
    // Sort keys in the portable order by arrival number, made as rows first take part in a sort
    // and kept until the list is cleared: a row never changes once added.
    class TSortKeys {
    public:
        void Extend(const TKwensaList& List, std::uint64_t Generation, bool ByPath);
        std::u16string_view Key(int Row) const;

    private:
        std::u16string FUnits;          // every key, one after the other
        std::vector<std::size_t> FEnds; // where each row's key ends
        std::uint64_t FGeneration = ~std::uint64_t{0};
    };
    TSortKeys FNameKeys, FPathKeys;
};

} // namespace kw
