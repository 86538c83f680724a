// A content search of a folder tree under Wine (by default Z:\usr\include, 1 term that occurs
// nowhere) next to its floor measured in the same run: the same tree listed with
// FindFirstFileExW as the walker lists it, and every file opened with CreateFileW and read whole
// with ReadFile. Both passes list the tree; the search pass then hands every file to
// SearchTextFile, once through the quick pass and once through the plain one. Prints the median
// of three interleaved runs of each and the ratios to the floor.
// Built for Windows by bench/text_search_wine.sh; natively bench_text_search measures the matcher.
#ifdef _WIN32

#include "extract/TextFiles.h"
#include "matching/SearchEngine.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace kw;

double NowMs() {
    LARGE_INTEGER f, c;
    ::QueryPerformanceFrequency(&f);
    ::QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) * 1000.0 / static_cast<double>(f.QuadPart);
}

// Every file under Dir, depth first, as the walker meets them.
template <class F> void ListTree(const std::wstring& Dir, F&& OnFile) {
    WIN32_FIND_DATAW d;
    const std::wstring mask = Dir + L"\\*";
    HANDLE h = ::FindFirstFileExW(mask.c_str(), FindExInfoBasic, &d, FindExSearchNameMatch, nullptr,
                                  FIND_FIRST_EX_LARGE_FETCH);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = d.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = Dir + L"\\" + name;
        if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (!(d.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) ListTree(path, OnFile);
        } else {
            OnFile(path, (static_cast<std::uint64_t>(d.nFileSizeHigh) << 32) | d.nFileSizeLow);
        }
    } while (::FindNextFileW(h, &d));
    ::FindClose(h);
}

struct TPass {
    std::uint64_t Files = 0, Bytes = 0, Hits = 0;
};

TPass ReadPass(const std::wstring& Root, std::vector<char>& Buf) {
    TPass p;
    ListTree(Root, [&](const std::wstring& path, std::uint64_t) {
        HANDLE f = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (f == INVALID_HANDLE_VALUE) return;
        DWORD got = 0;
        while (::ReadFile(f, Buf.data(), static_cast<DWORD>(Buf.size()), &got, nullptr) && got > 0)
            p.Bytes += got;
        ::CloseHandle(f);
        ++p.Files;
    });
    return p;
}

TPass SearchPass(const std::wstring& Root, TSearchEngine& Engine) {
    TPass p;
    ListTree(Root, [&](const std::wstring& path, std::uint64_t size) {
        ++p.Files;
        p.Bytes += size;
        if (size == 0) return;
        const std::u16string path16(path.begin(), path.end());
        p.Hits += SearchTextFile(path16, Engine, TExtractBudget::NoLimits()).Match;
    });
    return p;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring root = argc > 1 ? argv[1] : L"Z:\\usr\\include";
    std::vector<std::u16string> terms;
    for (int i = 2; i < argc; ++i)
        terms.emplace_back(argv[i], argv[i] + wcslen(argv[i]));
    if (terms.empty()) terms.push_back(u"kwensa");
    TSearchEngine quick(terms, {}, TMatchOptions{});
    TSearchEngine plain(terms, {}, TMatchOptions{}, tmPlain);
    std::vector<char> buf(4 << 20);

    ReadPass(root, buf); // into the page cache
    std::vector<double> read, fast, slow;
    TPass r, q, s;
    for (int run = 0; run < 3; ++run) {
        double t = NowMs();
        r = ReadPass(root, buf);
        read.push_back(NowMs() - t);
        t = NowMs();
        q = SearchPass(root, quick);
        fast.push_back(NowMs() - t);
        t = NowMs();
        s = SearchPass(root, plain);
        slow.push_back(NowMs() - t);
    }
    const double mr = Median(read), mq = Median(fast), ms = Median(slow);
    std::printf("%llu files, %.1f MB, %zu term(s), quick pass %s\n", static_cast<unsigned long long>(r.Files),
                r.Bytes / 1e6, terms.size(), quick.HasTextPrefilter() ? "on" : "off");
    std::printf("%-34s %9.0f ms %8.1f MB/s\n", "list + CreateFileW/ReadFile:", mr, r.Bytes / 1e3 / mr);
    std::printf("%-34s %9.0f ms %8.1f MB/s  ratio %.2f  (%llu hits)\n", "list + SearchTextFile (quick):", mq,
                q.Bytes / 1e3 / mq, mq / mr, static_cast<unsigned long long>(q.Hits));
    std::printf("%-34s %9.0f ms %8.1f MB/s  ratio %.2f  (%llu hits)\n", "list + SearchTextFile (plain):", ms,
                s.Bytes / 1e3 / ms, ms / mr, static_cast<unsigned long long>(s.Hits));
    return 0;
}

#else

#include <benchmark/benchmark.h>
// Reads through Win32: see bench/text_search_wine.sh.
BENCHMARK_MAIN();

#endif
