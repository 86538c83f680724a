// kwensa-cli.exe ends only after its workers have: a worker held up far longer than any fixed wait
// (here: suspended from outside while the search's time limit passes) must neither be abandoned
// while it still uses the program's message loop nor keep the program from finishing cleanly
// once it goes on.
#include "../support/ChildProcess.h"
#include "CliRun.h"

#include <windows.h>

#include <tlhelp32.h> // needs windows.h first

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using kw::test::CliPath;
using kw::test::Contains;

struct THandle {
    HANDLE H = nullptr;
    ~THandle() {
        if (H && H != INVALID_HANDLE_VALUE) ::CloseHandle(H);
    }
};

std::string ReadAll(const std::wstring& Path) {
    std::ifstream f(std::filesystem::path(Path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Every thread of the process but its first one, suspended; the caller resumes them.
std::vector<HANDLE> SuspendAllButMain(DWORD Pid, DWORD MainTid) {
    std::vector<HANDLE> held;
    THandle snap{::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0)};
    THREADENTRY32 te{};
    te.dwSize = sizeof(te);
    for (BOOL ok = ::Thread32First(snap.H, &te); ok; ok = ::Thread32Next(snap.H, &te)) {
        if (te.th32OwnerProcessID != Pid || te.th32ThreadID == MainTid) continue;
        HANDLE t = ::OpenThread(THREAD_SUSPEND_RESUME, FALSE, te.th32ThreadID);
        if (!t) continue;
        if (::SuspendThread(t) == static_cast<DWORD>(-1)) {
            ::CloseHandle(t);
            continue;
        }
        held.push_back(t);
    }
    return held;
}

TEST(CliBlockedWorker, ProgramWaitsForAWorkerHeldPastTheTimeLimitAndThenEndsCleanly) {
    wchar_t tmp[MAX_PATH + 1];
    ::GetTempPathW(MAX_PATH, tmp);
    const std::wstring root =
        std::wstring(tmp) + L"kw_blocked_" + std::to_wstring(::GetCurrentProcessId()) + L"\\";
    std::filesystem::create_directories(root + L"tree\\sub");
    for (int i = 0; i < 20; ++i)
        std::ofstream(std::filesystem::path(root + L"tree\\sub\\alpha" + std::to_wstring(i) + L".txt"))
            << "x";
    const std::wstring outPath = root + L"out.txt", errPath = root + L"err.txt";

    SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
    THandle out{::CreateFileW(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                              CREATE_ALWAYS, 0, nullptr)};
    THandle err{::CreateFileW(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                              CREATE_ALWAYS, 0, nullptr)};
    ASSERT_NE(out.H, INVALID_HANDLE_VALUE);
    ASSERT_NE(err.H, INVALID_HANDLE_VALUE);

    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nullptr;
    si.hStdOutput = out.H;
    si.hStdError = err.H;
    PROCESS_INFORMATION pi{};
    std::wstring cmd = L"\"" + CliPath() + L"\" \"alpha\" /F /timeout:1 /From:" + root + L"tree";
    ASSERT_TRUE(::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                 nullptr, &si, &pi));
    THandle process{pi.hProcess}, mainThread{pi.hThread};

    // The worker announces its folder before its opening pause: from then on it is alive.
    bool started = false;
    for (int i = 0; i < 400 && !started; ++i) {
        started = Contains(ReadAll(errPath) + ReadAll(outPath), "Starting to search");
        if (!started) ::Sleep(25);
    }
    ASSERT_TRUE(started) << ReadAll(outPath) << ReadAll(errPath);
    std::vector<HANDLE> held = SuspendAllButMain(pi.dwProcessId, pi.dwThreadId);
    ASSERT_FALSE(held.empty());

    // The time limit passes at one second; the old program gave its workers five more.
    const DWORD during = ::WaitForSingleObject(process.H, 7000);
    for (HANDLE t : held) {
        ::ResumeThread(t);
        ::CloseHandle(t);
    }
    EXPECT_EQ(during, static_cast<DWORD>(WAIT_TIMEOUT)) << "the program ended while its worker was held";

    ASSERT_EQ(::WaitForSingleObject(process.H, 60000), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD code = 0;
    ::GetExitCodeProcess(process.H, &code);
    const std::string text = ReadAll(outPath) + ReadAll(errPath);
    // The status of a search ended by its time limit, not an exception code.
    EXPECT_EQ(code, 3u) << text;
    EXPECT_TRUE(Contains(text, "Maximum search time reached. Stopping search ...")) << text;

    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

} // namespace
