// The worker threads of a search and the protocol they use to talk to the main thread.
//
// Workers never touch the session: they post messages (log line, result, progress counts, end of
// unit) through ISearchThreadHost, which the program backs with real window messages and the tests
// with a deterministic queue and a manual clock. TSearchThread holds what every walker shares
// (context, engine, skip set, recent-path ring, progress counts, admission test); the file-system
// and registry walkers derive from it.
#pragma once

#include "core/Clock.h"
#include "core/SearchContext.h"
#include "core/SearchTypes.h"
#include "walkers/PathSet.h"
#include "walkers/RingBuffer.h"

#include <atomic>
#include <functional>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kw {

class TSearchEngine;
class IMetaDataSource;

// ---- Message protocol ----------------------------------------------------------------------------

enum TSearchMessageKind : std::uint8_t {
    smLog,       // Text: a log line
    smResult,    // Item: the result
    smThreadEnd, // Text: the unit's key; the worker's last message
    smKeysDone,  // Count: keys entered since the last report
    smDirsDone,  // Count: folders entered since the last report
    smNotice,    // Count: a TWalkNotice; Text: the folder or key it concerns
};

// Limits of the walk that cut something off; the user is told once per worker and kind.
enum TWalkNotice : std::uint8_t {
    wnTooDeep,        // deeper than the walkers ever go
    wnRepeatingName,  // a folder whose name repeats the three above it
    wnUnreadable,     // a folder that could not be listed (told for each, up to a few per worker)
    wnTimeLimit,      // the time limit ended the walk before this unit was complete
};

// Every message names the search it belongs to, so that the session can drop what a worker of an
// earlier search still sends after Stop and a new Start.
struct TSearchMessage {
    TSearchMessageKind Kind = smLog;
    std::uint64_t Generation = 0;
    std::u16string Text;
    std::uint32_t Count = 0;
    TFoundItem Item;
};

// What a worker needs from its surroundings. PostSearchMessage is called from any thread and keeps
// the order of one sender's messages; a message the receiver refuses is lost (returns false).
// Sleep(0) yields the processor.
class ISearchThreadHost : public IClock {
public:
    virtual bool PostSearchMessage(TSearchMessage Message) = 0;
    virtual void Sleep(unsigned Milliseconds) = 0;
};

// The main thread's side: messages and timers are delivered to one receiver, on the main thread,
// from ProcessPendingMessages or WaitAndProcess.
class ISearchMessageReceiver {
public:
    virtual ~ISearchMessageReceiver() = default;
    virtual void ReceiveSearchMessage(TSearchMessage&& Message) = 0;
    virtual void ReceiveTimer(int TimerID) = 0;
};

class ISearchEventLoop : public ISearchThreadHost {
public:
    virtual void SetReceiver(ISearchMessageReceiver* Receiver) = 0;
    // Starts (or restarts with a new interval) a periodic timer; KillTimer disables it.
    virtual void SetTimer(int TimerID, unsigned IntervalMs) = 0;
    virtual void KillTimer(int TimerID) = 0;
    virtual bool TimerEnabled(int TimerID) const = 0;
    virtual unsigned TimerInterval(int TimerID) const = 0;
    // Delivers every message already posted and every timer that is due, then returns.
    virtual void ProcessPendingMessages() = 0;
    // Waits until a message arrives or a timer is due (at most MaxWaitMs), then delivers them.
    virtual void WaitAndProcess(unsigned MaxWaitMs) = 0;
    virtual bool IsMainThread() const = 0;
};

// ---- Work-unit parameters -------------------------------------------------------------------------

