// Registry walk speed: the registry walker against a plain recursive enumeration of the same keys
// (open, query, read every value with its data, list and descend into every subkey), in the same
// run. Natively over the in-memory registry (Google Benchmark); built for Windows by
// bench/registry_wine.sh and run under Wine over the real registry, where it reports keys per
// second for both and their ratio. The walker's fixed pauses (500 ms before and after a unit) are
// not slept here but counted and reported apart.
#include "matching/SearchEngine.h"
#include "walkers/RegistryWalker.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using namespace kw;

// Stands in for the receiving side of a search thread. It accepts every message and counts
// results, and it gives a millisecond tick from the steady clock. Instead of sleeping, it adds
// each nonzero requested pause to FixedPauseMs; a zero-length sleep only yields.
class TBenchHost : public ISearchThreadHost {
public:
    bool PostSearchMessage(TSearchMessage Message) override {
        if (Message.Kind == smResult) ++Results;
        return true;
    }
    // The steady clock's epoch is arbitrary, so only differences between two ticks mean anything.
    std::uint64_t TickCount() const override {
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count());
    }
    void Sleep(unsigned Milliseconds) override {
        if (Milliseconds == 0)
            std::this_thread::yield();
        else
            FixedPauseMs += Milliseconds;
    }
    std::atomic<std::uint64_t> Results{0};
    std::uint64_t FixedPauseMs = 0;
};

// Covers keys, value names and data, plus every value-type enumerator from soEntry_REG_BINARY
// through soEntry_REG_NONE inclusive. This relies on those enumerators being contiguous.
TSearchObjects EverythingRegistry() {
    TSearchObjects t{soKey, soEntry, soData};
    for (int o = soEntry_REG_BINARY; o <= soEntry_REG_NONE; ++o)
        t.Include(static_cast<TSearchObject>(o));
    return t;
}

// One walk of the unit; returns the keys it entered.
std::uint64_t WalkWithWorker(TRegistry& Registry, const std::u16string& Unit, TBenchHost& Host) {
    TSearchLimits limits;
    // About 27.8 hours, so the time limit never ends a walk early.
    limits.MaxSearchSeconds = 100000;
    TSearchThreadParams p;
    p.Context = std::make_shared<TSearchContext>(1, limits, TMatchOptions{});
    p.Path = Unit;
    p.Logging = false;
    p.Target = EverythingRegistry();
    // The pattern matches nothing, so the walker reads and compares everything but produces no
    // results. The timing therefore holds no result handling.
    p.SearchPatterns = {u"zzkwnomatchqq"};
    TSearchThreadReg worker(Host, Registry, p);
    worker.RunHere();
    return worker.SearchKeyCount();
}

// The reference: the same reads with nothing else around them.
std::uint64_t PlainWalk(TRegKey& Key, std::vector<char16_t>& Name, std::vector<std::uint8_t>& Data) {
    // The key passed in always counts as 1, even when QueryInfo fails. In that case its values and
    // subkeys are not read.
    std::uint64_t keys = 1;
    TRegKeyInfo info;
    if (Key.QueryInfo(info) != RegOk) return keys;
    // Name and Data are shared by the whole recursion and only grow, so they end up sized for the
    // largest key seen. Name gets one extra element; Data is sized to MaxValueLen exactly.
    if (Name.size() < std::size_t{info.MaxValueNameLen} + 1)
        Name.resize(std::size_t{info.MaxValueNameLen} + 1);
    if (Data.size() < info.MaxValueLen) Data.resize(info.MaxValueLen);
    for (std::uint32_t i = 0; i < info.Values; ++i) {
        std::uint32_t nl, type, dl;
        // The result is ignored because the value is read only for its cost.
        Key.ReadValue(i, Name, nl, type, Data, dl);
    }
    // Each level has its own subkey-name buffer, sized for the longest subkey name plus one.
    std::vector<char16_t> sub(std::size_t{info.MaxSubKeyLen} + 1);
    for (std::uint32_t i = 0; i < info.SubKeys; ++i) {
        std::uint32_t len = 0;
        // A subkey whose name cannot be read is skipped. A subkey that cannot be opened is skipped
        // together with its whole subtree.
        if (Key.ReadSubkeyName(i, sub, len) != RegOk) continue;
        if (auto child = Key.OpenSubkey(std::u16string_view(sub.data(), len)))
            keys += PlainWalk(*child, Name, Data);
    }
    return keys;
}

} // namespace

#ifdef _WIN32

#include "platform/win32/RegistryWin32.h"

#include <windows.h>

#include <string>

