// The results list as data: rows in display order, their two hidden flags (the list's own text
// filter and the host's filters), the focused row, counts, and sorting through the host's
// comparator. The window's list control draws this model and keeps nothing of its own but pixels;
// the console program uses it without any window.
#pragma once

#include "results/ListItem.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kw {

// One row as the list holds it.
struct TKwensaListItemInternal {
    int ItemIdx = 0;      // current position in display order
    int ListPanelIdx = 0; // ItemIdx / 100: the block of rows the control lays out together
    TKwensaListItem RefData;
    bool ShowValue = false, ShowSize = false;
    bool Focused = false;
    bool HiddenByFiltersInt = false; // by the list's own text filter
    bool HiddenByFiltersExt = false; // by the host
    // The text filter state HiddenByFiltersInt was last worked out for; 0: never.
    std::uint64_t LastFilterVisUpdState = 0;
    // Lower-case texts the filters test, made once when the row is added, in one buffer: the path,
    // " : " for an entry, the name, the value, the type and the content hit, one after the other.
    std::u16string Folded;
    std::size_t FoldedNameBegin = 0, FoldedNameEnd = 0, FoldedValueEnd = 0, FoldedTypeEnd = 0;
    std::size_t FoldedPathEnd = 0;
    bool FoldedHasFullPath = false; // a row without a type has no full path
    // Pairs of neighbouring units within each of the texts, hashed to bits: a term whose pairs are
    // not all set cannot occur in any of them, so most rows are passed over without a search.
    std::uint64_t FoldedPairs[4] = {};

    std::u16string_view LowerFullPath() const {
        return FoldedHasFullPath ? std::u16string_view(Folded).substr(0, FoldedNameEnd)
                                 : std::u16string_view();
    }
    std::u16string_view LowerPath() const { return std::u16string_view(Folded).substr(0, FoldedPathEnd); }
    std::u16string_view LowerName() const {
        return std::u16string_view(Folded).substr(FoldedNameBegin, FoldedNameEnd - FoldedNameBegin);
    }
    std::u16string_view LowerValue() const {
        return std::u16string_view(Folded).substr(FoldedNameEnd, FoldedValueEnd - FoldedNameEnd);
    }
    std::u16string_view LowerType() const {
        return std::u16string_view(Folded).substr(FoldedValueEnd, FoldedTypeEnd - FoldedValueEnd);
    }
    std::u16string_view LowerHit() const { return std::u16string_view(Folded).substr(FoldedTypeEnd); }
    bool Visible() const { return !HiddenByFiltersInt && !HiddenByFiltersExt; }
};

// Splits a text filter into its terms: a sorted, duplicate-free list (see the .cpp).
std::vector<std::u16string> SplitFilterText(std::u16string_view Text);

class TKwensaList {
public:
    // 99 blocks of 100 rows: what the window's control lays out.
    static constexpr int Capacity = 9900;
    // A model that no control draws (benchmarks, tools) may hold more.
    void SetCapacity(int Rows) { FCapacity = Rows; }

    // Sets Compare negative when Item1 sorts first, positive when Item2 does.
    using TCompareEvent =
        std::function<void(const TKwensaListItem& Item1, const TKwensaListItem& Item2, int& Compare)>;

    TKwensaList();

    TCompareEvent OnCompare;
    // Diagnostic lines (a refused row); the host keeps them in its own log.
    std::function<void(const std::u16string&)> OnLog;

    // Texts of the positive and negative filter; take effect at the next SetFilteredStatus or
    // Rebuild.
    std::u16string FilterPos, FilterNeg;

    int CountAll() const { return static_cast<int>(FRows.size()); }
    // Rows refused because the list was full, since it was last cleared: the host tells the user
    // once, not row by row.
    int CountRefused() const { return FCountRefused; }
    int CountVisible() const { return FCountVisible; }
    // Rows of one type, hidden ones included.
    int CountOfType(TListItemType Type) const { return FCountOfType[Type]; }
    const TKwensaListItem& ItemFocused() const { return FItemFocused; }

