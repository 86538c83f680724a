// The state of one search, made once by Start and shared by that search's workers, extractors
// and session: its generation, limits, match options, stop token and path-count table. Nothing
// here is process-wide, so a worker of an earlier search can never be woken, re-limited or
// counted by a later one.
#pragma once

#include "core/Clock.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace kw {

// Why a search was told to stop; the first reason given is kept.
enum TStopCode : int {
    scNone = 0,
    scTimeLimit = 1,
    scResultLimit = 2,
    scResultLimitQueued = 3,
    scUser = 10,
    scWindowClosing = 99,
    scProgramExit = 666,
};

// Set once (by Stop, a limit, or the program closing), polled by every loop of the search.
class TStopToken {
public:
    // Keeps the first code; later requests change nothing. Code must be positive.
    void Request(int Code) {
        int expected = scNone;
        FCode.compare_exchange_strong(expected, Code, std::memory_order_relaxed);
    }
    bool Requested() const { return FCode.load(std::memory_order_relaxed) > 0; }
    int Code() const { return FCode.load(std::memory_order_relaxed); }

private:
    std::atomic<int> FCode{scNone};
};

// The limits of one search, fixed at Start.
//   MaxSearchSeconds: the whole search ends once more whole seconds than this have passed since a
//     worker started; a negative value means the time is already up.
//   MaxSecondsPerFile: analysing one file stops once more whole seconds than this have passed
//     since that file's analysis began; zero or a negative value means no per-file limit (the
//     search's own time limit and Stop still end it).
//   MaxSizeDoc / MaxSizeZip: the largest document and archive analysed, in bytes.
struct TSearchLimits {
    int MaxSearchSeconds = 120;
    int MaxSearchResults = 999;
    int MaxSecondsPerFile = 9;
    std::uint64_t MaxSizeDoc = 31457280;  // 30 MiB
    std::uint64_t MaxSizeZip = 629145600; // 600 MiB
};

// How terms combine and which natural-search transforms apply.
struct TMatchOptions {
    bool LogicOR = true;
    int ProximitySearch = 0; // words allowed between AND terms; 0: no proximity test
    bool IgnoreSpecialChars = false;
    bool IgnoreAccents = false;
    bool Lemmatize = false;
};

// Folders and keys each work unit entered in a complete walk, keyed by the unit's key
// (lower-case, ending with "\"). Workers write as they end; the session reads after the search.
class TPathCountTable {
public:
    void Set(const std::u16string& Key, std::uint64_t Count) {
        std::lock_guard<std::mutex> guard(FLock);
        FCounts[Key] = Count;
    }
    bool Find(const std::u16string& Key, std::uint64_t& Count) const {
        std::lock_guard<std::mutex> guard(FLock);
        auto it = FCounts.find(Key);
        if (it == FCounts.end()) return false;
        Count = it->second;
        return true;
    }
    std::map<std::u16string, std::uint64_t> Snapshot() const {
        std::lock_guard<std::mutex> guard(FLock);
        return FCounts;
    }

private:
    mutable std::mutex FLock;
    std::map<std::u16string, std::uint64_t> FCounts;
};

// Whole-search time test shared by workers and extractors.
inline bool SearchTimeIsUp(const TSearchLimits& Limits, std::uint64_t WorkerStart, std::uint64_t Now) {
    if (Limits.MaxSearchSeconds < 0) return true;
    return WholeSecondsSince(WorkerStart, Now) > static_cast<std::uint64_t>(Limits.MaxSearchSeconds);
}

// Per-file time test: the one meaning of MaxSecondsPerFile for every reader.
inline bool FileTimeIsUp(const TSearchLimits& Limits, std::uint64_t FileStart, std::uint64_t Now) {
    if (Limits.MaxSecondsPerFile <= 0) return false;
    return WholeSecondsSince(FileStart, Now) > static_cast<std::uint64_t>(Limits.MaxSecondsPerFile);
}

class TSearchContext {
public:
    TSearchContext(std::uint64_t Generation, const TSearchLimits& Limits, const TMatchOptions& Match)
        : FGeneration(Generation), FLimits(Limits), FMatch(Match) {}
    TSearchContext(const TSearchContext&) = delete;
    TSearchContext& operator=(const TSearchContext&) = delete;

    std::uint64_t Generation() const { return FGeneration; }
    const TSearchLimits& Limits() const { return FLimits; }
    const TMatchOptions& Match() const { return FMatch; }
    TStopToken& Stop() { return FStop; }
    const TStopToken& Stop() const { return FStop; }
    TPathCountTable& PathCounts() { return FPathCounts; }
    const TPathCountTable& PathCounts() const { return FPathCounts; }

private:
    const std::uint64_t FGeneration;
    const TSearchLimits FLimits;
    const TMatchOptions FMatch;
    TStopToken FStop;
    TPathCountTable FPathCounts;
};

using TSearchContextPtr = std::shared_ptr<TSearchContext>;

} // namespace kw
