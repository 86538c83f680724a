// The session's state machine on a manual clock: completion and summary, refusals, limits, Stop,
// the queue and the stored path counts. Workers are scripted: each posts its messages at once.
#include "../support/MemoryPathCounts.h"
#include "ManualEventLoop.h"

#include "core/CaseFolding.h"
#include "search/SearchSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace kw {
namespace {

using test::TManualEventLoop;

// Records every error with the page it was shown on, and every log line. SetProgress keeps the
// largest value shown while the last StateChanged reported asSearching, counting any other value
// as 0. This lets a test check that the bar stayed below 100 during the search.
class TFakeView final : public ISearchView {
public:
    void ShowError(const std::u16string& Message, TSearchPage Page) override {
        Errors.push_back(Message);
        Pages.push_back(Page);
    }
    void LogLine(const std::u16string& Line) override { Log.push_back(Line); }
    void ClearLog() override { Log.clear(); }
    void SetFooter(const std::u16string& Text) override { Footer = Text; }
    void SetProgress(bool Visible, int Value) override {
        if (Visible) MaxProgressWhileSearching = std::max(MaxProgressWhileSearching, Searching ? Value : 0);
    }
    void StateChanged(TAppState State) override { Searching = State == asSearching; }
    bool HasLog(std::u16string_view Line) const {
        return std::find(Log.begin(), Log.end(), Line) != Log.end();
    }

    std::vector<std::u16string> Errors;
    std::vector<TSearchPage> Pages;
    std::vector<std::u16string> Log;
    std::u16string Footer;
    int MaxProgressWhileSearching = 0;
    bool Searching = false;
};

// Stores rows up to Capacity and counts the rest as refused. Clear resets both. The default of 1
// << 30 leaves room for any test, and lowering it models a list smaller than the result limit.
class TFakeList final : public ISearchResultsList {
public:
    int Count() const override { return static_cast<int>(Items.size()); }
    void Clear() override {
        Items.clear();
        RefusedRows = 0;
    }
    void Add(const TSearchResult& Item, bool, bool) override {
        if (Count() < Capacity)
            Items.push_back(Item);
        else
            ++RefusedRows;
    }
    int Refused() const override { return RefusedRows; }
    std::vector<TSearchResult> Items;
    int Capacity = 1 << 30;
    int RefusedRows = 0;
};

// Reports no subfolders or subkeys, so each start path stays one work unit with the same key as
// its path.
class TNoSplitLister final : public IWorkUnitLister {
public:
    TStringList ListSubfolders(std::u16string_view) override { return {}; }
    TStringList ListSubkeys(std::u16string_view) override { return {}; }
};

// The script for one start path: Results hits, then one DirsDone message with Dirs, and, when Ends
// is set, an end log line and a thread end. A path without a script posts no hits, one folder and
// the end.
struct TScript {
    int Results = 0;
    std::uint32_t Dirs = 1;
    bool Ends = true;
};

class SearchSession : public ::testing::Test {
protected:
    // The thread factory only runs Launch and returns nullptr, so the messages that Launch posts
    // are the whole worker. The temp-folder callback reports TempFolder and whether it is
    // writable. Session is declared last, so every member it refers to here is built before it.
    SearchSession()
        : Session({Loop, View, List, Lister, Counts,
                   [this](const TSearchThreadParams& P, bool) -> std::unique_ptr<TSearchThread> {
                       Launch(P);
                       return nullptr;
                   },
                   nullptr, nullptr,
                   [this](std::u16string& Dir) {
                       Dir = TempFolder;
                       return TempFolderWritable;
                   }}) {
        // These form values make a request that Start accepts. Each test changes only what it
        // checks.
        TSearchForm& f = Session.Form;
        f.memSearch = {u"hit"};
        f.memSources = {u"c:\\data"};
        f.chkKeys = f.chkEntries = false;
    }
    // A message as the worker of the given search would post it.
    static TSearchMessage Msg(TSearchMessageKind Kind, std::uint64_t Generation, std::u16string Text,
                              std::uint32_t Count = 0) {
        TSearchMessage m;
        m.Kind = Kind;
        m.Generation = Generation;
        m.Text = std::move(Text);
        m.Count = Count;
        return m;
    }
    static TSearchMessage Hit(std::uint64_t Generation, std::u16string Path) {
        TSearchMessage m = Msg(smResult, Generation, {});
        m.Item.Kind = soFile;
        m.Item.Path = std::move(Path);
        return m;
    }

