// The Results page inside the real main window under Wine: the filter bar while rows arrive, the
// sort drop-down, the type boxes with Ctrl-click, type-to-filter, the narrow window without the
// negative filter, every context-menu command on every row type against recorded actions, and the
// export through a dialog interface that names the file instead of asking.
#ifdef _WIN32

#include "ui/ResultsPage.h"
#include "../support/MemoryPathCounts.h"
#include "../support/MemoryUiServices.h"
#include "platform/win32/Win32SearchHost.h"
#include "ui/MainWindow.h"

#include "platform/win32/WideText.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kw::ui {
namespace {

// ItemTypeStr is chosen from the type, and any type other than file, folder or key gets "REG_SZ",
// as itEntry does here. The export test finds exactly these strings ("File", "REG_SZ") in the
// written CSV.
TSearchResult Row(TListItemType Type, std::u16string Path, std::u16string Name, std::uint64_t Size = 0,
                  std::u16string Value = {}) {
    TSearchResult r;
    r.ItemType = Type;
    r.Path = std::move(Path);
    r.Name = std::move(Name);
    r.FileSize = Size;
    r.EntryValue = std::move(Value);
    r.ItemTypeStr = Type == itFile     ? u"File"
                    : Type == itFolder ? u"Folder"
                    : Type == itKey    ? u"Registry key"
                                       : u"REG_SZ";
    return r;
}

// A small tree: two files and a folder under C:\Docs\, a file inside that folder, a key and an entry.
std::vector<TSearchResult> Fixture() {
    // The sizes fix the size order: report.txt (2,000,000,000) before inner.log (1024) before
    // notes (10). Three files and one key give the captions "Show files (3)" and "Show registry
    // keys (1)". Every Path ends in a backslash, so a copied file path is Path plus Name, e.g.
    // "C:\Docs\report.txt".
    return {
        Row(itFile, u"C:\\Docs\\", u"report.txt", 2'000'000'000ull),
        Row(itFile, u"C:\\Docs\\", u"notes", 10),
        Row(itFolder, u"C:\\Docs\\", u"Sub"),
        Row(itFile, u"C:\\Docs\\Sub\\", u"inner.log", 1024),
        Row(itKey, u"HKEY_CURRENT_USER\\Software\\", u"Kw"),
        Row(itEntry, u"HKEY_CURRENT_USER\\Software\\Kw\\", u"Colour", 0, u"blue"),
    };
}

// An empty Choice acts as a cancelled save dialog, and ExportResults then returns false. Asked
// collects every question, info and error in order, so a test can check how many prompts appeared
// and what they said.
class TScriptedDialogs final : public IResultsDialogs {
public:
    std::optional<TSaveChoice> Choice;
    bool OverwriteAnswer = false;
    std::vector<std::u16string> Asked; // overwrite questions and infos, in order
    // The second parameter is ignored; the format comes from the second field of Choice: 2 gave a
    // .csv file and 3 an .html file in the export test.
    std::optional<TSaveChoice> AskSaveFile(const std::u16string&, int) override { return Choice; }
    bool ConfirmOverwrite(const std::u16string& Text) override {
        Asked.push_back(Text);
        return OverwriteAnswer;
    }
    void ShowInfo(const std::u16string& Text) override { Asked.push_back(Text); }
    void ShowError(const std::u16string& Text) override { Asked.push_back(u"error: " + Text); }
};

// The main form is static and shared by every test in the suite. SetUp must therefore undo
// whatever a previous test left behind: ignore and exclude lines, rows, filter text, open
// drop-downs, hooks, sort and type boxes.
class ResultsPage : public ::testing::Test {
protected:
    // One window for the suite: making it is most of a test's time under Wine.
    static void SetUpTestSuite() {
        Doubles = std::make_unique<TDoubles>();
        Form = std::make_unique<TMainForm>(Doubles->Memory.Services(), Doubles->Host);
        // The 1100 px width matches the WindowWidth96 hook set in SetUp, which keeps the window
        // above the 900 mark where the narrow-window test hides the negative filter.
        ASSERT_TRUE(Form->Create(true));
        ::SetWindowPos(static_cast<HWND>(Form->Handle()), nullptr, 0, 0, 1100, 700, SWP_NOZORDER);
    }
    static void TearDownTestSuite() {
        // The form goes first because it was built from the services and host held in Doubles.
        Form.reset();
        Doubles.reset();
    }
    void SetUp() override {
        ASSERT_TRUE(Form);
        TSearchForm& f = Form->Session().Form;
        // Ignore lines written by the ignore-command test would hide fixture rows in later tests,
        // so both lists are emptied and pushed back into the controls.
        f.memIgnore.clear();
        f.memExclude.clear();
        Form->FormToControls();
        Form->Session().SetAppState(asResults);
        Form->ShowPage(pgResults);
        Page().Clear();
        Page().SetFilterText(u"", u"");
        Page().HideDropDowns();
        // The hooks stand in for the real window width and user rights. An administrator sees no
        // RegEdit tip; the double-click test sets this to false and expects exactly one tip.
        Page().Hooks().WindowWidth96 = [] { return 1100; };
        Page().Hooks().IsUserAdmin = [] { return true; };
        // Actions and Dialogs are members of this test object, while the page lives for the whole
        // suite. TearDown therefore sets both pointers back to null.
        Page().SetActions(&Actions);
        Page().SetDialogs(&Dialogs);
        // The filter debounce reads time from here, so tests move time forward by adding to Tick
        // instead of sleeping.
        Page().TickSource = [this] { return Tick; };
        // A search for one kind checks every type box again; then one for all four.
        Page().SearchStarted(false, true, false, false);
        // The search for all four kinds also sets the sort back to "(none)", as the sort test
        // shows, and it brings back the type drop-down that a single-kind search hides.
        Page().SearchStarted(true, true, true, true);
        Pump();
    }
    void TearDown() override {
        Page().SetActions(nullptr);
        Page().SetDialogs(nullptr);
        Page().TickSource = nullptr;
    }
    TResultsPage& Page() { return Form->ResultsPage(); }
    const TKwensaList& List() { return Page().Model().List(); }
    void Pump() { Form->ProcessMessages(); }
    // The two flags are derived from the row's own type: the first is true only for entries, the
    // second only for files.
    void Batch(const std::vector<TSearchResult>& Rows) {
        Page().BeginUpdate("test");
        for (const auto& r : Rows)
            Page().Add(r, r.ItemType == itEntry, r.ItemType == itFile);
        Page().EndUpdate("test");
    }
    // GetItems(false) returns the rows that are shown, in display order. The sort and filter tests
    // compare this list against the order they expect.
    std::vector<std::u16string> VisibleNames() {
        std::vector<std::u16string> n;
        for (const auto& r : List().GetItems(false))
            n.push_back(r.Name);
        return n;
    }
    // The search runs over CountAll, so hidden rows are found too, and the first row with that
    // name wins. FAIL() leaves only this helper; the calling test goes on.
    void Focus(std::u16string_view Name) {
        for (int i = 0; i < List().CountAll(); ++i)
            if (List().Row(i).RefData.Name == Name) {
                Page().Model().List().FocusRow(List().Row(i).RefData.RowID);
                return;
            }
        FAIL() << "no row";
    }
    // Entries with no command are left out, so the result lists only the commands a user can
    // actually run.
    std::vector<TResultsMenuCommand> MenuCommands() {
        std::vector<TResultsMenuCommand> c;
        for (const auto& e : Page().ContextMenuEntries())
            if (e.Command != mcNone) c.push_back(e.Command);
        return c;
    }
    // Typing, then the debounce timer's ticks.
    void TypeFilter(const std::u16string& Include, const std::u16string& Exclude = {}) {
        Page().SetFilterText(Include, Exclude);
        Tick += 800;
        Page().FilterTimerTick();
    }

    // Counts is declared before Host, so it is built first and already exists when Host is
    // constructed from it.
    struct TDoubles {
        TMemoryUiServices Memory;
        TMemoryStoredPathCounts Counts;
        TWin32SearchHost Host{Counts};
    };
    static std::unique_ptr<TDoubles> Doubles;
    static std::unique_ptr<TMainForm> Form;
    TRecordingResultActions Actions;
    TScriptedDialogs Dialogs;
    std::uint64_t Tick = 10'000;
};

std::unique_ptr<ResultsPage::TDoubles> ResultsPage::Doubles;
std::unique_ptr<TMainForm> ResultsPage::Form;

// After SetFilterText, the first timer tick comes 300 later and must not filter. The second comes
// 800 after typing and must filter.
TEST_F(ResultsPage, TextFiltersApplyToRowsAsTheyArriveAndWaitForQuietTyping) {
    Batch(Fixture());
    EXPECT_EQ(List().CountVisible(), 6);
    Page().SetFilterText(u"o", u"");
    Tick += 300;
    Page().FilterTimerTick();
    EXPECT_EQ(List().CountVisible(), 6) << "a pass ran while the user was still typing";
    Tick += 500;
    Page().FilterTimerTick();
    // Every row has an 'o' in its name, path, data or type text.
    EXPECT_EQ(List().CountVisible(), 6);
    // A ';' separates alternatives: a row is shown if it matches either "report" or "inner".
    TypeFilter(u"report;inner", u"");
    EXPECT_EQ(VisibleNames(), (std::vector<std::u16string>{u"report.txt", u"inner.log"}));
    // The lower-case exclude term still hides the upper-case HKEY_CURRENT_USER rows, so matching
    // ignores case.
    TypeFilter(u"o", u"hkey_current_user");
    EXPECT_EQ(VisibleNames(), (std::vector<std::u16string>{u"report.txt", u"notes", u"Sub", u"inner.log"}));
    // A later batch is filtered as it arrives.
    Batch({Row(itFile, u"C:\\Other\\", u"report2.txt", 5), Row(itKey, u"HKEY_CURRENT_USER\\Report\\", u"X"),
           Row(itFile, u"C:\\", u"zzz", 1)});
    // Of the late batch, only report2.txt stays. The key X has an 'o' but its path is excluded,
    // and zzz at "C:\" has no 'o' in its name, path or "File". The hidden rows remain in the
    // model, which is why CountAll reaches 6 + 3 = 9.
    EXPECT_EQ(VisibleNames(),
              (std::vector<std::u16string>{u"report.txt", u"notes", u"Sub", u"inner.log", u"report2.txt"}));
    EXPECT_EQ(List().CountAll(), 9);
}

TEST_F(ResultsPage, SortOptionsOrderRowsAndANewSearchStartsUnsorted) {
    Batch(Fixture());
    Page().ToggleDropDown(1);
    EXPECT_TRUE(Page().DropDownShown(1));
    // Largest first: report.txt (2e9), then inner.log (1024).
    Page().ChooseSort(sortSize1);
    EXPECT_FALSE(Page().DropDownShown(1)) << "choosing closes the drop-down";
    EXPECT_EQ(Page().SortButtonCaption(), u"Sort by: Size (Largest first)");
    const std::vector<std::u16string> bySize = VisibleNames();
    EXPECT_EQ(bySize.front(), u"report.txt");
    EXPECT_EQ(bySize[1], u"inner.log");
    // Rows arriving later take their place in the chosen order.
    Batch({Row(itFile, u"C:\\", u"huge.iso", 3'000'000'000ull)});
    // huge.iso (3e9) is larger than every row already shown, so it is inserted at the top, not
    // appended.
    EXPECT_EQ(VisibleNames().front(), u"huge.iso");
    Page().ChooseSort(sortType1);
    EXPECT_EQ(VisibleNames().front(), u"Colour") << "registry data first";
    EXPECT_EQ(VisibleNames().back(), u"report.txt");

    // A new search resets the caption to "(none)". After Clear, rows keep their arrival order: b
    // stays before a even though a is larger.
    Page().SearchStarted(true, true, true, true);
    EXPECT_EQ(Page().SortButtonCaption(), u"Sort by: (none)");
    Page().Clear();
    Batch({Row(itFile, u"C:\\", u"b", 1), Row(itFile, u"C:\\", u"a", 2)});
    EXPECT_EQ(VisibleNames(), (std::vector<std::u16string>{u"b", u"a"})) << "arrival order";
}

TEST_F(ResultsPage, TypeBoxesShowCountsAndCtrlClickKeepsOnlyOne) {
    Batch(Fixture());
    // The numbers in brackets count the rows of each type: 3 files and 1 key in the fixture.
    EXPECT_EQ(Page().TypeBoxCaption(1), u"Show files (3)");
    EXPECT_EQ(Page().TypeBoxCaption(3), u"Show registry keys (1)");
    EXPECT_EQ(Page().FilterButtonCaption(), u"Filters: (none)");

    // Unchecking files hides report.txt, notes and inner.log. The filter caption then counts one
    // unchecked box.
    Page().TypeBoxClick(1, false); // files off
    EXPECT_EQ(VisibleNames(), (std::vector<std::u16string>{u"Sub", u"Kw", u"Colour"}));
    EXPECT_EQ(Page().FilterButtonCaption(), u"Filters: (1)");

    // Ctrl-click keeps only the clicked box checked, which leaves three boxes off and gives
    // "Filters: (3)".
    Page().TypeBoxClick(3, true); // Ctrl-click on keys
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Page().TypeBoxChecked(i), i == 3) << i;
    EXPECT_EQ(VisibleNames(), (std::vector<std::u16string>{u"Kw"}));
    EXPECT_EQ(Page().FilterButtonCaption(), u"Filters: (3)");

    // A search for one kind only: no filter button, and no row of it may stay hidden.
    Page().SearchStarted(false, true, false, false);
    // The search checks boxes 0 and 1 again, even though the Ctrl-click above had cleared them.
    EXPECT_TRUE(Page().TypeBoxChecked(1));
    EXPECT_TRUE(Page().TypeBoxChecked(0));
}

// The characters are sent straight to the list control. Enter adds nothing to the box, and the
// rows still change only after the debounce tick.
TEST_F(ResultsPage, CharactersTypedOnTheListGoToTheFilterBox) {
    Batch(Fixture());
    HWND list = Page().ListControl()->Handle();
    for (char16_t c : std::u16string(u"rep"))
        ::SendMessageW(list, WM_CHAR, c, 0);
    ::SendMessageW(list, WM_CHAR, VK_RETURN, 0);
    EXPECT_EQ(Page().FilterIncludeText(), u"rep");
    Tick += 800;
    Page().FilterTimerTick();
    EXPECT_EQ(VisibleNames(), (std::vector<std::u16string>{u"report.txt"}));
}

TEST_F(ResultsPage, ANarrowWindowHidesTheNegativeFilterAndItsEffect) {
    Batch(Fixture());
    TypeFilter(u"", u"docs");
    EXPECT_EQ(VisibleNames(), (std::vector<std::u16string>{u"Kw", u"Colour"}));
    // The window's width in 96-DPI pixels; the smallest window some screens allow is wider.
    int width96 = 899;
    // The lambda captures width96 by reference, so changing the variable later changes what each
    // Relayout sees.
    Page().Hooks().WindowWidth96 = [&width96] { return width96; };
    Page().Relayout();
    EXPECT_FALSE(Page().FilterExcludeShown());
    // At 899 the negative box is hidden and its text no longer filters, so all 6 rows show. At 900
    // the box is back with its text kept, and the view returns to 2 rows.
    Page().UI_ApplySearchFilters();
    EXPECT_EQ(List().CountVisible(), 6);
    width96 = 900;
    Page().Relayout();
    Page().UI_ApplySearchFilters();
    EXPECT_EQ(List().CountVisible(), 2);
}

TEST_F(ResultsPage, ContextMenuCommandsOnEachRowType) {
    Batch(Fixture());
    using TCalls = std::vector<TRecordingResultActions::TCall>;
    struct TCase {
        const char16_t* Row;
        TResultsMenuCommand Command;
        TCalls Expected;
    };
    // Each open and regedit command receives the row's parent path. A copy of an entry joins its
    // path and name with " : ".
    const TCase cases[] = {
        {u"report.txt", mcCopyToClipboard, {{"copy", u"C:\\Docs\\report.txt"}}},
        {u"report.txt", mcCopyName, {{"copy", u"report.txt"}}},
        {u"report.txt", mcOpenFolder, {{"open", u"C:\\Docs\\"}}},
        {u"report.txt", mcShowInFolder, {{"select", u"C:\\Docs\\report.txt"}}},
        {u"Sub", mcCopyToClipboard, {{"copy", u"C:\\Docs\\Sub"}}},
        {u"Sub", mcOpenFolder, {{"open", u"C:\\Docs\\"}}},
        {u"Sub", mcShowInFolder, {{"select", u"C:\\Docs\\Sub"}}},
        {u"Kw", mcCopyToClipboard, {{"copy", u"HKEY_CURRENT_USER\\Software\\Kw"}}},
        {u"Kw", mcOpenKey, {{"regedit", u"HKEY_CURRENT_USER\\Software\\"}}},
        {u"Colour", mcCopyToClipboard, {{"copy", u"HKEY_CURRENT_USER\\Software\\Kw\\ : Colour"}}},
        {u"Colour", mcCopyName, {{"copy", u"Colour"}}},
        {u"Colour", mcOpenKey, {{"regedit", u"HKEY_CURRENT_USER\\Software\\Kw\\"}}},
    };
    // Calls are cleared for each case, so the comparison sees only what that one command did.
    for (const TCase& c : cases) {
        Actions.Calls.clear();
        Focus(c.Row);
        const auto shown = MenuCommands();
        // The command must be offered on the menu before it is run. The name is narrowed only for
        // the failure message, and every name here is ASCII.
        EXPECT_NE(std::find(shown.begin(), shown.end(), c.Command), shown.end())
            << std::string(c.Row, c.Row + std::char_traits<char16_t>::length(c.Row)) << " " << c.Command;
        Page().RunMenuCommand(c.Command);
        EXPECT_EQ(Actions.Calls, c.Expected) << c.Command;
    }
    // What each row type offers, and nothing without a focused row.
    Focus(u"report.txt");
    // This is the complete list for a file with an extension, in menu order.
    EXPECT_EQ(MenuCommands(), (std::vector<TResultsMenuCommand>{
                                  mcCopyToClipboard, mcCopyName, mcOpenFolder, mcShowInFolder, mcSaveAs,
                                  mcSaveSelectedAs, mcIgnore, mcIgnorePath, mcIgnoreType, mcReset, mcExit}));
    const auto entries = Page().ContextMenuEntries();
    const auto typeEntry = std::find_if(entries.begin(), entries.end(),
                                        [](const TResultsMenuEntry& e) { return e.Command == mcIgnoreType; });
    ASSERT_NE(typeEntry, entries.end());
    // The caption shows the extension upper-cased: "report.txt" gives ".TXT".
    EXPECT_EQ(typeEntry->Caption, u"Ignore this item's type: .TXT");
    Focus(u"notes");
    auto notes = MenuCommands();
    // "notes" has no dot, so the ignore-type command is not offered.
    EXPECT_EQ(std::find(notes.begin(), notes.end(), mcIgnoreType), notes.end()) << "no extension";
    Focus(u"Kw");
    // A key offers open-key instead of the two folder commands, and it has no ignore-type command.
    EXPECT_EQ(MenuCommands(),
              (std::vector<TResultsMenuCommand>{mcCopyToClipboard, mcCopyName, mcOpenKey, mcSaveAs,
                                                mcSaveSelectedAs, mcIgnore, mcIgnorePath, mcReset, mcExit}));
    // With no focused row only three commands remain. Running row commands anyway must record
    // nothing and must not hide any row.
    Page().Model().List().FocusNone();
    EXPECT_EQ(MenuCommands(), (std::vector<TResultsMenuCommand>{mcSaveAs, mcReset, mcExit}));
    Actions.Calls.clear();
    Page().RunMenuCommand(mcCopyToClipboard);
    Page().RunMenuCommand(mcIgnore);
    EXPECT_TRUE(Actions.Calls.empty());
    EXPECT_EQ(List().CountVisible(), 6);
}

// A row found by its content offers its hit line, in the form the console prints it; the text
// filters read the hit as well.
TEST_F(ResultsPage, ContentRowsOfferTheirHitLine) {
    TSearchResult found;
    found.Name = u"minutes.txt";
    found.Path = u"C:\\Docs\\";
    found.ItemType = itFile;
    found.ItemTypeStr = u"File: TXT";
    found.Hit.Text = u"the budget was approved";
    found.Hit.Spans = {{4, 6}};
    found.Hit.Place = hpLine;
    found.Hit.Number = 12;
    std::vector<TSearchResult> rows = Fixture();
    rows.push_back(found);
    Batch(rows);
    Focus(u"minutes.txt");
    const auto shown = MenuCommands();
    ASSERT_GE(shown.size(), 3u);
    // Copy-hit is the third entry on the menu of a content row.
    EXPECT_EQ(shown[2], mcCopyHit);
    Actions.Calls.clear();
    Page().RunMenuCommand(mcCopyHit);
    EXPECT_EQ(Actions.Calls,
              (std::vector<TRecordingResultActions::TCall>{{"copy", u"line 12: the budget was approved"}}));
    // "approved" appears only in the hit text, so this filter can match only through the hit.
    // UI_ApplySearchFilters applies it at once, without the debounce tick.
    Page().SetFilterText(u"approved", u"");
    Page().UI_ApplySearchFilters();
    EXPECT_EQ(VisibleNames(), (std::vector<std::u16string>{u"minutes.txt"}));
}

TEST_F(ResultsPage, DoubleClickInEachModeAndTheRegistryTipOnce) {
    Batch(Fixture());
    TDblClickMode mode = dblOpenPath;
    // The mode lambda reads the local variable on every double-click, so each case sets it just
    // before clicking.
    Page().Hooks().DblClickMode = [&mode] { return mode; };
    Page().Hooks().IsUserAdmin = [] { return false; };
    TResultsListControl& list = *Page().ListControl();
    list.TickSource = [this] { return Tick; };
    // The click point is the middle of the row's rectangle after scrolling to the row, so it lands
    // on that row. If several visible rows share the name, the last one is used.
    auto doubleClick = [&](std::u16string_view Name) {
        int row = -1;
        for (int i = 0; i < List().CountVisible(); ++i)
            if (List().VisibleRow(i).RefData.Name == Name) row = i;
        ASSERT_GE(row, 0);
        list.ScrollToRow(row);
        int l = 0, t = 0, r = 0, b = 0;
        list.RowRect(row, l, t, r, b);
        const LPARAM at = MAKELPARAM((l + r) / 2, (t + b) / 2);
        // The list's own TickSource places the two clicks 100 apart, which makes them one
        // double-click. The +1000 afterwards keeps the next case's first click from pairing with
        // this one.
        for (int i = 0; i < 2; ++i) {
            Tick += 100;
            ::SendMessageW(list.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
            ::SendMessageW(list.Handle(), WM_LBUTTONUP, 0, at);
        }
        Tick += 1000;
    };
    using TCalls = std::vector<TRecordingResultActions::TCall>;
    struct TCase {
        TDblClickMode Mode;
        const char16_t* Row;
        TCalls Expected;
    };
    // With dblOpenFile a folder opens its parent path, not the folder itself. A registry row goes
    // to regedit in both open modes.
    const TCase cases[] = {
        {dblOpenPath, u"report.txt", {{"open", u"C:\\Docs\\"}}},
        {dblOpenFile, u"report.txt", {{"open", u"C:\\Docs\\report.txt"}}},
        {dblOpenFile, u"Sub", {{"open", u"C:\\Docs\\"}}},
        {dblOpenFile, u"Kw", {{"regedit", u"HKEY_CURRENT_USER\\Software\\"}}},
        {dblOpenPath, u"Colour", {{"regedit", u"HKEY_CURRENT_USER\\Software\\Kw\\"}}},
        {dblCopy, u"Colour", {{"copy", u"HKEY_CURRENT_USER\\Software\\Kw\\ : Colour"}}},
    };
    for (const TCase& c : cases) {
        Actions.Calls.clear();
        mode = c.Mode;
        doubleClick(c.Row);
        EXPECT_EQ(Actions.Calls, c.Expected) << c.Mode;
    }
    // Without administrator rights the editor may miss the key: said once, before the first time.
    ASSERT_EQ(Dialogs.Asked.size(), 1u);
    // Three of the cases reach regedit, yet only one prompt appeared. rfind with position 0 is a
    // prefix test.
    EXPECT_EQ(Dialogs.Asked[0].rfind(u"Tip: RegEdit", 0), 0u);
}

TEST_F(ResultsPage, IgnoreCommandsFillTheIgnorePageBoxesAndHideRows) {
    Batch(Fixture());
    struct TCase {
        const char16_t* Row;
        TResultsMenuCommand Command;
        std::vector<std::u16string> Visible;
        std::u16string IgnoreLine, ExcludeLine;
    };
    // mcIgnore on the folder puts its full path on the exclude list. mcIgnorePath puts the row's
    // parent path there, and mcIgnoreType puts "*.txt" on the ignore list.
    const TCase cases[] = {
        // The folder's own row stays; what lies inside it goes.
        {u"Sub", mcIgnore, {u"report.txt", u"notes", u"Sub", u"Kw", u"Colour"}, {}, u"C:\\Docs\\Sub"},
        // The file and its siblings (and, by the plain prefix test, the rows below them).
        {u"notes", mcIgnorePath, {u"Kw", u"Colour"}, {}, u"C:\\Docs\\"},
        {u"report.txt", mcIgnoreType, {u"notes", u"Sub", u"inner.log", u"Kw", u"Colour"}, u"*.txt", {}},
    };
    // Each case starts from empty ignore lists and a fresh fixture, so the rules from one case do
    // not hide rows in the next.
    for (const TCase& c : cases) {
        Page().Clear();
        Form->Session().Form.memIgnore.clear();
        Form->Session().Form.memExclude.clear();
        Form->FormToControls();
        Batch(Fixture());
        Focus(c.Row);
        Page().RunMenuCommand(c.Command);
        EXPECT_EQ(VisibleNames(), c.Visible) << c.Command;
        // ControlsToForm reads the Ignore page boxes back into the form. This shows that the
        // command wrote into those boxes, not only into the list filter.
        Form->ControlsToForm();
        const auto& f = Form->Session().Form;
        EXPECT_EQ(f.memIgnore, c.IgnoreLine.empty() ? std::vector<std::u16string>{}
                                                    : std::vector<std::u16string>{c.IgnoreLine});
        // For the case with an exclude line, it must appear exactly once. For cases without one,
        // the count of empty lines must be zero.
        EXPECT_EQ(std::count(f.memExclude.begin(), f.memExclude.end(), c.ExcludeLine),
                  c.ExcludeLine.empty() ? 0 : 1);
    }
}

TEST_F(ResultsPage, ExportWritesTheChosenFormatAndAsksBeforeOverwriting) {
    Batch(Fixture());
    // Only report.txt passes this filter, so the first file holds exactly one row.
    TypeFilter(u"report");
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kw_rpage_" + std::to_string(::GetCurrentProcessId()));
    std::filesystem::create_directories(dir);
    auto read = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    const std::u16string base = (dir / "list").u16string();

    Dialogs.Choice = IResultsDialogs::TSaveChoice{base, 2};
    // Format 2 appends ".csv". The file starts with the UTF-8 byte order mark, quotes every field,
    // separates fields with ", " and ends each row with CRLF. Since no file existed yet, nothing
    // was asked.
    ASSERT_TRUE(Page().ExportResults());
    const std::string first = read(dir / "list.csv");
    EXPECT_EQ(first, "\xEF\xBB\xBF\"report.txt\", \"C:\\Docs\\\", \"File\"\r\n");
    EXPECT_TRUE(Dialogs.Asked.empty());

    // Saving again: the question names the file; anything but yes keeps the old one.
    TypeFilter(u"");
    // The cleared filter makes the second export differ from the first. With the answer no, the
    // export returns false and the earlier file stays byte for byte.
    EXPECT_FALSE(Page().ExportResults());
    ASSERT_EQ(Dialogs.Asked.size(), 1u);
    EXPECT_EQ(Dialogs.Asked[0], u"File list.csv already exists. Are you sure you want to overwrite it?");
    EXPECT_EQ(read(dir / "list.csv"), first);
    Dialogs.OverwriteAnswer = true;
    // With yes, the file is rewritten with all rows, including the registry entry typed "REG_SZ".
    ASSERT_TRUE(Page().ExportResults());
    EXPECT_NE(read(dir / "list.csv").find("\"Colour\", \"HKEY_CURRENT_USER\\Software\\Kw\\\", \"REG_SZ\""),
              std::string::npos);

    // The html entry appends its extension; a cancelled dialog writes nothing.
    Dialogs.Choice = IResultsDialogs::TSaveChoice{(dir / "results").u16string(), 3};
    // OverwriteAnswer is still true here, but results.html does not exist yet. After the reset,
    // the dialog acts as cancelled and ExportResults returns false.
    ASSERT_TRUE(Page().ExportResults());
    EXPECT_NE(read(dir / "results.html").find("<td>report.txt</td>"), std::string::npos);
    Dialogs.Choice.reset();
    EXPECT_FALSE(Page().ExportResults());
    std::filesystem::remove_all(dir);
}

TEST_F(ResultsPage, DropDownsFloatOverTheListAndCloseOnAClickOnIt) {
    Batch(Fixture());
    Page().ToggleDropDown(0);
    EXPECT_TRUE(Page().DropDownShown(0));
    Page().ToggleDropDown(1);
    // Opening one drop-down closes the other.
    EXPECT_FALSE(Page().DropDownShown(0)) << "one drop-down at a time";
    EXPECT_TRUE(Page().DropDownShown(1));
    // The click goes to the list's bottom edge in client coordinates, which is the list itself and
    // not the drop-down.
    HWND list = Page().ListControl()->Handle();
    RECT r;
    ::GetClientRect(list, &r);
    ::SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.right / 2, r.bottom - 2));
    ::SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(r.right / 2, r.bottom - 2));
    EXPECT_FALSE(Page().DropDownShown(1));
}

// A character typed while the Results page is shown, wherever the focus is on it, goes to the
// positive filter box lower-cased, and the box takes the focus for the rest; typed into a filter
// box it stays that box's own.
TEST_F(ResultsPage, CharactersTypedAnywhereOnThePageGoToTheFilterBox) {
    // Each case types "ReP". From the list, page, icon or window, the first character arrives
    // lower-cased and moves the focus to the positive box, and the rest is typed there as it is,
    // giving "reP".
    Batch(Fixture());
    HWND list = Page().ListControl()->Handle();
    HWND host = ::GetParent(list);
    // The class buffer of 8 is enough for "Edit". edits[0] is taken to be the positive box and
    // edits[1] the negative one.
    std::vector<HWND> edits;
    ::EnumChildWindows(
        host,
        [](HWND W, LPARAM L) -> BOOL {
            wchar_t cls[8] = {};
            if (::GetClassNameW(W, cls, 8) > 0 && ::lstrcmpiW(cls, L"Edit") == 0)
                reinterpret_cast<std::vector<HWND>*>(L)->push_back(W);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&edits));
    ASSERT_EQ(edits.size(), 2u) << "the positive and the negative filter box";
    HWND icon = static_cast<HWND>(dynamic_cast<TControl*>(Page().DropDownIcon(0))->Handle());
    HWND window = static_cast<HWND>(Form->Handle());
    struct TCase {
        const char* Label;
        HWND Target;
        bool Ctrl;
        std::u16string Include, Exclude;
    } cases[] = {
        {"the list", list, false, u"reP", u""},
        {"the page around the list", host, false, u"reP", u""},
        {"the filter button's icon", icon, false, u"reP", u""},
        {"the window itself", window, false, u"reP", u""},
        {"with Ctrl: a shortcut, not a character", list, true, u"", u""},
        {"the positive box types as a box", edits[0], false, u"ReP", u""},
        {"the negative box keeps its own", edits[1], false, u"", u"ReP"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Label);
        Page().SetFilterText(u"", u"");
        // The keyboard state belongs to this thread. Ctrl is set per case so the page sees it
        // while handling the characters, and it is cleared again afterwards.
        BYTE keys[256];
        ::GetKeyboardState(keys);
        keys[VK_CONTROL] = c.Ctrl ? 0x80 : 0;
        ::SetKeyboardState(keys);
        ::SetFocus(c.Target);
        for (char16_t ch : std::u16string(u"ReP")) {
            // Once the positive box has the focus, the rest goes to it directly.
            HWND to = ::GetFocus() == edits[0] ? edits[0] : c.Target;
            ::PostMessageW(to, WM_CHAR, ch, 0);
            // Each character is posted and pumped on its own, so a focus change made by one
            // character is in effect before the target of the next is chosen.
            Pump();
        }
        keys[VK_CONTROL] = 0;
        ::SetKeyboardState(keys);
        EXPECT_EQ(Page().FilterIncludeText(), c.Include);
        wchar_t buf[64] = {};
        ::GetWindowTextW(edits[1], buf, 64);
        EXPECT_EQ(FromWide(buf), c.Exclude);
    }
    // Not on another page.
    Page().SetFilterText(u"", u"");
    // With the search page shown, a typed character must not reach the filter. Returning to
    // Results afterwards shows the filter still works.
    Form->ShowPage(pgSearch);
    ::PostMessageW(window, WM_CHAR, u'x', 0);
    Pump();
    EXPECT_EQ(Page().FilterIncludeText(), u"");
    Form->ShowPage(pgResults);
    Page().SetFilterText(u"rep", u"");
    Tick += 800;
    Page().FilterTimerTick();
    EXPECT_EQ(VisibleNames(), (std::vector<std::u16string>{u"report.txt"}));
}

TEST_F(ResultsPage, TheResultsTabCountsTheRowsShown) {
    Batch(Fixture());
    Form->UI_Responsive();
    // The tab counts shown rows, and its caption changes only when UI_Responsive runs.
    EXPECT_EQ(Form->TabCaption(pgResults), u"Results (6)");
    Page().TypeBoxClick(1, false); // files off
    Form->UI_Responsive();
    // With files off, Sub, Kw and Colour remain. Adding "kw" keeps Kw and Colour, whose path
    // contains "Kw".
    EXPECT_EQ(Form->TabCaption(pgResults), u"Results (3)");
    TypeFilter(u"kw");
    Form->UI_Responsive();
    EXPECT_EQ(Form->TabCaption(pgResults), u"Results (2)");
    // A second plain click turns files back on. Together with the empty filter, this brings back
    // all 6 rows.
    Page().TypeBoxClick(1, false);
    TypeFilter(u"");
    Form->UI_Responsive();
    EXPECT_EQ(Form->TabCaption(pgResults), u"Results (6)");
}

// Each drop-down button has its icon in front of it; a click on the icon works the button, and
// the icon goes with its button when a search for one kind leaves no types to choose from.
TEST_F(ResultsPage, IconsStandBeforeTheDropDownButtonsAndOpenThem) {
    // Drop-down 1 is the sort one, as the sort test shows. Drop-down 0 is the one that a
    // single-kind search removes, and its icon goes with it.
    Batch(Fixture());
    for (int which : {0, 1}) {
        SCOPED_TRACE(which);
        auto* icon = dynamic_cast<TControl*>(Page().DropDownIcon(which));
        ASSERT_NE(icon, nullptr);
        HWND button = static_cast<HWND>(dynamic_cast<TControl*>(Page().DropDownButton(which))->Handle());
        HWND iconWnd = static_cast<HWND>(icon->Handle());
        ASSERT_NE(iconWnd, nullptr);
        EXPECT_TRUE(::IsWindowVisible(iconWnd));
        RECT ri, rb;
        ::GetWindowRect(iconWnd, &ri);
        ASSERT_NE(button, nullptr);
        ::GetWindowRect(button, &rb);
        // The icon must lie left of its button and overlap it vertically. The icon must also be
        // more than 8 px wide.
        EXPECT_LE(ri.right, rb.left) << "the icon stands before its button";
        EXPECT_GT(ri.bottom, rb.top);
        EXPECT_LT(ri.top, rb.bottom);
        EXPECT_GT(ri.right - ri.left, 8);
        ::SendMessageW(iconWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
        ::SendMessageW(iconWnd, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
        // The clicks go to (3,3) in the icon's client area. One click opens the drop-down and a
        // second one closes it.
        EXPECT_TRUE(Page().DropDownShown(which));
        ::SendMessageW(iconWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
        ::SendMessageW(iconWnd, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
        EXPECT_FALSE(Page().DropDownShown(which)) << "a second click closes it";
    }
    Page().SearchStarted(false, true, false, false);
    Pump();
    EXPECT_FALSE(dynamic_cast<TControl*>(Page().DropDownIcon(0))->Visible());
    EXPECT_TRUE(dynamic_cast<TControl*>(Page().DropDownIcon(1))->Visible());
}

} // namespace
} // namespace kw::ui

#endif
