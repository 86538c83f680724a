// Metadata search costs: files per second of each reader over a folder of small fixtures of its
// type, against reading the same files' bytes (the reference in the same run); and the cost per
// file of the metadata step over 10,000 files of other types, against an empty loop over the same
// paths, which must stay near one since only twelve extensions are examined.
#include "../tests/extract/MetadataTestWriter.h"
#include "extract/metadata/MetaDataSearch.h"
#include "extract/metadata/PropertyNames.h"
#include "matching/SearchEngine.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

namespace {

namespace fs = std::filesystem;
using namespace kw;
using namespace kw::test::md;

// Creates a uniquely named folder under the temporary directory, writes 50 copies of each of the
// nine fixture kinds into it, and removes it all in the destructor. Media lists the written files
// with their extensions. Other lists 10,000 paths that are never written, so only per-path work is
// measured over them.
struct TFolder {
    fs::path Root;
    std::vector<std::pair<std::u16string, std::u16string>> Media; // path, extension
    std::vector<std::pair<std::u16string, std::u16string>> Other;
    TFolder() {
        std::random_device rd;
        // The random suffix keeps two runs at the same time from writing into the same folder.
        Root = fs::temp_directory_path() / ("kwbench_meta_" + std::to_string(rd()));
        fs::create_directories(Root);
        // Each kind is built with the test writers. The jpg, mp3 and flac bytes are padded with
        // 20,000 or 50,000 filler bytes.
        const std::pair<const char*, std::string> kinds[] = {
            {"jpg", Jpeg(Tiff({Ascii(0x010F, "Canon"), Ascii(0x0110, "Canon EOS 80D")},
                              {Ascii(0x9003, "2023:11:28 14:05:00")}) +
                         std::string(20000, '\x55'))},
            {"webp", WebP(Tiff({Ascii(0x0110, "Model")}))},
            {"mp3",
             Id3Tag(3, Id3Frame(3, "TIT2", Id3Text("Title")) + Id3Frame(3, "TPE1", Id3Text("Artist"))) +
                 std::string(50000, '\x11') + Id3v1("t", "a", "b", "1999", "c", 1)},
            {"flac", Flac({"TITLE=t", "ARTIST=a"}) + std::string(50000, '\x22')},
            {"wav", RiffInfo("WAVE", {{"INAM", "t"}, {"IART", "a"}})},
            {"mp4", Mp4(Mp4Text("\xA9nam", "t") + Mp4Text("\xA9"
                                                          "ART",
                                                          "a"),
                        true)},
            {"mkv", Matroska("matroska", "Title", MkvSimpleTag("ARTIST", "a"), true)},
            {"wmv", Asf("t", "a", "c", "d", {{"WM/Genre", "g"}})},
            {"doc", Doc({{2, 30, "Title"}, {4, 30, "Author"}})},
        };
        for (const auto& [ext, bytes] : kinds)
            for (int i = 0; i < 50; ++i) {
                const fs::path p = Root / (std::string("m") + std::to_string(i) + "." + ext);
                std::ofstream(p, std::ios::binary) << bytes;
                // The extension is stored without its dot and widened byte by byte, which is
                // correct because every extension here is ASCII.
                Media.push_back({p.u16string(), std::u16string(ext, ext + std::strlen(ext))});
            }
        for (int i = 0; i < 10000; ++i) {
            // Odd i gives .txt and even i gives .png, so there are 5,000 of each.
            const fs::path p = Root / ("f" + std::to_string(i) + (i % 2 ? ".txt" : ".png"));
            Other.push_back({p.u16string(), i % 2 ? u"txt" : u"png"});
        }
    }
    ~TFolder() {
        std::error_code ec;
        fs::remove_all(Root, ec);
    }
};

// The folder is built on the first call and destroyed at program exit, and its destructor deletes
// the files then.
TFolder& Folder() {
    static TFolder f;
    return f;
}

// This is the reference: it opens each of the 450 media files and reads at most 64 KiB of each.
void BM_ReadBytesOfMedia(benchmark::State& state) {
    const auto& media = Folder().Media;
    std::vector<char> buf(1 << 16);
    for (auto _ : state)
        for (const auto& [path, ext] : media) {
            std::ifstream in(fs::path(path), std::ios::binary);
            in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
            benchmark::DoNotOptimize(in.gcount());
        }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * media.size()));
}
BENCHMARK(BM_ReadBytesOfMedia)->Unit(benchmark::kMillisecond);

// The range argument 0 to 8 picks one extension from exts, and only the 50 media files with that
// extension are read.
void BM_ReaderPerType(benchmark::State& state) {
    BuildPropertyNames();
    static const char16_t* exts[] = {u"jpg", u"webp", u"mp3", u"flac", u"wav",
                                     u"mp4", u"mkv",  u"wmv", u"doc"};
    const std::u16string ext = exts[state.range(0)];
    state.SetLabel(std::string(ext.begin(), ext.end()));
    TReaderMetaDataSource source;
    const auto budget = TExtractBudget::Unlimited();
    std::size_t files = 0;
    for (auto _ : state)
        for (const auto& [path, e] : Folder().Media)
            if (e == ext) {
                benchmark::DoNotOptimize(source.GetMetaData(path, e, budget));
                ++files;
            }
    // files counts across every iteration, so the items reported are 50 per iteration.
    state.SetItemsProcessed(static_cast<std::int64_t>(files));
}
BENCHMARK(BM_ReaderPerType)->DenseRange(0, 8)->Unit(benchmark::kMicrosecond);

// This is the baseline for the next benchmark: the same loop over the 10,000 paths, doing almost
// nothing per path.
void BM_LoopOverOtherFiles(benchmark::State& state) {
    for (auto _ : state)
        for (const auto& [path, ext] : Folder().Other)
            benchmark::DoNotOptimize(ext.size());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * Folder().Other.size()));
}
BENCHMARK(BM_LoopOverOtherFiles);

// One search term and the same 10,000 paths. Dividing this time per file by the baseline's gives
// the cost of the metadata step for types it does not examine.
void BM_MetadataSearchOverOtherFiles(benchmark::State& state) {
    TSearchEngine engine({u"canon"}, {}, TMatchOptions{});
    TReaderMetaDataSource source;
    const auto budget = TExtractBudget::Unlimited();
    for (auto _ : state)
        for (const auto& [path, ext] : Folder().Other)
            benchmark::DoNotOptimize(SearchMetaData(engine, path, ext, budget, source).Decision);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * Folder().Other.size()));
}
BENCHMARK(BM_MetadataSearchOverOtherFiles);

} // namespace

BENCHMARK_MAIN();
