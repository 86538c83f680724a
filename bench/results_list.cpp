// The results model at the sizes a search produces, 5,000 and 100,000 rows: a filter pass (type
// box, ignore mask, excluded path, text filter), every sort order, and each export format.
// Next to them, references measured in the same run: a plain pass that lower-cases and searches
// every row's full path once (for the filter pass), and std::stable_sort on the joined name and
// path by plain code-unit order (for the sorts). The goal is a pass under 2 ms and a sort under
// 5 ms at 5,000 rows; the ratios show how far from a bare loop the model is.
#include "core/CaseFolding.h"
#include "results/ResultExport.h"
#include "results/ResultsModel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace kw;

// Rows shaped like a file search: numbered names in a few dozen folders, some registry rows.
std::vector<TSearchResult> MakeResults(int Count) {
    static const char16_t* words[] = {u"Report", u"invoice", u"Photo", u"notes",
                                      u"Setup",  u"readme",  u"data"};
    static const char16_t* exts[] = {u".txt", u".pdf", u".jpg", u".docx", u".tmp"};
    std::vector<TSearchResult> out;
    out.reserve(Count);
    for (int i = 0; i < Count; ++i) {
        TSearchResult r;
        const std::u16string n = Utf8ToUtf16(std::to_string((i * 7919) % 100000));
        r.Path = u"C:\\Users\\Someone\\Documents\\Project " + Utf8ToUtf16(std::to_string(i % 40)) + u"\\";
        if (i % 10 == 9) {
            r.ItemType = itKey;
            r.Path = u"HKEY_CURRENT_USER\\Software\\Vendor " + Utf8ToUtf16(std::to_string(i % 13)) + u"\\";
            r.Name = std::u16string(words[i % 7]) + n;
            r.ItemTypeStr = u"Registry key";
        } else if (i % 10 == 4) {
            r.ItemType = itFolder;
            r.Name = std::u16string(words[i % 7]) + u" " + n;
            r.ItemTypeStr = u"Folder";
        } else {
            r.ItemType = itFile;
            r.Name = std::u16string(words[i % 7]) + u" " + n + exts[i % 5];
            r.ItemTypeStr = u"File";
            r.FileSize = static_cast<std::uint64_t>((i * 7919) % 5000) * 977;
        }
        out.push_back(std::move(r));
    }
    return out;
}

void Fill(TResultsModel& M, const std::vector<TSearchResult>& Rows) {
    M.List().SetCapacity(static_cast<int>(Rows.size()));
    M.BeginUpdate("bench");
    for (const TSearchResult& r : Rows)
        M.Add(r, false, r.ItemType == itFile);
    M.EndUpdate("bench");
}

void BM_FilterPass(benchmark::State& State) {
    const auto rows = MakeResults(static_cast<int>(State.range(0)));
    TResultsModel m;
    Fill(m, rows);
    m.Filters.chkFilterShowKeys = false;
    m.Filters.IgnoreLines = {u"*.tmp"};
    m.Filters.ExcludeLines = {u"C:\\Users\\Someone\\Documents\\Project 3\\"};
    bool flip = false;
    for (auto _ : State) {
        // A new text each time, so the per-row filter cache never answers.
        m.FilterInclude = flip ? u"report" : u"photo";
        flip = !flip;
        m.UI_ApplySearchFilters();
        benchmark::DoNotOptimize(m.VisibleCount());
    }
}

// The pass at the end of every batch: the same filters again.
void BM_FilterPassSameTerms(benchmark::State& State) {
    const auto rows = MakeResults(static_cast<int>(State.range(0)));
    TResultsModel m;
    Fill(m, rows);
    m.Filters.IgnoreLines = {u"*.tmp"};
    m.Filters.ExcludeLines = {u"C:\\Users\\Someone\\Documents\\Project 3\\"};
    m.FilterInclude = u"report";
    for (auto _ : State) {
        m.UI_ApplySearchFilters();
        benchmark::DoNotOptimize(m.VisibleCount());
    }
}

void BM_FilterPassReference(benchmark::State& State) {
    const auto rows = MakeResults(static_cast<int>(State.range(0)));
    std::vector<std::u16string> paths;
    for (const auto& r : rows)
        paths.push_back(r.Path + r.Name);
    for (auto _ : State) {
        int n = 0;
        for (const auto& p : paths)
            n += LowerCase(p).find(u"report") != std::u16string::npos;
        benchmark::DoNotOptimize(n);
    }
}

// A fresh list in arrival order sorted once: what choosing a sort option after a search costs.
void BM_Sort(benchmark::State& State) {
    const auto rows = MakeResults(static_cast<int>(State.range(1)));
    const auto option = static_cast<TSortOption>(State.range(0));
    for (auto _ : State) {
        State.PauseTiming();
        auto m = std::make_unique<TResultsModel>();
        Fill(*m, rows);
        m->SetSortOption(option);
        State.ResumeTiming();
        m->UI_SortResultsList();
        benchmark::DoNotOptimize(m->List().Row(0).ItemIdx);
        // Freeing 100,000 rows is no part of sorting them.
        State.PauseTiming();
        m.reset();
        State.ResumeTiming();
    }
}

// Changing from one order to another on a list already sorted once.
void BM_SortChange(benchmark::State& State) {
    const auto rows = MakeResults(static_cast<int>(State.range(0)));
    TResultsModel m;
    Fill(m, rows);
    bool flip = false;
    for (auto _ : State) {
        m.SetSortOption(flip ? sortName1 : sortPath2);
        flip = !flip;
        m.UI_SortResultsList();
        benchmark::DoNotOptimize(m.List().Row(0).ItemIdx);
    }
}

void BM_SortReference(benchmark::State& State) {
    const auto rows = MakeResults(static_cast<int>(State.range(0)));
    std::vector<std::u16string> paths;
    for (const auto& r : rows)
        paths.push_back(r.Name + u":" + r.Path);
    for (auto _ : State) {
        State.PauseTiming();
        auto copy = paths;
        State.ResumeTiming();
        std::stable_sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(copy.data());
    }
}

void BM_Export(benchmark::State& State) {
    TResultsModel m;
    Fill(m, MakeResults(static_cast<int>(State.range(1))));
    const auto items = m.List().GetItems(false);
    THtmlExportInfo info;
    SetExportDate(info, 2026, 12, 16);
    const auto format = static_cast<TExportFormat>(State.range(0));
    for (auto _ : State) {
        std::ostringstream out;
        WriteExport(out, format, items, info);
        benchmark::DoNotOptimize(out.str().size());
    }
}

void SortArgs(benchmark::internal::Benchmark* B) {
    B->ArgNames({"order", "rows"});
    for (int rows : {5000, 100000})
        for (TSortOption o :
             {sortName1, sortName2, sortPath1, sortPath2, sortSize1, sortSize2, sortType1, sortType2})
            B->Args({o, rows});
}

void ExportArgs(benchmark::internal::Benchmark* B) {
    B->ArgNames({"format", "rows"});
    for (int rows : {5000, 100000})
        for (TExportFormat f : {efText, efCsv, efHtml})
            B->Args({f, rows});
}

} // namespace

BENCHMARK(BM_FilterPass)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterPassSameTerms)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterPassReference)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sort)->Apply(SortArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortChange)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortReference)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Export)->Apply(ExportArgs)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