// Everything a worker copies from the request; the registry walker ignores the file-only fields.
// Context is the search the worker belongs to: its limits, match options and stop token.
struct TSearchThreadParams {
    TSearchContextPtr Context;
    std::u16string Path;
    bool Logging = true;
    TSearchObjects Target;
    std::vector<std::u16string> SearchPatterns;
    std::vector<std::u16string> SkipPaths;
    std::vector<std::u16string> IgnorePatterns;
    int SearchDepth = 99;
    // file-system walker only
    bool MetaData = false;
    TFileSizeSearchMode FileSearchMode = fsmNone;
    std::uint64_t FileSearchSize = 0;
    bool SearchByFilename = true;
    std::u16string FileExts = u"*";
    TSearchInsideFiles SearchInsideFiles;
    std::u16string SearchInsideTextFiles;
    // Makes the metadata source on the worker's own thread (the Windows property store needs COM
    // there); none: the program's own readers.
    std::function<std::unique_ptr<IMetaDataSource>()> MetaDataSource;
};

// Folders and keys deeper than this below a unit's path are never entered, whatever the depth asked.
inline constexpr int MaxWalkDepth = 66;

// Work-unit key: trimmed, lower-cased, ending with "\".
std::u16string UnitKey(std::u16string_view Path);

// ---- Worker base ----------------------------------------------------------------------------------

class TSearchThread {
public:
    virtual ~TSearchThread();
    TSearchThread(const TSearchThread&) = delete;
    TSearchThread& operator=(const TSearchThread&) = delete;

    // Runs the body on the calling thread (a pool thread, a test, a benchmark); the end message is
    // posted on every way out.
    void RunHere() { Execute(); }
    // For a worker that never got a thread: its unit still ends as the session sees it.
    void EndWithoutRunning() { PostThreadEnd(); }

    void Terminate() { FTerminated.store(true, std::memory_order_relaxed); }
    bool Terminated() const { return FTerminated.load(std::memory_order_relaxed); }

    const std::u16string& Path() const { return FPath; }
    const TSearchContext& Context() const { return *FContext; }
    std::uint64_t SearchDirCount() const { return FSearchDirCount; }
    std::uint64_t SearchKeyCount() const { return FSearchKeyCount; }

    // The admission test for every folder and key (public for tests).
    bool CanEnterPath(std::u16string_view Path, int Depth, bool UseRing);

protected:
    // Runs on the constructing (main) thread. Builds the engine, which throws EPatternError for an
    // invalid term. RegistryWalker picks the path form and the skip entries of the walker's kind.
    TSearchThread(ISearchThreadHost& Host, const TSearchThreadParams& Params, bool RegistryWalker);

    // The thread body. Implementations must post smThreadEnd (PostThreadEnd) on every
    // way out and let nothing escape.
    virtual void Execute() = 0;

    bool Post(TSearchMessage Message);
    void PostLog(std::u16string_view Text);
    void PostResult(TFoundItem Item);
    void PostProgress(bool Force);
    void PostThreadEnd();
    void PostNotice(TWalkNotice Notice, std::u16string_view Path);
    // True when the walk was not cut short by Stop or the time limit.
    bool WalkComplete() { return !Terminated() && !StopRequested() && !TimeIsUp(); }
    // Stores this unit's count in the per-path count table for the progress estimate of a later search.
    void RecordPathCount(std::uint64_t Count);

    bool TimeIsUp();
    void Yield() { FHost.Sleep(0); }
    bool StopRequested() const { return FContext->Stop().Requested(); }

    ISearchThreadHost& FHost; // FWnd: receiver of every message this worker posts
    TSearchContextPtr FContext;
    std::u16string FPath;
    std::u16string FPath_LC;
    std::unique_ptr<TSearchEngine> FSearchEngine;
    int FSearchDepth = 0;
    TSearchObjects FSearchFor;
    std::uint64_t FSearchKeyCount = 0;
    std::uint64_t FSearchDirCount = 0;
    std::uint64_t FSearchKeyCount0 = 0;
    std::uint64_t FSearchDirCount0 = 0;
    std::uint64_t FLastProgInc = 0;
    int FProgIncDone = 0;
    bool FIncProgLock = false;
    std::unique_ptr<TFastStringTree> FSkipPaths;
    std::unique_ptr<TFastRingBuffer> FDoneRingBuffer;
    bool FLogging = true;
    std::uint64_t FStartTime = 0;
    unsigned FNoticesSent = 0;
    int FUnreadableNotices = 0;

private:
    std::atomic<bool> FTerminated{false};
};

} // namespace kw