    // OnLaunch runs before anything is posted, so a hook can act in the middle of the launch. Each
    // message carries the generation of the launch's context, which is how the session tells
    // searches apart. Hit names take two letters from i: i = 27 gives 'b' (27 % 26 = 1) and 'b'
    // (27 / 26 = 1), so "hitbb.txt". Names stay distinct for up to 676 hits.
    void Launch(const TSearchThreadParams& P) {
        Launched.push_back(P.Path);
        LaunchedParams.push_back(P);
        if (OnLaunch) OnLaunch(P);
        const TScript s = Scripts.count(P.Path) ? Scripts[P.Path] : TScript{};
        const std::uint64_t g = P.Context->Generation();
        Loop.PostSearchMessage(Msg(smLog, g, u"<start> " + P.Path));
        for (int i = 0; i < s.Results; ++i)
            Loop.PostSearchMessage(
                Hit(g, P.Path + u"hit" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                           std::u16string(1, static_cast<char16_t>(u'a' + i / 26)) + u".txt"));
        Loop.PostSearchMessage(Msg(smDirsDone, g, u"", s.Dirs));
        if (s.Ends) {
            Loop.PostSearchMessage(Msg(smLog, g, u"<end> " + P.Path));
            // The end message names the unit by UnitKey, in the same form that the session counts
            // running units by.
            Loop.PostSearchMessage(Msg(smThreadEnd, g, UnitKey(P.Path)));
        }
    }

    // Runs the loop until the search leaves its searching state (or a generous bound passes).
    std::uint64_t RunToEnd() {
        const std::uint64_t start = Loop.Now;
        while (Session.AppState() == asSearching && Loop.Now - start < 600000)
            Loop.WaitAndProcess(100);
        return Loop.Now - start;
    }