namespace {

// The same plain loop straight on the Win32 calls, without the interface in between.
std::uint64_t RawWalk(HKEY Parent, const wchar_t* Sub, std::vector<wchar_t>& Name, std::vector<BYTE>& Data) {
    HKEY key;
    // Unlike PlainWalk, a key that cannot be opened here counts 0. KEY_WOW64_64KEY reads the
    // 64-bit view of the registry.
    if (RegOpenKeyExW(Parent, Sub, 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) return 0;
    std::uint64_t keys = 1;
    DWORD subKeys = 0, maxSub = 0, values = 0, maxName = 0, maxData = 0;
    // Only the subkey count, the longest subkey name, the value count, the longest value name and
    // the longest data are requested; the other outputs are null.
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, &maxSub, nullptr, &values, &maxName,
                         &maxData, nullptr, nullptr) == ERROR_SUCCESS) {
        if (Name.size() < maxName + 1) Name.resize(maxName + 1);
        if (Data.size() < maxData + 1) Data.resize(maxData + 1);
        for (DWORD i = 0; i < values; ++i) {
            // RegEnumValueW overwrites nl and dl with the lengths it returns, so both are reset to
            // the full buffer sizes before every call.
            DWORD nl = static_cast<DWORD>(Name.size()), dl = static_cast<DWORD>(Data.size()), type;
            RegEnumValueW(key, i, Name.data(), &nl, nullptr, &type, Data.data(), &dl);
        }
        std::vector<wchar_t> sub(maxSub + 1);
        for (DWORD i = 0; i < subKeys; ++i) {
            // len is in characters and is overwritten by each call, so it is reset on every pass.
            DWORD len = static_cast<DWORD>(sub.size());
            if (RegEnumKeyExW(key, i, sub.data(), &len, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
                keys += RawWalk(key, sub.data(), Name, Data);
        }
    }
    // The key is closed only after its children are walked, because each child is opened relative
    // to it.
    RegCloseKey(key);
    return keys;
}

double Seconds(std::chrono::steady_clock::time_point Since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Since).count();
}

// Returns the best time of the plain Win32 loop; Keys gets its key count.
double Measure(const char* Label, HKEY Hive, const std::wstring& Path, const std::u16string& Unit, int Rounds,
               std::uint64_t& Keys) {
    // Each of the three walks keeps its best time over all rounds. The key counts and the pause
    // total come from the last round.
    double bestWorker = 1e9, bestPlain = 1e9, bestRaw = 1e9;
    std::uint64_t keysWorker = 0, keysPlain = 0, keysRaw = 0, pauses = 0;
    TRegRoot root;
    std::u16string keyPath;
    SplitRegistryPath(Unit, root, keyPath);
    for (int r = 0; r < Rounds; ++r) {
        // Each round runs the raw loop, then the interface loop, then the walker. Each walk starts
        // with fresh buffers, so growing them is part of every timing.
        auto t0 = std::chrono::steady_clock::now();
        std::vector<wchar_t> rn;
        std::vector<BYTE> rd;
        keysRaw = RawWalk(Hive, Path.c_str(), rn, rd);
        bestRaw = std::min(bestRaw, Seconds(t0));

        t0 = std::chrono::steady_clock::now();
        std::vector<char16_t> n;
        std::vector<std::uint8_t> d;
        if (auto key = Win32Registry().OpenRead(root, keyPath)) keysPlain = PlainWalk(*key, n, d);
        bestPlain = std::min(bestPlain, Seconds(t0));

        // A fresh host each round makes pauses cover a single walk.
        TBenchHost host;
        t0 = std::chrono::steady_clock::now();
        keysWorker = WalkWithWorker(Win32Registry(), Unit, host);
        bestWorker = std::min(bestWorker, Seconds(t0));
        pauses = host.FixedPauseMs;
    }
    std::printf("%s\n", Label);
    std::printf("  plain Win32 loop:      %8llu keys  %8.3f s  %10.0f keys/s\n",
                static_cast<unsigned long long>(keysRaw), bestRaw, keysRaw / bestRaw);
    std::printf("  plain loop, interface: %8llu keys  %8.3f s  %10.0f keys/s\n",
                static_cast<unsigned long long>(keysPlain), bestPlain, keysPlain / bestPlain);
    std::printf(
        "  registry walker:       %8llu keys  %8.3f s  %10.0f keys/s  (+ %llu ms fixed pauses, not slept)\n",
        static_cast<unsigned long long>(keysWorker), bestWorker, keysWorker / bestWorker,
        static_cast<unsigned long long>(pauses));
    // A value above 1 means the walker is slower. For example, 2.0 s against 0.5 s prints 4.00.
    std::printf("  ratio walker / plain Win32 loop: %.2f\n", bestWorker / bestRaw);
    // The raw loop's key count is the one later used for the command-line program's keys per
    // second.
    Keys = keysRaw;
    return bestRaw;
}

// Wall time of one kwensa-cli.exe run (beside this program) with this argument text; < 0 on failure.
double CliSeconds(const std::wstring& Args) {
    wchar_t self[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring dir(self, n);
    // Keeps everything up to and including the last backslash, so the program name can be appended
    // directly.
    dir.resize(dir.find_last_of(L'\\') + 1);
    std::wstring cmd = L"\"" + dir + L"kwensa-cli.exe\" " + Args;
    // The NUL handle is made inheritable, and CreateProcessW is called with handle inheritance on,
    // so the child can write its output there.
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE nul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0,
                             nullptr);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = nul;
    si.hStdError = nul;
    PROCESS_INFORMATION pi{};
    auto t0 = std::chrono::steady_clock::now();
    // CreateProcessW may modify the command-line buffer it is given, so it receives the string's
    // writable data rather than a constant.
    BOOL ok = CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    double secs = -1;
    if (ok) {
        // The timing covers process start, the whole run and exit. The exit code is not checked,
        // so -1 means only that the process did not start.
        WaitForSingleObject(pi.hProcess, INFINITE);
        secs = Seconds(t0);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
    CloseHandle(nul);
    return secs;
}

// The program on the same keys: best of Rounds, with the run on an empty key as its fixed part
// (the walkers' pauses, the session's timers, process start).
void MeasureCli(const char* Label, const std::wstring& From, std::uint64_t Keys, double PlainSeconds,
                double FixedSeconds, int Rounds) {
    double best = 1e9;
    for (int r = 0; r < Rounds; ++r) {
        double s = CliSeconds(L"\"zzkwnomatchqq\" /KE /timeout:3600 /From:" + From);
        if (s >= 0) best = std::min(best, s);
    }
    // Subtracts the empty-key run and keeps at least 1e-9 s, so keys/s never divides by zero or by
    // a negative number. For example, 3.2 s in all with 1.1 s fixed leaves 2.1 s of walking.
    double work = std::max(best - FixedSeconds, 1e-9);
    std::printf("%s\n  kwensa-cli.exe: %.3f s in all, %.3f s fixed, %.3f s walking: %.0f keys/s;"
                " ratio to the plain Win32 loop %.2f (%.2f with the fixed part)\n",
                Label, best, FixedSeconds, work, Keys / work, work / PlainSeconds, best / PlainSeconds);
}

// About 100,000 keys and values: 4 levels of 10 subkeys (11,110 keys), 8 values in each key.
bool BuildTree(HKEY Parent, int Level) {
    // Level picks the name prefix, so keys are named a0–a9, then b0–b9 under each of them, down to
    // level 3. That gives 10+100+1,000+10,000 = 11,110 keys with 8 values each, 88,880 values in
    // all.
    static const wchar_t* const kinds[] = {L"a", L"b", L"c", L"d"};
    const wchar_t text[] = L"some text value for the walk";
    const DWORD number = 12345;
    const BYTE bin[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    for (int i = 0; i < 10; ++i) {
        std::wstring name = kinds[Level] + std::to_wstring(i);
        HKEY k;
        if (RegCreateKeyExW(Parent, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr,
                            &k, nullptr) != ERROR_SUCCESS)
            return false;
        for (int v = 0; v < 8; ++v) {
            std::wstring vn = L"value" + std::to_wstring(v);
            // Values 0, 3 and 6 are strings, 1, 4 and 7 are DWORDs, and 2 and 5 are binary. sizeof
            // text is in bytes and includes the terminating null.
            if (v % 3 == 0)
                RegSetValueExW(k, vn.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
            else if (v % 3 == 1)
                RegSetValueExW(k, vn.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                               sizeof number);
            else
                RegSetValueExW(k, vn.c_str(), 0, REG_BINARY, bin, sizeof bin);
        }
        // Level 3 is the last level, and the short-circuit stops the recursion there. A failure
        // deeper down propagates up after this key is closed.
        bool ok = Level + 1 >= 4 || BuildTree(k, Level + 1);
        RegCloseKey(k);
        if (!ok) return false;
    }
    return true;
}

} // namespace

int wmain() {
    // Putting the process id in the key name keeps two runs at the same time from sharing keys.
    const std::wstring name = L"KwensaRegBench_" + std::to_wstring(GetCurrentProcessId());
    const std::wstring path = L"Software\\" + name;
    // This sibling key stays empty. A run of the program on it measures the program's fixed cost.
    const std::wstring emptyPath = path + L"_empty";
    HKEY root, empty;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY,
                        nullptr, &root, nullptr) != ERROR_SUCCESS ||
        RegCreateKeyExW(HKEY_CURRENT_USER, emptyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY,
                        nullptr, &empty, nullptr) != ERROR_SUCCESS) {
        std::puts("cannot create the benchmark keys");
        return 1;
    }
    RegCloseKey(empty);
    auto t0 = std::chrono::steady_clock::now();
    bool built = BuildTree(root, 0);
    RegCloseKey(root);
    std::printf("generated tree: %s in %.1f s\n", built ? "ok" : "FAILED", Seconds(t0));
    // The program counts as present if a --help run starts.
    const bool withCli = CliSeconds(L"--help") >= 0;
    double fixed = 0;
    if (withCli) {
        // The fixed part is the best of three runs on the empty key.
        fixed = 1e9;
        for (int r = 0; r < 3; ++r)
            fixed =
                std::min(fixed, CliSeconds(L"\"zzkwnomatchqq\" /KE /From:HKEY_CURRENT_USER\\" + emptyPath));
    }
    int status = 0;
    std::uint64_t keys = 0;
    if (built) {
        // The walker is given its unit as lower-case text with a trailing backslash, naming the
        // same generated key that the Win32 loops open.
        std::u16string unit =
            u"hkey_current_user\\software\\" + std::u16string(name.begin(), name.end()) + u"\\";
        double plain = Measure("HKEY_CURRENT_USER\\Software\\<generated, 11,111 keys, 88,880 values>",
                               HKEY_CURRENT_USER, path, unit, 3, keys);
        if (withCli)
            MeasureCli("HKEY_CURRENT_USER\\Software\\<generated>", L"HKEY_CURRENT_USER\\" + path, keys, plain,
                       fixed, 3);
    } else {
        status = 1;
    }
    // Both generated keys are deleted whether or not the tree was built, and before the
    // HKEY_LOCAL_MACHINE measurement.
    RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());
    RegDeleteTreeW(HKEY_CURRENT_USER, emptyPath.c_str());
    // This measurement runs even when generation failed. status reflects only the generated tree.
    double plain = Measure("HKEY_LOCAL_MACHINE\\Software", HKEY_LOCAL_MACHINE, L"Software",
                           u"hkey_local_machine\\software\\", 3, keys);
    // The program splits this start path into several units walked at once.
    if (withCli)
        MeasureCli("HKEY_LOCAL_MACHINE\\Software", L"HKEY_LOCAL_MACHINE\\Software", keys, plain, fixed, 3);
    return status;
}

