// The Results page: the drawn results list over the results model, the filter bar above it (the
// positive and negative text filters, the type and sort drop-downs), the context menu with its
// commands and the export of the visible rows. The search session feeds the page's batches through
// ISearchResultsList; everything that leaves the page (the shell, the clipboard, the save dialog,
// the message boxes, the window's own commands) goes through interfaces and hooks, so tests drive
// the page in-process and record what it did.
#pragma once

#include "results/ResultExport.h"
#include "results/ResultsModel.h"
#include "ui/Controls.h"
#include "ui/ResultActions.h"
#include "ui/ResultsListControl.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kw::ui {

// The dialogs of the page: the save dialog, the overwrite question, the registry-editor tip.
class IResultsDialogs {
public:
    virtual ~IResultsDialogs() = default;
    struct TSaveChoice {
        std::u16string FileName;
        int FilterIndex = 1; // 1 txt, 2 csv, 3 html
    };
    // The save dialog with the three formats; nullopt when cancelled.
    virtual std::optional<TSaveChoice> AskSaveFile(const std::u16string& InitialDir, int FilterIndex) = 0;
    // Yes / No / Cancel with Cancel the default; true only for Yes.
    virtual bool ConfirmOverwrite(const std::u16string& Text) = 0;
    virtual void ShowInfo(const std::u16string& Text) = 0;
    virtual void ShowError(const std::u16string& Text) = 0;
};

// The system's save dialog and message boxes, owned by Owner.
std::unique_ptr<IResultsDialogs> MakeSystemResultsDialogs(HWND__* Owner);

// The context menu's commands.
enum TResultsMenuCommand : int {
    mcNone = 0,
    mcCopyToClipboard,
    mcOpenKey,
    mcOpenFolder,
    mcShowInFolder,
    mcCopyName,
    mcSaveAs,
    mcSaveSelectedAs,
    mcIgnore,
    mcIgnorePath,
    mcIgnoreType,
    mcStart,
    mcStop,
    mcReset,
    mcExit,
    mcCopyHit,
};

struct TResultsMenuEntry {
    TResultsMenuCommand Command = mcNone; // mcNone: a separator
    std::u16string Caption;
};

// What the page needs of the window around it.
struct TResultsPageHooks {
    std::function<std::vector<std::u16string>()> IgnoreLines, ExcludeLines; // memIgnore, memExclude
    std::function<void(const std::u16string&)> AppendIgnoreLine, AppendExcludeLine;
    std::function<std::vector<std::u16string>()> SearchLines; // memSearch, for the HTML export
    std::function<std::u16string()> Website; // the home page the About page links to, for the HTML export
    std::function<TDblClickMode()> DblClickMode;
    std::function<bool()> PageShown, Searching, StartVisible, CanReset, IsUserAdmin;
    std::function<void(TResultsMenuCommand)> WindowCommand; // start, stop, reset, exit
    std::function<void()> CountsChanged;                    // tab captions
    // The window's width in 96-DPI pixels; the negative filter needs more than 899.
    std::function<int()> WindowWidth96;
    std::function<std::u16string()> ExeFolder;
};

class TResultsPage final : public ISearchResultsList {
public:
    TResultsPage(TTheme& Theme, TResultsPageHooks Hooks);
    ~TResultsPage() override;
    TResultsPage(const TResultsPage&) = delete;
    TResultsPage& operator=(const TResultsPage&) = delete;

    // Builds the page's controls into Parent (a list of the page, whose window exists or is made
    // later by the window's CreateHandles). Returns the one box that fills the page.
    TLayoutBox& Build(TLayoutBox& Parent, int Tag);
    // Destroys the controls while the window that hosts them still exists.
    void DestroyControls();

    // ISearchResultsList: the session's batches.
    int Count() const override { return FModel.Count(); }
    int VisibleCount() const override { return FModel.VisibleCount(); }
    bool FilterActive() const override { return FModel.FilterActive(); }
    void Clear() override;
    void BeginUpdate(const char* CallerID) override;
    void EndUpdate(const char* CallerID) override;
    void Add(const TSearchResult& Item, bool ShowValue, bool ShowSize) override;
    int Refused() const override { return FModel.Refused(); }

    TResultsModel& Model() { return FModel; }
    // The window's hooks; a test may replace one (the window width, for a narrow window on a
    // screen whose size does not allow one).
    TResultsPageHooks& Hooks() { return FHooks; }
    TResultsListControl* ListControl() { return FList.get(); }
    // Null goes back to the shell's actions and the system's dialogs.
    void SetActions(IResultActions* Actions) { FActions = Actions ? Actions : FOwnActions.get(); }
    void SetDialogs(IResultsDialogs* Dialogs) { FDialogs = Dialogs ? Dialogs : FOwnDialogs.get(); }
    // Millisecond clock of the filter-box debounce; tests hand in their own.
    std::function<std::uint64_t()> TickSource;

