// PDF pages per second and Word megabytes per second of the extractors, against pdftotext and
// antiword (or catdoc) run as timed subprocesses over the same files in the same run.
//
// PDFs: every *.pdf under $KW_BENCH_PDF_DIR (default /usr/share/doc); Word files: the fixtures in
// tests/extract/fixtures and every *.doc under $KW_BENCH_DOC_DIR when set. Page counts come from
// pdfinfo. The ratios are printed after the benchmark table.
#include "extract/ExtractBudget.h"
#include "extract/WordText.h"
#include "extract/pdf/PdfText.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Holds the file lists and the totals that the rate counters divide by. Pages is the sum of the
// page counts parsed from pdfinfo output, and DocBytes is the summed size of the Word files. Both
// stay 0 when nothing is found or when the tool prints no page line.
struct TCorpus {
    std::vector<fs::path> Pdfs, Docs;
    double Pages = 0, DocBytes = 0;
};

// Asks the shell whether the command resolves. The result is true only when `command -v` exits
// with status 0, so a missing tool and a shell that cannot start both give false. All output is
// discarded.
bool HasTool(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Wraps the path in single quotes so the shell passes it as one argument. Each embedded quote
// becomes the sequence '\'' (close, escaped quote, reopen), so it's.pdf becomes 'it'\''s.pdf'.
std::string Quote(const fs::path& p) {
    std::string s = "'";
    for (char c : p.string())
        s += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return s + "'";
}

// Appends every regular file under dir whose extension equals ext exactly, as a canonical path;
// the comparison is case-sensitive, so ".PDF" is not taken. A missing directory adds nothing and
// unreadable subfolders are skipped. The first iteration error ends the walk but keeps what was
// already found.
void Collect(const char* dir, const char* ext, std::vector<fs::path>& out) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return;
    for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        if (it->is_regular_file(ec) && it->path().extension() == ext)
            out.push_back(fs::canonical(it->path(), ec));
    }
}

// Built once on the first call and shared by main and every benchmark, so the pdfinfo subprocesses
// run before registration and outside any timed loop. Word files come from the fixtures first,
// then from the optional folder.
const TCorpus& Corpus() {
    static TCorpus c = [] {
        TCorpus c;
        const char* pdfDir = std::getenv("KW_BENCH_PDF_DIR");
        Collect(pdfDir ? pdfDir : "/usr/share/doc", ".pdf", c.Pdfs);
        Collect(KW_SOURCE_DIR "/tests/extract/fixtures", ".doc", c.Docs);
        if (const char* docDir = std::getenv("KW_BENCH_DOC_DIR")) Collect(docDir, ".doc", c.Docs);
        for (const auto& p : c.Pdfs) {
            std::string cmd = "pdfinfo " + Quote(p) + " 2>/dev/null";
            if (FILE* f = popen(cmd.c_str(), "r")) {
                char line[512];
                while (std::fgets(line, sizeof line, f))
                    if (std::string(line).rfind("Pages:", 0) == 0) c.Pages += std::atof(line + 6);
                pclose(f);
            }
        }
        for (const auto& p : c.Docs)
            c.DocBytes += static_cast<double>(fs::file_size(p));
        return c;
    }();
    return c;
}

// Extracts every PDF in each iteration under an unlimited budget. Summing the text lengths and
// passing the total to DoNotOptimize keeps the extraction from being removed. The counter treats
// the corpus page total as the work of one iteration, so the framework turns it into pages per
// second.
void BM_Pdf_Kwensa(benchmark::State& state) {
    const auto& c = Corpus();
    const kw::TExtractBudget budget = kw::TExtractBudget::Unlimited();
    std::size_t chars = 0;
    for (auto _ : state)
        for (const auto& p : c.Pdfs)
            chars += kw::PdfText(p.u16string(), budget).Text.size();
    benchmark::DoNotOptimize(chars);
    state.counters["pages/s"] = benchmark::Counter(c.Pages, benchmark::Counter::kIsIterationInvariantRate);
}

