// The search session: Start with its checks, the launch of one worker per work unit, the message
// handlers and the result queue, the stop conditions and limits, completion and the log summary.
// Everything here runs on the main thread; workers reach it only through the event loop.
#pragma once

#include "core/SearchContext.h"
#include "core/SearchForm.h"
#include "search/ResultQueue.h"
#include "search/SearchPaths.h"
#include "search/WorkUnits.h"
#include "walkers/SearchThread.h"
#include "walkers/WorkerPool.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>

namespace kw {

enum TAppState : std::uint8_t { asInit, asPreSearch, asSearching, asResults };

// Pages an error switches to.
enum TSearchPage : std::uint8_t { spSearch, spIgnore, spResults, spLog };

// Timers of the session on its event loop.
inline constexpr int tmrSearch = 1;
inline constexpr int tmrQueueProcess = 2;
inline constexpr int tmrUpdateProgress = 3;

// The results list as the session sees it.
class ISearchResultsList {
public:
    virtual ~ISearchResultsList() = default;
    virtual int Count() const = 0;
    virtual int VisibleCount() const { return Count(); }
    virtual bool FilterActive() const { return false; }
    virtual void Clear() = 0;
    virtual void BeginUpdate(const char*) {}
    virtual void EndUpdate(const char*) {}
    virtual void Add(const TSearchResult& Item, bool ShowValue, bool ShowSize) = 0;
    // Results that Add could not keep because the list was full, since the last Clear.
    virtual int Refused() const { return 0; }
};

// What the window (or the console) shows of a search.
class ISearchView {
public:
    virtual ~ISearchView() = default;
    // A modal error box; Page is the page to switch to.
    virtual void ShowError(const std::u16string& Message, TSearchPage Page) = 0;
    virtual void LogLine(const std::u16string& Line) = 0;
    virtual void ClearLog() = 0;
    virtual void SetFooter(const std::u16string&) {}
    virtual void SetProgress(bool /*Visible*/, int /*Value*/) {}
    virtual void StateChanged(TAppState) {}
    virtual void SaveSettings() {}
};

// Stored per-path counts of earlier complete searches; keys are paths, lower-case with "\".
class IStoredPathCounts {
public:
    virtual ~IStoredPathCounts() = default;
    virtual std::uint64_t Load(const std::u16string& Path) = 0; // 0: none
    virtual void Save(const std::u16string& Path, std::uint64_t Count) = 0;
    virtual bool MaySave() = 0;
};

// Constructs the worker of one unit, not yet running; throws EPatternError for an invalid term.
// The session runs it on a thread of its pool. A factory that runs the unit some other way (a
// scripted test) gives null.
using TWorkerFactory =
    std::function<std::unique_ptr<TSearchThread>(const TSearchThreadParams& Params, bool Registry)>;

// The request as StartSearchThreads receives it.
struct TSearchRequest {
    TStringList Sources, Excludes, SearchTerms, IgnoreTerms;
    TSearchObjects Target;
    TMatchOptions Match;
    TSearchLimits Limits;
    bool MetaData = false;
    TFileSizeSearchMode FileSearchMode = fsmNone;
    std::uint64_t FileSearchSize = 0;
    int SearchDepth = 99;
    bool SearchByFilename = true;
    std::u16string FileExts = u"*";
    TSearchInsideFiles SearchInsideFiles;
    std::u16string SearchInsideTextFiles;
};

class TSearchSession final : public ISearchMessageReceiver {
public:
    struct TDeps {
        ISearchEventLoop& Loop;
        ISearchView& View;
        ISearchResultsList& List;
        IWorkUnitLister& Lister;
        IStoredPathCounts& Counts;
        TWorkerFactory Factory;
        // Size of a file result; none: 0.
        std::function<std::uint64_t(std::u16string_view)> FileSize;
        // The hide-write-protected filter; none: every result is kept.
        std::function<bool(const TFoundItem&)> AccessibleRegistryHit;
        // False when the program's temporary folder cannot be written, Dir naming it; none: the
        // folder is not checked.
        std::function<bool(std::u16string& Dir)> TempDirWritable;
    };

    explicit TSearchSession(TDeps Deps);
    // Stops the running search and joins every worker thread.
    ~TSearchSession() override;

    TSearchForm Form;
    // What the command line cut (terms, paths, the result limit), logged by the next Start.
    TLimitNotices PendingNotices;

    // Start and Stop.
    bool btnStartXClick();
    void btnStopXClick();
    void UI_StopSearch(const char* CallerID, int StopCode);

    bool Search_ValidateInput();
    bool Search_ValidatePaths(const TStringList& Sources, const TStringList& Excludes);
    void StartSearchThreads(TSearchRequest Request);

