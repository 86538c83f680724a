// What the main window shows for a given form, stored options and state: the option sections
// that follow the chosen kinds, the logic row that needs two terms, the proximity that plain words
// need, the tips, and the tabs and buttons that follow the search's state and the page in view.
#include "ui/model/Visibility.h"

#include <gtest/gtest.h>

#include <functional>

namespace kw::ui {
namespace {

// One table row: Set edits a default-built form, settings and state in place, Check judges the
// parts ShownParts derives from them, and Label names the row on failure.
struct TCase {
    const char* Label;
    std::function<void(TSearchForm&, TWindowSettings&, TWindowState&)> Set;
    std::function<bool(const TShownParts&)> Check;
};

TEST(Visibility, SearchPagePartsFollowTheForm) {
    const TCase cases[] = {
        {"defaults: all kinds, no terms", [](TSearchForm&, TWindowSettings&, TWindowState&) {},
         [](const TShownParts& s) {
             // By default all four kinds are checked and there are no terms. So the kind sections
             // and general tips show, while the logic row, proximity, their tips and every
             // optional filter row stay hidden.
             return s.Sources && s.Natural && s.FileOptions && s.EntryOptions && !s.Logic && !s.Proximity &&
                    !s.OrTip && !s.AndTip && s.Tips && !s.TypeRows && !s.ContentRows && !s.SizeRow &&
                    !s.ExtBox;
         }},
        {"no kind: no paths and no natural search",
         [](TSearchForm& f, TWindowSettings&, TWindowState&) {
             // With no kind checked, the paths and natural search go, along with both option
             // sections.
             f.chkFiles = f.chkFolders = f.chkKeys = f.chkEntries = false;
         },
         [](const TShownParts& s) { return !s.Sources && !s.Natural && !s.FileOptions && !s.EntryOptions; }},
        {"folders alone: paths, but no file or entry options",
         [](TSearchForm& f, TWindowSettings&, TWindowState&) {
             // Folders alone keep the paths and natural search but lose the file and entry
             // options.
             f.chkFiles = f.chkKeys = f.chkEntries = false;
         },
         [](const TShownParts& s) { return s.Sources && s.Natural && !s.FileOptions && !s.EntryOptions; }},
        {"one term and blank lines: no logic",
         [](TSearchForm& f, TWindowSettings&, TWindowState&) {
             // Empty and whitespace-only lines are not terms, so this counts as one term. The
             // logic row, which needs two, stays hidden.
             f.memSearch = {u"alpha", u"  ", u""};
         },
         [](const TShownParts& s) { return !s.Logic && !s.OrTip && !s.AndTip; }},
        {"two terms with OR: logic and its tip, no proximity",
         [](TSearchForm& f, TWindowSettings&, TWindowState&) {
             // OR is the form's default, so two terms bring the OR tip and no proximity, which
             // only AND offers.
             f.memSearch = {u"alpha", u"beta"};
         },
         [](const TShownParts& s) { return s.Logic && s.OrTip && !s.AndTip && !s.Proximity; }},
        {"two terms with AND: proximity offered, its box only when chosen",
         [](TSearchForm& f, TWindowSettings&, TWindowState&) {
             f.memSearch = {u"alpha", u"beta"};
             // Clearing rdLogicOr chooses AND: the proximity option appears, but its distance box
             // waits for chkProximity.
             f.rdLogicOr = false;
         },
         [](const TShownParts& s) {
             return s.Logic && s.AndTip && !s.OrTip && s.Proximity && !s.ProximityBox;
         }},
        {"AND with proximity: the tip that explains the distance instead",
         [](TSearchForm& f, TWindowSettings&, TWindowState&) {
             f.memSearch = {u"alpha", u"beta"};
             f.rdLogicOr = false;
             // Once proximity is chosen, AndProximityTip takes the place of AndTip.
             f.chkProximity = true;
         },
         [](const TShownParts& s) { return s.AndProximityTip && !s.AndTip && !s.OrTip; }},
        {"natural-search options: each its own tip",
         [](TSearchForm& f, TWindowSettings&, TWindowState&) { f.chkIgnoreAccents = f.chkLemmatize = true; },
         [](const TShownParts& s) {
             // Each natural-search tip follows its own option. Accents and lemmatize are on and
             // special characters are left off, so only two tips show.
             return !s.NaturalCharsTip && s.NaturalAccentsTip && s.NaturalDerivedTip;
         }},
        {"natural-search tips hidden with the others",
         [](TSearchForm& f, TWindowSettings& w, TWindowState&) {
             f.chkIgnoreSpecialChars = true;
             // chkHideTips suppresses a natural-search tip even while its option is on.
             w.chkHideTips = true;
         },
         [](const TShownParts& s) { return !s.NaturalCharsTip; }},
        {"no administrator: the tip, unless tips are hidden",
         [](TSearchForm&, TWindowSettings&, TWindowState& st) { st.IsUserAdmin = false; },
         [](const TShownParts& s) { return s.AdminTip; }},
        {"administrator: no tip", [](TSearchForm&, TWindowSettings&, TWindowState&) {},
         [](const TShownParts& s) { return !s.AdminTip; }},
        {"no administrator but tips hidden: no tip",
         [](TSearchForm&, TWindowSettings& w, TWindowState& st) {
             // Hidden tips win over missing administrator rights. By the two rows before, the
             // default state counts as an administrator.
             st.IsUserAdmin = false;
             w.chkHideTips = true;
         },
         [](const TShownParts& s) { return !s.AdminTip; }},
        {"proximity chosen: its box",
         [](TSearchForm& f, TWindowSettings&, TWindowState&) {
             f.memSearch = {u"alpha", u"beta"};
             f.rdLogicOr = false;
             f.chkProximity = true;
         },
         [](const TShownParts& s) { return s.Proximity && s.ProximityBox; }},
        {"a mask among the terms: no proximity",
         [](TSearchForm& f, TWindowSettings&, TWindowState&) {
             // A mask such as *.zip among the terms removes proximity and its box, even with AND
             // and chkProximity set; the logic row stays.
             f.memSearch = {u"alpha", u"*.zip"};
             f.rdLogicOr = false;
             f.chkProximity = true;
         },
         [](const TShownParts& s) { return s.Logic && !s.Proximity && !s.ProximityBox; }},
        {"an expression among the terms: no proximity",
         [](TSearchForm& f, TWindowSettings&, TWindowState&) {
             // A term wrapped in slashes counts as an expression and rules proximity out in the
             // same way.
             f.memSearch = {u"/al+pha/", u"beta"};
             f.rdLogicOr = false;
         },
         [](const TShownParts& s) { return s.Logic && !s.Proximity; }},
        {"two terms but no kind: no logic",
         [](TSearchForm& f, TWindowSettings&, TWindowState&) {
             f.memSearch = {u"alpha", u"beta"};
             // Terms give no logic row when no kind is checked to search.
             f.chkFiles = f.chkFolders = f.chkKeys = f.chkEntries = false;
         },
         [](const TShownParts& s) { return !s.Logic && !s.OrTip; }},
        {"tips hidden: none, not even the logic tip",
         [](TSearchForm& f, TWindowSettings& w, TWindowState&) {
             f.memSearch = {u"alpha", u"beta"};
             // Hiding tips removes the logic tips and the general Tips too, but not the logic row
             // itself.
             w.chkHideTips = true;
         },
         [](const TShownParts& s) { return s.Logic && !s.OrTip && !s.AndProximityTip && !s.Tips; }},
        {"size, extension and type filters show their rows",
         [](TSearchForm& f, TWindowSettings&, TWindowState&) {
             // Each filter checkbox reveals its own row or box: size, file extension and entry
             // type.
             f.chkFileSearchBySize = f.chkFileExt = f.chkEntryType = true;
         },
         [](const TShownParts& s) { return s.SizeRow && s.ExtBox && s.TypeRows; }},
        {"contents with archives only: rows, no hint, no text extensions",
         [](TSearchForm& f, TWindowSettings&, TWindowState&) {
             f.chkSearchByContent = true;
             f.chkContentZip = true;
             // Every text-like format is cleared so that archives alone are chosen. The archive
             // hint and the text extensions need a text-like format as well.
             f.chkContentTxt = f.chkContentDoc = f.chkContentOdt = f.chkContentEpub = f.chkContentPdf = false;
         },
         [](const TShownParts& s) { return s.ContentRows && !s.ZipHint && !s.TextExts; }},
        {"contents with archives and text: the hint and the extensions",
         [](TSearchForm& f, TWindowSettings&, TWindowState&) {
             f.chkSearchByContent = true;
             // An archive plus text brings both the archive hint and the text-extension box.
             f.chkContentRar = f.chkContentTxt = true;
         },
         [](const TShownParts& s) { return s.ContentRows && s.ZipHint && s.TextExts; }},
        {"the content choices count only while contents are searched",
         [](TSearchForm& f, TWindowSettings&, TWindowState&) {
             f.chkSearchByContent = false;
             // With chkSearchByContent off, the archive and text choices are ignored, so none of
             // the content parts show.
             f.chkContentZip = f.chkContentTxt = true;
         },
         [](const TShownParts& s) { return !s.ContentRows && !s.ZipHint && !s.TextExts; }},
        {"custom font size and standard frame",
         [](TSearchForm&, TWindowSettings& w, TWindowState&) {
             // Both display settings pass straight through, to the font-size box and the standard
             // frame.
             w.chkUseCustomFontSize = w.chkUseNormalWindow = true;
         },
         [](const TShownParts& s) { return s.FontSizeBox && s.StandardFrame; }},
        {"bigger boxes", [](TSearchForm&, TWindowSettings& w, TWindowState&) { w.chkUseBigSearch = true; },
         [](const TShownParts& s) { return s.BoxHeight96 == 300; }},
    };
    // Each row starts from a freshly default-built form, settings and state, so no row's changes
    // reach the next.
    for (const auto& c : cases) {
        TSearchForm f;
        TWindowSettings w;
        TWindowState st;
        c.Set(f, w, st);
        EXPECT_TRUE(c.Check(ShownParts(f, w, st))) << c.Label;
    }
}

TEST(Visibility, TabsAndButtonsFollowTheStateAndThePageInView) {
    // Saved counts saved searches, HideTips and ShowProgress feed the settings and state, and Tabs
    // gives each page's tab in the order noted beside it. The rows encode these rules: Start shows
    // only on the Search, Ignore and Log pages and never while searching. Stop, Locked and hidden
    // Settings and About tabs come only while searching. Progress needs searching with
    // ShowProgress. The Results and Log tabs appear once a search has begun. The Saved tab hides
    // when tips are hidden and nothing is saved.
    struct {
        const char* Label;
        TAppState State;
        TPageIndex Active;
        int Saved;
        bool HideTips, ShowProgress;
        std::array<bool, pgCount> Tabs; // results, search, saved, ignore, log, settings, about
        bool Start, Stop, Progress, Locked;
    } cases[] = {
        {"before the first search",
         asPreSearch,
         pgSearch,
         0,
         false,
         false,
         {false, true, true, true, false, true, true},
         true,
         false,
         false,
         false},
        {"saved tab hidden with tips off and nothing saved",
         asPreSearch,
         pgSearch,
         0,
         true,
         false,
         {false, true, false, true, false, true, true},
         true,
         false,
         false,
         false},
        {"saved tab kept for saved searches",
         asPreSearch,
         pgSearch,
         2,
         true,
         false,
         {false, true, true, true, false, true, true},
         true,
         false,
         false,
         false},
        {"searching: results and log, stop, locked",
         asSearching,
         pgResults,
         2,
         false,
         true,
         {true, true, false, true, true, false, false},
         false,
         true,
         true,
         true},
        {"searching without a known amount: no progress",
         asSearching,
         pgResults,
         0,
         false,
         false,
         {true, true, false, true, true, false, false},
         false,
         true,
         false,
         true},
        {"searching on the Search page: still stop, not start",
         asSearching,
         pgSearch,
         0,
         false,
         true,
         {true, true, false, true, true, false, false},
         false,
         true,
         true,
         true},
        {"results: start from the Ignore page",
         asResults,
         pgIgnore,
         0,
         false,
         false,
         {true, true, true, true, true, true, true},
         true,
         false,
         false,
         false},
        {"results: no start on the Results page",
         asResults,
         pgResults,
         0,
         false,
         false,
         {true, true, true, true, true, true, true},
         false,
         false,
         false,
         false},
        {"no start on Settings",
         asPreSearch,
         pgSettings,
         0,
         false,
         false,
         {false, true, true, true, false, true, true},
         false,
         false,
         false,
         false},
        {"no start on Saved searches",
         asPreSearch,
         pgSaved,
         0,
         false,
         false,
         {false, true, true, true, false, true, true},
         false,
         false,
         false,
         false},
        {"no start on About",
         asResults,
         pgAbout,
         0,
         false,
         false,
         {true, true, true, true, true, true, true},
         false,
         false,
         false,
         false},
        {"the log page offers start",
         asResults,
         pgLog,
         0,
         false,
         false,
         {true, true, true, true, true, true, true},
         true,
         false,
         false,
         false},
    };
    // The form keeps its defaults, with no terms; only the fields a row names are set.
    for (const auto& c : cases) {
        TSearchForm f;
        TWindowSettings w;
        w.chkHideTips = c.HideTips;
        TWindowState st;
        st.AppState = c.State;
        st.ActivePage = c.Active;
        st.SavedSearches = c.Saved;
        st.ShowProgress = c.ShowProgress;
        const TShownParts s = ShownParts(f, w, st);
        EXPECT_EQ(s.Tabs, c.Tabs) << c.Label;
        EXPECT_EQ(s.Start, c.Start) << c.Label;
        EXPECT_EQ(s.Stop, c.Stop) << c.Label;
        EXPECT_EQ(s.Progress, c.Progress) << c.Label;
        EXPECT_EQ(s.Locked, c.Locked) << c.Label;
    }
}

// A closing window offers neither button, though the same search state otherwise offers Stop, as
// the searching rows above show.
TEST(Visibility, ClosingWindowOffersNoStop) {
    TSearchForm f;
    TWindowSettings w;
    TWindowState st;
    st.AppState = asSearching;
    st.ActivePage = pgResults;
    st.Closing = true;
    const TShownParts s = ShownParts(f, w, st);
    EXPECT_FALSE(s.Start);
    EXPECT_FALSE(s.Stop);
}

TEST(Visibility, SettingsButtonsShowOnTheSettingsPageOnlyForAChangeAndNeverDuringASearch) {
    // Save and Restore show only with SettingsChanged set and the Settings page in view, both
    // before and after a search. On the Search page, the same change leaves just Start.
    struct {
        const char* Label;
        TAppState State;
        TPageIndex Active;
        bool Changed;
        bool Save, Restore, Start;
    } cases[] = {
        {"unchanged settings: nothing to save", asPreSearch, pgSettings, false, false, false, false},
        {"changed, on the Settings page: save and restore", asPreSearch, pgSettings, true, true, true, false},
        {"changed, on the Search page: start instead", asPreSearch, pgSearch, true, false, false, true},
        {"changed, after a search on its page", asResults, pgSettings, true, true, true, false},
    };
    for (const auto& c : cases) {
        TSearchForm f;
        TWindowSettings w;
        TWindowState st;
        st.AppState = c.State;
        st.ActivePage = c.Active;
        st.SettingsChanged = c.Changed;
        const TShownParts s = ShownParts(f, w, st);
        EXPECT_EQ(s.SaveSettings, c.Save) << c.Label;
        EXPECT_EQ(s.RestoreSettings, c.Restore) << c.Label;
        EXPECT_EQ(s.Start, c.Start) << c.Label;
    }
}

TEST(Visibility, SavedSearchButtonsFollowTheStateThePageAndTheTerms) {
    // Selected marks a picked saved search, and Terms puts one term in the form. Before a search,
    // the Search page offers StartSave rather than SaveSearch. With results, SaveSearch needs
    // terms and shows on the Results or Saved page but not on Settings. Load needs the Saved page
    // with a selection, where SaveSearch gives way. A running search offers none of them.
    struct {
        const char* Label;
        TAppState State;
        TPageIndex Active;
        int Saved;
        bool Selected, Terms;
        bool Save, StartSave, Load;
    } cases[] = {
        {"before a search: save comes with the start", asPreSearch, pgSearch, 0, false, true, false, true,
         false},
        {"results with terms: save this search", asResults, pgResults, 0, false, true, true, false, false},
        {"results without terms: nothing to save", asResults, pgResults, 0, false, false, false, false,
         false},
        {"results, on the Settings page", asResults, pgSettings, 0, false, true, false, false, false},
        {"saved page with a selection: load", asResults, pgSaved, 2, true, true, false, false, true},
        {"saved page, nothing saved: save still offered", asResults, pgSaved, 0, false, true, true, false,
         false},
        {"searching: neither", asSearching, pgSaved, 2, true, true, false, false, false},
    };
    for (const auto& c : cases) {
        TSearchForm f;
        // One term is enough to make the search worth saving.
        if (c.Terms) f.memSearch = {u"alpha"};
        TWindowSettings w;
        TWindowState st;
        st.AppState = c.State;
        st.ActivePage = c.Active;
        st.SavedSearches = c.Saved;
        st.SavedSelected = c.Selected;
        const TShownParts s = ShownParts(f, w, st);
        EXPECT_EQ(s.SaveSearch, c.Save) << c.Label;
        EXPECT_EQ(s.StartSave, c.StartSave) << c.Label;
        EXPECT_EQ(s.Load, c.Load) << c.Label;
    }
}

// CountLines counts lines holding anything besides whitespace: {"a", "", " b ", "c"} gives 3,
// since only the empty line drops and " b " counts despite its spaces. An empty list gives 0.
TEST(Visibility, CountLinesSkipsBlankLines) {
    EXPECT_EQ(CountLines({}), 0);
    EXPECT_EQ(CountLines({u"", u" ", u"\t"}), 0);
    EXPECT_EQ(CountLines({u"a", u"", u" b ", u"c"}), 3);
}

} // namespace
} // namespace kw::ui