    // Appends a row in display order; false (and a log line) when the list is full or the RowID
    // is empty or already taken.
    bool Add(const TKwensaListItem& NewItem, bool ShowValue, bool ShowSize);
    void Clear();
    // Re-applies the text filter and recounts the visible rows. Forced is kept for the control,
    // whose non-forced rebuilds wait while its handlers are locked.
    void Rebuild(bool Forced = false);
    // Reorders the rows with OnCompare (a stable merge sort), then rebuilds.
    void Sort();
    // The same with a comparison of arrival numbers (see ArrivedRow), for a host that lays out
    // its own sort keys by them: negative when Row1 sorts first. The first SortedRows rows in
    // display order are known to be in order already (rows added since the last sort by the same
    // comparison follow them); only the others are sorted, then merged in, which gives the order a
    // full sort would.
    using TRowCompare = std::function<int(int Row1, int Row2)>;
    void SortRows(const TRowCompare& Compare, int SortedRows = 0);
    // Changes whenever rows are removed or reordered, not when rows are added at the end: a host
    // that sorted at one value may treat the rows up to its count then as still in its order.
    std::uint64_t OrderVersion() const { return FOrderVersion; }
    // Puts the rows in the given display order, which names every arrival number once (a host
    // that sorts by keys of its own); false, and nothing changes, for anything else.
    bool Reorder(std::vector<int> Order);
    // Arrival numbers in display order.
    const std::vector<int>& DisplayOrder() const { return FOrder; }
    // Changes whenever the rows are cleared: what a host keeps per arrival number is stale then.
    std::uint64_t Generation() const { return FGeneration; }

    void SetFilteredStatus(std::u16string_view RowID, bool bHidden);
    // The same for the row at a display position, without looking its key up.
    void SetFilteredStatusAt(int Index, bool bHidden);

    void BeginUpdate(const char* CallerID);
    void EndUpdate(const char* CallerID);
    bool IsLocked() const { return FLock_Update > 0 || FLock_Rebuild; }

    // Copies of the rows in display order; hidden rows only with AlsoHidden.
    std::vector<TKwensaListItem> GetItems(bool AlsoHidden) const;
    std::vector<std::u16string> GetItemsRowIDs(bool AlsoHidden) const;
    TKwensaListItem GetBottomItem() const;
    // The first visible row whose Path, Name or EntryValue equals SearchTerm ignoring case.
    TKwensaListItem FindListItem(std::u16string_view SearchTerm) const;

    // Focus: at most one row; ItemFocused copies its data.
    bool FocusRow(std::u16string_view RowID);
    void UnfocusRow(std::u16string_view RowID);
    void FocusNone();
    // Keyboard Up (-1) and Down (+1) over the visible rows; false when nothing changed.
    bool FocusStep(int Direction);

    // Rows by display position (0 .. CountAll - 1) and the visible ones only
    // (0 .. CountVisible - 1), as the control draws them.
    const TKwensaListItemInternal& Row(int Index) const { return *FRows[FOrder[Index]]; }
    const TKwensaListItemInternal& VisibleRow(int Index) const;
    // Rows by arrival number: 0 .. CountAll - 1 in the order Add took them, until Clear.
    const TKwensaListItemInternal& ArrivedRow(int Number) const { return *FRows[Number]; }
    // Display position of a row; -1 when there is none.
    int IndexOf(std::u16string_view RowID) const;

private:
    void RefreshFilterLists();
    void ApplyRowFilter(TKwensaListItemInternal& Row);
    struct TFilterTerm {
        std::u16string Text; // lower-cased
        std::uint64_t Pairs[4] = {};
    };
    static bool TermsMatch(const std::vector<TFilterTerm>& Terms, const TKwensaListItemInternal& Row);
    void SetFilteredStatusOf(TKwensaListItemInternal& Row, bool bHidden);
    void FinishSort();
    void Renumber();
    void Log(const std::u16string& Line) const;
    void RefreshVisible() const;

    // Rows in insertion order, so that the RowID index stays valid through sorts; FOrder holds
    // display order, FVisible the visible subset of it.
    std::vector<std::unique_ptr<TKwensaListItemInternal>> FRows;
    std::vector<int> FOrder;
    mutable std::vector<int> FVisible;
    mutable bool FVisibleDirty = false;
    std::unordered_map<std::u16string, int> FIndex;
    int FCountVisible = 0;
    std::array<int, itEntry + 1> FCountOfType{};
    TKwensaListItem FItemFocused;
    int FFocusedRow = -1; // insertion index

    std::vector<std::u16string> FFilterPos_List, FFilterNeg_List;
    std::vector<TFilterTerm> FFilterPos_Lower, FFilterNeg_Lower;
    std::u16string FFilterPos_Str, FFilterNeg_Str;
    std::uint64_t FFilterKey = 0; // counts the filter texts taken; 0: none yet
    bool FFilterListsParsed = false;
    std::uint64_t FOrderVersion = 0;
    std::uint64_t FGeneration = 0;

    int FCapacity = Capacity;
    int FCountRefused = 0;
    int FLock_Update = 0;
    bool FLock_Rebuild = false;
};

} // namespace kw