    // At every search start: which kinds the search looks for (their type boxes are shown), and
    // the rows come in arrival order until a sort option is chosen.
    void SearchStarted(bool Folders, bool Files, bool Entries, bool Keys);
    // One filter pass with the request boxes read anew.
    void UI_ApplySearchFilters();
    // A request box changed: a pass runs after a quiet while.
    void RequestBoxesChanged();
    // Colours, fonts, captions and layout again (scheme, language, DPI, window size).
    void ThemeChanged();
    void Relayout();

    // The filter bar, as the user works it.
    void SetFilterText(const std::u16string& Include, const std::u16string& Exclude);
    std::u16string FilterIncludeText() const;
    bool FilterExcludeShown() const;
    // Type boxes in the order folders, files, entries, keys.
    void TypeBoxClick(int Index, bool Modifier);
    bool TypeBoxChecked(int Index) const;
    bool TypeBoxShown(int Index) const;
    std::u16string TypeBoxCaption(int Index) const;
    // Sort options in the order of TSortOption from sortName1; the age options are never shown.
    void ChooseSort(TSortOption Option);
    std::u16string FilterButtonCaption() const;
    std::u16string SortButtonCaption() const;
    // The two drop-downs: 0 types, 1 sort.
    void ToggleDropDown(int Which);
    void HideDropDowns();
    bool DropDownShown(int Which) const;
    // The filter-box timer's tick (500 ms): a pass once the typing has been quiet for 700 ms.
    void FilterTimerTick();
    // A character typed on the list goes to the positive filter box, lower-cased.
    void TypeToFilter(char16_t Ch);
    // A character typed anywhere in the window while this page is shown (Target: the window the
    // key went to). It goes to the positive filter box while the list and the filter bar are
    // shown and no text box has the focus; true when it went there.
    bool CharTyped(HWND__* Target, char16_t Ch, bool Ctrl, bool Alt);
    // The two drop-down buttons and their icons: 0 types, 1 sort.
    TLayoutBox* DropDownButton(int Which) const;
    TLayoutBox* DropDownIcon(int Which) const;

    // The context menu for the focused row: the entries shown now, in order.
    std::vector<TResultsMenuEntry> ContextMenuEntries() const;
    void RunMenuCommand(TResultsMenuCommand Command);
    // Opens the menu at a screen point and runs the chosen command.
    void ShowContextMenu(int ScreenX, int ScreenY);
    // Called while the menu is open (screenshots); null by default.
    std::function<void()> OnMenuShown;

    // Asks for a file and writes the visible rows; false when nothing was written.
    bool ExportResults();
    // A path opened from the list: the shell, or the registry editor after the tip once.
    void OpenItemPath(const std::u16string& Path);

private:
    class THost;
    class TDropDown;
    class TBarIcon;
    void UpdateFilterBar();
    void UpdateTypeCaptions();
    void FilterEdited();
    void AfterModelChange();
    void ReadRequestBoxes();
    void PlaceDropDown(int Which);
    std::uint64_t Now() const;
    std::u16string Tr(std::u16string_view English, std::string_view Key) const {
        return FTheme.Tr(English, Key);
    }

    TTheme& FTheme;
    TResultsPageHooks FHooks;
    TResultsModel FModel;
    IResultActions* FActions = nullptr;
    IResultsDialogs* FDialogs = nullptr;
    std::unique_ptr<IResultActions> FOwnActions;
    std::unique_ptr<IResultsDialogs> FOwnDialogs;

    std::vector<std::unique_ptr<TLayoutBox>> FOwned;
    THost* FHost = nullptr;
    std::unique_ptr<TResultsListControl> FList;
    TGlyphButton *btnTopFilters = nullptr, *btnTopSort = nullptr;
    TBarIcon *imgFilters = nullptr, *imgSort = nullptr;
    TLabel *lblFilterSearch = nullptr, *lblFilterExclude = nullptr;
    TEditBox *edtFilterInclude = nullptr, *edtFilterExclude = nullptr;
    std::array<TDropDown*, 2> FDropDowns{};
    std::array<TCheckBox*, 4> FTypeBoxes{};
    std::array<bool, 4> FTypeShown{true, true, true, true};
    std::vector<std::pair<TSortOption, TRadioButton*>> FSortBoxes;

    int FUpdateDepth = 0;
    bool FLock_TypeBoxes = false;
    bool FFilterTimerOn = false;
    bool FIgnoreTimerOn = false;
    bool FSearchLaunched = false;
    bool FCanShowRegEditAdmTip = true;
    bool FLastWide = true;
    std::uint64_t FLastSearchInput = 0;
    std::u16string FLastSaveDir;
    int FLastFilterIndex = 1;
};

} // namespace kw::ui