    // Timers and messages.
    void ReceiveSearchMessage(TSearchMessage&& Message) override;
    void ReceiveTimer(int TimerID) override;
    void tmrSearchTimer();
    void tmrQueueProcessTimer();
    void tmrUpdateProgressTimer();
    bool Search_Completed_IsFinished();
    void Search_Finish();
    void Search_ProcessIncomingQueue();
    void QueueSearchResult(const TFoundItem& Item);
    // Window timers only fire once the message queue is empty; a flood of worker messages must not
    // hold back the rows and the limits, so the intake runs overdue timers itself.
    void RunOverdueTimers();
    // The result limit is reached as soon as the list and the queue hold enough rows: the workers
    // are stopped at once and the queue is drained into the list.
    void StopAtResultLimit();
    void UI_UpdateSearchProgress(bool Final);
    void UI_SetFooterLbl();
    void StoredPathCounts_Load();
    void StoredPathCounts_Save();
    void Log_Add(const std::u16string& Text, bool Force = false);

    // State, for the window, the console program and tests.
    TAppState AppState() const { return FAppState; }
    void SetAppState(TAppState State);
    bool SearchFinished() const { return FSearchFinished; }
    // Why the current (or last) search stopped; 0 while it runs or when it completed.
    int StopCode() const { return FContext ? FContext->Stop().Code() : 0; }
    // The context of the current (or last) search; null before the first Start.
    const TSearchContext* Context() const { return FContext.get(); }
    std::uint64_t Generation() const { return FGeneration; }
    std::uint8_t LaunchState() const { return FLaunchState; }
    // Units launched and not yet ended, as the session counts them.
    int RunningUnits() const { return FRunningUnits; }
    // Joins the worker threads that have ended; true while any thread of any search still runs.
    bool WorkersRunning();
    // Tells every search's workers to stop (the program is closing).
    void StopAllWorkers(int Code);
    std::uint64_t SearchedDirs() const { return FSearched_Dirs; }
    std::uint64_t SearchedKeys() const { return FSearched_Keys; }
    std::uint64_t Runtime() const { return FRuntime; }
    std::size_t QueueSize() const { return FResultsQueue.size(); }
    int ProgressValue() const { return FProgressValue; }
    bool ShowProgress() const { return FShowProgress; }
    const std::map<std::u16string, TThreadStatus>& ThreadStatusTable() const { return FThreadStatusTable; }
    int Results(TListItemType Type) const;
    const TSearchRequest& LastRequest() const { return FRequest; }

private:
    void ShowError(const std::u16string& Message, TSearchPage Page);
    std::u16string AbortText(int Code) const;
    TSearchObjects AssembleTarget() const;

    TDeps D;
    TSearchRequest FRequest;
    TSearchContextPtr FContext;
    // Stop tokens of earlier searches whose workers may still run, for StopAllWorkers.
    std::vector<TSearchContextPtr> FEarlierContexts;
    std::uint64_t FGeneration = 0;
    std::uint8_t FLaunchState = 0;
    int FRunningUnits = 0;
    // Per-path counts known from the settings and from complete walks, reused by later searches.
    std::map<std::u16string, std::uint64_t> FKnownPathCounts;
    TResultTypeNames FTypeNames;

    TAppState FAppState = asPreSearch;
    std::uint64_t FStartTime = 0;
    std::uint64_t FRuntime = 0;
    std::uint64_t FSearched_Dirs = 0, FSearched_Keys = 0;
    int FSourceCount_Dirs = 0, FSourceCount_Keys = 0;
    bool FShowProgress = false;
    std::uint64_t FMaxCount_Dirs = 0, FMaxCount_Keys = 0;
    int FProgressValue = 0;
    bool FLogging = false;
    bool FSearchFinished = false;
    TStringList FSearchDirs;
    int FResults_Folder = 0, FResults_File = 0, FResults_Key = 0, FResults_Entry = 0;
    // Results as reported, turned into rows (and their sizes read) only when they enter the list, so
    // that a flood of hits costs nothing per hit beyond the limit.
    std::deque<TFoundItem> FResultsQueue;
    std::uint64_t FLastSearchTimer = 0;
    std::uint64_t FLastResultsUpdate = 0, FSearch_ProcessIncomingQueueLast = 0;
    std::map<std::u16string, TThreadStatus> FThreadStatusTable;
    bool FLock_tmrSearch = false, FLock_tmrQueueProcess = false, FLock_tmrUpdSeaProg = false;
    bool FLock_Search_ProcessIncomingQueue = false, FLock_UI_SetFooterLbl = false;
    // Declared last: destroyed first, so its threads are joined while everything they use exists.
    TWorkerPool FWorkers;
};

} // namespace kw
