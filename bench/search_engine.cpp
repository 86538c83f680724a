// TSearchEngine::Query over real names with word terms (1 to 1,000), OR and AND, with and without
// ignore terms, and with a mask or a regex term, each next to a naive reference measured in the
// same run (lower-case copy of the name, then a find per term under the same AND/OR/ignore rules).
// Prints ns per name and the ratio to the reference.
//
// The names are every path component of every file list under /var/lib/dpkg/info (repeats kept,
// as a walk meets them), repeated until there are at least a million.
#include "core/CaseFolding.h"
#include "matching/SearchEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using TList = std::vector<std::u16string>;

constexpr std::size_t kMinNames = 1000000;

const TList& Names() {
    static const TList names = [] {
        TList out;
        std::error_code ec;
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator("/var/lib/dpkg/info", ec))
            if (entry.path().extension() == ".list") files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const auto& f : files) {
            std::ifstream in(f);
            std::string line;
            while (std::getline(in, line)) {
                std::size_t pos = 0;
                while (pos < line.size()) {
                    std::size_t end = line.find('/', pos);
                    if (end == std::string::npos) end = line.size();
                    if (end > pos) out.push_back(kw::Utf8ToUtf16(line.substr(pos, end - pos)));
                    pos = end + 1;
                }
            }
        }
        if (out.empty()) out.push_back(u"placeholder-name.txt");
        const std::size_t base = out.size();
        for (std::size_t i = 0; out.size() < kMinNames; ++i)
            out.push_back(out[i % base]);
        return out;
    }();
    return names;
}

const TList& Names20() {
    static const TList names = [] {
        TList out;
        for (const auto& n : Names())
            if (n.size() == 20) out.push_back(n);
        return out;
    }();
    return names;
}

// Distinct lower-case words of four or more letters taken from the names, in a fixed shuffled
// order: realistic terms, some of which occur in many names.
const TList& Words() {
    static const TList words = [] {
        std::set<std::u16string> seen;
        for (std::size_t i = 0; i < Names().size() && seen.size() < 20000; i += 7) {
            const std::u16string lower = kw::LowerCase(Names()[i]);
            std::u16string w;
            for (char16_t c : lower + u".") {
                if (c >= u'a' && c <= u'z') {
                    w.push_back(c);
                } else {
                    if (w.size() >= 4) seen.insert(w);
                    w.clear();
                }
            }
        }
        TList out(seen.begin(), seen.end());
        std::mt19937 rng(42);
        std::shuffle(out.begin(), out.end(), rng);
        return out;
    }();
    return words;
}

struct TCase {
    TList Pos, Neg;
    bool Or;
};

TCase MakeCase(int words, bool orMode, bool ignore) {
    TCase c;
    c.Pos.assign(Words().begin(), Words().begin() + std::min<std::size_t>(words, Words().size()));
    c.Or = orMode;
    if (ignore) c.Neg = {u"backup", u"~$"};
    return c;
}

