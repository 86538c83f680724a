// Results and progress as the workers report them, and the queue that feeds the results list.
#include "search/SearchSession.h"

#include "core/CaseFolding.h"
#include "core/TextCompare.h"
#include "matching/SearchEngine.h"
#include "search/SearchTexts.h"
#include "search/SessionText.h"
#include "walkers/ResponsivePump.h"

#include <algorithm>

namespace kw {

namespace {

// Maps a walker notice kind to a translated log line naming the path; a kind outside the four
// handled cases falls through to the bare path.
std::u16string NoticeText(TWalkNotice Notice, const std::u16string& Path) {
    switch (Notice) {
    case wnTooDeep:
        return FormatText(Translate(u"Not searched: folders and keys more than 66 levels deep, such as {1}",
                                    "Kwensa.log-cut-depth"),
                          {Path});
    case wnRepeatingName:
        return FormatText(Translate(u"Not searched: a folder whose name repeats the folders above it: {1}",
                                    "Kwensa.log-cut-repeat"),
                          {Path});
    case wnUnreadable:
        return FormatText(Translate(u"Could not be read: {1}", "Kwensa.log-cut-unreadable"), {Path});
    case wnTimeLimit:
        return FormatText(Translate(u"Not completed before the time limit: {1}", "Kwensa.log-cut-time"), {Path});
    }
    return Path;
}

} // namespace

void TSearchSession::ReceiveSearchMessage(TSearchMessage&& m) {
    // A worker of an earlier search may still be finishing; none of what it sends belongs here.
    if (m.Generation != FGeneration) return;
    switch (m.Kind) {
    case smLog: {
        const std::u16string line = TrimText(m.Text);
        // Log lines are dropped once any stop has been requested, when blank, or when they lack a
        // leading '<'; only the "<start>" and "<end>" markers below are acted on.
        if (StopCode() > 0 || line.empty() || line[0] != u'<') return;
        // Takes the text after the n-character marker (7 for "<start>", 5 for "<end>"), trims it
        // and ends it with a backslash, so it has the same form as the FSearchDirs entries;
        // std::min keeps substr in range on a short line.
        auto pathAfter = [&](std::size_t n) {
            std::u16string p = TrimText(std::u16string_view(line).substr(std::min(n, line.size())));
            if (p.empty() || p.back() != u'\\') p += u'\\';
            return p;
        };
        // The case-insensitive match against the user's start paths means only those paths get
        // start and end lines in the log, not every unit a worker reports.
        auto inSearchDirs = [&](const std::u16string& key) {
            return std::any_of(FSearchDirs.begin(), FSearchDirs.end(),
                               [&](const std::u16string& d) { return SameText(d, key); });
        };
        if (StartsText(u"<start>", line)) {
            const std::u16string path = pathAfter(7);
            const std::u16string key = LowerCase(path);
            auto it = FThreadStatusTable.find(key);
            // A start is logged only for a unit with a status entry that is not yet completed, so
            // a unit already reported as ended, or one cleared by a stop, stays silent.
            if (it != FThreadStatusTable.end() && it->second != tsCompleted && inSearchDirs(key))
                Log_Add(FormatText(Translate(u"Starting to search: {1}", "Kwensa.log-search-start"), {path}));
        } else if (StartsText(u"<end>", line)) {
            const std::u16string path = pathAfter(5);
            const std::u16string key = LowerCase(path);
            if (inSearchDirs(key))
                Log_Add(FormatText(Translate(u"Search completed: {1}", "Kwensa.log-search-done"), {path}));
            auto it = FThreadStatusTable.find(key);
            // find rather than operator[]: an end marker for an unknown key adds no entry, unlike
            // smThreadEnd below.
            if (it != FThreadStatusTable.end()) it->second = tsCompleted;
        }
        return;
    }
    case smResult:
        if (StopCode() >= 1) return;
        // When the hide option is on and a checker is provided, a registry hit the checker rejects
        // never reaches the queue.
        if (Form.chkHideBadRegHits && D.AccessibleRegistryHit && !D.AccessibleRegistryHit(m.Item)) return;
        QueueSearchResult(m.Item);
        return;
    case smThreadEnd:
        // The guard keeps the running-unit count from going below zero.
        if (FRunningUnits > 0) --FRunningUnits;
        FThreadStatusTable[m.Text] = tsCompleted;
        D.Loop.SetTimer(tmrSearch, 1000);
        return;
    case smNotice:
        // The notice kind travels in Count and the path in Text.
        Log_Add(NoticeText(static_cast<TWalkNotice>(m.Count), m.Text));
        return;
    case smKeysDone:
    case smDirsDone:
        if (StopCode() > 0 || FSearchFinished) return;
        (m.Kind == smKeysDone ? FSearched_Keys : FSearched_Dirs) += m.Count;
        return;
    }
}

// Items wait in FResultsQueue until Search_ProcessIncomingQueue moves them into D.List. The limit
// is checked against listed plus queued items, so with a limit of 1000, 990 listed and 10 queued
// already trigger the stop. Without a context no limit is checked here.
void TSearchSession::QueueSearchResult(const TFoundItem& Item) {
    FResultsQueue.push_back(Item);
    if (FContext && static_cast<long long>(D.List.Count()) + static_cast<long long>(FResultsQueue.size()) >=
                        FContext->Limits().MaxSearchResults)
        StopAtResultLimit();
    // Results can arrive faster than the timers fire, so overdue timer handlers are run inline
    // from here.
    RunOverdueTimers();
}

// The early return makes the limit message appear only once. The queue timer is shortened to 10 ms
// so the items already queued drain quickly, and logging is switched off.
void TSearchSession::StopAtResultLimit() {
    if (StopCode() > 0) return;
    Log_Add(u"\r\n" + Translate(u"Maximum search results reached. Stopping search ...", "Kwensa.timeout1"));
    UI_StopSearch("Search_ResultLimit", scResultLimitQueued);
    D.Loop.SetTimer(tmrQueueProcess, 10);
    FLogging = false;
}

// Each handler runs directly when its timer is enabled and at least one interval has passed since
// its last recorded run, measured as an unsigned tick difference.
void TSearchSession::RunOverdueTimers() {
    const std::uint64_t now = D.Loop.TickCount();
    if (D.Loop.TimerEnabled(tmrQueueProcess) &&
        now - FSearch_ProcessIncomingQueueLast >= D.Loop.TimerInterval(tmrQueueProcess))
        tmrQueueProcessTimer();
    if (D.Loop.TimerEnabled(tmrSearch) && now - FLastSearchTimer >= D.Loop.TimerInterval(tmrSearch))
        tmrSearchTimer();
}

// The lock flag makes a nested call return at once while a run is in progress; FLastResultsUpdate
// throttles runs to one per timer interval.
void TSearchSession::tmrQueueProcessTimer() {
    if (FLock_tmrQueueProcess) return;
    const std::uint64_t now = D.Loop.TickCount();
    if (now - FLastResultsUpdate < D.Loop.TimerInterval(tmrQueueProcess)) return;
    FLastResultsUpdate = now;
    FLock_tmrQueueProcess = true;
    Search_ProcessIncomingQueue();
    // The timer is killed only after this last batch, once the state has left asSearching.
    if (FAppState != asSearching) D.Loop.KillTimer(tmrQueueProcess);
    FLock_tmrQueueProcess = false;
}

// Moves queued items into the list inside one BeginUpdate/EndUpdate pair, guarded by its own lock
// and by the time since the last batch.
void TSearchSession::Search_ProcessIncomingQueue() {
    if (FLock_Search_ProcessIncomingQueue || FResultsQueue.empty()) return;
    const std::uint64_t interval = D.Loop.TimerInterval(tmrQueueProcess);
    if (D.Loop.TickCount() - FSearch_ProcessIncomingQueueLast < interval) return;
    FLock_Search_ProcessIncomingQueue = true;
    const std::uint64_t start = D.Loop.TickCount();
    // With no context the limit is 0, so the check below always clears the queue and nothing is
    // added.
    const int maxResults = FContext ? FContext->Limits().MaxSearchResults : 0;
    if (D.List.Count() >= maxResults) FResultsQueue.clear();
    D.List.BeginUpdate("Search_ProcessIncomingQueue");
    // The round count is fixed on entry, so one batch handles at most as many items as were queued
    // when it began.
    const std::size_t rounds = FResultsQueue.size();
    for (std::size_t i = 0; i < rounds; ++i) {
        KeepResponsive("Search_ProcessIncomingQueue");
        // Code run by KeepResponsive can empty the queue, for example a Stop that clears it.
        if (FResultsQueue.empty()) break;
        // While the search runs normally, a batch is cut off after 500 ms so the window stays
        // responsive; once a stop is requested, the batch runs all its rounds.
        if (StopCode() == 0 && D.Loop.TickCount() - start > 500) break;
        TSearchResult item = MakeSearchResult(FResultsQueue.front(), FTypeNames, D.FileSize);
        FResultsQueue.pop_front();
        switch (item.ItemType) {
        case itFile:
            ++FResults_File;
            break;
        case itFolder:
            ++FResults_Folder;
            break;
        case itKey:
            ++FResults_Key;
            break;
        case itEntry:
            ++FResults_Entry;
            break;
        default:
            break;
        }
        // Only registry entries keep their value text.
        if (item.ItemType != itEntry) item.EntryValue.clear();
        D.List.Add(item, item.ItemType == itEntry, item.ItemType == itFile);
        KeepResponsive("Search_ProcessIncomingQueue");
        // Once the list holds the limit, the rest of the queue is discarded.
        if (D.List.Count() >= maxResults) {
            FResultsQueue.clear();
            break;
        }
    }
    UI_SetFooterLbl();
    // The timestamp is taken after the batch, so the next batch waits a full interval from its
    // end.
    FSearch_ProcessIncomingQueueLast = D.Loop.TickCount();
    D.List.EndUpdate("Search_ProcessIncomingQueue");
    FLock_Search_ProcessIncomingQueue = false;
}

} // namespace kw
