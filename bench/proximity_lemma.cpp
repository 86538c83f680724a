// Proximity matching and lemmatizing on long document texts, next to a reference pass measured in
// the same run (every character folded through the case table and summed), plus the cost of
// building the lemma dictionary and of a lemmatizer that borrows the shared one.
//
// The documents are the licence texts under /usr/share/common-licenses (English prose with line
// breaks), repeated to 1 MB and to 8 MB of UTF-16 text.
#include "core/CaseFolding.h"
#include "matching/Lemmatizer.h"
#include "matching/LemmaData.h"
#include "matching/SearchEngine.h"
#include "matching/ProximitySearch.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using TList = std::vector<std::u16string>;

const std::u16string& Document(std::size_t bytes) {
    static std::u16string text = [] {
        std::string all;
        std::vector<std::filesystem::path> files;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator("/usr/share/common-licenses", ec))
            if (e.is_regular_file()) files.push_back(e.path());
        std::sort(files.begin(), files.end());
        for (const auto& f : files) {
            std::ifstream in(f, std::ios::binary);
            all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        if (all.empty()) all = "The licensee may copy and distribute the software.\n";
        return kw::Utf8ToUtf16(all);
    }();
    static std::u16string docs[2];
    std::u16string& doc = docs[bytes > (1u << 20) ? 1 : 0];
    while (doc.size() * 2 < bytes)
        doc += text;
    return doc;
}

void SetBytes(benchmark::State& state, const std::u16string& doc) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size() * 2));
}

void BM_Reference(benchmark::State& state) {
    const std::u16string& doc = Document(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        unsigned sum = 0;
        for (char16_t c : doc)
            sum += kw::LowerCaseTable[c];
        benchmark::DoNotOptimize(sum);
    }
    SetBytes(state, doc);
}

// The last term never occurs, so every call walks the whole document while the others keep
// registering their occurrences.
void BM_ProximityHasMatch(benchmark::State& state) {
    const std::u16string& doc = Document(static_cast<std::size_t>(state.range(0)));
    TList terms;
    const char16_t* pool[] = {u"software", u"license", u"copy",    u"distribute",
                              u"work",     u"source",  u"program", u"xylophone"};
    for (int i = 0; i + 1 < state.range(1); ++i)
        terms.emplace_back(pool[i]);
    terms.emplace_back(u"xylophone");
    kw::TProximitySearch p(terms, 0, 3);
    for (auto _ : state)
        benchmark::DoNotOptimize(p.HasMatch(doc));
    SetBytes(state, doc);
}

// An AND query with proximity and word forms, as a content search runs it on extracted text;
// the words occur, but never within three words of each other.
void BM_QueryProximityLemma(benchmark::State& state) {
    const std::u16string& doc = Document(static_cast<std::size_t>(state.range(0)));
    kw::TSearchEngine engine({u"licensed", u"xylophones"}, {}, kw::TMatchOptions{false, 3, false, false, true});
    std::u16string text = doc;
    text += u" xylophone";
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.Query(text));
    SetBytes(state, doc);
}

void BM_LemmatizerProcess(benchmark::State& state) {
    const std::u16string& doc = Document(static_cast<std::size_t>(state.range(0)));
    kw::TLemmatizer lem;
    for (auto _ : state)
        benchmark::DoNotOptimize(lem.Process(doc));
    SetBytes(state, doc);
}

// What every engine paid when each built its own dictionary.
void BM_DictionaryBuild(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(kw::TLemmaDictionary::Build().Size());
}

// What an engine pays now that the built dictionary is shared.
void BM_LemmatizerCreateShared(benchmark::State& state) {
    kw::TLemmatizer warm;
    for (auto _ : state) {
        kw::TLemmatizer lem;
        benchmark::DoNotOptimize(&lem);
    }
}

constexpr std::int64_t MB = 1 << 20;

BENCHMARK(BM_Reference)->Arg(MB)->Arg(8 * MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProximityHasMatch)
    ->Args({MB, 2})
    ->Args({MB, 4})
    ->Args({MB, 8})
    ->Args({8 * MB, 2})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryProximityLemma)->Arg(MB)->Arg(8 * MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LemmatizerProcess)->Arg(MB)->Arg(8 * MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DictionaryBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LemmatizerCreateShared)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
