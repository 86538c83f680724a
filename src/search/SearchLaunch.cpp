// Start and Stop: the request prepared from the form, a new context, one worker per work unit.
#include "search/SearchSession.h"

#include "core/CaseFolding.h"
#include "core/ContentKinds.h"
#include "core/TextCompare.h"
#include "matching/SearchEngine.h"
#include "search/SearchTexts.h"
#include "search/SessionText.h"
#include "walkers/ResponsivePump.h"

#include <algorithm>

namespace kw {

// ---- Start ----------------------------------------------------------------------------------------

bool TSearchSession::btnStartXClick() {
    // Returns false with nothing changed while a search runs or when any check fails; true only
    // after the workers have been launched.
    if (FAppState == asSearching) return false;
    if (!Search_ValidateInput()) return false;
    TSearchForm& f = Form;
    TSearchRequest r;
    // Ignore terms are taken only when the box holds non-blank text; otherwise the request keeps
    // an empty list.
    if (!TrimText(JoinLines(f.memIgnore)).empty()) r.IgnoreTerms = f.memIgnore;
    r.SearchTerms = f.memSearch;
    if (TrimText(JoinLines(r.SearchTerms)).empty()) {
        ShowError(Translate(u"Please enter at least one search term.", "Kwensa.error-no-search"), spSearch);
        return false;
    }
    r.Sources = f.memSources;
    r.Excludes = f.memExclude;
    // Normalizing expands variables, lowercases, strips quotes, adds a trailing backslash and
    // sorts out duplicates before the paths are validated; nested start paths are reduced only
    // afterwards.
    NormalizePathList(r.Sources);
    NormalizePathList(r.Excludes);
    if (!Search_ValidatePaths(r.Sources, r.Excludes)) return false;
    ReducePathList(r.Sources);
    // Start paths that do not exist are named in the log; when none exists, nothing is searched.
    TLimitNotices notices = PendingNotices;
    {
        // The check is told whether file or folder kinds and whether key or entry kinds are
        // wanted, so it can judge the start paths against them.
        const TStartPathCheck check =
            CheckStartPaths(r.Sources, f.chkFiles || f.chkFolders, f.chkKeys || f.chkEntries, D.Lister);
        if (check.Refused) {
            ShowError(check.RefusalText, spSearch);
            return false;
        }
        notices.insert(notices.end(), check.Notices.begin(), check.Notices.end());
        TStringList present;
        for (const auto& s : r.Sources)
            if (D.Lister.Exists(s)) present.push_back(s);
        // Missing paths are dropped only when at least one path exists; an all-missing list is
        // left as given.
        if (!present.empty()) r.Sources = std::move(present);
    }
    const int dirs = CountFileSystemSources(r.Sources);
    const int keys = CountRegistrySources(r.Sources);
    const bool fileKinds = f.chkFiles || f.chkFolders;
    const bool regKinds = f.chkKeys || f.chkEntries;
    // Refused when no path is usable for the chosen kinds. For example, with Files checked,
    // registry kinds unchecked and only HKEY_ paths given, dirs is 0 and Start stops here.
    if ((dirs == 0 && keys == 0) || (fileKinds && !regKinds && dirs == 0) ||
        (regKinds && !fileKinds && keys == 0)) {
        ShowError(Translate(u"Please enter at least one path to search from.", "Kwensa.error-no-source"),
                  spSearch);
        return false;
    }

    // The logic and the options that the engine is built from, read before anything changes so that
    // an invalid mask or expression is refused here, naming the term, with the window untouched.
    r.Match.LogicOR = !(f.LogicShown && !f.rdLogicOr);
    r.Match.ProximitySearch = 0;
    // Proximity applies only in AND mode with its box checked and text entered; unreadable text
    // becomes 0 and any value is clamped to 0..1000000.
    if (f.LogicShown && !f.rdLogicOr && f.ProximityShown && f.chkProximity &&
        !TrimText(f.edtProximity).empty())
        r.Match.ProximitySearch =
            static_cast<int>(std::clamp<long long>(ReadInt(f.edtProximity).value_or(0), 0, 1000000));
    r.Match.IgnoreSpecialChars = f.chkIgnoreSpecialChars;
    r.Match.IgnoreAccents = f.chkIgnoreAccents;
    r.Match.Lemmatize = f.chkLemmatize;
    {
        // Copies are prepared so the request keeps the raw terms; StartSearchThreads prepares them
        // again.
        TStringList pos = r.SearchTerms, neg = r.IgnoreTerms;
        PrepareTermList(pos);
        PrepareTermList(neg);
        try {
            // The engine is built and discarded only to see whether construction throws.
            TSearchEngine probe(pos, neg, r.Match);
        } catch (const EPatternError& e) {
            ShowError(FormatText(Translate(u"Invalid search term: {1}<BR>{2}", "Kwensa.error-invalid-term"),
                                 {e.Term(), Utf8ToUtf16(e.what())}),
                      spSearch);
            return false;
        } catch (const std::exception& e) {
            // A term list too large to hold: refused like a bad term rather than ending the program.
            ShowError(FormatText(Translate(u"Invalid search term: {1}<BR>{2}", "Kwensa.error-invalid-term"),
                                 {u"", Utf8ToUtf16(e.what())}),
                      spSearch);
            return false;
        }
    }

    // Every check has passed; from here on the session and window state change.
    FSourceCount_Dirs = dirs;
    FSourceCount_Keys = keys;
    FTypeNames.File = Translate(u"File", "Kwensa.types-file");
    FTypeNames.Folder = Translate(u"Folder", "Kwensa.types-folder");
    FTypeNames.Key = Translate(u"Registry key", "Kwensa.types-key");
    FTypeNames.Entry = Translate(u"Registry entry", "Kwensa.types-entry");

    FStartTime = D.Loop.TickCount();
    FRuntime = 0;
    SetAppState(asSearching);
    FLogging = true;
    FSearchFinished = false;
    FLastResultsUpdate = 0;
    FResults_Folder = FResults_File = FResults_Key = FResults_Entry = 0;
    FLock_tmrSearch = FLock_tmrQueueProcess = FLock_tmrUpdSeaProg = false;
    FLock_Search_ProcessIncomingQueue = FLock_UI_SetFooterLbl = false;
    // Starting the queue timestamp at the start time makes the first batch wait one full interval.
    FSearch_ProcessIncomingQueueLast = FStartTime;
    FThreadStatusTable.clear();
    FProgressValue = 0;
    FResultsQueue.clear();
    D.View.ClearLog();
    D.List.Clear();
    UI_SetFooterLbl();
    // Pending messages are pumped so the cleared log, list and footer are shown before loading
    // continues.
    D.Loop.ProcessPendingMessages();
    StoredPathCounts_Load();
    Log_Add(Translate(u"Search started!", "Kwensa.log-start") + u"\r\n");
    // The result limit is read before the notices are written, so that its own cut is among them.
    const int maxResults = ReadResultLimit(f.edtMaxResults, notices);
    for (const auto& n : notices)
        Log_Add(LimitNoticeText(n));
    // Notices are cleared once written, so the next Start does not repeat them.
    PendingNotices.clear();
    FSearched_Dirs = 0;
    FSearched_Keys = 0;

    r.Target = AssembleTarget();
    FLock_tmrQueueProcess = false;
    // The queue is drained every 100 ms and progress is updated every 700 ms.
    D.Loop.SetTimer(tmrQueueProcess, 100);
    D.Loop.SetTimer(tmrUpdateProgress, 700);

    TSearchLimits& lim = r.Limits;
    auto v = ReadInt(f.edtMaxSeconds);
    // Blank or unreadable text gives 120 seconds and "-5" is clamped to -1; each limit is written
    // back to the form so the box shows the value actually used.
    lim.MaxSearchSeconds = v ? static_cast<int>(std::clamp<long long>(*v, -1, 100000000)) : 120;
    f.edtMaxSeconds = IntToText(lim.MaxSearchSeconds);
    lim.MaxSearchResults = maxResults;
    f.edtMaxResults = IntToText(lim.MaxSearchResults);
    v = ReadInt(f.edtMaxTimePerFile);
    lim.MaxSecondsPerFile = v ? static_cast<int>(std::clamp<long long>(*v, -1, 100000000)) : 9;
    f.edtMaxTimePerFile = IntToText(lim.MaxSecondsPerFile);
    bool err = false;
    std::uint64_t size = ParseSizeText(f.edtMaxSizeDoc, err);
    // An unreadable size falls back to 30 MB (30 × 1048576) for documents and to 600 MB (600 ×
    // 1048576) for archives.
    lim.MaxSizeDoc = err ? 31457280 : size;
    size = ParseSizeText(f.edtMaxSizeZip, err);
    lim.MaxSizeZip = err ? 629145600 : size;

    D.View.SaveSettings();

    FSearchDirs.clear();
    // FSearchDirs holds the lowercase, backslash-terminated start paths that ReceiveSearchMessage
    // compares log paths against.
    for (const auto& s : r.Sources)
        FSearchDirs.push_back(PathWithSlashLower(s));

    // Depth is clamped to 0..100000 and is 99 when the box is blank or unreadable.
    if (auto d = ReadInt(f.edtSourceDepth))
        r.SearchDepth = static_cast<int>(std::clamp<long long>(*d, 0, 100000));
    else
        r.SearchDepth = 99;
    r.FileSearchMode = fsmNone;
    r.FileSearchSize = 0;
    if (f.chkFileSearchBySize) {
        // scSmaller selects fsmOnlySmaller, scLarger selects fsmOnlyBigger, and any other choice
        // selects fsmOnlyEqual; ParseSizeText yields 0 for an unreadable size.
        r.FileSearchMode = f.rdFileSearchBySize == scSmaller  ? fsmOnlySmaller
                           : f.rdFileSearchBySize == scLarger ? fsmOnlyBigger
                                                              : fsmOnlyEqual;
        r.FileSearchSize = ParseSizeText(f.edtFileSize, err);
    }
    if (f.chkSearchByContent)
        for (const TContentKind& k : ContentKinds())
            if (f.*k.Box) r.SearchInsideFiles.Include(k.Kind);
    if (r.SearchInsideFiles.Contains(sifText)) {
        r.SearchInsideTextFiles = TrimText(f.edtTextFileExts);
        // An empty extension list for text files falls back to DefaultTextFileExts.
        if (r.SearchInsideTextFiles.empty()) r.SearchInsideTextFiles = DefaultTextFileExts;
    }
    // "*" is used when the extension filter is off or its text is empty.
    r.FileExts = f.chkFileExt ? TrimText(f.edtFileExt) : u"*";
    if (r.FileExts.empty()) r.FileExts = u"*";
    r.MetaData = f.chkMetaData;
    r.SearchByFilename = f.chkSearchByFilename;

    D.Loop.ProcessPendingMessages();
    StartSearchThreads(r);
    // The search timer is armed only after StartSearchThreads has returned from its paced
    // launches.
    D.Loop.SetTimer(tmrSearch, 1000);
    D.Loop.ProcessPendingMessages();
    D.Loop.Sleep(100);
    return true;
}

// The request is taken by value and stored in FRequest, whose term lists are then prepared in
// place.
void TSearchSession::StartSearchThreads(TSearchRequest Request) {
    // A new context: workers of an earlier search keep their own, already stopped, token and
    // generation, so nothing they still do reaches this search.
    if (FContext) {
        FContext->Stop().Request(scUser);
        FEarlierContexts.push_back(FContext);
    }
    // Finished workers are reaped first; then earlier contexts held only by this list (use_count
    // 1) are released, while contexts still shared with running workers stay alive.
    FWorkers.Reap();
    FEarlierContexts.erase(std::remove_if(FEarlierContexts.begin(), FEarlierContexts.end(),
                                          [](const TSearchContextPtr& c) { return c.use_count() == 1; }),
                           FEarlierContexts.end());
    // The generation is incremented for each new context; ReceiveSearchMessage ignores any message
    // carrying an older one.
    FContext = std::make_shared<TSearchContext>(++FGeneration, Request.Limits, Request.Match);
    // FLaunchState is 1 while units are being launched and becomes 2 only when the loop ends
    // without a stop.
    FLaunchState = 1;
    FThreadStatusTable.clear();
    FRunningUnits = 0;
    FRequest = Request;
    TSearchRequest& r = FRequest;
    // An empty source or term list returns with the new context but no workers.
    if (r.Sources.empty()) return;
    PrepareTermList(r.SearchTerms);
    if (r.SearchTerms.empty()) return;
    PrepareTermList(r.IgnoreTerms);
    const bool fileKinds = r.Target.Contains(soFile) || r.Target.Contains(soFolder);
    // Registry kinds include soData as well as keys and entries.
    const bool regKinds = r.Target.Contains(soKey) || r.Target.Contains(soEntry) || r.Target.Contains(soData);
    TStringList units = BuildWorkUnits(r.SearchDepth, r.Sources, r.Excludes, fileKinds, regKinds, D.Lister);
    PruneWorkUnits(units, r.SearchTerms, r.IgnoreTerms,
                   r.SearchInsideFiles.Empty() && !r.MetaData ? psNamesOnly : psNamesAndInside);
    for (const auto& unit : units) {
        TSearchThreadParams p;
        p.Context = FContext;
        p.Path = unit;
        p.Logging = true;
        p.Target = r.Target;
        p.SearchPatterns = r.SearchTerms;
        // Each unit's skip list is built from the excludes together with the full unit list.
        p.SkipPaths = BuildSkipList(unit, r.Excludes, units);
        p.IgnorePatterns = r.IgnoreTerms;
        p.SearchDepth = r.SearchDepth;
        p.MetaData = r.MetaData;
        p.FileSearchMode = r.FileSearchMode;
        p.FileSearchSize = r.FileSearchSize;
        p.SearchByFilename = r.SearchByFilename;
        p.FileExts = r.FileExts;
        p.SearchInsideFiles = r.SearchInsideFiles;
        p.SearchInsideTextFiles = r.SearchInsideTextFiles;
        // Status is keyed by UnitKey; btnStopXClick logs these same keys for units not yet
        // completed.
        const std::u16string key = UnitKey(unit);
        FThreadStatusTable[key] = tsCreated;
        try {
            // The unit is counted before Launch, and the count is undone in the catch when its
            // worker cannot be built.
            ++FRunningUnits;
            FWorkers.Launch(D.Factory(p, IsRegistryUnit(unit)));
        } catch (const std::exception& e) {
            // Start has already tried the terms, so this is a worker that could not be built at all:
            // its unit ends here and the search goes on without it.
            FThreadStatusTable[key] = tsCompleted;
            --FRunningUnits;
            Log_Add(FormatText(Translate(u"Search aborted: {1}", "Kwensa.log-search-abort"), {key}) + u" (" +
                        Utf8ToUtf16(e.what()) + u")",
                    true);
        }
        D.Loop.ProcessPendingMessages();
        D.Loop.Sleep(100);
        // Once more than 10 units are running, each further launch waits an extra 500 ms, about
        // 600 ms per unit in total plus message pumping.
        if (FRunningUnits > 10) D.Loop.Sleep(500);
        D.Loop.ProcessPendingMessages();
        // Launching is paced, so hundreds of start paths take longer than a short time limit.
        if (StopCode() > 0 || SearchTimeIsUp(FContext->Limits(), FStartTime, D.Loop.TickCount())) break;
    }
    D.Loop.Sleep(500);
    // If a stop was requested during launching, FLaunchState stays 1.
    if (StopCode() == 0) FLaunchState = 2;
}

// ---- Stop -----------------------------------------------------------------------------------------

void TSearchSession::UI_StopSearch(const char*, int Code) {
    // Only the current context's token receives the code; clearing the status table means later
    // "<start>" lines find no entry and are not logged.
    if (FContext) FContext->Stop().Request(Code);
    FThreadStatusTable.clear();
}

// Code 1 is a timeout, 2 too many results and 10 the Stop button; every other code gets the
// generic text.
std::u16string TSearchSession::AbortText(int Code) const {
    switch (Code) {
    case 1:
        return Translate(u"Search aborted - timeout!", "Kwensa.log-abort-timeout");
    case 2:
        return Translate(u"Search aborted - too many results!", "Kwensa.log-abort-maxres");
    case 10:
        return Translate(u"Search aborted - Stop button clicked!", "Kwensa.log-abort-user");
    default:
        return Translate(u"Search aborted!", "Kwensa.log-abort");
    }
}

// Unfinished units are logged before UI_StopSearch clears the status table, so this order must be
// kept.
void TSearchSession::btnStopXClick() {
    for (const auto& [key, status] : FThreadStatusTable)
        if (status != tsCompleted)
            Log_Add(FormatText(Translate(u"Search aborted: {1}", "Kwensa.log-search-abort"), {key}));
    FShowProgress = false;
    D.View.SetProgress(false, FProgressValue);
    D.Loop.KillTimer(tmrSearch);
    D.Loop.KillTimer(tmrQueueProcess);
    FResultsQueue.clear();
    SetAppState(asResults);
    // StopCode is read before UI_StopSearch requests scUser, so a timeout or result-limit stop
    // keeps its own footer text; any other code shows the Stop-button text.
    const int code = StopCode();
    D.View.SetFooter(code == 1 ? AbortText(1)
                     : code == 2
                         ? AbortText(2)
                         : Translate(u"Search aborted - Stop button clicked!", "Kwensa.log-abort-user"));
    UI_StopSearch("btnStopClicked", scUser);
}

} // namespace kw
