// Content extraction throughput against the command-line tools people would otherwise use:
// .docx text (MB/s of .docx files) against docx2txt, zip and rar listings (entries/s) against
// bsdtar -tf, all on the same files generated at start. The reference tools run as
// subprocesses in the same run; compare the rates of each pair. Rates are per wall-clock second,
// since a child process's time is not the benchmark's CPU time.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <zlib.h>

#include "../tests/extract/ExtractTestSupport.h"
#include "extract/ZipDocuments.h"
#include "extract/RarReader.h"

using namespace kw;
using namespace kw::test;
namespace fs = std::filesystem;

namespace {

// ArchiveEntries is both the number of entries written into each archive and the count that
// ListKwensa expects to read back.
constexpr int DocxCount = 8;
constexpr int ArchiveEntries = 20000;

// Builds a document body of 3,000 paragraphs, each with three runs of eight words, giving 72,000
// words per document. The seed only sets the starting state of a linear congruential generator,
// whose arithmetic wraps modulo 2^32. Each word comes from the upper bits (r >> 16), so different
// seeds give different text and the same seed gives the same text on every run.
std::string DocumentXml(int seed) {
    static const char* Words[] = {"lighthouse", "keeper",  "harbour", "report", "quarterly",
                                  "figures",    "the",     "and",     "of",     "shipping",
                                  "lantern",    "weather", "north",   "coast"};
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document xmlns:w=\"http://"
        "schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
    unsigned r = static_cast<unsigned>(seed) * 2654435761u + 1;
    for (int p = 0; p < 3000; ++p) {
        xml += "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/></w:pPr>";
        for (int run = 0; run < 3; ++run) {
            xml += "<w:r><w:rPr><w:lang w:val=\"en-GB\"/></w:rPr><w:t xml:space=\"preserve\">";
            for (int w = 0; w < 8; ++w) {
                r = r * 1103515245u + 12345u;
                xml += Words[(r >> 16) % (sizeof(Words) / sizeof(*Words))];
                xml += ' ';
            }
            xml += "</w:t></w:r>";
        }
        xml += "</w:p>";
    }
    return xml + "</w:body></w:document>";
}

// Builds an archive of n empty entries named folder\fileN.txt: the signature, one header block,
// one block per entry and an end block. The block lambda prefixes each block with the low 16 bits
// of the CRC-32 of the bytes that follow it.
std::string Rar4Archive(int n) {
    auto crc16 = [](const std::string& s) {
        return crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())) & 0xFFFF;
    };
    auto block = [&](std::string rest) {
        std::string b;
        Put16(b, crc16(rest));
        return b + rest;
    };
    std::string rar("Rar!\x1a\x07\x00", 7);
    std::string main;
    main += '\x73';
    Put16(main, 0);
    Put16(main, 13);
    Put16(main, 0);
    Put32(main, 0);
    rar += block(main);
    for (int i = 0; i < n; ++i) {
        const std::string name = "folder\\file" + std::to_string(i) + ".txt";
        std::string h;
        h += '\x74';
        Put16(h, 0x8000);
        // The fixed fields of this header add up to 32 bytes: 2+1+2+2+4+4+1+4+4+1+1+2+4. The name
        // follows them, so "folder\file0.txt" (16 characters) gives a size of 48.
        Put16(h, static_cast<std::uint32_t>(32 + name.size()));
        Put32(h, 0); // packed
        Put32(h, 0); // unpacked
        h += '\x02'; // Windows
        Put32(h, 0); // data CRC
        Put32(h, 0x5A8E3100);
        h += '\x1d';
        h += '\x30';
        Put16(h, static_cast<std::uint32_t>(name.size()));
        Put32(h, 0x20);
        h += name;
        rar += block(h);
    }
    std::string end;
    end += '\x7b';
    Put16(end, 0x4000);
    Put16(end, 7);
    return rar + block(end);
}

// Encodes v in groups of 7 bits, lowest group first, and sets the top bit of every byte except the
// last. Zero gives one zero byte. For 300 (0x12C), the low seven bits are 0x2C, which becomes 0xAC
// with the flag set, and then 300 >> 7 = 2 gives 0x02.
std::string Vint(std::uint64_t v) {
    std::string s;
    do {
        char b = static_cast<char>(v & 0x7F);
        v >>= 7;
        if (v) b = static_cast<char>(b | 0x80);
        s += b;
    } while (v);
    return s;
}

// Frames a body as a 4-byte CRC-32, then the body's size as a vint, then the body itself. The CRC
// covers the size field and the body but not itself.
std::string Rar5Block(const std::string& body) {
    const std::string head = Vint(body.size()) + body;
    std::string b;
    Put32(b, static_cast<std::uint32_t>(
                 crc32(0, reinterpret_cast<const Bytef*>(head.data()), static_cast<uInt>(head.size()))));
    return b + head;
}