    TManualEventLoop Loop;
    TFakeView View;
    TFakeList List;
    TNoSplitLister Lister;
    TMemoryStoredPathCounts Counts;
    std::map<std::u16string, TScript> Scripts;
    std::vector<std::u16string> Launched;
    std::vector<TSearchThreadParams> LaunchedParams;
    std::function<void(const TSearchThreadParams&)> OnLaunch;
    std::u16string TempFolder = u"c:\\users\\me\\appdata\\local\\temp\\kwensa\\";
    bool TempFolderWritable = true;
    TSearchSession Session;
};

// Forty folders over a search judged at two seconds gives 40 / 2 = 20 paths per second. The
// scripted worker ends at once, but the session is still searching at 1900 ms, so the reported
// time reads 2 seconds. The count is stored under the normalised path "c:\\data\\".
TEST_F(SearchSession, CompletedSearchWritesTheSummary) {
    Scripts[u"c:\\data\\"] = {3, 40, true};
    const std::uint64_t start = Loop.Now;
    ASSERT_TRUE(Session.btnStartXClick());
    EXPECT_EQ(Session.AppState(), asSearching);
    // The time is measured from start, so any clock movement during btnStartXClick counts toward
    // the 1900 ms.
    Loop.RunFor(1900 - (Loop.Now - start));
    EXPECT_EQ(Session.AppState(), asSearching) << "never judged in its first two seconds";
    RunToEnd();
    EXPECT_EQ(Session.AppState(), asResults);
    EXPECT_EQ(List.Items.size(), 3u);
    EXPECT_EQ(Launched, (TStringList{u"c:\\data\\"}));
    for (const char16_t* line :
         {u"Search started!\r\n", u"Starting to search: c:\\data\\", u"Search completed: c:\\data\\",
          u"\r\nSearch completed!\r\n", u"Analyzed:", u" > Folders: 40", u" > Registry keys: 0",
          u" > Total: 40", u" > Files: 3", u" > Total: 3", u" > Total search time: 2 seconds",
          u" > Search speed: 20 paths per second"})
        EXPECT_TRUE(View.HasLog(line)) << std::string(line, line + std::char_traits<char16_t>::length(line));
    EXPECT_EQ(View.Footer, u"Searched 40 paths in 2 seconds and found 3 results");
    EXPECT_EQ(Counts.Load(u"c:\\data\\"), 40u) << "a complete search stores its count";
}

// Extraction will fail without its folder, yet names can still be searched: the user is told
// which folder to fix, and the search runs.
TEST_F(SearchSession, AnUnwritableTemporaryFolderIsNamedAndTheSearchStillRuns) {
    // The first run, with a writable folder, shows no error. The second run names the folder on
    // the search page, yet still completes with both hits.
    Scripts[u"c:\\data\\"] = {2, 5, true};
    ASSERT_TRUE(Session.btnStartXClick());
    EXPECT_TRUE(View.Errors.empty()) << "a writable folder is not mentioned";
    RunToEnd();

    TempFolderWritable = false;
    ASSERT_TRUE(Session.btnStartXClick());
    ASSERT_EQ(View.Errors.size(), 1u);
    EXPECT_EQ(
        View.Errors[0].rfind(u"Failed to write to the system temporary data directory: " + TempFolder, 0), 0u)
        << std::string(View.Errors[0].begin(), View.Errors[0].end());
    EXPECT_EQ(View.Pages[0], spSearch);
    RunToEnd();
    EXPECT_EQ(Session.AppState(), asResults);
    EXPECT_EQ(List.Items.size(), 2u);
}

// Each row changes one field of the accepted form and expects one error, shown on the given page,
// with no launch and no state change. Only the start of each message is compared, so extra detail
// may follow it. The ignore term "HI" is refused because the term "hit" contains it, ignoring
// case. A registry path alone is refused because only files are searched. The empty line,
// normalised to "\\", is reported as invalid.
TEST_F(SearchSession, RefusedRequestsLeaveThePreSearchState) {
    struct Row {
        const char* Label;
        std::function<void(TSearchForm&)> Change;
        std::u16string Message;
        TSearchPage Page;
    } rows[] = {
        {"no term", [](TSearchForm& f) { f.memSearch = {u"  "}; }, u"Please enter at least one search term.",
         spSearch},
        {"no kind", [](TSearchForm& f) { f.chkFiles = f.chkFolders = false; },
         u"Please choose at least one data type to search for.", spSearch},
        {"no path", [](TSearchForm& f) { f.memSources = {u""}; },
         u"Please enter at least one path to search from.", spSearch},
        {"ignore inside the terms", [](TSearchForm& f) { f.memIgnore = {u"HI"}; },
         u"Your search terms seem to include your ignore terms.", spIgnore},
        {"bad size",
         [](TSearchForm& f) {
             f.chkFileSearchBySize = true;
             f.edtFileSize = u"100b";
         },
         u"Please enter a valid file size.", spSearch},
        {"entries without a mode",
         [](TSearchForm& f) {
             f.chkEntries = true;
             f.chkEntryName = f.chkEntryValue = false;
         },
         u"Please choose at least one registry entry search mode.", spSearch},
        {"only a registry path for files",
         [](TSearchForm& f) { f.memSources = {u"HKEY_CURRENT_USER\\Software"}; },
         u"Please enter at least one path to search from.", spSearch},
        {"nested paths",
         [](TSearchForm& f) {
             f.memSources = {u"c:\\data\\old", u"c:\\data"};
         },
         u"Error: The search paths are confusing. You have asked to perform a search from \"c:\\data\\\" and "
         u"also "
         u"\"c:\\data\\old\\\". The first path already includes the second path.",
         spSearch},
        {"empty line between paths",
         [](TSearchForm& f) {
             f.memSources = {u"c:\\a", u"", u"c:\\b"};
         },
         u"Invalid path:\r\n\\", spSearch},
        {"invalid regular expression",
         [](TSearchForm& f) {
             f.memSearch = {u"cat", u"/a(/"};
         },
         u"Invalid search term: /a(/\r\n", spSearch},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Label);
        // The form is saved before each row and restored after it, so changes never pile up from
        // one row to the next.
        TSearchForm saved = Session.Form;
        r.Change(Session.Form);
        View.Errors.clear();
        View.Pages.clear();
        EXPECT_FALSE(Session.btnStartXClick());
        ASSERT_EQ(View.Errors.size(), 1u);
        EXPECT_EQ(View.Errors[0].substr(0, r.Message.size()), r.Message);
        EXPECT_EQ(View.Pages[0], r.Page);
        EXPECT_EQ(Session.AppState(), asPreSearch);
        EXPECT_TRUE(Launched.empty());
        Session.Form = saved;
    }
}

// The worker never ends, so only the 5-second limit can end the search. It is still searching at
// 5990 ms and done before 7000 ms, which means it stops at the first tick past the limit. Stop
// code 1 goes with the timeout footer.
TEST_F(SearchSession, TimeLimitStopsAtTheFirstTickPastIt) {
    Scripts[u"c:\\data\\"] = {1, 5, false}; // the worker never ends
    Session.Form.edtMaxSeconds = u"5";
    const std::uint64_t start = Loop.Now;
    ASSERT_TRUE(Session.btnStartXClick());
    Loop.RunFor(5990 - (Loop.Now - start));
    EXPECT_EQ(Session.AppState(), asSearching);
    const std::uint64_t took = RunToEnd() + 5990;
    EXPECT_EQ(Session.AppState(), asResults);
    EXPECT_LT(took, 7000u);
    EXPECT_EQ(Session.StopCode(), 1);
    EXPECT_EQ(View.Log.back(), u"\r\nMaximum search time reached. Stopping search ...")
        << "no summary after it";
    EXPECT_FALSE(View.HasLog(u"\r\nSearch completed!\r\n"));
    EXPECT_NE(View.Footer.find(u"Search aborted - timeout!"), std::u16string::npos);
    EXPECT_EQ(Counts.FCounts.size(), 0u) << "a stopped search stores no count";
}

