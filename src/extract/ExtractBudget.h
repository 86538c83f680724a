// What analysing one file may spend: the search's stop token, its time limit counted from the
// worker's start, the per-file time limit counted from this file's start, and the size limits.
// The per-file limit means the same in every reader: zero or negative, no per-file limit;
// N > 0, the work ends once more than N whole seconds have passed since the budget was made.
// Made by the worker for each file and handed to every extractor, which polls Exhausted() in its
// loops; the reason it gives is what the extractor reports.
#pragma once

#include "core/SearchContext.h"
#include "core/SearchTypes.h"

#include <string>
#include <vector>

namespace kw {

// Why an extraction gave the text or names it gave. One convention for every extractor.
enum TExtractStatus : std::uint8_t {
    esOk,            // read to the end
    esNotThisFormat, // the bytes are not this format
    esDamaged,       // the format was recognised but its structure is broken; partial text
    esEncrypted,     // encrypted and not readable without a password
    esTooLarge,      // above the size limit: not read
    esTimeLimit,     // the per-file or the search time limit cut the work; partial text
    esStopped,       // the search was stopped; partial text
    esUnreadable,    // the file could not be opened or read
    esUnsupported,   // the format was recognised, but what is needed is stored in a way not read here
};

// Where a page, slide or sheet of a document's text begins: a reader that knows its units adds
// one as each starts, in text order, so that a content hit can say where it is.
struct TTextUnit {
    std::size_t Start = 0; // offset in the text
    THitPlace Place = hpNone;
    std::uint32_t Number = 0; // 1-based
    std::u16string Name;      // a sheet's name
};

// The text of a document, or the names inside an archive, with the reason the extractor stopped.
struct TExtractText {
    std::u16string Text;
    TExtractStatus Status = esOk;
    std::vector<TTextUnit> Units{}; // empty when the reader knows no units
};
struct TExtractNames {
    std::vector<std::u16string> Names;
    TExtractStatus Status = esOk;
};

class TExtractBudget {
public:
    TExtractBudget(const TStopToken& Stop, const TSearchLimits& Limits, const IClock& Clock,
                   std::uint64_t WorkerStart)
        : FStop(&Stop), FLimits(Limits), FClock(&Clock), FWorkerStart(WorkerStart),
          FFileStart(Clock.TickCount()) {}

    // A budget without a search around it (tools, tests): only the given limits apply.
    static TExtractBudget Unlimited(const IClock& Clock = SteadyClock()) {
        static const TStopToken never;
        TSearchLimits l;
        l.MaxSearchSeconds = 0x7fffffff;
        l.MaxSecondsPerFile = 0;
        l.MaxSizeDoc = ~std::uint64_t{0} >> 2;
        l.MaxSizeZip = ~std::uint64_t{0} >> 2;
        return TExtractBudget(never, l, Clock, Clock.TickCount());
    }
    // One shared budget without limits on the real clock, for callers that have no search.
    static const TExtractBudget& NoLimits() {
        static const TExtractBudget budget = Unlimited();
        return budget;
    }

    const TSearchLimits& Limits() const { return FLimits; }
    std::uint64_t MaxSizeDoc() const { return FLimits.MaxSizeDoc; }
    std::uint64_t MaxSizeZip() const { return FLimits.MaxSizeZip; }

    // esOk while work may go on; otherwise the reason it must end (esStopped or esTimeLimit).
    TExtractStatus Check() const {
        if (FStop->Requested()) return esStopped;
        const std::uint64_t now = FClock->TickCount();
        if (SearchTimeIsUp(FLimits, FWorkerStart, now) || FileTimeIsUp(FLimits, FFileStart, now))
            return esTimeLimit;
        return esOk;
    }
    bool Exhausted() const { return Check() != esOk; }
    // Whole seconds this file's analysis has taken so far.
    std::uint64_t FileSeconds() const { return WholeSecondsSince(FFileStart, FClock->TickCount()); }
    bool Stopped() const { return FStop->Requested(); }

private:
    const TStopToken* FStop;
    TSearchLimits FLimits;
    const IClock* FClock;
    std::uint64_t FWorkerStart;
    std::uint64_t FFileStart;
};

inline const char* ExtractStatusName(TExtractStatus Status) {
    switch (Status) {
    case esOk:
        return "ok";
    case esNotThisFormat:
        return "not this format";
    case esDamaged:
        return "damaged";
    case esEncrypted:
        return "encrypted";
    case esTooLarge:
        return "too large";
    case esTimeLimit:
        return "time limit reached";
    case esStopped:
        return "stopped";
    case esUnreadable:
        return "unreadable";
    case esUnsupported:
        return "unsupported";
    }
    return "?";
}

} // namespace kw
