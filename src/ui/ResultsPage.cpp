/*
 * Builds the results page (a filter bar with type and sort drop-downs, search and hide boxes, and
 * the results list window inside one host control) and turns the user's choices into filter passes
 * on FModel. A search feeds rows through BeginUpdate, Add and EndUpdate; only the outermost
 * EndUpdate calls AfterModelChange, which refreshes captions, layout and the list window. Every
 * filter change goes through ReadRequestBoxes, which copies the boxes into FModel before
 * FModel.UI_ApplySearchFilters runs. Timers on the host window delay passes while typing or
 * resizing and drive the context menu hook. Most methods return early until Build has created the
 * controls.
 */
#include "ui/ResultsPage.h"

#include "core/TextCompare.h"
#include "platform/win32/WideText.h"
#include "search/SearchPaths.h"
#include "search/SearchTexts.h"
#include "ui/GdiPlusHeaders.h"
#include "ui/model/ListKeys.h"

#include <windows.h>

#include <shobjidl.h>

#include <algorithm>

namespace kw::ui {

namespace {

// Timer IDs on the host window; THost::HandleMessage tells the three apart by WParam.
constexpr UINT_PTR tmrAutoSearch = 1, tmrIgnoreChange = 2, tmrMenuShown = 3;
// Typing in a filter box runs a pass once it has been quiet this long (checked every 500 ms), so
// that a pass never runs per keystroke.
constexpr std::uint64_t FilterQuietMs = 700;
// Narrower windows filter with the positive box only.
constexpr int NegativeFilterMinWidth96 = 900;

// Only spaces and tabs at the two ends are removed; inner spaces stay. Example: u"\t Show files "
// gives u"Show files", and an all-blank input gives an empty string because a meets b.
std::u16string TrimmedSpace(std::u16string_view s) {
    std::size_t a = 0, b = s.size();
    while (a < b && (s[a] == u' ' || s[a] == u'\t'))
        ++a;
    while (b > a && (s[b - 1] == u' ' || s[b - 1] == u'\t'))
        --b;
    return std::u16string(s.substr(a, b - a));
}

// The index of an entry in TypeBoxes is also the index into FTypeBoxes and FTypeShown, and
// ReadRequestBoxes maps 0 to folders, 1 to files, 2 to entries and 3 to keys.
struct TTypeBoxInfo {
    const char16_t* English;
    const char* Key;
    TListItemType Type;
};
// Folders, files, entries, keys: the order of the boxes in the drop-down.
constexpr std::array<TTypeBoxInfo, 4> TypeBoxes = {{
    {u"Show folders", "Kwensa.filter-show-folders", itFolder},
    {u"Show files", "Kwensa.filter-show-files", itFile},
    {u"Show registry entries", "Kwensa.filter-show-entries", itEntry},
    {u"Show registry keys", "Kwensa.filter-show-keys", itKey},
}};

struct TSortInfo {
    TSortOption Option;
    const char16_t* English;
    const char* Key;
};
// Entry i matches FSortBoxes[i]; UpdateFilterBar relies on this to find the caption of the checked
// radio button.
constexpr std::array<TSortInfo, 8> SortOptions = {{
    {sortName1, u"Name (A to Z)", "Kwensa.sort-name-1"},
    {sortName2, u"Name (Z to A)", "Kwensa.sort-name-2"},
    {sortPath1, u"Path (A to Z)", "Kwensa.sort-fullpath-1"},
    {sortPath2, u"Path (Z to A)", "Kwensa.sort-fullpath-2"},
    {sortSize1, u"Size (Largest first)", "Kwensa.sort-size-1"},
    {sortSize2, u"Size (Smallest first)", "Kwensa.sort-size-2"},
    {sortType1, u"Type (Registry data first)", "Kwensa.sort-type-1"},
    {sortType2, u"Type (Files first)", "Kwensa.sort-type-2"},
}};

// IResultsDialogs on top of the shell's file save dialog and plain message boxes, all owned by the
// window given at construction.
class TSystemResultsDialogs final : public IResultsDialogs {
public:
    explicit TSystemResultsDialogs(HWND Owner) : FOwner(Owner) {}

    // Returns nullopt when the dialog cannot be created, is cancelled, or gives no file-system
    // path; otherwise it returns the path and the 1-based type index. FilterIndex is clamped to
    // 1..3 so the dialog always opens on one of the three types.
    std::optional<TSaveChoice> AskSaveFile(const std::u16string& InitialDir, int FilterIndex) override {
        IFileSaveDialog* dlg = nullptr;
        if (FAILED(
                ::CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dlg))))
            return std::nullopt;
        // The order of the types fixes the index: 1 txt, 2 csv, 3 html, which is the same mapping
        // ExportResults uses.
        static const COMDLG_FILTERSPEC types[] = {
            {L"txt", L"*.txt"}, {L"csv", L"*.csv"}, {L"html", L"*.html"}};
        dlg->SetFileTypes(3, types);
        dlg->SetFileTypeIndex(static_cast<UINT>(std::clamp(FilterIndex, 1, 3)));
        DWORD opts = 0;
        dlg->GetOptions(&opts);
        // The page asks about overwriting itself, once the format's extension has been added.
        dlg->SetOptions((opts | FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR) &
                        ~static_cast<DWORD>(FOS_OVERWRITEPROMPT));
        // An empty InitialDir keeps the dialog's own default folder; a folder that cannot be
        // parsed is skipped without an error.
        if (!InitialDir.empty()) {
            IShellItem* folder = nullptr;
            if (SUCCEEDED(::SHCreateItemFromParsingName(ToWide(InitialDir).c_str(), nullptr,
                                                        IID_PPV_ARGS(&folder)))) {
                dlg->SetFolder(folder);
                folder->Release();
            }
        }
        std::optional<TSaveChoice> choice;
        if (SUCCEEDED(dlg->Show(FOwner))) {
            IShellItem* item = nullptr;
            if (SUCCEEDED(dlg->GetResult(&item))) {
                PWSTR path = nullptr;
                if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
                    // Starts at 1 so that a failed GetFileTypeIndex still yields the txt type.
                    UINT index = 1;
                    dlg->GetFileTypeIndex(&index);
                    choice = TSaveChoice{FromWide(path), static_cast<int>(index)};
                    ::CoTaskMemFree(path);
                }
                item->Release();
            }
        }
        // The dialog is released on every path once it has been created; choice is only set when
        // Show, GetResult and GetDisplayName all succeed.
        dlg->Release();
        return choice;
    }
    // Cancel is the default button, and only Yes returns true, so No, Cancel and closing the box
    // all stop the save.
    bool ConfirmOverwrite(const std::u16string& Text) override {
        return ::MessageBoxW(FOwner, ToWide(Text).c_str(), L"Kwensa",
                             MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON3) == IDYES;
    }
    void ShowInfo(const std::u16string& Text) override {
        ::MessageBoxW(FOwner, ToWide(Text).c_str(), L"Kwensa", MB_OK | MB_ICONINFORMATION);
    }
    void ShowError(const std::u16string& Text) override {
        ::MessageBoxW(FOwner, ToWide(Text).c_str(), L"Kwensa", MB_OK | MB_ICONERROR);
    }