// Twenty-five hits meet a limit of 10. Either stop code 2 or 3 is accepted, and the queue must be
// empty afterwards.
TEST_F(SearchSession, ResultLimitCapsTheListAndDrainsTheQueue) {
    Scripts[u"c:\\data\\"] = {25, 1, false};
    Session.Form.edtMaxResults = u"10";
    ASSERT_TRUE(Session.btnStartXClick());
    RunToEnd();
    EXPECT_EQ(List.Items.size(), 10u);
    EXPECT_EQ(Session.QueueSize(), 0u);
    EXPECT_TRUE(Session.StopCode() == 2 || Session.StopCode() == 3);
    EXPECT_TRUE(View.HasLog(u"\r\nMaximum search results reached. Stopping search ..."));
    // Results that still arrive are dropped.
    Loop.PostSearchMessage(Hit(Session.Generation(), u"c:\\data\\late hit.txt"));
    Loop.RunFor(1000);
    EXPECT_EQ(List.Items.size(), 10u);
}

// A list that holds fewer rows than the result limit lets the user know, once per search, how many
// results it could not take; the next search starts counting afresh.
TEST_F(SearchSession, RowsTheListRefusesAreCountedInOneLogLine) {
    // Seven hits meet room for 4 rows, so 7 - 4 = 3 rows are refused. A second identical run must
    // log "3" again, once, which shows the count starts afresh.
    Scripts[u"c:\\data\\"] = {7, 1, true};
    List.Capacity = 4;
    const std::u16string line = u"\r\n3 results were not shown: the results list holds at most 4 rows.";
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(Session.btnStartXClick());
        RunToEnd();
        EXPECT_EQ(List.Items.size(), 4u);
        EXPECT_EQ(std::count(View.Log.begin(), View.Log.end(), line), 1) << "run " << run;
    }
    // A list with room says nothing.
    List.Capacity = 100;
    ASSERT_TRUE(Session.btnStartXClick());
    RunToEnd();
    EXPECT_EQ(List.Items.size(), 7u);
    for (const std::u16string& l : View.Log)
        EXPECT_EQ(l.find(u"were not shown"), std::u16string::npos) << Utf16ToUtf8(l);
}

// 20000 is cut to 4999 and written back into the form. An empty time limit is filled with 120.
TEST_F(SearchSession, LimitAboveTheCapIsCapped) {
    Session.Form.edtMaxResults = u"20000";
    Session.Form.edtMaxSeconds = u"";
    ASSERT_TRUE(Session.btnStartXClick());
    EXPECT_EQ(Session.Form.edtMaxResults, u"4999");
    EXPECT_EQ(Session.Form.edtMaxSeconds, u"120");
    RunToEnd();
}

// The hook clicks Stop while the first of three paths is launching. Only one worker starts, the
// state changes to asResults at once, and stop code 10 goes with the footer that names the Stop
// button.
TEST_F(SearchSession, StopDuringLaunchStartsNoFurtherWorker) {
    Session.Form.memSources = {u"c:\\a", u"c:\\b", u"c:\\c"};
    for (const char16_t* p : {u"c:\\a\\", u"c:\\b\\", u"c:\\c\\"})
        Scripts[p] = {0, 1, false};
    OnLaunch = [this](const TSearchThreadParams&) { Session.btnStopXClick(); };
    ASSERT_TRUE(Session.btnStartXClick());
    EXPECT_EQ(Launched.size(), 1u);
    EXPECT_EQ(Session.AppState(), asResults) << "the search leaves its searching state at once";
    EXPECT_EQ(Session.StopCode(), 10);
    EXPECT_EQ(Session.LaunchState(), 1);
    EXPECT_NE(View.Footer.find(u"Stop button clicked"), std::u16string::npos);
    // An end message after Stop still counts the worker out.
    const int running = Session.RunningUnits();
    // The end text "c:\\a\\" matches the unit key of the launched path, so the session counts that
    // unit out even after Stop.
    Loop.PostSearchMessage(Msg(smThreadEnd, Session.Generation(), u"c:\\a\\"));
    Loop.RunFor(100);
    EXPECT_EQ(Session.RunningUnits(), running - 1);
}