#else

#include "../tests/support/MemoryRegistry.h"

#include <benchmark/benchmark.h>

namespace {

// The in-memory registry is allocated on the heap and never deleted, so it lives until exit. It
// has the same shape as BuildTree: 11,110 keys under Software\Bench with 8 values each.
TMemoryRegistry& Tree() {
    static TMemoryRegistry* reg = [] {
        auto* r = new TMemoryRegistry;
        std::u16string kinds = u"abcd";
        std::function<void(const std::u16string&, int)> build = [&](const std::u16string& path, int level) {
            for (int i = 0; i < 10; ++i) {
                std::u16string sub = path + u"\\" + kinds[level] + static_cast<char16_t>(u'0' + i);
                for (int v = 0; v < 8; ++v) {
                    std::u16string vn = u"value" + std::u16string(1, static_cast<char16_t>(u'0' + v));
                    if (v % 3 == 0)
                        r->SetString(TRegRoot::rrCurrentUser, sub, vn, u"some text value for the walk");
                    else if (v % 3 == 1)
                        r->SetDword(TRegRoot::rrCurrentUser, sub, vn, 12345);
                    else
                        r->SetValue(TRegRoot::rrCurrentUser, sub, vn, rdtBinary,
                                    std::vector<std::uint8_t>(16, 7));
                }
                if (level + 1 < 4) build(sub, level + 1);
            }
        };
        build(u"Software\\Bench", 0);
        return r;
    }();
    return *reg;
}

// Each iteration gets a fresh host. The key count of the last walk is used as the per-iteration
// work for keys/s.
void BM_RegistryWalker(benchmark::State& State) {
    std::uint64_t keys = 0;
    for (auto _ : State) {
        TBenchHost host;
        keys = WalkWithWorker(Tree(), u"hkey_current_user\\software\\bench\\", host);
    }
    State.counters["keys/s"] =
        benchmark::Counter(static_cast<double>(keys), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RegistryWalker)->Unit(benchmark::kMillisecond);

void BM_PlainRegistryLoop(benchmark::State& State) {
    std::uint64_t keys = 0;
    for (auto _ : State) {
        // The buffers are created inside the timed loop, so their growth is timed just as in
        // Measure.
        std::vector<char16_t> n;
        std::vector<std::uint8_t> d;
        auto key = Tree().OpenRead(TRegRoot::rrCurrentUser, u"Software\\Bench");
        keys = PlainWalk(*key, n, d);
    }
    State.counters["keys/s"] =
        benchmark::Counter(static_cast<double>(keys), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PlainRegistryLoop)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

#endif