// Runs the tool once per PDF and writes its text to /dev/null. The exit status is not checked, so
// a file that fails still counts its pages in the same pages/s counter.
void BM_Pdf_pdftotext(benchmark::State& state) {
    const auto& c = Corpus();
    for (auto _ : state)
        for (const auto& p : c.Pdfs)
            benchmark::DoNotOptimize(
                std::system(("pdftotext -enc UTF-8 " + Quote(p) + " /dev/null").c_str()));
    state.counters["pages/s"] = benchmark::Counter(c.Pages, benchmark::Counter::kIsIterationInvariantRate);
}

// Has the same shape as the PDF benchmark but reports decimal megabytes of input per second, taken
// from the summed file sizes.
void BM_Doc_Kwensa(benchmark::State& state) {
    const auto& c = Corpus();
    std::size_t chars = 0;
    for (auto _ : state)
        for (const auto& p : c.Docs)
            chars += kw::DocText(p.u16string(), kw::TExtractBudget::NoLimits()).Text.size();
    benchmark::DoNotOptimize(chars);
    state.counters["MB/s"] =
        benchmark::Counter(c.DocBytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// The tool is chosen once, before timing starts: the first tool if it exists, otherwise the
// second, whose presence main has already checked before registering this benchmark.
void BM_Doc_Reference(benchmark::State& state) {
    const auto& c = Corpus();
    const std::string tool = HasTool("antiword") ? "antiword -m UTF-8.txt " : "catdoc -d utf-8 ";
    for (auto _ : state)
        for (const auto& p : c.Docs)
            benchmark::DoNotOptimize(std::system((tool + Quote(p) + " >/dev/null 2>&1").c_str()));
    state.counters["MB/s"] =
        benchmark::Counter(c.DocBytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// Keeps each benchmark's rate so that the ratios can be printed after the table.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    // Maps each run's full reported name, including suffixes such as /iterations:2/real_time, to
    // its pages/s or MB/s value. main looks up these exact names.
    std::map<std::string, double> Rates;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs)
            for (const auto& [name, counter] : r.counters)
                if (name == "pages/s" || name == "MB/s") Rates[r.benchmark_name()] = counter.value;
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const auto& c = Corpus();
    std::printf("corpus: %zu PDFs (%.0f pages), %zu Word files (%.2f MB)\n", c.Pdfs.size(), c.Pages,
                c.Docs.size(), c.DocBytes / 1e6);
    if (!c.Pdfs.empty()) {
        // Wall time is used because work done in a child process does not appear in this process's
        // CPU time. The fixed iteration counts bound the run over a large folder.
        benchmark::RegisterBenchmark("Pdf/Kwensa", BM_Pdf_Kwensa)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(2);
        if (HasTool("pdftotext"))
            benchmark::RegisterBenchmark("Pdf/pdftotext", BM_Pdf_pdftotext)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(1);
    }
    if (!c.Docs.empty()) {
        benchmark::RegisterBenchmark("Doc/Kwensa", BM_Doc_Kwensa)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        if (HasTool("antiword") || HasTool("catdoc"))
            benchmark::RegisterBenchmark("Doc/reference", BM_Doc_Reference)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    }
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Prints a ratio only when both runs exist and the reference rate is positive, which avoids
    // dividing by zero. For example, 300 pages/s against 150 pages/s prints 2.00.
    auto ratio = [&](const char* ours, const char* ref, const char* what) {
        if (reporter.Rates.count(ours) && reporter.Rates.count(ref) && reporter.Rates[ref] > 0)
            std::printf("%s: Kwensa / reference = %.2f\n", what, reporter.Rates[ours] / reporter.Rates[ref]);
    };
    // These names must equal the registered names plus the suffixes the library appends:
    // Iterations(2) adds /iterations:2 and UseRealTime adds /real_time. If the registration
    // changes, these names must change too.
    ratio("Pdf/Kwensa/iterations:2/real_time", "Pdf/pdftotext/iterations:1/real_time",
          "PDF pages per second");
    ratio("Doc/Kwensa/real_time", "Doc/reference/real_time", "Word MB per second");
    benchmark::Shutdown();
    return 0;
}