// A timeout stop comes first, so the later Stop button keeps code 1 and the timeout footer.
TEST_F(SearchSession, FirstStopCodeWins) {
    Scripts[u"c:\\data\\"] = {0, 1, false};
    ASSERT_TRUE(Session.btnStartXClick());
    Session.UI_StopSearch("test", 1);
    Session.btnStopXClick();
    EXPECT_EQ(Session.StopCode(), 1);
    EXPECT_EQ(View.Footer, u"Search aborted - timeout!");
}

// The stored count is 120 and this run finds 100 folders. The bar must stay at or below 90 while
// searching and reach 100 only once the search is done. In the second run, a start path with no
// stored count turns the bar off.
TEST_F(SearchSession, StoredCountsGiveAProgressBarThatNeverShows100WhileSearching) {
    Scripts[u"c:\\data\\"] = {0, 100, true};
    Counts.Save(u"c:\\data\\", 120);
    ASSERT_TRUE(Session.btnStartXClick());
    EXPECT_TRUE(Session.ShowProgress());
    RunToEnd();
    EXPECT_LE(View.MaxProgressWhileSearching, 90);
    EXPECT_EQ(Session.ProgressValue(), 100);

    // Two start paths, one never searched: no progress bar.
    Session.Form.memSources = {u"c:\\data", u"c:\\new"};
    ASSERT_TRUE(Session.btnStartXClick());
    EXPECT_FALSE(Session.ShowProgress());
    RunToEnd();
}

// A worker stopped in its opening pause wakes after the next Start and goes on posting: nothing it
// sends may reach the new search, neither rows nor counts nor its end, which shares the new unit's key.
TEST_F(SearchSession, StaleWorkerOfAStoppedSearchNeverReachesTheNextOne) {
    // The first search is stopped while its worker has posted nothing but its start and folder
    // count. The second Start must get a fresh context and leave the old one stopped.
    Scripts[u"c:\\data\\"] = {0, 1, false};
    ASSERT_TRUE(Session.btnStartXClick());
    ASSERT_EQ(LaunchedParams.size(), 1u);
    const TSearchContextPtr old = LaunchedParams[0].Context;
    Session.btnStopXClick();
    EXPECT_TRUE(old->Stop().Requested()) << "the stale worker is told to stop";

    Scripts[u"c:\\data\\"] = {2, 3, false};
    ASSERT_TRUE(Session.btnStartXClick());
    ASSERT_EQ(LaunchedParams.size(), 2u);
    EXPECT_NE(LaunchedParams[1].Context, old);
    EXPECT_TRUE(old->Stop().Requested()) << "a new Start never wakes the old search";
    EXPECT_FALSE(LaunchedParams[1].Context->Stop().Requested());

    // Everything posted here uses the old generation: 300 hits, 1000 folders and an end with the
    // same unit key as the new unit. None of it may change rows, counts, running units or the
    // state.
    const std::uint64_t g = old->Generation();
    for (int i = 0; i < 300; ++i)
        Loop.PostSearchMessage(
            Hit(g, u"c:\\data\\stale" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u".txt"));
    Loop.PostSearchMessage(Msg(smDirsDone, g, u"", 1000));
    Loop.PostSearchMessage(Msg(smLog, g, u"<end> c:\\data\\"));
    Loop.PostSearchMessage(Msg(smThreadEnd, g, u"c:\\data\\"));
    Loop.RunFor(5000);
    EXPECT_EQ(Session.AppState(), asSearching) << "the old unit's end does not complete the new unit";
    EXPECT_EQ(Session.RunningUnits(), 1) << "the count never goes below the new search's own workers";
    EXPECT_EQ(Session.SearchedDirs(), 3u);
    EXPECT_EQ(List.Items.size(), 2u);
    for (const auto& row : List.Items)
        EXPECT_EQ(row.Name.rfind(u"stale", 0), std::u16string::npos);

    // The new search's own end completes it.
    const std::uint64_t g2 = Session.Generation();
    Loop.PostSearchMessage(Msg(smLog, g2, u"<end> c:\\data\\"));
    Loop.PostSearchMessage(Msg(smThreadEnd, g2, u"c:\\data\\"));
    RunToEnd();
    EXPECT_EQ(Session.AppState(), asResults);
    EXPECT_EQ(Session.StopCode(), 0);
    EXPECT_EQ(List.Items.size(), 2u);
}

} // namespace
} // namespace kw
