// What working out the first hit costs a content search: the same tree of text files in memory
// (2,000 files of about 8 KB in lines of words, one in a hundred holding the term) searched with
// SearchText without hits and with them, for one term, an AND pair, folded terms and proximity.
// The search without hits is the reference of the same run: compare each pair's times.
#include "core/CaseFolding.h"
#include "extract/ByteSource.h"
#include "extract/TextFiles.h"
#include "matching/SearchEngine.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace kw;

constexpr int kFiles = 2000;
constexpr int kMatchEvery = 100;

const std::vector<std::string>& Tree() {
    static const std::vector<std::string> files = [] {
        static const char* const words[] = {"report", "budget", "garden", "window", "quarter", "river",
                                            "engine", "people", "letter", "market", "winter",  "colour",
                                            "stone",  "paper",  "number", "system", "silver",  "orange"};
        std::mt19937 rng(7);
        std::vector<std::string> out;
        for (int f = 0; f < kFiles; ++f) {
            std::string text;
            int line = 0;
            while (text.size() < 8192) {
                text += words[rng() % std::size(words)];
                text += (++line % 9 == 0) ? "\r\n" : " ";
            }
            // The term and its AND partner, near each other, somewhere in the middle.
            if (f % kMatchEvery == 0)
                text.insert(text.size() / 2 + text.substr(text.size() / 2).find(' '),
                            " zebra crossing caf\xC3\xA9s ");
            out.push_back(std::move(text));
        }
        return out;
    }();
    return files;
}

struct TRequest {
    const char* Name;
    std::vector<std::u16string> Terms;
    TMatchOptions Options;
};

const TRequest& Request(int Index) {
    static const std::vector<TRequest> requests = [] {
        TMatchOptions orOptions, andOptions, folded, near;
        andOptions.LogicOR = false;
        folded.IgnoreAccents = folded.IgnoreSpecialChars = true;
        near.LogicOR = false;
        near.ProximitySearch = 2;
        return std::vector<TRequest>{{"one term", {u"zebra"}, orOptions},
                                     {"AND pair", {u"zebra", u"crossing"}, andOptions},
                                     {"folded", {u"cafes"}, folded},
                                     {"proximity", {u"zebra", u"crossing"}, near}};
    }();
    return requests[static_cast<std::size_t>(Index)];
}

void SearchTree(benchmark::State& State) {
    const TRequest& req = Request(static_cast<int>(State.range(0)));
    const bool hits = State.range(1) != 0;
    TSearchEngine engine(req.Terms, {}, req.Options);
    std::size_t bytes = 0, found = 0;
    for (auto _ : State) {
        found = 0;
        for (const std::string& f : Tree()) {
            TMemorySource source(std::span(reinterpret_cast<const std::uint8_t*>(f.data()), f.size()));
            TContentHit hit;
            const TTextFileMatch m =
                SearchText(source, engine, TExtractBudget::NoLimits(), TextPieceBytes, hits ? &hit : nullptr);
            found += m.Match;
            benchmark::DoNotOptimize(hit);
            bytes += f.size();
        }
    }
    if (found != kFiles / kMatchEvery) State.SkipWithError("the tree does not match as built");
    State.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    State.SetLabel(std::string(req.Name) + (hits ? ", with hits" : ", without hits"));
}

BENCHMARK(SearchTree)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
