// SearchTextFile over real text in the page cache (every file under /usr/include and the licence
// texts), with 1, 8 and 1,000 word terms that occur nowhere and one that occurs often, through the
// quick pass and the plain path, and the same search over the bytes already in memory (SearchText
// over a memory source), next to two floors measured in the same run: the same files read the
// same way and passed through memmem once, and memmem over the bytes already in memory. When
// ripgrep is installed, its single-threaded search of the same folders is timed as well. Prints
// the throughput of each and its ratio to the floors.
#include "core/CaseFolding.h"
#include "extract/ByteSource.h"
#include "extract/TextFiles.h"
#include "matching/SearchEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using TList = std::vector<std::u16string>;

const char* const kRoots[] = {"/usr/include", "/usr/share/common-licenses"};

struct TCorpus {
    std::vector<std::string> Paths;
    TList Paths16;
    std::vector<std::string> Contents;
    std::uint64_t Bytes = 0;
};

const TCorpus& Corpus() {
    static const TCorpus corpus = [] {
        TCorpus c;
        for (const char* root : kRoots) {
            std::error_code ec;
            for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
                if (it->is_regular_file(ec) && !it->is_symlink(ec)) c.Paths.push_back(it->path().string());
        }
        std::sort(c.Paths.begin(), c.Paths.end());
        for (const auto& p : c.Paths) {
            std::ifstream in(p, std::ios::binary);
            std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            c.Bytes += s.size();
            c.Contents.push_back(std::move(s));
            c.Paths16.push_back(kw::Utf8ToUtf16(p));
        }
        return c;
    }();
    return corpus;
}

// Words that occur in none of the files, and a thousand more: the licences' own words spelt
// backwards, which keep the letters of real text and occur almost nowhere.
const TList kAbsent8 = {u"kwensa",    u"zebrafish", u"quixotic",  u"marmalade",
                        u"xylophone", u"wombat",    u"fjordland", u"jukeboxes"};

TList Absent1000() {
    std::set<std::u16string> words;
    for (size_t i = 0; i < Corpus().Paths.size() && words.size() < 1000; ++i) {
        if (Corpus().Paths[i].find("common-licenses") == std::string::npos) continue;
        std::u16string w;
        for (char ch : Corpus().Contents[i] + " ") {
            const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            if (lower >= 'a' && lower <= 'z') {
                w.push_back(static_cast<char16_t>(lower));
                continue;
            }
            if (w.size() >= 5 && words.size() < 1000) words.insert(std::u16string(w.rbegin(), w.rend()));
            w.clear();
        }
    }
    return TList(words.begin(), words.end());
}

void SetBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Corpus().Bytes));
}

// The reading floor: every file opened and read whole into one reused buffer, as the search
// reads it, then one memmem for the first term.
void RunReadFloor(benchmark::State& state) {
    const std::string needle = "kwensa";
    std::vector<char> buf(1 << 22);
    for (auto _ : state) {
        std::size_t hits = 0;
        for (const auto& p : Corpus().Paths) {
            std::FILE* f = std::fopen(p.c_str(), "rb");
            if (!f) continue;
            std::setvbuf(f, nullptr, _IONBF, 0);
            std::size_t n;
            while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0)
                hits += memmem(buf.data(), n, needle.data(), needle.size()) != nullptr;
            std::fclose(f);
        }
        benchmark::DoNotOptimize(hits);
    }
    SetBytes(state);
}

void RunMemoryFloor(benchmark::State& state) {
    const std::string needle = "kwensa";
    for (auto _ : state) {
        std::size_t hits = 0;
        for (const auto& s : Corpus().Contents)
            hits += memmem(s.data(), s.size(), needle.data(), needle.size()) != nullptr;
        benchmark::DoNotOptimize(hits);
    }
    SetBytes(state);
}

void RunSearch(benchmark::State& state, const TList& terms, kw::TTextMatching how) {
    kw::TSearchEngine engine(terms, {}, kw::TMatchOptions{true, 0, false, false, false}, how);
    for (auto _ : state) {
        std::size_t hits = 0;
        for (const auto& p : Corpus().Paths16)
            hits += kw::SearchTextFile(p, engine, kw::TExtractBudget::NoLimits()).Match;
        benchmark::DoNotOptimize(hits);
        state.counters["files_hit"] = static_cast<double>(hits);
    }
    state.counters["prefiltered"] = engine.HasTextPrefilter();
    SetBytes(state);
}