// Writes the signature, a fixed first block, one file block per entry with an empty data area, and
// a fixed last block. Unlike the RAR 4 builder, names here use forward slashes.
std::string Rar5Archive(int n) {
    std::string rar("Rar!\x1a\x07\x01\x00", 8);
    rar += Rar5Block(std::string("\x01\x00\x00", 3));
    for (int i = 0; i < n; ++i) {
        const std::string name = "folder/file" + std::to_string(i) + ".txt";
        std::string body;
        body += Vint(2) + Vint(0x02) + Vint(0); // file header, data area of size 0
        body += Vint(0x02) + Vint(0) + Vint(0x20);
        Put32(body, 0x5A8E3100);
        // The name length precedes the name. Every name here, up to "folder/file19999.txt" at 20
        // characters, is under 128, so each length takes one vint byte.
        body += Vint(0) + Vint(0) + Vint(name.size()) + name;
        rar += Rar5Block(body);
    }
    return rar + Rar5Block(std::string("\x05\x00\x00", 3));
}

// Owns the temporary folder and every file written into it. It is built once through Data(), which
// each benchmark calls before its timed loop, so generating the files is never timed. DocxBytes
// sums the written .docx sizes and feeds the bytes-per-second rate.
struct TBenchData {
    TTempFolder Folder;
    std::vector<fs::path> Docx;
    std::uint64_t DocxBytes = 0;
    fs::path Zip, Rar4, Rar5;

    TBenchData() {
        for (int i = 0; i < DocxCount; ++i) {
            const fs::path p = Folder.Path() / ("doc" + std::to_string(i) + ".docx");
            // Only word/document.xml carries text. The other parts are minimal placeholders plus a
            // styles part of 20,000 spaces.
            WriteFile(p, BuildZip({{"[Content_Types].xml", "<Types/>"},
                                   {"_rels/.rels", "<Relationships/>"},
                                   {"word/document.xml", DocumentXml(i)},
                                   {"word/styles.xml", std::string(20000, ' ')}}));
            Docx.push_back(p);
            DocxBytes += fs::file_size(p);
        }
        std::vector<TTestZipEntry> entries;
        for (int i = 0; i < ArchiveEntries; ++i)
            entries.emplace_back("folder/file" + std::to_string(i) + ".txt", "", false);
        Zip = Folder.Path() / "many.zip";
        WriteFile(Zip, BuildZip(entries));
        Rar4 = Folder.Path() / "many4.rar";
        WriteFile(Rar4, Rar4Archive(ArchiveEntries));
        Rar5 = Folder.Path() / "many5.rar";
        WriteFile(Rar5, Rar5Archive(ArchiveEntries));
    }
};

TBenchData& Data() {
    static TBenchData d;
    return d;
}

// Runs a shell command with its output discarded. A nonzero exit status marks the benchmark as
// failed and puts the command in the message, so a missing tool shows up as an error row rather
// than as a fast time.
void Run(const std::string& cmd, benchmark::State& state) {
    if (std::system((cmd + " > /dev/null 2>&1").c_str()) != 0)
        state.SkipWithError(("failed: " + cmd).c_str());
}

// The returned text lengths are summed only to keep the calls from being optimized away. Bytes
// processed are iterations times the total .docx size, which makes the rate directly comparable
// with the reference tool's.
void BM_DocxText_Kwensa(benchmark::State& state) {
    auto& d = Data();
    size_t chars = 0;
    for (auto _ : state)
        for (const auto& p : d.Docx)
            chars += DocxText(p.u16string(), TExtractBudget::NoLimits()).Text.size();
    benchmark::DoNotOptimize(chars);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.DocxBytes));
}

void BM_DocxText_docx2txt(benchmark::State& state) {
    auto& d = Data();
    for (auto _ : state)
        for (const auto& p : d.Docx)
            Run("docx2txt '" + p.string() + "' -", state);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.DocxBytes));
}

// Each iteration lists every name in one archive, and n keeps the last count. Items are reported
// as iterations times ArchiveEntries whatever was listed, so the count check after the loop is
// what marks a wrong result as an error.
void ListKwensa(benchmark::State& state, const fs::path& p, bool zip) {
    size_t n = 0;
    for (auto _ : state)
        n = zip ? ZipEntryNames(p.u16string(), TExtractBudget::NoLimits()).Names.size()
                : RarEntryNames(p.u16string(), TExtractBudget::NoLimits()).Names.size();
    if (n != ArchiveEntries) state.SkipWithError("wrong entry count");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ArchiveEntries));
}

// Reports the same item count as ListKwensa, so the two rates are comparable. Failures are caught
// by Run through the exit status.
void ListBsdtar(benchmark::State& state, const fs::path& p) {
    for (auto _ : state)
        Run("bsdtar -tf '" + p.string() + "'", state);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ArchiveEntries));
}

void BM_ZipList_Kwensa(benchmark::State& s) {
    ListKwensa(s, Data().Zip, true);
}
void BM_ZipList_bsdtar(benchmark::State& s) {
    ListBsdtar(s, Data().Zip);
}
void BM_Rar4List_Kwensa(benchmark::State& s) {
    ListKwensa(s, Data().Rar4, false);
}
void BM_Rar4List_bsdtar(benchmark::State& s) {
    ListBsdtar(s, Data().Rar4);
}
void BM_Rar5List_Kwensa(benchmark::State& s) {
    ListKwensa(s, Data().Rar5, false);
}
void BM_Rar5List_bsdtar(benchmark::State& s) {
    ListBsdtar(s, Data().Rar5);
}

} // namespace

BENCHMARK(BM_DocxText_Kwensa)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DocxText_docx2txt)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZipList_Kwensa)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZipList_bsdtar)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rar4List_Kwensa)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rar4List_bsdtar)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rar5List_Kwensa)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rar5List_bsdtar)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
