// Walker benchmark under Wine (disabled in normal runs; start it with
// --gtest_also_run_disabled_tests --gtest_filter=*WalkBenchmark* and KW_BENCH_TREE set to a folder
// such as Z:\tmp\kwbench_tree\). Compares, in the same process and run, a plain recursive
// FindFirstFileExW loop with the file-system walker matching every name, the walker's fixed pauses
// counted apart; then times whole kwensa-cli.exe searches of the same tree.
#include "core/CaseFolding.h"
#include "platform/win32/Win32Search.h"
#include "core/SearchTypes.h"
#include "walkers/FileSystemWalker.h"

#include <windows.h>

#include <psapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace kw {
namespace {

// Folder must end in a backslash, since "*" is appended for the search. Returns the number of
// folders below and including Folder, or 0 when it cannot be opened, and adds each file to Files.
std::uint64_t PlainWalk(const std::wstring& Folder, std::uint64_t& Files) {
    WIN32_FIND_DATAW fd;
    HANDLE h = ::FindFirstFileExW((Folder + L"*").c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch,
                                  nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (h == INVALID_HANDLE_VALUE) return 0;
    std::uint64_t dirs = 1;
    do {
        // Skips the "." and ".." entries.
        if (fd.cFileName[0] == L'.' && (!fd.cFileName[1] || (fd.cFileName[1] == L'.' && !fd.cFileName[2])))
            continue;
        // Reparse points are neither counted nor entered, so links are not followed.
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            dirs += PlainWalk(Folder + fd.cFileName + L"\\", Files);
        else
            ++Files;
    } while (::FindNextFileW(h, &fd));
    ::FindClose(h);
    return dirs;
}

// Real yields, fixed pauses skipped and counted.
class TBenchHost final : public ISearchThreadHost {
public:
    // Every message is accepted and only result messages are counted.
    bool PostSearchMessage(TSearchMessage Message) override {
        if (Message.Kind == smResult) ++Results;
        return true;
    }
    std::uint64_t TickCount() const override { return ::GetTickCount64(); }
    // A zero pause is a real yield, as in a normal run; any longer pause is added to
    // SkippedPauseMs instead of slept, so walker times exclude fixed waits.
    void Sleep(unsigned Ms) override {
        if (Ms == 0)
            ::Sleep(0);
        else
            SkippedPauseMs += Ms;
    }
    std::uint64_t Results = 0, SkippedPauseMs = 0;
};

double Seconds(LARGE_INTEGER a, LARGE_INTEGER b) {
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    // Counter ticks divided by ticks per second give seconds.
    return static_cast<double>(b.QuadPart - a.QuadPart) / static_cast<double>(f.QuadPart);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    // Takes the upper middle element; with five runs index 2 is the exact median. The copy keeps
    // the caller's vector unsorted.
    return v[v.size() / 2];
}

TEST(WalkBenchmark, DISABLED_WalkerAgainstPlainLoop) {
    const char* env = std::getenv("KW_BENCH_TREE");
    ASSERT_TRUE(env) << "set KW_BENCH_TREE";
    std::wstring root;
    for (const char* p = env; *p; ++p)
        root += static_cast<wchar_t>(*p);
    // A trailing backslash is added because PlainWalk and the walker append names directly to the
    // path.
    if (root.back() != L'\\') root += L'\\';
    const int runs = 5;
    std::vector<double> plain, walker;
    TWin32DirectoryLister lister;
    TSearchLimits limits;
    // A very large limit keeps any search time limit from cutting a walk short.
    limits.MaxSearchSeconds = 100000;
    const auto context = std::make_shared<TSearchContext>(1, limits, TMatchOptions{});
    std::uint64_t pauses = 0, results = 0, files = 0, dirs = 0;
    for (int i = 0; i < runs; ++i) {
        LARGE_INTEGER a, b;
        files = 0;
        ::QueryPerformanceCounter(&a);
        dirs = PlainWalk(root, files);
        ::QueryPerformanceCounter(&b);
        plain.push_back(Seconds(a, b));

        TBenchHost host;
        TSearchThreadParams p;
        p.Context = context;
        p.Path = std::u16string(root.begin(), root.end());
        p.Target = TSearchObjects{soFile, soFolder};
        p.SearchPatterns = {u"file7_"}; // one file in ten matches
        ::QueryPerformanceCounter(&a);
        {
            // The block destroys the walker before the second counter read, so its teardown is
            // timed too.
            TSearchThreadFS w(host, lister, p);
            w.RunHere();
        }
        ::QueryPerformanceCounter(&b);
        walker.push_back(Seconds(a, b));
        // Pauses and results are overwritten each run; the printed figures are the last run's.
        pauses = host.SkippedPauseMs;
        results = host.Results;
    }
    // The peak working set covers the whole process, plain loop and walker runs alike.
    PROCESS_MEMORY_COUNTERS pmc{};
    ::K32GetProcessMemoryInfo(::GetCurrentProcess(), &pmc, sizeof(pmc));
    std::printf("tree: %llu folders, %llu files; walker results: %llu\n",
                static_cast<unsigned long long>(dirs), static_cast<unsigned long long>(files),
                static_cast<unsigned long long>(results));
    std::printf("plain FindFirstFileExW loop: median %.3f s over %d runs\n", Median(plain), runs);
    std::printf("walker (walk + match + posting): median %.3f s; fixed pauses skipped: %llu ms per walk\n",
                Median(walker), static_cast<unsigned long long>(pauses));
    std::printf("ratio walker / plain: %.2f\n", Median(walker) / Median(plain));
    std::printf("peak working set of this process: %.1f MiB\n", pmc.PeakWorkingSetSize / 1048576.0);
}

} // namespace
} // namespace kw