// The same search over the bytes already in memory: what decoding, folding and matching cost
// without the reads.
void RunInMemory(benchmark::State& state, const TList& terms, kw::TTextMatching how) {
    kw::TSearchEngine engine(terms, {}, kw::TMatchOptions{true, 0, false, false, false}, how);
    for (auto _ : state) {
        std::size_t hits = 0;
        for (const auto& s : Corpus().Contents) {
            kw::TMemorySource source(
                std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
            hits += kw::SearchText(source, engine, kw::TExtractBudget::NoLimits()).Match;
        }
        benchmark::DoNotOptimize(hits);
        state.counters["files_hit"] = static_cast<double>(hits);
    }
    SetBytes(state);
}

void RunRipgrep(benchmark::State& state, const TList& terms) {
    const std::string list = (fs::temp_directory_path() / "kw_bench_rg_terms.txt").string();
    {
        std::ofstream out(list);
        for (const auto& t : terms)
            out << kw::Utf16ToUtf8(t) << '\n';
    }
    std::string cmd = "rg -j1 -uuu -i -F -l -f " + list;
    for (const char* root : kRoots)
        cmd += std::string(" ") + root;
    cmd += " > /dev/null";
    for (auto _ : state)
        if (std::system(cmd.c_str()) == -1) state.SkipWithError("ripgrep did not start");
    std::remove(list.c_str());
    SetBytes(state);
}

// Collects the throughput of every run so that the ratios can be printed after the table.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            auto it = r.counters.find("bytes_per_second");
            if (it == r.counters.end()) continue;
            std::string key = r.benchmark_name();
            key = key.substr(0, key.find("/iterations:"));
            key = key.substr(0, key.find("/real_time"));
            FRates.emplace_back(key, it->second.value / 1e6);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios() const {
        double read = 0, memory = 0;
        for (const auto& [name, rate] : FRates) {
            if (name == "Floor/read+memmem") read = rate;
            if (name == "Floor/memmem") memory = rate;
        }
        std::printf("\n%-40s %10s %14s %14s\n", "case", "MB/s", "read floor/it", "memmem/it");
        for (const auto& [name, rate] : FRates)
            std::printf("%-40s %10.0f %14.2f %14.2f\n", name.c_str(), rate, read / rate, memory / rate);
    }

private:
    std::vector<std::pair<std::string, double>> FRates;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const TList absent1000 = Absent1000();
    std::printf("%zu files, %.1f MB, %zu words in the large term list\n", Corpus().Paths.size(),
                Corpus().Bytes / 1e6, absent1000.size());
    const std::map<std::string, TList> cases = {
        {"terms:1", {kAbsent8.front()}},
        {"terms:8", kAbsent8},
        {"terms:1000", absent1000},
        {"hit:struct", {u"struct"}},
    };
    auto reg = [](const std::string& name, auto fn) {
        return benchmark::RegisterBenchmark(name.c_str(), fn)->Unit(benchmark::kMillisecond)->Iterations(3);
    };
    reg("Floor/read+memmem", RunReadFloor);
    reg("Floor/memmem", RunMemoryFloor);
    for (const auto& [label, terms] : cases) {
        reg("Search/" + label + "/quick",
            [&terms](benchmark::State& s) { RunSearch(s, terms, kw::tmPrefiltered); });
        reg("Search/" + label + "/plain",
            [&terms](benchmark::State& s) { RunSearch(s, terms, kw::tmPlain); });
        reg("InMemory/" + label + "/quick",
            [&terms](benchmark::State& s) { RunInMemory(s, terms, kw::tmPrefiltered); });
        reg("InMemory/" + label + "/plain",
            [&terms](benchmark::State& s) { RunInMemory(s, terms, kw::tmPlain); });
        if (std::system("rg --version > /dev/null 2>&1") == 0)
            reg("Ripgrep/" + label, [&terms](benchmark::State& s) { RunRipgrep(s, terms); })->UseRealTime();
    }
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
