// Completion, the summary in the log, the progress estimate, the footer and the stored path counts.
#include "search/SearchSession.h"

#include "core/CaseFolding.h"
#include "core/TextCompare.h"
#include "matching/SearchEngine.h"
#include "search/SearchTexts.h"
#include "search/SessionText.h"
#include "walkers/ResponsivePump.h"

#include <algorithm>

namespace kw {

// ---- Completion -----------------------------------------------------------------------------------

void TSearchSession::tmrSearchTimer() {
    // The flag makes a nested run return at once. Calls below can pump messages and dispatch this
    // timer again, and without it Search_Finish could start a second time from inside the first.
    if (FLock_tmrSearch) return;
    FLock_tmrSearch = true;
    FLastSearchTimer = D.Loop.TickCount();
    // Joins the worker threads that have ended.
    FWorkers.Reap();
    // The completion check runs only while the state is asSearching, so a tick after the results
    // are shown does nothing.
    if (FAppState == asSearching && Search_Completed_IsFinished()) Search_Finish();
    FLock_tmrSearch = false;
}

bool TSearchSession::Search_Completed_IsFinished() {
    KeepResponsive("Search_Completed_IsFinished");
    // Not launched, no context, or a start time under 10 ticks (treated as unset) never counts as
    // finished.
    if (FLaunchState == 0 || FStartTime < 10 || !FContext) return false;
    const TSearchLimits& lim = FContext->Limits();
    const std::uint64_t now = D.Loop.TickCount();
    // The first two seconds never finish. For example, a start at 5000 and now 6500 gives 1500,
    // which is below 2000, so the result is false.
    if (now - FStartTime < 2000) return false;
    const std::u16string maxResLine =
        u"\r\n" + Translate(u"Maximum search results reached. Stopping search ...", "Kwensa.timeout1");
    // A stopped search is finished only once its queue is empty. Until then the queue timer is set
    // to 10 ms and the next tick checks again.
    if (StopCode() > 0) {
        if (FResultsQueue.empty()) return true;
        D.Loop.SetTimer(tmrQueueProcess, 10);
        return false;
    }
    // Clearing FLogging makes unforced log lines drop from here on. It also sends Search_Finish
    // down its short path, which skips the summary. The list is already full here, so the search
    // ends now with stop code 2.
    if (D.List.Count() >= lim.MaxSearchResults) {
        Log_Add(maxResLine);
        UI_StopSearch("Search_Completed_IsFinished-1", 2);
        btnStopXClick();
        FLogging = false;
        return true;
    }
    // The time limit follows the same path as the full list, with stop code 1.
    if (SearchTimeIsUp(lim, FStartTime, now)) {
        Log_Add(u"\r\n" + Translate(u"Maximum search time reached. Stopping search ...", "Kwensa.timeout2"));
        UI_StopSearch("Search_Completed_IsFinished-2", 1);
        btnStopXClick();
        FLogging = false;
        return true;
    }
    // The sum is taken in long long so the int count and the size_t queue size add without
    // unsigned wrap. With a limit of 999, 900 rows and 120 queued give 1020, so the search stops.
    // It returns false so the queued rows still reach the list before finishing.
    if (static_cast<long long>(D.List.Count()) + static_cast<long long>(FResultsQueue.size()) >=
        lim.MaxSearchResults) {
        Log_Add(maxResLine);
        UI_StopSearch("Search_Completed_IsFinished-1", 3);
        D.Loop.SetTimer(tmrQueueProcess, 10);
        FLogging = false;
        return false;
    }
    // While results wait, the queue timer must be running. Its current interval is reused, or 100
    // ms when it has none.
    if (!FResultsQueue.empty()) {
        if (!D.Loop.TimerEnabled(tmrQueueProcess))
            D.Loop.SetTimer(tmrQueueProcess, D.Loop.TimerInterval(tmrQueueProcess)
                                                 ? D.Loop.TimerInterval(tmrQueueProcess)
                                                 : 100);
        return false;
    }
    // A launch state below 2 never finishes, even when every thread listed is complete.
    if (FLaunchState < 2) return false;
    // Every entry must be tsCompleted; an empty table passes.
    for (const auto& [key, status] : FThreadStatusTable)
        if (status != tsCompleted) return false;
    return true;
}

void TSearchSession::Search_Finish() {
    // The timers are killed before the guard, so a repeated call still silences them.
    D.Loop.KillTimer(tmrSearch);
    D.Loop.KillTimer(tmrQueueProcess);
    D.Loop.KillTimer(tmrUpdateProgress);
    // The rest runs once per search.
    if (FSearchFinished) return;
    FSearchFinished = true;
    // Runtime is in whole seconds, truncated: 2999 ms gives 2.
    FRuntime = (D.Loop.TickCount() - FStartTime) / 1000;
    FLock_tmrQueueProcess = true;
    // The counts are saved before the summary; the save does nothing for a stopped search.
    StoredPathCounts_Save();
    // Told even when a limit ended the summary early: these results would otherwise vanish unseen.
    if (const int refused = D.List.Refused(); refused > 0)
        Log_Add(u"\r\n" + Translate(u"{1} results were not shown: the results list holds at most {2} rows.",
                                    "Kwensa.log-rows-refused",
                                    {IntToText(refused), IntToText(static_cast<long long>(D.List.Count()))}),
                true);
    // With logging off (a limit ended the search), only the state, the final progress and the
    // footer are updated, and no summary is written.
    if (!FLogging) {
        SetAppState(asResults);
        UI_UpdateSearchProgress(true);
        UI_SetFooterLbl();
        return;
    }
    FLogging = false;
    SetAppState(asResults);
    UI_UpdateSearchProgress(true);
    const std::u16string gt = u" > ";
    Log_Add(u"\r\n" + Translate(u"Search completed!", "Kwensa.log-end") + u"\r\n", true);
    // Shown counts are at least the number of start sources of each kind. They become 0 when that
    // kind had no source: 0 folders walked from 2 folder sources logs 2.
    FSearched_Dirs = std::max<std::uint64_t>(FSearched_Dirs, static_cast<std::uint64_t>(FSourceCount_Dirs));
    FSearched_Keys = std::max<std::uint64_t>(FSearched_Keys, static_cast<std::uint64_t>(FSourceCount_Keys));
    if (FSourceCount_Dirs == 0) FSearched_Dirs = 0;
    if (FSourceCount_Keys == 0) FSearched_Keys = 0;
    auto n = [](std::uint64_t v) { return IntToText(static_cast<long long>(v)); };
    const std::u16string folders = Translate(u"Folders: {1}", "Kwensa.log-folders");
    const std::u16string keys = Translate(u"Registry keys: {1}", "Kwensa.log-keys");
    const std::u16string total = Translate(u"Total: {1}", "Kwensa.log-total");
    Log_Add(Translate(u"Analyzed:", "Kwensa.log-analyzed"), true);
    Log_Add(gt + FormatText(folders, {n(FSearched_Dirs)}), true);
    Log_Add(gt + FormatText(keys, {n(FSearched_Keys)}), true);
    Log_Add(gt + FormatText(total, {n(FSearched_Dirs + FSearched_Keys)}), true);
    Log_Add(u"\r\n" + Translate(u"Results:", "Kwensa.log-results"), true);
    Log_Add(gt + FormatText(folders, {n(FResults_Folder)}), true);
    Log_Add(gt + FormatText(Translate(u"Files: {1}", "Kwensa.log-files"), {n(FResults_File)}), true);
    Log_Add(gt + FormatText(keys, {n(FResults_Key)}), true);
    Log_Add(gt + FormatText(Translate(u"Registry entries: {1}", "Kwensa.log-entries"), {n(FResults_Entry)}),
            true);
    // The results total is the list's row count, not the sum of the four type counters.
    Log_Add(gt + FormatText(total, {n(static_cast<std::uint64_t>(D.List.Count()))}), true);
    Log_Add(u"\r\n" + Translate(u"Search performance:", "Kwensa.log-performance"), true);
    Log_Add(gt + FormatText(Translate(u"Total search time: {1} seconds", "Kwensa.log-time"), {n(FRuntime)}),
            true);
    // Speed is logged only for a runtime of at least one second, which also avoids dividing by
    // zero: 12,000 paths in 4 seconds logs 3000.
    if (FRuntime > 0) {
        const double speed =
            static_cast<double>(FSearched_Dirs + FSearched_Keys) / static_cast<double>(FRuntime);
        Log_Add(
            gt + FormatText(Translate(u"Search speed: {1} paths per second", "Kwensa.log-paths-per-second"),
                            {IntToText(RoundHalfEven(speed))}),
            true);
    }
    UI_SetFooterLbl();
}

// ---- Progress -------------------------------------------------------------------------------------

void TSearchSession::tmrUpdateProgressTimer() {
    // A nested dispatch returns at once, as in tmrSearchTimer.
    if (FLock_tmrUpdSeaProg) return;
    FLock_tmrUpdSeaProg = true;
    if (FAppState == asSearching) {
        UI_UpdateSearchProgress(false);
        UI_SetFooterLbl();
    }
    FLock_tmrUpdSeaProg = false;
}

void TSearchSession::UI_UpdateSearchProgress(bool Final) {
    KeepResponsive("UI_UpdateSearchProgress");
    // Once the bar is hidden or at 100, nothing more happens.
    if (!FShowProgress || FProgressValue >= 100) return;
    const std::uint64_t total = FMaxCount_Dirs + FMaxCount_Keys;
    // With no stored totals there is nothing to estimate against, so the bar is hidden for the
    // rest of the search.
    if (total == 0) {
        FShowProgress = false;
        D.View.SetProgress(false, FProgressValue);
        return;
    }
    // The final pass walks the bar to 100 in up to five steps, pumping messages and pausing 100 ms
    // between them. From 60 the step is 8: 68, 76, 84, 92, 100. From 98 the step is 1: 99, then
    // 100.
    if (Final) {
        const int step = std::max(1, (100 - FProgressValue) / 5);
        for (int i = 0; i < 5; ++i) {
            FProgressValue += step;
            D.View.SetProgress(true, FProgressValue);
            if (FProgressValue + step > 100) break;
            D.Loop.ProcessPendingMessages();
            D.Loop.Sleep(100);
        }
        FProgressValue = 100;
        D.View.SetProgress(true, FProgressValue);
        UI_SetFooterLbl();
        return;
    }
    // The estimate is the walked paths against the stored totals, rounded half to even. The bar
    // never moves back and gains at most 5 per tick. A next value of 100 or more is pulled to 90,
    // so at 96 with 130% the bar stays at 96, while 92 with 130% gives 97.
    const std::uint64_t done = FSearched_Dirs + FSearched_Keys;
    const long long pct = RoundHalfEven(static_cast<double>(done) / static_cast<double>(total) * 100.0);
    if (pct < FProgressValue) return;
    long long next = FProgressValue + std::min<long long>(pct - FProgressValue, 5);
    if (next >= 100) next = 90;
    if (next < FProgressValue) return;
    FProgressValue = static_cast<int>(next);
    D.View.SetProgress(true, FProgressValue);
}

void TSearchSession::UI_SetFooterLbl() {
    if (FLock_UI_SetFooterLbl) return;
    FLock_UI_SetFooterLbl = true;
    std::u16string text;
    if (FAppState == asSearching) {
        // If no folders or keys have been searched yet, the text stays empty and the footer keeps
        // its last text.
        const std::uint64_t d = FSearched_Dirs, k = FSearched_Keys;
        if (d > 0 && k > 0)
            text = FormatText(Translate(u"Searched {1} folders and {2} registry keys so far ...",
                                        "Kwensa.log-search-paths-ex"),
                              {Thousands(d), Thousands(k)});
        else if (k > 0)
            text =
                FormatText(Translate(u"Searched {1} registry keys so far ...", "Kwensa.log-search-paths-ex2"),
                           {Thousands(k)});
        else if (d > 0)
            text = FormatText(Translate(u"Searched {1} folders so far ...", "Kwensa.log-search-paths-ex1"),
                              {Thousands(d)});
    } else if (FAppState == asResults) {
        const std::u16string paths = Thousands(FSearched_Dirs + FSearched_Keys);
        const std::u16string secs = IntToText(static_cast<long long>(FRuntime));
        const std::u16string found = IntToText(D.List.Count());
        // The hidden-row variant is used only when a filter is active and fewer rows are visible
        // than held.
        if (D.List.VisibleCount() < D.List.Count() && D.List.FilterActive())
            text = FormatText(
                Translate(u"Searched {1} paths in {2} seconds and found {3} results - {4} results "
                          u"hidden with filters",
                          "Kwensa.log-footer-ex"),
                {paths, secs, found, IntToText(std::max(0, D.List.Count() - D.List.VisibleCount()))});
        else
            text = FormatText(
                Translate(u"Searched {1} paths in {2} seconds and found {3} results", "Kwensa.log-footer"),
                {paths, secs, found});
        // The stop reason is added only once the search has stopped and its queue has drained.
        if (StopCode() > 0 && FResultsQueue.empty()) text += u" - " + AbortText(StopCode());
    }
    if (!text.empty()) D.View.SetFooter(text);
    FLock_UI_SetFooterLbl = false;
}

// ---- Stored path counts ---------------------------------------------------------------------------

void TSearchSession::StoredPathCounts_Load() {
    FMaxCount_Dirs = 0;
    FMaxCount_Keys = 0;
    for (const auto& line : Form.memSources) {
        // Keys are lower-case with a trailing backslash. Results of two characters or fewer are
        // skipped, such as "\" from a blank line.
        const std::u16string p = PathWithSlashLower(line);
        if (p.size() <= 2) continue;
        auto known = FKnownPathCounts.find(p);
        // The session's cache comes first, then the stored counts.
        std::uint64_t v = known == FKnownPathCounts.end() ? 0 : known->second;
        if (v == 0) {
            v = D.Counts.Load(p);
            if (v == 0) {
                FShowProgress = false;
                return;
            }
            FKnownPathCounts[p] = v;
        }
        // A leading "\" (UNC) or a drive colon counts as file system; anything else counts as
        // registry.
        if (p[0] == u'\\' || p[1] == u':')
            FMaxCount_Dirs += v;
        else
            FMaxCount_Keys += v;
    }
    FShowProgress = true;
}

void TSearchSession::StoredPathCounts_Save() {
    // A stopped search saves nothing, since its counts are not complete.
    if (!FContext || StopCode() > 0) return;
    // Counts of complete walks serve the progress estimate of later searches in this run.
    for (const auto& [key, count] : FContext->PathCounts().Snapshot())
        FKnownPathCounts[key] = count;
    // The session cache is updated even when the store may not be written.
    if (!D.Counts.MaySave()) return;
    // A single source stores the session's own walked total (folders plus keys). With several
    // sources, only paths with a count in the cache are stored.
    if (Form.memSources.size() == 1) {
        const std::u16string p = PathWithSlashLower(Form.memSources.front());
        if (p.size() > 2) D.Counts.Save(p, static_cast<std::uint32_t>(FSearched_Dirs + FSearched_Keys));
        return;
    }
    for (const auto& line : Form.memSources) {
        const std::u16string p = PathWithSlashLower(line);
        auto known = FKnownPathCounts.find(p);
        if (p.size() > 2 && known != FKnownPathCounts.end()) D.Counts.Save(p, known->second);
    }
}

} // namespace kw
