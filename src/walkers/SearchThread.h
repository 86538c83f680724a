// The worker threads of a search and the protocol they use to talk to the main thread.
//
// Workers never touch the session: they post messages (log line, result, progress counts, end of
// unit) through ISearchThreadHost, which the program backs with real window messages and the tests
// with a deterministic queue and a manual clock. TSearchThread holds what every walker shares
// (engine, skip set, recent-path ring, progress counts, admission test); TSearchThreadFS walks a
// folder tree and the registry walker derives from the same base.
#pragma once

#include "core/SearchTypes.h"
#include "walkers/DirectoryLister.h"
#include "walkers/RingBuffer.h"
#include "walkers/PathSet.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kw {

class TSearchEngine;

// ---- Message protocol (numbers from WM_APP, 0x8000) ----------------------------------------------

inline constexpr std::uint32_t WM_SEARCH_LOG = 0x8000;        // Text: a log line
inline constexpr std::uint32_t WM_SEARCH_RESULT = 0x8001;     // Text: the result, Kind: TSearchObject
inline constexpr std::uint32_t WM_SEARCH_THREAD_END = 0x8002; // Text: the unit's key, the last message
inline constexpr std::uint32_t WM_SEARCH_KEYS_DONE = 0x8004;  // Count: keys entered since last report
inline constexpr std::uint32_t WM_SEARCH_DIRS_DONE = 0x8005;  // Count: folders entered since last report

struct TSearchMessage {
    std::uint32_t Msg = 0;
    std::u16string Text;
    std::uint32_t Count = 0; // WParam of the progress messages
    std::int32_t Kind = 0;   // LParam: the result kind
};

// What a worker needs from its surroundings. PostSearchMessage is called from any thread and keeps
// the order of one sender's messages; a message the receiver refuses is lost (returns false).
// Sleep(0) yields the processor.
class ISearchThreadHost {
public:
    virtual ~ISearchThreadHost() = default;
    virtual bool PostSearchMessage(TSearchMessage Message) = 0;
    virtual std::uint64_t TickCount() = 0;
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
struct TSearchThreadParams {
    std::u16string Path;
    bool Logging = true;
    TSearchObjects Target;
    std::vector<std::u16string> SearchPatterns;
    std::vector<std::u16string> SkipPaths;
    std::vector<std::u16string> IgnorePatterns;
    bool IgnoreSpecialChars = false;
    bool IgnoreAccents = false;
    bool Lemmatize = false;
    int ProximitySearch = 0;
    int SearchDepth = 99;
    // file-system walker only
    bool MetaData = false;
    TFileSizeSearchMode FileSearchMode = fsmNone;
    std::uint64_t FileSearchSize = 0;
    bool SearchByFilename = true;
    std::u16string FileExts = u"*";
    TSearchInsideFiles SearchInsideFiles;
    std::u16string SearchInsideTextFiles;
};

// Workers still alive (constructed and not yet destroyed), for a program that must not end while
// one of them still runs.
inline std::atomic<int> LiveWorkerCount{0};

// Work-unit key: trimmed, lower-cased, ending with "\".
std::u16string UnitKey(std::u16string_view Path);

// ---- Worker base ----------------------------------------------------------------------------------

class TSearchThread {
public:
    virtual ~TSearchThread();
    TSearchThread(const TSearchThread&) = delete;
    TSearchThread& operator=(const TSearchThread&) = delete;

    // Starts the worker on a thread of its own; the thread owns it and frees it when the body ends.
    static void Launch(std::unique_ptr<TSearchThread> Thread);
    // Runs the body on the calling thread (tests, benchmarks); the end message is still posted.
    void RunHere() { Execute(); }

    void Terminate() { FTerminated.store(true, std::memory_order_relaxed); }
    bool Terminated() const { return FTerminated.load(std::memory_order_relaxed); }

    const std::u16string& Path() const { return FPath; }
    std::uint64_t SearchDirCount() const { return FSearchDirCount; }
    std::uint64_t SearchKeyCount() const { return FSearchKeyCount; }

    // The admission test for every folder and key (public for tests).
    bool CanEnterPath(std::u16string_view Path, int Depth, bool UseRing);

protected:
    // Runs on the constructing (main) thread. Builds the engine, which throws EPatternError for an
    // invalid term. RegistryWalker picks the path form and the skip entries of the walker's kind.
    TSearchThread(ISearchThreadHost& Host, const TSearchThreadParams& Params, bool RegistryWalker);

    // The thread body. Implementations must post WM_SEARCH_THREAD_END (PostThreadEnd) on every
    // way out and let nothing escape.
    virtual void Execute() = 0;

    bool PostStringMessage(std::uint32_t Msg, std::u16string_view Text, std::int32_t LParam);
    void PostLog(std::u16string_view Text);
    void PostResult(std::uint8_t Kind, std::u16string_view Text);
    void PostProgress(bool Force);
    void PostThreadEnd();
    // Stores this unit's count in the per-path count table for the progress estimate of a later search.
    void RecordPathCount(std::uint64_t Count);

    bool TimeIsUp();
    void Yield() { FHost.Sleep(0); }
    static bool StopRequested() { return SearchStopCode.load(std::memory_order_relaxed) > 0; }

    ISearchThreadHost& FHost; // FWnd: receiver of every message this worker posts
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

private:
    std::atomic<bool> FTerminated{false};
};

// ---- File-system walker ---------------------------------------------------------------------------

class TSearchThreadFS : public TSearchThread {
public:
    TSearchThreadFS(ISearchThreadHost& Host, IDirectoryLister& Lister, const TSearchThreadParams& Params);
    ~TSearchThreadFS() override;

    bool MatchesExtFilter(std::u16string_view FileName, std::u16string& Ext) const;
    bool MatchesSizeFilter(std::u16string_view FullPath, std::uint64_t ListedSize) const;

protected:
    void Execute() override;

private:
    class TContentHost;
    friend class TContentHost;

    void SearchFolder(const std::u16string& Path, int Depth);
    bool SearchFileContent(const std::u16string& FullPath, const std::u16string& Ext, std::uint64_t Size);

    IDirectoryLister& FLister;
    TFileSizeSearchMode FFileSearchMode = fsmNone;
    std::uint64_t FFileSearchSize = 0;
    std::vector<std::u16string> FFileExts;
    TSearchInsideFiles FSearchInsideFiles;
    std::vector<std::u16string> FSearchInsideFilesExts;
    std::vector<std::u16string> FNoHitSearchContent;
    bool FSearchMetaData = false;
    bool FSearchByFilename = true;
};

} // namespace kw