private:
    HWND FOwner;
};

} // namespace

std::unique_ptr<IResultsDialogs> MakeSystemResultsDialogs(HWND__* Owner) {
    return std::make_unique<TSystemResultsDialogs>(Owner);
}

// The box that fills the page: it hosts the filter bar, the list window and the drop-downs, lays
// them out and runs the page's timers.
class TResultsPage::THost final : public TControl {
public:
    THost(TTheme& Theme, TResultsPage& Page) : TControl(Theme, bkPanel), FPage(Page) {}
    // Once the window exists, supplies actions and dialogs unless they were already set, owning
    // them through the FOwn pointers and giving them the root window as owner. The list window is
    // then created as a child, with std::max keeping each side at least 1 even before the host has
    // been sized. ThemeChanged follows so the list has its DPI, colours and fonts before it first
    // paints.
    void CreateHandle() override {
        TControl::CreateHandle();
        HWND root = FWnd ? ::GetAncestor(FWnd, GA_ROOT) : nullptr;
        if (FWnd && !FPage.FActions) {
            FPage.FOwnActions = MakeShellResultActions(root);
            FPage.FActions = FPage.FOwnActions.get();
        }
        if (FWnd && !FPage.FDialogs) {
            FPage.FOwnDialogs = MakeSystemResultsDialogs(root);
            FPage.FDialogs = FPage.FOwnDialogs.get();
        }
        if (FWnd && FPage.FList && !FPage.FList->Handle()) {
            FPage.FList->Create(FWnd, 0, 0, std::max(Width(), 1), std::max(Height(), 1), FTheme.Dpi());
            FPage.ThemeChanged();
        }
    }
    bool HandleMessage(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam,
                       std::intptr_t& Result) override {
        // tmrAutoSearch repeats every 500 ms and FilterTimerTick decides whether the boxes have
        // been quiet long enough. The other two timers run once, so each kills itself before
        // acting. A timer with an unknown ID is still reported as handled.
        if (Msg == WM_TIMER) {
            if (WParam == tmrAutoSearch) FPage.FilterTimerTick();
            if (WParam == tmrIgnoreChange) {
                ::KillTimer(FWnd, tmrIgnoreChange);
                FPage.FIgnoreTimerOn = false;
                FPage.UI_ApplySearchFilters();
            }
            // After OnMenuShown runs, EndMenu closes the popup menu that ShowContextMenu is
            // tracking.
            if (WParam == tmrMenuShown) {
                ::KillTimer(FWnd, tmrMenuShown);
                if (FPage.OnMenuShown) FPage.OnMenuShown();
                ::EndMenu();
            }
            return true;
        }
        return TControl::HandleMessage(Msg, WParam, LParam, Result);
    }
    void ThemeChanged() override {
        FPage.ThemeChanged();
        TControl::ThemeChanged();
    }

protected:
    // Fills the whole client area with the panel colour through the stock DC brush, so the bar has
    // a plain background behind its controls.
    void Paint(HDcHandle Dc, int Wd, int Ht) override {
        const RECT r{0, 0, Wd, Ht};
        ::SetDCBrushColor(Dc, FBackColor);
        ::FillRect(Dc, &r, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
    }
    void SizeChanged() override { FPage.Relayout(); }
    // A click on the host's empty space closes any open drop-down.
    void MouseDown() override { FPage.HideDropDowns(); }

private:
    TResultsPage& FPage;
};

// A drop-down: a framed panel that floats over the list under its button.
class TResultsPage::TDropDown final : public TControl {
public:
    explicit TDropDown(TTheme& Theme) : TControl(Theme, bkPanel) {}
    // Stacks the visible children top to bottom, one every S(28), each S(24) high, starting S(8)
    // down and S(12) in; check boxes use their suggested width. The panel then takes the widest
    // child plus S(24), but never less than MinWidth, and a height of S(8) + rows·S(28) + S(6).
    // With three visible rows that is S(8) + 3·S(28) + S(6).
    void Arrange() {
        int y = FTheme.S(8), w = 0;
        for (TLayoutBox* c : Children()) {
            if (!c->Visible()) continue;
            auto* cb = dynamic_cast<TCheckBox*>(c);
            const int cw = cb ? cb->GetSuggestedWidth() : c->Width();
            c->SetBounds(FTheme.S(12), y, cw, FTheme.S(24));
            y += FTheme.S(28);
            w = std::max(w, cw);
        }
        SetBounds(Left(), Top(), std::max(w + FTheme.S(24), MinWidth), y + FTheme.S(6));
    }
    // PlaceDropDown raises this so the panel spans its button and icon; ThemeChanged resets it to
    // S(100).
    int MinWidth = 100;

protected:
    // The panel is filled with EditBack and framed with a one-pixel EditBorder edge, so it stands
    // out over the list.
    void Paint(HDcHandle Dc, int Wd, int Ht) override {
        const TPalette& p = FTheme.Colors();
        const RECT r{0, 0, Wd, Ht};
        ::SetDCBrushColor(Dc, p.EditBack);
        ::FillRect(Dc, &r, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
        ::SetDCBrushColor(Dc, p.EditBorder);
        ::FrameRect(Dc, &r, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
    }
};

// The picture in front of a drop-down button: a funnel for the type filters, bars of falling
// length with an arrow for the sort order. A click on it works the button.
class TResultsPage::TBarIcon final : public TControl {
public:
    TBarIcon(TTheme& Theme, bool Sort) : TControl(Theme, bkButton), FSort(Sort) {}
    bool IsSort() const { return FSort; }

protected:
    void Paint(HDcHandle Dc, int Wd, int Ht) override {
        FillParentBack(Dc, Wd, Ht);
        Gdiplus::Graphics g(Dc);
        g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        const TColor c = FTheme.Colors().Text;
        const Gdiplus::Color colour(255, static_cast<BYTE>(RedOf(c)), static_cast<BYTE>(GreenOf(c)),
                                    static_cast<BYTE>(BlueOf(c)));
        // Everything is drawn in a centred square of 80% of the smaller side. Example: a 22 by 22
        // control gives side 17.6, with x0 = y0 = 2.2.
        const float side = static_cast<float>(std::min(Wd, Ht)) * 0.8f;
        const float x0 = (static_cast<float>(Wd) - side) / 2, y0 = (static_cast<float>(Ht) - side) / 2;
        Gdiplus::SolidBrush brush(colour);
        if (!FSort) {
            // A six-point funnel: the full-width top edge sits at 10% of the square, the sides
            // narrow to a stem from 40% to 60% across at mid height, and the stem runs down to the
            // bottom.
            const Gdiplus::PointF funnel[] = {
                {x0, y0 + side * 0.1f},
                {x0 + side, y0 + side * 0.1f},
                {x0 + side * 0.6f, y0 + side * 0.5f},
                {x0 + side * 0.6f, y0 + side * 0.9f},
                {x0 + side * 0.4f, y0 + side},
                {x0 + side * 0.4f, y0 + side * 0.5f},
            };
            g.FillPolygon(&brush, funnel, 6);
            return;
        }
        // Three bars start at 10%, 43% and 76% of the square, with widths 60%, 43% and 26%, each
        // 14% high; then an arrow shaft runs at 82% across with its head's base at 70% and its tip
        // at the bottom. The pen is at least 1 pixel wide.
        const float bar = side * 0.14f;
        for (int i = 0; i < 3; ++i)
            g.FillRectangle(&brush, x0, y0 + side * (0.1f + 0.33f * static_cast<float>(i)),
                            side * (0.6f - 0.17f * static_cast<float>(i)), bar);
        Gdiplus::Pen pen(colour, std::max(1.0f, side * 0.1f));
        const float ax = x0 + side * 0.82f;
        g.DrawLine(&pen, ax, y0 + side * 0.05f, ax, y0 + side * 0.85f);
        const Gdiplus::PointF head[] = {
            {ax - side * 0.18f, y0 + side * 0.7f}, {ax + side * 0.18f, y0 + side * 0.7f}, {ax, y0 + side}};
        g.FillPolygon(&brush, head, 3);
    }

private:
    bool FSort;
};

TResultsPage::TResultsPage(TTheme& Theme, TResultsPageHooks Hooks) : FTheme(Theme), FHooks(std::move(Hooks)) {
    // The list control is bound to the model's list at once; its window is only made in
    // THost::CreateHandle.
    FList = std::make_unique<TResultsListControl>(FModel.List());
}

TResultsPage::~TResultsPage() {
    DestroyControls();
}

// The timers are killed while the host window still exists. The list control goes first, then the
// owned controls in reverse order of creation, so check boxes and radio buttons go before their
// drop-downs and the host goes last. Every raw pointer is then nulled, so later calls see an
// unbuilt page and return early.
void TResultsPage::DestroyControls() {
    if (FHost && FHost->Handle()) {
        ::KillTimer(FHost->Handle(), tmrAutoSearch);
        ::KillTimer(FHost->Handle(), tmrIgnoreChange);
    }
    FList.reset();
    for (auto it = FOwned.rbegin(); it != FOwned.rend(); ++it)
        it->reset();
    FOwned.clear();
    FHost = nullptr;
    btnTopFilters = btnTopSort = nullptr;
    imgFilters = imgSort = nullptr;
    lblFilterSearch = lblFilterExclude = nullptr;
    edtFilterInclude = edtFilterExclude = nullptr;
    FDropDowns = {};
    FTypeBoxes = {};
    FSortBoxes.clear();
}

TLayoutBox& TResultsPage::Build(TLayoutBox& Parent, int Tag) {
    // Sets the tag, parents the control, keeps its ownership in FOwned and returns it; the
    // static_casts below are valid because each control was just made with that exact type.
    auto own = [this](std::unique_ptr<TLayoutBox> p, TLayoutBox& Into, int T) -> TLayoutBox& {
        p->Tag = T;
        p->SetParent(&Into);
        FOwned.push_back(std::move(p));
        return *FOwned.back();
    };
    FHost = static_cast<THost*>(&own(std::make_unique<THost>(FTheme, *this), Parent, Tag));
    FHost->SetBounds(0, 0, FTheme.S(400), FTheme.S(300));

    // The button and its icon both toggle the same drop-down: 0 is the type filters, 1 is the sort
    // order.
    btnTopFilters = static_cast<TGlyphButton*>(&own(std::make_unique<TGlyphButton>(FTheme), *FHost, 1));
    btnTopSort = static_cast<TGlyphButton*>(&own(std::make_unique<TGlyphButton>(FTheme), *FHost, 2));
    btnTopFilters->OnClick = [this] { ToggleDropDown(0); };
    btnTopSort->OnClick = [this] { ToggleDropDown(1); };
    imgFilters = static_cast<TBarIcon*>(&own(std::make_unique<TBarIcon>(FTheme, false), *FHost, 7));
    imgSort = static_cast<TBarIcon*>(&own(std::make_unique<TBarIcon>(FTheme, true), *FHost, 8));
    imgFilters->OnClick = [this] { ToggleDropDown(0); };
    imgSort->OnClick = [this] { ToggleDropDown(1); };
    lblFilterSearch = static_cast<TLabel*>(&own(std::make_unique<TLabel>(FTheme), *FHost, 3));
    lblFilterSearch->WordWrap = false;
    lblFilterSearch->SetText(u"Search: ", "Kwensa.filter-search");
    lblFilterSearch->OnClick = [this] { HideDropDowns(); };
    edtFilterInclude = static_cast<TEditBox*>(&own(std::make_unique<TEditBox>(FTheme, false), *FHost, 4));
    lblFilterExclude = static_cast<TLabel*>(&own(std::make_unique<TLabel>(FTheme), *FHost, 5));
    lblFilterExclude->WordWrap = false;
    lblFilterExclude->SetText(u"Hide: ", "Kwensa.filter-hide");
    lblFilterExclude->OnClick = [this] { HideDropDowns(); };
    edtFilterExclude = static_cast<TEditBox*>(&own(std::make_unique<TEditBox>(FTheme, false), *FHost, 6));
    edtFilterInclude->OnChange = [this] { FilterEdited(); };
    edtFilterExclude->OnChange = [this] { FilterEdited(); };

    // Both drop-downs are children of the host and start hidden; PlaceDropDown raises them above
    // the list window when they are shown.
    for (int d = 0; d < 2; ++d) {
        FDropDowns[static_cast<std::size_t>(d)] =
            static_cast<TDropDown*>(&own(std::make_unique<TDropDown>(FTheme), *FHost, 10 + d));
        FDropDowns[static_cast<std::size_t>(d)]->SetVisible(false);
    }
    for (std::size_t i = 0; i < TypeBoxes.size(); ++i) {
        auto* cb = static_cast<TCheckBox*>(
            &own(std::make_unique<TCheckBox>(FTheme), *FDropDowns[0], static_cast<int>(i) + 1));
        // Every type starts checked, so no row is hidden by type until the user unchecks a box.
        cb->SetChecked(true);
        cb->SetRawText(TypeBoxes[i].English);
        // FLock_TypeBoxes stops re-entry: SetChecked on the sibling boxes fires their OnChange,
        // which then returns at once. With Ctrl, Shift or Alt held, the clicked box becomes the
        // only checked one; for example, Ctrl-clicking Files leaves only Files checked. Either
        // way, exactly one filter pass follows.
        cb->OnChange = [this, i] {
            if (FLock_TypeBoxes) return;
            const bool modifier =
                ::GetKeyState(VK_CONTROL) < 0 || ::GetKeyState(VK_SHIFT) < 0 || ::GetKeyState(VK_MENU) < 0;
            FLock_TypeBoxes = true;
            if (modifier)
                for (std::size_t j = 0; j < FTypeBoxes.size(); ++j)
                    FTypeBoxes[j]->SetChecked(j == i);
            FLock_TypeBoxes = false;
            UI_ApplySearchFilters();
        };
        FTypeBoxes[i] = cb;
    }
    for (std::size_t i = 0; i < SortOptions.size(); ++i) {
        auto* rd = static_cast<TRadioButton*>(
            &own(std::make_unique<TRadioButton>(FTheme), *FDropDowns[1], static_cast<int>(i) + 1));
        // All eight sort buttons share one Group value.
        rd->Group = 77;
        rd->SetText(SortOptions[i].English, SortOptions[i].Key);
        const TSortOption option = SortOptions[i].Option;
        // OnChange also fires when a button is unchecked, so only the newly checked one calls
        // ChooseSort, and not while ChooseSort or SearchStarted set the buttons under the lock.
        rd->OnChange = [this, rd, option] {
            if (rd->Checked() && !FLock_TypeBoxes) ChooseSort(option);
        };
        FSortBoxes.emplace_back(option, rd);
    }

    FList->OnClick = [this] { HideDropDowns(); };
    // Rows with an empty RowID, and pages without actions, are ignored. The mode comes from the
    // hook and defaults to dblOpenFile. In copy mode the full path is copied. Otherwise a file in
    // open-file mode opens the file itself, and every other case opens the item's main path.
    FList->OnDblClick = [this](const TKwensaListItem& Item) {
        HideDropDowns();
        if (Item.RowID.empty() || !FActions) return;
        const TDblClickMode mode = FHooks.DblClickMode ? FHooks.DblClickMode() : dblOpenFile;
        TListItemType type = itNone;
        const std::u16string full = UI_Helper_GetItemFullPathEx(Item, type);
        if (type == itNone) return;
        if (mode == dblCopy)
            FActions->CopyToClipboard(full);
        else
            OpenItemPath(mode == dblOpenFile && type == itFile ? full : UI_Helper_GetItemMainPath(Item));
    };
    FList->OnContextMenu = [this](const TKwensaListItem&, int X, int Y) {
        HideDropDowns();
        ShowContextMenu(X, Y);
    };
    // Only characters that TypeToFilterChar accepts under the current Ctrl and Alt state start
    // type-to-filter.
    FList->OnChar = [this](char16_t Ch) {
        if (TypeToFilterChar(Ch, ::GetKeyState(VK_CONTROL) < 0, ::GetKeyState(VK_MENU) < 0)) TypeToFilter(Ch);
    };
    // Sets the first captions and layout before the host has a window.
    UpdateTypeCaptions();
    UpdateFilterBar();
    return *FHost;
}

// ---- The session's batches ---------------------------------------------------------------------------

void TResultsPage::Clear() {
    // Outside a batch the page refreshes at once; inside one, the outermost EndUpdate does it.
    FModel.Clear();
    if (FUpdateDepth == 0) AfterModelChange();
}

// Batches nest: only the outermost BeginUpdate reads the boxes, and FUpdateDepth counts the depth.
void TResultsPage::BeginUpdate(const char* CallerID) {
    // The batch's own filter pass sees the boxes as they are now.
    if (FUpdateDepth++ == 0) ReadRequestBoxes();
    FModel.BeginUpdate(CallerID);
}

// The model closes its batch before the page refreshes, so AfterModelChange sees the finished
// list. The check for a depth above 0 keeps an unmatched EndUpdate from taking the depth below
// zero.
void TResultsPage::EndUpdate(const char* CallerID) {
    FModel.EndUpdate(CallerID);
    if (FUpdateDepth > 0 && --FUpdateDepth == 0) AfterModelChange();
}

// No refresh happens here; the end of the batch, Clear or a filter pass brings the screen up to
// date.
void TResultsPage::Add(const TSearchResult& Item, bool ShowValue, bool ShowSize) {
    FModel.Add(Item, ShowValue, ShowSize);
}

// Refreshes in this order: type counts, bar captions and layout, then the list window (only once
// it exists), then the host's counts hook.
void TResultsPage::AfterModelChange() {
    UpdateTypeCaptions();
    UpdateFilterBar();
    if (FList && FList->Handle()) FList->ModelChanged();
    if (FHooks.CountsChanged) FHooks.CountsChanged();
}

// Copies the hook lines and the bar's state into the model. Before Build the type boxes and edit
// boxes are null and are skipped, so the model keeps the values it had.
void TResultsPage::ReadRequestBoxes() {
    TResultFilters& f = FModel.Filters;
    if (FHooks.IgnoreLines) f.IgnoreLines = FHooks.IgnoreLines();
    if (FHooks.ExcludeLines) f.ExcludeLines = FHooks.ExcludeLines();
    if (FTypeBoxes[0]) {
        f.chkFilterShowFolders = FTypeBoxes[0]->Checked();
        f.chkFilterShowFiles = FTypeBoxes[1]->Checked();
        f.chkFilterShowEntries = FTypeBoxes[2]->Checked();
        f.chkFilterShowKeys = FTypeBoxes[3]->Checked();
    }
    if (edtFilterInclude) {
        FModel.FilterInclude = edtFilterInclude->Value();
        FModel.FilterExclude = edtFilterExclude->Value();
        FModel.FilterExcludeShown = FilterExcludeShown();
    }
}

// Marks the search as launched, so filter passes now run, and shows only the boxes for the types
// this search covers. The sort buttons are cleared and the model's sort reset. Everything runs
// under the lock, so none of these changes fires a pass or ChooseSort.
void TResultsPage::SearchStarted(bool Folders, bool Files, bool Entries, bool Keys) {
    FSearchLaunched = true;
    FTypeShown = {Folders, Files, Entries, Keys};
    const int shown = static_cast<int>(std::count(FTypeShown.begin(), FTypeShown.end(), true));
    FLock_TypeBoxes = true;
    for (std::size_t i = 0; i < FTypeBoxes.size(); ++i) {
        if (!FTypeBoxes[i]) continue;
        FTypeBoxes[i]->SetVisible(FTypeShown[i]);
        // Without the drop-down no box can be unchecked again, so none may stay unchecked.
        if (shown <= 1) FTypeBoxes[i]->SetChecked(true);
    }
    for (auto& [option, rd] : FSortBoxes)
        rd->SetChecked(false);
    FLock_TypeBoxes = false;
    FModel.ResetSortMode();
    HideDropDowns();
    UpdateFilterBar();
}

void TResultsPage::UI_ApplySearchFilters() {
    // Before the first SearchStarted no pass runs at all.
    if (!FSearchLaunched) return;
    ReadRequestBoxes();
    FModel.UI_ApplySearchFilters();
    AfterModelChange();
}

// Schedules one pass 700 ms after the latest call: SetTimer with the same ID restarts the timer,
// so repeated calls give a single pass. Nothing happens without a host window.
void TResultsPage::RequestBoxesChanged() {
    if (!FHost || !FHost->Handle()) return;
    FIgnoreTimerOn = true;
    ::SetTimer(FHost->Handle(), tmrIgnoreChange, 700, nullptr);
}

// ---- Filter bar ----------------------------------------------------------------------------------------

std::uint64_t TResultsPage::Now() const {
    // The test clock if one is set, otherwise the system's millisecond tick count.
    return TickSource ? TickSource() : ::GetTickCount64();
}

// Stamps every edit and restarts the 500 ms timer. Example: if the last key comes at t=1000, the
// tick at 1500 sees 500 ms of quiet (not more than 700) and waits; the tick at 2000 sees 1000 ms
// and runs the pass.
void TResultsPage::FilterEdited() {
    FLastSearchInput = Now();
    if (FHost && FHost->Handle()) ::SetTimer(FHost->Handle(), tmrAutoSearch, 500, nullptr);
    FFilterTimerOn = true;
}

void TResultsPage::FilterTimerTick() {
    // The quiet time must strictly exceed FilterQuietMs; the timer is killed before the pass so it
    // does not keep ticking.
    if (!FFilterTimerOn || Now() - FLastSearchInput <= FilterQuietMs) return;
    FFilterTimerOn = false;
    if (FHost && FHost->Handle()) ::KillTimer(FHost->Handle(), tmrAutoSearch);
    UI_ApplySearchFilters();
}

void TResultsPage::TypeToFilter(char16_t Ch) {
    // The character is normalised without modifiers; 0 means it is not taken. It is appended to
    // the include box, and focus moves to the end of that box so later keys go straight into it.
    // The pass is then delayed like any other edit.
    const char16_t c = TypeToFilterChar(Ch, false, false);
    if (!edtFilterInclude || c == 0) return;
    edtFilterInclude->SetValue(edtFilterInclude->Value() + c);
    edtFilterInclude->FocusAtEnd();
    FilterEdited();
}

// Returns true only when the character went into the include box. It requires a built page, the
// page shown according to the hook, and the host, list and include box all visible.
bool TResultsPage::CharTyped(HWND__* Target, char16_t Ch, bool Ctrl, bool Alt) {
    if (!FHost || !FHost->Handle() || !FList || !FList->Handle() || !edtFilterInclude) return false;
    if (FHooks.PageShown && !FHooks.PageShown()) return false;
    if (!::IsWindowVisible(FHost->Handle()) || !::IsWindowVisible(FList->Handle()) ||
        !edtFilterInclude->Visible())
        return false;
    // A text box keeps what is typed into it: the filter boxes, and any other the window shows
    // over the page (a name prompt).
    wchar_t cls[8] = {};
    // The class name buffer holds 7 characters plus the terminator, so only a class named exactly
    // "Edit" (in any case) compares equal.
    if (Target && ::GetClassNameW(Target, cls, 8) > 0 && ::lstrcmpiW(cls, L"Edit") == 0) return false;
    if (TypeToFilterChar(Ch, Ctrl, Alt) == 0) return false;
    TypeToFilter(Ch);
    return true;
}

TLayoutBox* TResultsPage::DropDownButton(int Which) const {
    // 0 is the filter button, 1 the sort button, and any other value gives null.
    return Which == 0 ? btnTopFilters : Which == 1 ? btnTopSort : nullptr;
}

TLayoutBox* TResultsPage::DropDownIcon(int Which) const {
    return Which == 0 ? static_cast<TLayoutBox*>(imgFilters) : Which == 1 ? imgSort : nullptr;
}

void TResultsPage::SetFilterText(const std::u16string& Include, const std::u16string& Exclude) {
    if (edtFilterInclude) edtFilterInclude->SetValue(Include);
    if (edtFilterExclude) edtFilterExclude->SetValue(Exclude);
}

std::u16string TResultsPage::FilterIncludeText() const {
    return edtFilterInclude ? edtFilterInclude->Value() : std::u16string();
}

// Without a width hook the page always counts as wide. Widths are in 96-DPI units: 899 hides the
// Hide box, while 900 shows it.
bool TResultsPage::FilterExcludeShown() const {
    if (!FHooks.WindowWidth96) return true;
    return FHooks.WindowWidth96() >= NegativeFilterMinWidth96;
}

// The same as clicking a type box: with a modifier the box at Index becomes the only checked one,
// otherwise its state flips. An index outside 0..3 is ignored, and so is a call before Build. The
// lock keeps the boxes' own handlers quiet, so exactly one pass runs at the end.
void TResultsPage::TypeBoxClick(int Index, bool Modifier) {
    if (Index < 0 || Index >= 4 || !FTypeBoxes[0]) return;
    FLock_TypeBoxes = true;
    if (Modifier)
        for (int j = 0; j < 4; ++j)
            FTypeBoxes[static_cast<std::size_t>(j)]->SetChecked(j == Index);
    else
        FTypeBoxes[static_cast<std::size_t>(Index)]->SetChecked(
            !FTypeBoxes[static_cast<std::size_t>(Index)]->Checked());
    FLock_TypeBoxes = false;
    UI_ApplySearchFilters();
}

// These queries give false or an empty string for an index outside 0..3 or before Build.
bool TResultsPage::TypeBoxChecked(int Index) const {
    return Index >= 0 && Index < 4 && FTypeBoxes[0] && FTypeBoxes[static_cast<std::size_t>(Index)]->Checked();
}
bool TResultsPage::TypeBoxShown(int Index) const {
    return Index >= 0 && Index < 4 && FTypeShown[static_cast<std::size_t>(Index)];
}
std::u16string TResultsPage::TypeBoxCaption(int Index) const {
    return Index >= 0 && Index < 4 && FTypeBoxes[0] ? FTypeBoxes[static_cast<std::size_t>(Index)]->Text()
                                                    : std::u16string();
}

// Checks only the chosen button under the lock, stores the option in the model, closes the
// drop-down and runs a pass. Before SearchStarted the pass is skipped, and the option simply waits
// in the model.
void TResultsPage::ChooseSort(TSortOption Option) {
    FLock_TypeBoxes = true;
    for (auto& [option, rd] : FSortBoxes)
        rd->SetChecked(option == Option);
    FLock_TypeBoxes = false;
    FModel.SetSortOption(Option);
    HideDropDowns();
    UI_ApplySearchFilters();
}

void TResultsPage::UpdateTypeCaptions() {
    if (!FTypeBoxes[0]) return;
    const TKwensaList& list = FModel.List();
    for (std::size_t i = 0; i < TypeBoxes.size(); ++i) {
        // Example caption: the translated, trimmed u"Show files" followed by u" (42)" when the
        // list holds 42 files. The text is only set when it changes, so a batch with the same
        // counts redraws nothing.
        const std::u16string caption = TrimmedSpace(Tr(TypeBoxes[i].English, TypeBoxes[i].Key)) + u" (" +
                                       IntToText(list.CountOfType(TypeBoxes[i].Type)) + u")";
        if (FTypeBoxes[i]->Text() != caption) FTypeBoxes[i]->SetRawText(caption);
    }
}

std::u16string TResultsPage::FilterButtonCaption() const {
    return btnTopFilters ? btnTopFilters->Text() : std::u16string();
}
std::u16string TResultsPage::SortButtonCaption() const {
    return btnTopSort ? btnTopSort->Text() : std::u16string();
}

void TResultsPage::UpdateFilterBar() {
    if (!btnTopFilters) return;
    // Builds the "(none)" marker from its translation: leading and trailing spaces and ASCII or
    // full-width brackets are stripped, then the text is wrapped in ASCII parentheses again.
    // Example: u"( none )" gives u"(none)".
    std::u16string none = Tr(u"(none)", "Kwensa.none");
    while (!none.empty() && (none.front() == u' ' || none.front() == u'(' || none.front() == u'（'))
        none.erase(0, 1);
    while (!none.empty() && (none.back() == u' ' || none.back() == u')' || none.back() == u'）'))
        none.pop_back();
    none = u"(" + none + u")";
    // Counts the unchecked boxes among the shown types only. The button then reads, for example,
    // "Filters: (2)" or "Filters: (none)", and both the button and its icon are hidden when at
    // most one type is shown.
    int unchecked = 0, shown = 0;
    for (std::size_t i = 0; i < 4; ++i)
        if (FTypeShown[i]) {
            ++shown;
            if (!FTypeBoxes[i]->Checked()) ++unchecked;
        }
    const std::u16string filters = TrimmedSpace(Tr(u"Filters:", "Kwensa.topfilters-filters-lbl")) + u" ";
    btnTopFilters->SetRawText(filters + (unchecked ? u"(" + IntToText(unchecked) + u")" : none));
    btnTopFilters->SetVisible(shown > 1);
    imgFilters->SetVisible(shown > 1);
    std::u16string sortCaption;
    // The caption comes from the first checked sort button; its index also indexes SortOptions.
    for (std::size_t i = 0; i < FSortBoxes.size(); ++i)
        if (FSortBoxes[i].second->Checked()) {
            sortCaption = TrimmedSpace(Tr(SortOptions[i].English, SortOptions[i].Key));
            break;
        }
    const std::u16string sort = TrimmedSpace(Tr(u"Sort by:", "Kwensa.topfilters-sort-lbl")) + u" ";
    btnTopSort->SetRawText(sort + (sortCaption.empty() ? none : sortCaption));
    Relayout();
}

// The bar is laid out left to right: for each visible button, its icon square and then the button
// at the width UpdateWidth gives it, followed by a gap. The width that is left, but at least
// S(60), goes to the filter boxes.
void TResultsPage::Relayout() {
    if (!FHost || !btnTopFilters) return;
    const int w = FHost->Width(), h = FHost->Height();
    const int barTop = FTheme.S(6), barH = FTheme.S(30), gap = FTheme.S(10);
    const int iconSide = FTheme.S(22);
    int x = 0;
    for (auto [icon, b] :
         {std::pair<TBarIcon*, TGlyphButton*>{imgFilters, btnTopFilters}, {imgSort, btnTopSort}}) {
        if (!b->Visible()) continue;
        icon->SetBounds(x, barTop + (barH - iconSide) / 2, iconSide, iconSide);
        x += iconSide + FTheme.S(4);
        // The same rule the window applies to every button of the pages, so both agree.
        b->FontDelta = 1;
        b->UpdateWidth(FTheme.S(24), FTheme.S(110), 0);
        b->SetBounds(x, barTop, b->Width(), barH);
        x += b->Width() + gap;
    }
    const bool wide = FilterExcludeShown();
    // The hidden box's text stops hiding rows, and shown again it hides them again.
    if (wide != FLastWide) {
        FLastWide = wide;
        RequestBoxesChanged();
    }
    lblFilterSearch->SetVisible(wide);
    lblFilterExclude->SetVisible(wide);
    edtFilterExclude->SetVisible(wide);
    const int rest = std::max(w - x, FTheme.S(60));
    const int editH = FTheme.S(26), editTop = barTop + (barH - editH) / 2;
    // A visible label takes its measured text width plus S(4), centred vertically in the bar. The
    // box gets the rest of Width minus the gap, but at least S(40).
    auto place = [&](TLabel* Label, TEditBox* Edit, int Left, int Width) {
        int lw = 0;
        if (Label->Visible()) {
            int th = 0;
            MeasureText(FTheme.Font(Label->FontDelta, Label->Bold), Label->Text(), lw, th);
            lw += FTheme.S(4);
            Label->SetBounds(Left, barTop + (barH - th) / 2, lw, th);
        }
        Edit->SetBounds(Left + lw, editTop, std::max(Width - lw - gap, FTheme.S(40)), editH);
    };
    // When wide, rest is split as rest/2 and rest - rest/2, so an odd pixel goes to the Hide box.
    // Example: with rest = 601 the Search box gets 300 and the Hide box 301.
    if (wide) {
        place(lblFilterSearch, edtFilterInclude, x, rest / 2);
        place(lblFilterExclude, edtFilterExclude, x + rest / 2, rest - rest / 2);
    } else {
        place(lblFilterSearch, edtFilterInclude, x, rest);
    }
    // The list fills everything below the bar, starting at S(6)+S(30)+S(8), and is at least 1 by 1
    // pixels.
    const int listTop = barTop + barH + FTheme.S(8);
    if (FList && FList->Handle())
        ::SetWindowPos(FList->Handle(), nullptr, 0, listTop, std::max(w, 1), std::max(h - listTop, 1),
                       SWP_NOZORDER | SWP_NOACTIVATE);
    // Open drop-downs are placed again so they follow their buttons when the bar moves.
    for (int d = 0; d < 2; ++d)
        if (FDropDowns[static_cast<std::size_t>(d)]->Visible()) PlaceDropDown(d);
}

void TResultsPage::ThemeChanged() {
    if (!FList) return;
    // The hit-place words are translated again on every theme change, so a change of language
    // reaches the list too.
    FList->SetHitPlaceWords(
        {Tr(u"line {1}", "Kwensa.hit-place-line"), Tr(u"page {1}", "Kwensa.hit-place-page"),
         Tr(u"slide {1}", "Kwensa.hit-place-slide"), Tr(u"sheet {1}", "Kwensa.hit-place-sheet")});
    const TPalette& p = FTheme.Colors();
    // The list's window settings are only applied once it has a window; the last step,
    // ModelChanged, lays the rows out again with the new metrics.
    if (FList->Handle()) {
        FList->SetDpi(FTheme.Dpi());
        FList->SetDark(p.Dark);
        FList->SetFonts(FTheme.Font(5), FTheme.Font(1));
    }
    if (FDropDowns[0])
        for (TDropDown* d : FDropDowns) {
            d->MinWidth = FTheme.S(100);
            d->Invalidate();
        }
    UpdateTypeCaptions();
    UpdateFilterBar();
    if (FList->Handle()) FList->ModelChanged();
}

void TResultsPage::PlaceDropDown(int Which) {
    TDropDown* d = FDropDowns[static_cast<std::size_t>(Which)];
    TGlyphButton* b = Which == 0 ? btnTopFilters : btnTopSort;
    TBarIcon* icon = Which == 0 ? imgFilters : imgSort;
    // The minimum width spans from the icon's left edge to the button's right edge, and is at
    // least S(100).
    d->MinWidth = std::max(FTheme.S(100), b->Left() + b->Width() - icon->Left());
    d->Arrange();
    // Under the icon, a little to its right, as the drop-down of both.
    d->SetBounds(icon->Left() + FTheme.S(10), b->Top() + b->Height() + FTheme.S(2), d->Width(), d->Height());
    if (d->Handle())
        ::SetWindowPos(d->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TResultsPage::ToggleDropDown(int Which) {
    // An index outside 0..1, or a call before Build, is ignored. Opening one drop-down first
    // closes the other, so at most one is open.
    if (Which < 0 || Which > 1 || !FDropDowns[0]) return;
    TDropDown* d = FDropDowns[static_cast<std::size_t>(Which)];
    if (d->Visible()) {
        d->SetVisible(false);
        return;
    }
    HideDropDowns();
    PlaceDropDown(Which);
    d->SetVisible(true);
    if (d->Handle())
        ::SetWindowPos(d->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TResultsPage::HideDropDowns() {
    for (TDropDown* d : FDropDowns)
        if (d && d->Visible()) d->SetVisible(false);
}

bool TResultsPage::DropDownShown(int Which) const {
    return Which >= 0 && Which < 2 && FDropDowns[0] && FDropDowns[static_cast<std::size_t>(Which)]->Visible();
}

// ---- Context menu --------------------------------------------------------------------------------------

std::vector<TResultsMenuEntry> TResultsPage::ContextMenuEntries() const {
    // A row counts as focused only when the page is shown, the row has a RowID and its type is
    // known. The separator lambda never adds a separator first or two in a row. Example: while
    // searching with no focused row the menu is Stop search, a separator, then Exit.
    const TKwensaListItem& item = FModel.List().ItemFocused();
    const bool shown = !FHooks.PageShown || FHooks.PageShown();
    const bool searching = FHooks.Searching && FHooks.Searching();
    const TListItemType type = UI_Helper_GetItemType(item);
    const bool focused = shown && !item.RowID.empty() && type != itNone;
    std::vector<TResultsMenuEntry> m;
    auto add = [&](TResultsMenuCommand C, std::u16string_view English, std::string_view Key) {
        m.push_back({C, Tr(English, Key)});
    };
    auto separator = [&] {
        if (!m.empty() && m.back().Command != mcNone) m.push_back({mcNone, {}});
    };
    if (focused) add(mcCopyToClipboard, u"Copy path to clipboard", "Kwensa.copy-path-to-clipboard");
    if (focused) add(mcCopyName, u"Copy name to clipboard", "Kwensa.copy-name-to-clipboard");
    if (focused && !item.Hit.Empty()) add(mcCopyHit, u"Copy the hit line", "Kwensa.menu-copy-hit-line");
    // Registry rows get Open key; files and folders get Open folder and Show in folder.
    const bool registry = type == itKey || type == itEntry;
    if (focused && registry) add(mcOpenKey, u"Open key", "Kwensa.button-open-key");
    if (focused && !registry) add(mcOpenFolder, u"Open folder", "Kwensa.button-open-folder");
    if (focused && !registry) add(mcShowInFolder, u"Show in folder", "Kwensa.menu-show-in-folder");
    if (!searching && shown && FModel.List().CountVisible() > 0)
        add(mcSaveAs, u"Save List As ...", "Kwensa.button-save-list-as");
    if (focused) add(mcSaveSelectedAs, u"Save selected rows to file ...", "Kwensa.save-rows-to-file");
    separator();
    if (focused) {
        add(mcIgnore, u"Ignore this item", "Kwensa.menu-ignore-item");
        add(mcIgnorePath, u"Ignore this item's path", "Kwensa.menu-ignore-item-path");
        const std::u16string ext = FModel.IgnoreItemTypeCaption();
        if (!ext.empty())
            m.push_back(
                {mcIgnoreType,
                 FormatText(Tr(u"Ignore this item's type: {1}", "Kwensa.menu-ignore-item-type-x"), {ext})});
        separator();
    }
    if (!searching && FHooks.StartVisible && FHooks.StartVisible())
        add(mcStart, u"Start search", "Kwensa.button-start-search");
    if (searching) add(mcStop, u"Stop search", "Kwensa.button-stop-search");
    if (!searching && FHooks.CanReset && FHooks.CanReset())
        add(mcReset, u"Reset search", "Kwensa.button-reset-search");
    separator();
    add(mcExit, u"Exit", "Kwensa.button-exit");
    return m;
}

void TResultsPage::RunMenuCommand(TResultsMenuCommand Command) {
    // The focused item is taken by value, and whether a row is focused is worked out again from
    // it, without the shown check that ContextMenuEntries makes.
    const TKwensaListItem item = FModel.List().ItemFocused();
    TListItemType type = itNone;
    const std::u16string full = UI_Helper_GetItemFullPathEx(item, type);
    const bool focused = !item.RowID.empty() && type != itNone;
    switch (Command) {
    case mcCopyToClipboard:
        if (focused && FActions) FActions->CopyToClipboard(full);
        break;
    case mcCopyName:
        if (focused && FActions) FActions->CopyToClipboard(item.Name);
        break;
    case mcCopyHit:
        if (focused && FActions && !item.Hit.Empty()) FActions->CopyToClipboard(HitLineText(item.Hit));
        break;
    case mcOpenKey:
    case mcOpenFolder:
        if (focused) OpenItemPath(UI_Helper_GetItemMainPath(item));
        break;
    case mcShowInFolder:
        if (focused && FActions && (type == itFile || type == itFolder)) FActions->ShowInFolder(full);
        break;
    case mcSaveAs:
    case mcSaveSelectedAs:
        ExportResults();
        break;
    case mcIgnore:
    case mcIgnorePath:
    case mcIgnoreType: {
        if (!focused) break;
        // The boxes are read first, so the model builds the ignore line against the current
        // filters. An empty line means there is nothing to add. Type lines go to the ignore list
        // hook, item and path lines to the exclude hook, and a refresh follows.
        ReadRequestBoxes();
        const std::u16string line = Command == mcIgnore       ? FModel.IgnoreItem()
                                    : Command == mcIgnorePath ? FModel.IgnoreItemPath()
                                                              : FModel.IgnoreItemType();
        if (line.empty()) break;
        if (Command == mcIgnoreType) {
            if (FHooks.AppendIgnoreLine) FHooks.AppendIgnoreLine(line);
        } else if (FHooks.AppendExcludeLine) {
            FHooks.AppendExcludeLine(line);
        }
        AfterModelChange();
        break;
    }
    case mcStart:
    case mcStop:
    case mcReset:
    case mcExit:
        if (FHooks.WindowCommand) FHooks.WindowCommand(Command);
        break;
    case mcNone:
        break;
    }
}

void TResultsPage::ShowContextMenu(int ScreenX, int ScreenY) {
    if (!FHost || !FHost->Handle()) return;
    const std::vector<TResultsMenuEntry> entries = ContextMenuEntries();
    // Command IDs are the TResultsMenuCommand values, and mcNone entries become separators.
    HMENU m = ::CreatePopupMenu();
    for (const TResultsMenuEntry& e : entries) {
        if (e.Command == mcNone)
            ::AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
        else
            ::AppendMenuW(m, MF_STRING, static_cast<UINT_PTR>(e.Command), ToWide(e.Caption).c_str());
    }
    // When a hook is set, the timer fires about 300 ms later inside the menu's modal loop, and the
    // host's handler calls OnMenuShown and then EndMenu.
    if (OnMenuShown) ::SetTimer(FHost->Handle(), tmrMenuShown, 300, nullptr);
    // TPM_RETURNCMD makes TrackPopupMenu return the chosen ID, or 0 when the menu is dismissed,
    // without posting WM_COMMAND; only IDs above 0 are run.
    const int cmd =
        ::TrackPopupMenu(m, TPM_RETURNCMD | TPM_RIGHTBUTTON, ScreenX, ScreenY, 0, FHost->Handle(), nullptr);
    ::DestroyMenu(m);
    if (cmd > 0) RunMenuCommand(static_cast<TResultsMenuCommand>(cmd));
}

// ---- Actions -------------------------------------------------------------------------------------------

void TResultsPage::OpenItemPath(const std::u16string& Path) {
    if (!FActions) return;
    // The RegEdit tip appears at most once per page: only for a path that is a registry path and
    // not a file or UNC path, and only when the hook reports a user without admin rights.
    if (!IsValidFilePathOrUNC(Path) && IsValidRegistryPath(Path) && FCanShowRegEditAdmTip &&
        FHooks.IsUserAdmin && !FHooks.IsUserAdmin()) {
        FCanShowRegEditAdmTip = false;
        if (FDialogs)
            FDialogs->ShowInfo(Tr(u"Tip: RegEdit might not open to the correct registry key, because you are "
                                  u"currently running this program without administrator rights.",
                                  "Kwensa.regedit-no-admin-tip"));
    }
    kw::ui::OpenItemPath(*FActions, Path);
}

bool TResultsPage::ExportResults() {
    HideDropDowns();
    if (!FDialogs) return false;
    // The first save starts in the program's folder. After that FLastSaveDir keeps the folder of
    // the last chosen file, with its trailing slash.
    if (FLastSaveDir.empty() && FHooks.ExeFolder) FLastSaveDir = FHooks.ExeFolder();
    const std::optional<IResultsDialogs::TSaveChoice> choice =
        FDialogs->AskSaveFile(FLastSaveDir, FLastFilterIndex);
    if (!choice || choice->FileName.empty()) return false;
    // Example: choosing u"C:\\out\\res" with type 2 stores the folder u"C:\\out\\" and index 2,
    // which maps to CSV; 3 maps to HTML, and anything else to text.
    FLastFilterIndex = std::clamp(choice->FilterIndex, 1, 3);
    const std::size_t slash = choice->FileName.find_last_of(u"\\/");
    if (slash != std::u16string::npos) FLastSaveDir = choice->FileName.substr(0, slash + 1);
    const TExportFormat format = FLastFilterIndex == 3 ? efHtml : FLastFilterIndex == 2 ? efCsv : efText;
    const std::u16string name = ExportFileNameFor(choice->FileName, format);
    // The overwrite question is asked here about the name with its extension added, and shows only
    // the file name without its folder.
    if (::GetFileAttributesW(ToWide(name).c_str()) != INVALID_FILE_ATTRIBUTES) {
        const std::size_t s = name.find_last_of(u"\\/");
        const std::u16string shortName = s == std::u16string::npos ? name : name.substr(s + 1);
        if (!FDialogs->ConfirmOverwrite(
                FormatText(Tr(u"File {1} already exists. Are you sure you want to overwrite it?",
                              "Kwensa.overwrite-confirm"),
                           {shortName})))
            return false;
    }
    THtmlExportInfo info;
    if (FHooks.SearchLines) info.SearchLines = FHooks.SearchLines();
    if (FHooks.Website) info.Website = FHooks.Website();
    if (FHooks.IgnoreLines) info.IgnoreLines = FHooks.IgnoreLines();
    info.SearchTermsCaption = Tr(u"Search terms", "Kwensa.search-terms") + u":";
    info.IgnoreCaption =
        Tr(u"Ignore any data matching these search terms", "Kwensa.search-ignore-terms") + u":";
    info.ResultsCaption = Tr(u"Search results", "Kwensa.search-results") + u":";
    SYSTEMTIME st;
    ::GetLocalTime(&st);
    SetExportDate(info, st.wYear, st.wMonth, st.wDay);
    wchar_t date[128];
    // When the long date cannot be formatted, LongDate keeps its default value.
    if (::GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &st, L"dddd, MMMM d, yyyy", date, 128, nullptr) > 0)
        info.LongDate = FromWide(date);
    const std::vector<TKwensaListItem> rows = FModel.List().GetItems(false);
    // The export includes a hit column only when at least one row has a hit.
    info.Hits =
        std::any_of(rows.begin(), rows.end(), [](const TKwensaListItem& r) { return !r.Hit.Empty(); });
    info.NameCaption = Tr(u"Name", "Kwensa.columns-name");
    info.PathCaption = Tr(u"Path", "Kwensa.columns-path");
    info.TypeCaption = Tr(u"Type", "Kwensa.columns-type");
    info.HitCaption = Tr(u"Hit", "Kwensa.columns-hit");
    const TExportResult r = ExportResultsToFile(name, format, rows, info);
    // A failed export is reported through the dialogs, and the result is returned to the caller.
    if (!r.Ok) FDialogs->ShowError(r.Error);
    return r.Ok;
}

} // namespace kw::ui
