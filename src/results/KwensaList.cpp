// The results list model: rows, text filter with its per-row cache, focus and stable sorting.
#include "results/KwensaList.h"

#include "core/CaseFolding.h"
#include "core/TextCompare.h"
#include "results/StableMergeSort.h"

#include <algorithm>

namespace kw {

namespace {

// A separator or white-space unit at either end of a piece is trimmed.
bool IsTrimmable(char16_t c, char16_t Separator) {
    return c == Separator || IsWhiteSpaceChar(c);
}

// The bit of a pair of neighbouring units.
void SetPair(std::uint64_t (&Bits)[4], char16_t a, char16_t b) {
    // The two units are packed into 32 bits and multiplied; the top 2 bits choose one of the four
    // words and the next 6 bits choose the bit, so each pair sets one of 256 bits. Rows and terms
    // use the same sets, so a term whose bits are not all in a row's set cannot occur in that row.
    const std::uint32_t h = ((static_cast<std::uint32_t>(a) << 16) | b) * 0x9E3779B1u;
    Bits[h >> 30] |= std::uint64_t{1} << ((h >> 24) & 63);
}

// Pairs are taken only inside Text; a one-unit text sets none and so passes every pair test.
void SetPairs(std::uint64_t (&Bits)[4], std::u16string_view Text) {
    for (std::size_t i = 1; i < Text.size(); ++i)
        SetPair(Bits, Text[i - 1], Text[i]);
}

} // namespace

// A single unit is a term as it stands, even a separator. The first '|' or ';' found is the
// separator, otherwise ',': "a; b|c" splits at ';' into "a" and "b|c". Without a separator the
// whole text is one untrimmed term. Pieces are trimmed, empty ones dropped, and the rest sorted
// without repeats.
std::vector<std::u16string> SplitFilterText(std::u16string_view Text) {
    std::vector<std::u16string> terms;
    if (Text.empty()) return terms;
    if (Text.size() == 1) {
        terms.emplace_back(Text);
        return terms;
    }
    char16_t sep = 0;
    if (const std::size_t p = Text.find_first_of(u"|;"); p != std::u16string_view::npos)
        sep = Text[p];
    else if (Text.find(u',') != std::u16string_view::npos)
        sep = u',';
    if (sep == 0) {
        terms.emplace_back(Text);
        return terms;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(Text.find(sep, start), Text.size());
        std::u16string_view piece = TrimBlanks(Text.substr(start, end - start));
        while (!piece.empty() && IsTrimmable(piece.front(), sep))
            piece.remove_prefix(1);
        while (!piece.empty() && IsTrimmable(piece.back(), sep))
            piece.remove_suffix(1);
        if (!piece.empty()) terms.emplace_back(piece);
        if (end >= Text.size()) break;
        start = end + 1;
    }
    std::sort(terms.begin(), terms.end());
    terms.erase(std::unique(terms.begin(), terms.end()), terms.end());
    return terms;
}

TKwensaList::TKwensaList() = default;

void TKwensaList::Log(const std::u16string& Line) const {
    if (OnLog) OnLog(Line);
}

// Refuses a row when FCapacity rows are already held, which is counted in FCountRefused, or when
// its RowID is empty or already present; both cases are logged.
bool TKwensaList::Add(const TKwensaListItem& NewItem, bool ShowValue, bool ShowSize) {
    if (static_cast<int>(FRows.size()) >= FCapacity) {
        ++FCountRefused;
        Log(u"TKwensaList.Add: the list is full (" + Utf8ToUtf16(std::to_string(FCapacity)) +
            u" rows); row refused: " + NewItem.Path + NewItem.Name);
        return false;
    }
    if (NewItem.RowID.empty() || FIndex.count(NewItem.RowID) != 0) {
        Log(u"TKwensaList.Add: empty or repeated row key \"" + NewItem.RowID + u"\"; row refused: " +
            NewItem.Path + NewItem.Name);
        return false;
    }
    auto row = std::make_unique<TKwensaListItemInternal>();
    row->RefData = NewItem;
    row->ShowValue = ShowValue;
    row->ShowSize = ShowSize;
    {
        const TListItemType type = UI_Helper_GetItemType(NewItem);
        const std::u16string_view mid = type == itEntry ? u" : " : u"";
        // Path, " : " for entries, name, value, type text and hit text go into one lower-cased
        // buffer. The Folded offsets mark where each piece ends, so TermsMatch can tell which
        // piece a find lies in.
        std::u16string& f = row->Folded;
        f.reserve(NewItem.Path.size() + mid.size() + NewItem.Name.size() + NewItem.EntryValue.size() +
                  NewItem.ItemTypeStr.size() + NewItem.Hit.Text.size());
        f += NewItem.Path;
        row->FoldedPathEnd = f.size();
        f += mid;
        row->FoldedNameBegin = f.size();
        f += NewItem.Name;
        row->FoldedNameEnd = f.size();
        f += NewItem.EntryValue;
        row->FoldedValueEnd = f.size();
        f += NewItem.ItemTypeStr;
        row->FoldedTypeEnd = f.size();
        f += NewItem.Hit.Text;
        // Folding goes unit by unit, so the pieces fold as the whole full path does.
        for (char16_t& c : f)
            c = LowerChar(c);
        row->FoldedHasFullPath = type != itNone;
        for (const std::u16string_view text :
             {row->LowerPath(), row->LowerName(), row->LowerValue(), row->LowerType(), row->LowerHit()})
            SetPairs(row->FoldedPairs, text);
    }
    const int insertion = static_cast<int>(FRows.size());
    // A new row goes last in display order, so its index is the current count and its panel is
    // that count / 100.
    row->ItemIdx = static_cast<int>(FOrder.size());
    row->ListPanelIdx = row->ItemIdx / 100;
    // The filter lists are refreshed first, so the new row is judged by the current texts.
    RefreshFilterLists();
    ApplyRowFilter(*row);
    FIndex.emplace(NewItem.RowID, insertion);
    ++FCountOfType[UI_Helper_GetItemType(NewItem)];
    const bool visible = row->Visible();
    FRows.push_back(std::move(row));
    FOrder.push_back(insertion);
    if (visible) {
        ++FCountVisible;
        // A dirty FVisible is rebuilt on its next use anyway, so it is appended to only while it
        // is current.
        if (!FVisibleDirty) FVisible.push_back(insertion);
    }
    return true;
}

void TKwensaList::Clear() {
    // The refused count is reset even for an empty list; for a non-empty list, FOrderVersion and
    // FGeneration are raised.
    FCountRefused = 0;
    if (FRows.empty()) return;
    BeginUpdate("TKwensaList.Clear");
    FRows.clear();
    FOrder.clear();
    FVisible.clear();
    FVisibleDirty = false;
    FIndex.clear();
    FCountVisible = 0;
    FCountOfType = {};
    FItemFocused = {};
    FFocusedRow = -1;
    ++FOrderVersion;
    ++FGeneration;
    EndUpdate("TKwensaList.Clear");
}

void TKwensaList::RefreshFilterLists() {
    // Nothing is parsed again while both texts equal the ones parsed last.
    if (FFilterListsParsed && FilterPos == FFilterPos_Str && FilterNeg == FFilterNeg_Str) return;
    FFilterPos_Str = FilterPos;
    FFilterNeg_Str = FilterNeg;
    FFilterPos_List = SplitFilterText(FFilterPos_Str);
    FFilterNeg_List = SplitFilterText(FFilterNeg_Str);
    FFilterPos_Lower.clear();
    FFilterNeg_Lower.clear();
    for (const auto& lists :
         {std::pair{&FFilterPos_List, &FFilterPos_Lower}, std::pair{&FFilterNeg_List, &FFilterNeg_Lower}})
        for (const std::u16string& t : *lists.first) {
            TFilterTerm term;
            term.Text = LowerCase(t);
            SetPairs(term.Pairs, term.Text);
            lists.second->push_back(std::move(term));
        }
    // A new state for every change, so that no row keeps an answer worked out for other texts.
    ++FFilterKey;
    FFilterListsParsed = true;
}

// Terms are alternatives, so the first term that matches gives true; the pair bits reject most
// terms without a search.
bool TKwensaList::TermsMatch(const std::vector<TFilterTerm>& Terms, const TKwensaListItemInternal& Row) {
    const std::u16string_view folded = Row.Folded;
    for (const TFilterTerm& t : Terms) {
        bool maybe = true;
        for (int w = 0; w < 4; ++w)
            maybe = maybe && (Row.FoldedPairs[w] & t.Pairs[w]) == t.Pairs[w];
        if (!maybe) continue;
        // One search over the whole buffer; a find that runs from one text into the next is none,
        // and the search goes on after its first unit.
        const std::size_t ends[] = {Row.FoldedPathEnd, Row.FoldedNameEnd, Row.FoldedValueEnd,
                                    Row.FoldedTypeEnd, folded.size()};
        for (std::size_t at = folded.find(t.Text); at != std::u16string_view::npos;
             at = folded.find(t.Text, at + 1)) {
            if (at >= Row.FoldedPathEnd && at < Row.FoldedNameBegin) continue; // inside " : "
            // upper_bound over the first four ends gives the first end past at, or the buffer's
            // size. For path "c:\a\" and name "b.txt", "a\b" is found at 3 while the path ends at
            // 5; 3 + 3 > 5, so the find spans two pieces and does not count.
            const std::size_t end = *std::upper_bound(std::begin(ends), std::end(ends) - 1, at);
            if (at + t.Text.size() <= end) return true;
        }
    }
    return false;
}

// A row already judged for the current FFilterKey is skipped. A row is hidden when a positive text
// is set and no term matches, or when a negative text is set and any term matches.
void TKwensaList::ApplyRowFilter(TKwensaListItemInternal& Row) {
    if (Row.LastFilterVisUpdState == FFilterKey) return;
    const bool wasVisible = Row.Visible();
    Row.HiddenByFiltersInt = (!FFilterPos_Str.empty() && !TermsMatch(FFilterPos_Lower, Row)) ||
                             (!FFilterNeg_Str.empty() && TermsMatch(FFilterNeg_Lower, Row));
    Row.LastFilterVisUpdState = FFilterKey;
    if (Row.Visible() != wasVisible) FVisibleDirty = true;
    // A row that leaves view loses the focus.
    if (!Row.Visible() && Row.Focused) UnfocusRow(Row.RefData.RowID);
}

void TKwensaList::Rebuild(bool /*Forced*/) {
    // A rebuild started during another rebuild returns at once; the guard clears the flag on every
    // exit.
    if (FLock_Rebuild) return;
    FLock_Rebuild = true;
    struct TUnlock {
        bool& Flag;
        ~TUnlock() { Flag = false; }
    } unlock{FLock_Rebuild};
    RefreshFilterLists();
    FVisible.clear();
    for (int i : FOrder) {
        TKwensaListItemInternal& row = *FRows[i];
        ApplyRowFilter(row);
        if (row.Visible()) FVisible.push_back(i);
    }
    FCountVisible = static_cast<int>(FVisible.size());
    FVisibleDirty = false;
}

void TKwensaList::SetFilteredStatus(std::u16string_view RowID, bool bHidden) {
    RefreshFilterLists();
    const auto it = FIndex.find(std::u16string(RowID));
    if (it == FIndex.end()) return;
    SetFilteredStatusOf(*FRows[it->second], bHidden);
}

void TKwensaList::SetFilteredStatusAt(int Index, bool bHidden) {
    RefreshFilterLists();
    // Index is a display position; out-of-range values are ignored.
    if (Index < 0 || Index >= static_cast<int>(FOrder.size())) return;
    SetFilteredStatusOf(*FRows[FOrder[Index]], bHidden);
}

// The external flag is set first and the text filter is applied after it; the visible count moves
// by one only when the row's visibility changed.
void TKwensaList::SetFilteredStatusOf(TKwensaListItemInternal& row, bool bHidden) {
    const bool wasVisible = row.Visible();
    row.HiddenByFiltersExt = bHidden;
    ApplyRowFilter(row);
    if (row.Visible() != wasVisible) {
        FCountVisible += row.Visible() ? 1 : -1;
        FVisibleDirty = true;
    }
    // A hidden row cannot stay the one the item commands act on.
    if (!row.Visible() && row.Focused) UnfocusRow(row.RefData.RowID);
}

// ItemIdx becomes the display position and ListPanelIdx its hundred: position 250 is in panel 2.
void TKwensaList::Renumber() {
    for (int pos = 0; pos < static_cast<int>(FOrder.size()); ++pos) {
        FRows[FOrder[pos]]->ItemIdx = pos;
        FRows[FOrder[pos]]->ListPanelIdx = pos / 100;
    }
}

// Positions have changed, so rows are renumbered and the visible list is rebuilt in the new order.
void TKwensaList::FinishSort() {
    ++FOrderVersion;
    Renumber();
    FVisibleDirty = true;
    Rebuild(true);
}

void TKwensaList::Sort() {
    if (!OnCompare || FOrder.size() < 2) return;
    BeginUpdate("TKwensaList.Sort");
    // The merge sort is stable, so rows that OnCompare calls equal keep their order. OnCompare
    // reports through an out-parameter, where a negative value puts a first.
    StableMergeSort(FOrder, 0, [this](int a, int b) {
        int compare = 0;
        OnCompare(FRows[a]->RefData, FRows[b]->RefData, compare);
        return compare < 0;
    });
    FinishSort();
    EndUpdate("TKwensaList.Sort");
}

void TKwensaList::SortRows(const TRowCompare& Compare, int SortedRows) {
    if (!Compare || FOrder.size() < 2) return;
    BeginUpdate("TKwensaList.SortRows");
    // Compare receives storage indices, and SortedRows is clamped to 0..CountAll() before the
    // merge sort gets it.
    const std::size_t from = static_cast<std::size_t>(std::clamp(SortedRows, 0, CountAll()));
    StableMergeSort(FOrder, from, [&Compare](int a, int b) { return Compare(a, b) < 0; });
    FinishSort();
    EndUpdate("TKwensaList.SortRows");
}

bool TKwensaList::Reorder(std::vector<int> Order) {
    // Order must be a permutation of the storage indices: {0, 2, 1} is taken, while {0, 0, 1} or a
    // list of the wrong length is refused and leaves the order unchanged.
    if (Order.size() != FOrder.size()) return false;
    std::vector<bool> seen(Order.size());
    for (int i : Order) {
        if (i < 0 || i >= static_cast<int>(Order.size()) || seen[static_cast<std::size_t>(i)]) return false;
        seen[static_cast<std::size_t>(i)] = true;
    }
    BeginUpdate("TKwensaList.Reorder");
    FOrder = std::move(Order);
    FinishSort();
    EndUpdate("TKwensaList.Reorder");
    return true;
}

void TKwensaList::BeginUpdate(const char* /*CallerID*/) {
    ++FLock_Update;
}

void TKwensaList::EndUpdate(const char* /*CallerID*/) {
    // Nesting is counted, and an unmatched EndUpdate never takes the count below zero.
    if (FLock_Update > 0) --FLock_Update;
}

// The visible list is rebuilt in display order only when it is marked dirty.
void TKwensaList::RefreshVisible() const {
    if (!FVisibleDirty) return;
    FVisible.clear();
    for (int i : FOrder)
        if (FRows[i]->Visible()) FVisible.push_back(i);
    FVisibleDirty = false;
}

// Index must be below the visible count.
const TKwensaListItemInternal& TKwensaList::VisibleRow(int Index) const {
    RefreshVisible();
    return *FRows[FVisible[Index]];
}

// Rows come in display order, and only visible ones when AlsoHidden is false.
std::vector<TKwensaListItem> TKwensaList::GetItems(bool AlsoHidden) const {
    std::vector<TKwensaListItem> out;
    for (int i : FOrder)
        if (AlsoHidden || FRows[i]->Visible()) out.push_back(FRows[i]->RefData);
    return out;
}

std::vector<std::u16string> TKwensaList::GetItemsRowIDs(bool AlsoHidden) const {
    std::vector<std::u16string> out;
    for (int i : FOrder)
        if (AlsoHidden || FRows[i]->Visible()) out.push_back(FRows[i]->RefData.RowID);
    return out;
}

// Gives the last visible row in display order, or an empty item when no row is visible.
TKwensaListItem TKwensaList::GetBottomItem() const {
    for (auto it = FOrder.rbegin(); it != FOrder.rend(); ++it)
        if (FRows[*it]->Visible()) return FRows[*it]->RefData;
    return {};
}

// Gives the first visible row in display order whose path, name or value matches by SameText, or
// an empty item when none does.
TKwensaListItem TKwensaList::FindListItem(std::u16string_view SearchTerm) const {
    for (int i : FOrder) {
        const TKwensaListItemInternal& row = *FRows[i];
        if (!row.Visible()) continue;
        const TKwensaListItem& d = row.RefData;
        if (SameText(d.Path, SearchTerm) || SameText(d.Name, SearchTerm) ||
            SameText(d.EntryValue, SearchTerm))
            return d;
    }
    return {};
}

int TKwensaList::IndexOf(std::u16string_view RowID) const {
    const auto it = FIndex.find(std::u16string(RowID));
    // Gives the row's display position, not its storage index, and -1 for an unknown key.
    return it == FIndex.end() ? -1 : FRows[it->second]->ItemIdx;
}

// Only visible rows can take the focus; focusing the row that already has it changes nothing.
bool TKwensaList::FocusRow(std::u16string_view RowID) {
    const auto it = FIndex.find(std::u16string(RowID));
    if (it == FIndex.end() || !FRows[it->second]->Visible()) return false;
    if (FFocusedRow == it->second) return true;
    FocusNone();
    FFocusedRow = it->second;
    FRows[FFocusedRow]->Focused = true;
    FItemFocused = FRows[FFocusedRow]->RefData;
    return true;
}

void TKwensaList::UnfocusRow(std::u16string_view /*RowID*/) {
    // At most one row is focused; un-focusing any row leaves none.
    FocusNone();
}

void TKwensaList::FocusNone() {
    if (FFocusedRow >= 0) FRows[FFocusedRow]->Focused = false;
    FFocusedRow = -1;
    FItemFocused = {};
}

// A negative Direction steps up and a positive one steps down. With no focused visible row, a step
// up focuses the first visible row and a step down the last; at either end the answer is false.
// With three visible rows and the focus on the second, +1 focuses the third.
bool TKwensaList::FocusStep(int Direction) {
    RefreshVisible();
    if (FVisible.empty() || Direction == 0) return false;
    const int last = static_cast<int>(FVisible.size()) - 1;
    int pos = -1;
    if (FFocusedRow >= 0)
        for (int v = 0; v <= last; ++v)
            if (FVisible[v] == FFocusedRow) pos = v;
    int next;
    if (pos < 0)
        next = Direction < 0 ? 0 : last;
    else if ((Direction < 0 && pos == 0) || (Direction > 0 && pos == last))
        return false;
    else
        next = pos + (Direction < 0 ? -1 : 1);
    return FocusRow(FRows[FVisible[next]]->RefData.RowID);
}

} // namespace kw
