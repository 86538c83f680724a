// The Search page's designed behaviours in a running window: "Reset search" brings back every
// option and path of a new window, the tips follow their options and "Hide user interface tips",
// and the window's menu opens on a right click anywhere with Start, Reset and Exit.
#ifdef _WIN32

#include "WindowOverFiles.h"
#include "ui/ResultsPage.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

namespace kw::ui {
namespace {

// Fixture over TWindowOverFiles with the prefix "kw_ui_search_"; its Opened override puts every
// test's window on the Search page.
class SearchPage : public TWindowOverFiles {
protected:
    SearchPage() : TWindowOverFiles("kw_ui_search_") {}
    // Pumping messages after ShowPage lets the page switch take effect before a test reads or
    // clicks any control.
    void Opened() override {
        Form->ShowPage(pgSearch);
        Form->ProcessMessages();
    }
    // True when any line begins with "HKEY_": rfind from position 0 can only match at the start,
    // so u"HKEY_CURRENT_USER\\x" counts and u"C:\\HKEY_" does not; an empty list gives false.
    static bool HasRegistryLine(const std::vector<std::u16string>& Lines) {
        return std::any_of(Lines.begin(), Lines.end(),
                           [](const auto& l) { return l.rfind(u"HKEY_", 0) == 0; });
    }
};

TEST_F(SearchPage, ResetBringsBackEveryOptionAndPathNotOnlyTheTerms) {
    Open();
    // A snapshot of the freshly opened window; the paths and exclusions after the reset must match
    // it.
    const TSearchForm initial = FormNow();
    Form->SetSearchText(u"alpha\r\nbeta");
    Form->SetSourcesText(u"Z:\\kw-own\\");
    Form->UI_Responsive();
    // Each key toggles one option away from its new-window state. The two ASSERTs check a sample
    // of these changes, so a later pass cannot come from clicks that did nothing.
    for (const char* key : {"Kwensa.search-keys", "Kwensa.search-logic-and", "Kwensa.natural-derived",
                            "Kwensa.files-by-content", "Kwensa.files-by-size", "Kwensa.entries-type"})
        Click(key);
    // An include filter on the Results page lets the test see that the reset clears it too.
    Form->ResultsPage().SetFilterText(u"kw-filter", u"");
    TSearchForm changed = FormNow();
    ASSERT_FALSE(changed.chkKeys);
    ASSERT_TRUE(changed.chkLemmatize && changed.chkSearchByContent && changed.chkFileSearchBySize);

    Form->ResetClick();
    const TSearchForm f = FormNow();
    // An emptied memo may read back as no lines or as one empty line; either counts as cleared.
    EXPECT_TRUE(f.memSearch.empty() || (f.memSearch.size() == 1 && f.memSearch[0].empty()));
    EXPECT_TRUE(f.chkFiles && f.chkFolders && f.chkKeys && f.chkEntries);
    EXPECT_TRUE(f.rdLogicOr);
    EXPECT_FALSE(f.chkLemmatize || f.chkSearchByContent || f.chkFileSearchBySize || f.chkEntryType);
    EXPECT_EQ(f.edtSourceDepth, u"99");
    EXPECT_EQ(f.memSources, initial.memSources) << "the default paths, not the typed one";
    // With all four kinds checked again, the default sources include a registry line.
    EXPECT_TRUE(HasRegistryLine(f.memSources));
    EXPECT_EQ(f.memExclude, initial.memExclude);
    EXPECT_EQ(Form->ResultsPage().FilterIncludeText(), u"");
    EXPECT_EQ(Form->ActivePage(), pgSearch);
}

TEST_F(SearchPage, TipsFollowTheirOptionsAndHideWithTheSetting) {
    Open();
    Form->SetSearchText(u"alpha\r\nbeta");
    Form->UI_Responsive();
    // A null Click marks a tip that must already show once two terms are typed. Otherwise the tip
    // must stay hidden until its option is clicked.
    struct {
        const char* Click; // the option turned on before looking
        const char* Tip;
    } cases[] = {
        {nullptr, "Kwensa.tip-search"},
        {nullptr, "Kwensa.search-logic-or-tip"},
        {"Kwensa.natural-chars", "Kwensa.natural-search-special-chars-tip"},
        {"Kwensa.natural-accents", "Kwensa.natural-search-accent-chars-tip"},
        {"Kwensa.natural-derived", "Kwensa.natural-search-lemmatize-tip"},
        {"Kwensa.search-logic-and", "Kwensa.search-logic-and-tip"},
        {"Kwensa.search-proximity", "Kwensa.search-logic-and-proximity"},
    };
    // Clicks accumulate in table order, so AND is already on when proximity is clicked.
    for (const auto& c : cases) {
        if (c.Click) {
            EXPECT_FALSE(Shown(c.Tip)) << c.Tip << " before its option";
            Click(c.Click);
        }
        EXPECT_TRUE(Shown(c.Tip)) << c.Tip;
    }
    // Proximity replaces the AND tip with its own, even though AND is still chosen.
    EXPECT_FALSE(Shown("Kwensa.search-logic-and-tip")) << "proximity has its own AND tip";

    // The hide-tips option sits on the Settings page. Back on Search, each tip in the table must
    // be gone, including those whose options are still on.
    Form->ShowPage(pgSettings);
    Form->ProcessMessages();
    Click("Kwensa.options-hide-tips");
    Form->ShowPage(pgSearch);
    Form->ProcessMessages();
    for (const auto& c : cases)
        EXPECT_FALSE(Shown(c.Tip)) << c.Tip << " with tips hidden";
}

TEST_F(SearchPage, TheWindowsMenuOpensFromAnywhereWithStartResetAndExit) {
    Open();
    Form->SetSearchText(u"kw-menu-term");
    Form->UI_Responsive();
    std::vector<TResultsMenuCommand> offered;
    // Records the commands the shown menu offers, then closes it with EndMenu so the test does not
    // wait on a user.
    Form->ResultsPage().OnMenuShown = [&] {
        for (const auto& e : Form->ResultsPage().ContextMenuEntries())
            offered.push_back(e.Command);
        ::EndMenu();
    };
    // A right click on a check box, which has no menu of its own.
    HWND box = static_cast<HWND>(Form->ControlHandle("Kwensa.search-files"));
    ASSERT_NE(box, nullptr);
    RECT r;
    ::GetWindowRect(box, &r);
    ::SendMessageW(box, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(box), MAKELPARAM(r.left + 4, r.top + 4));
    ASSERT_FALSE(offered.empty()) << "the menu opened";
    EXPECT_EQ(offered.front(), mcStart);
    EXPECT_NE(std::find(offered.begin(), offered.end(), mcExit), offered.end());
    EXPECT_NE(std::find(offered.begin(), offered.end(), mcReset), offered.end()) << "terms were typed";
    EXPECT_EQ(std::find(offered.begin(), offered.end(), mcStop), offered.end());
}

} // namespace
} // namespace kw::ui

#endif