void SetNsPerName(benchmark::State& state, std::size_t names) {
    state.counters["ns_per_name"] =
        benchmark::Counter(static_cast<double>(names),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void RunEngine(benchmark::State& state, const TCase& c, const TList& names) {
    kw::TSearchEngine engine(c.Pos, c.Neg, kw::TMatchOptions{c.Or, 0, false, false, false});
    for (auto _ : state) {
        std::size_t hits = 0;
        for (const auto& n : names)
            hits += engine.Query(n) == kw::Match_Search;
        benchmark::DoNotOptimize(hits);
        state.counters["hits"] = static_cast<double>(hits);
    }
    SetNsPerName(state, names.size());
}

// The plain way: fold a copy, then one find per term.
kw::TMatchKind NaiveQuery(const TCase& c, const TList& lowerTerms, const TList& lowerNeg,
                          std::u16string_view s) {
    if (s.size() < 3) return kw::Match_None;
    const std::u16string lower = kw::LowerCase(s);
    for (const auto& t : lowerNeg)
        if (lower.find(t) != std::u16string::npos) return kw::Match_Ignore;
    if (c.Or) {
        for (const auto& t : lowerTerms)
            if (lower.find(t) != std::u16string::npos) return kw::Match_Search;
        return kw::Match_None;
    }
    for (const auto& t : lowerTerms)
        if (lower.find(t) == std::u16string::npos) return kw::Match_None;
    return kw::Match_Search;
}

// The floor: read every character of every name once.
void RunScan(benchmark::State& state, const TList& names) {
    for (auto _ : state) {
        unsigned sum = 0;
        for (const auto& n : names)
            for (char16_t c : n)
                sum += c;
        benchmark::DoNotOptimize(sum);
    }
    SetNsPerName(state, names.size());
}

void RunNaive(benchmark::State& state, const TCase& c, const TList& names) {
    TList pos, neg;
    for (const auto& t : c.Pos)
        pos.push_back(kw::LowerCase(t));
    for (const auto& t : c.Neg)
        neg.push_back(kw::LowerCase(t));
    for (auto _ : state) {
        std::size_t hits = 0;
        for (const auto& n : names)
            hits += NaiveQuery(c, pos, neg, n) == kw::Match_Search;
        benchmark::DoNotOptimize(hits);
        state.counters["hits"] = static_cast<double>(hits);
    }
    SetNsPerName(state, names.size());
}

// Collects ns per name of every run so that the ratios can be printed after the table.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            auto it = r.counters.find("ns_per_name");
            if (it == r.counters.end()) continue;
            // The counter arrives as seconds per name; the pairing key drops the iteration count,
            // which differs between the engine and its reference.
            std::string key = r.benchmark_name();
            key = key.substr(0, key.find("/iterations:"));
            FNs[key] = it->second.value * 1e9;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios() const {
        std::printf("\n%-44s %12s %12s %8s\n", "case", "engine ns", "naive ns", "ratio");
        for (const auto& [name, ns] : FNs) {
            if (name.rfind("Engine/", 0) != 0) continue;
            const std::string rest = name.substr(7);
            auto naive = FNs.find("Naive/" + rest);
            if (naive == FNs.end()) continue;
            std::printf("%-44s %12.1f %12.1f %8.3f\n", rest.c_str(), ns, naive->second, ns / naive->second);
        }
    }

private:
    std::map<std::string, double> FNs;
};

// Fixed iteration counts: a pass over the million names is long enough to time on its own, and
// the naive reference with 1,000 terms takes seconds per pass. The small set of 20-character
// names is passed over many times.
void Register(const std::string& label, const TCase& c, const TList& names, bool naive = true) {
    const bool small = names.size() < 100000;
    benchmark::RegisterBenchmark(("Engine/" + label).c_str(),
                                 [c, &names](benchmark::State& s) { RunEngine(s, c, names); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(small ? 500 : 3);
    if (naive)
        benchmark::RegisterBenchmark(("Naive/" + label).c_str(),
                                     [c, &names](benchmark::State& s) { RunNaive(s, c, names); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(small ? 500 : 1);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::printf("%zu names, %zu of exactly 20 characters, %zu candidate words\n", Names().size(),
                Names20().size(), Words().size());
    char label[64];
    for (int words : {1, 3, 7, 8, 50, 1000})
        for (bool orMode : {true, false})
            for (bool ignore : {false, true}) {
                std::snprintf(label, sizeof label, "words:%04d/%s/%s", words, orMode ? "or" : "and",
                              ignore ? "ignore" : "plain");
                Register(label, MakeCase(words, orMode, ignore), Names());
            }
    Register("mask:*.so", TCase{{u"*.so"}, {}, true}, Names(), false);
    Register("mask:*.so+word", TCase{{u"*.so", u"lib"}, {}, false}, Names(), false);
    Register("regex:^lib.*\\.so", TCase{{u"/^lib.*\\.so(\\.\\d+)*$/"}, {}, true}, Names(), false);
    for (int words : {1, 3, 8})
        for (bool orMode : {true, false}) {
            std::snprintf(label, sizeof label, "name20/words:%04d/%s", words, orMode ? "or" : "and");
            Register(label, MakeCase(words, orMode, false), Names20());
        }
    benchmark::RegisterBenchmark("Scan/all", [](benchmark::State& s) { RunScan(s, Names()); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("Scan/name20", [](benchmark::State& s) { RunScan(s, Names20()); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(500);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
