// PosText and TrimLower over real file names, each next to a plain reference (lower-case copy
// plus find, copy plus trim plus lower-case) measured in the same run; prints ns per name and the
// ratio to the reference.
//
// The names are the path components of every file list under /var/lib/dpkg/info, deduplicated,
// topped up to 100,000 with "folder\name" pairs from the same lists when a machine has fewer.
#include "core/CaseFolding.h"
#include "core/TextCompare.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kMinNames = 100000;

std::vector<std::u16string> LoadNames() {
    std::set<std::string> names;
    std::set<std::string> pairs;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/var/lib/dpkg/info", ec)) {
        if (entry.path().extension() != ".list") continue;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            std::string previous;
            std::size_t pos = 0;
            while (pos < line.size()) {
                std::size_t end = line.find('/', pos);
                if (end == std::string::npos) end = line.size();
                if (end > pos) {
                    std::string part = line.substr(pos, end - pos);
                    if (!previous.empty()) pairs.insert(previous + "\\" + part);
                    names.insert(part);
                    previous = std::move(part);
                }
                pos = end + 1;
            }
        }
    }
    for (auto it = pairs.begin(); names.size() < kMinNames && it != pairs.end(); ++it)
        names.insert(*it);
    std::vector<std::u16string> out;
    out.reserve(names.size());
    for (const std::string& n : names)
        out.push_back(kw::Utf8ToUtf16(n));
    return out;
}

const std::vector<std::u16string>& Names() {
    static const std::vector<std::u16string> names = LoadNames();
    return names;
}

// Short and long terms, hits and misses, the long ones on the skip-table path.
const char16_t* const kPatterns[] = {u"lib", u".PNG", u"config", u"x86_64-linux", u"Kwensa"};

void SetPerName(benchmark::State& state) {
    state.counters["per_name"] =
        benchmark::Counter(static_cast<double>(Names().size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void PosTextBench(benchmark::State& state, std::u16string pattern) {
    const auto& names = Names();
    for (auto _ : state) {
        std::ptrdiff_t hits = 0;
        for (const std::u16string& n : names)
            hits += kw::PosText(pattern, n) != 0;
        benchmark::DoNotOptimize(hits);
    }
    SetPerName(state);
}

void NaivePosBench(benchmark::State& state, std::u16string pattern) {
    const auto& names = Names();
    for (auto _ : state) {
        const std::u16string lowerPattern = kw::LowerCase(pattern);
        std::ptrdiff_t hits = 0;
        for (const std::u16string& n : names)
            hits += kw::LowerCase(n).find(lowerPattern) != std::u16string::npos;
        benchmark::DoNotOptimize(hits);
    }
    SetPerName(state);
}

void TrimLowerBench(benchmark::State& state) {
    const auto& names = Names();
    for (auto _ : state)
        for (const std::u16string& n : names)
            benchmark::DoNotOptimize(kw::TrimLower(n));
    SetPerName(state);
}

void NaiveTrimLowerBench(benchmark::State& state) {
    const auto& names = Names();
    const std::u16string blanks = u" \t\r\n\v\f\u00A0";
    for (auto _ : state) {
        for (const std::u16string& n : names) {
            std::u16string copy = n;
            const std::size_t first = copy.find_first_not_of(blanks);
            const std::size_t last = copy.find_last_not_of(blanks);
            copy = first == std::u16string::npos ? std::u16string() : copy.substr(first, last - first + 1);
            benchmark::DoNotOptimize(kw::LowerCase(copy));
        }
    }
    SetPerName(state);
}

// Collects ns per name of every run so that main can print each ratio to its reference.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions the median stands for the benchmark; a single run stands for itself.
        for (const Run& r : runs) {
            auto it = r.counters.find("per_name");
            if (it == r.counters.end()) continue;
            if (r.run_type == Run::RT_Iteration || r.aggregate_name == "median")
                FNsPerName[r.run_name.str()] = it->second.value * 1e9;
        }
    }
    double Get(const std::string& name) const {
        auto it = FNsPerName.find(name);
        return it == FNsPerName.end() ? 0 : it->second;
    }

private:
    std::map<std::string, double> FNsPerName;
};

} // namespace

int main(int argc, char** argv) {
    std::cout << "names: " << Names().size() << "\n";
    std::vector<std::string> labels;
    for (const char16_t* p : kPatterns) {
        const std::u16string pattern(p);
        const std::string label = kw::Utf16ToUtf8(pattern);
        labels.push_back(label);
        benchmark::RegisterBenchmark(("PosText/" + label).c_str(), PosTextBench, pattern);
        benchmark::RegisterBenchmark(("NaiveLowerFind/" + label).c_str(), NaivePosBench, pattern);
    }
    benchmark::RegisterBenchmark("TrimLower", TrimLowerBench);
    benchmark::RegisterBenchmark("NaiveTrimLower", NaiveTrimLowerBench);

    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto line = [&](const std::string& name, const std::string& reference) {
        const double ours = reporter.Get(name);
        const double ref = reporter.Get(reference);
        if (ours > 0 && ref > 0)
            std::cout << name << ": " << ours << " ns/name, reference " << ref << " ns/name, ratio "
                      << ours / ref << "\n";
    };
    for (const std::string& label : labels)
        line("PosText/" + label, "NaiveLowerFind/" + label);
    line("TrimLower", "NaiveTrimLower");
    return 0;
}
