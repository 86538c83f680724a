// kwensa.exe as a whole program: the window appears, and a second start exits at once while the
// first one runs.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

std::wstring WindowExe() {
    std::wstring p = L"Z:";
    for (char c : std::string(KW_BINARY_DIR))
        p += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    return p + L"\\kwensa.exe";
}

struct TProcess {
    PROCESS_INFORMATION Info{};
    bool Start(const std::wstring& Args) {
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        std::wstring cmd = L"\"" + WindowExe() + L"\" " + Args;
        return ::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                                &Info) != 0;
    }
    ~TProcess() {
        if (Info.hProcess) {
            if (::WaitForSingleObject(Info.hProcess, 0) == WAIT_TIMEOUT) ::TerminateProcess(Info.hProcess, 1);
            ::CloseHandle(Info.hProcess);
            ::CloseHandle(Info.hThread);
        }
    }
};

HWND FindMainWindow(DWORD Pid, int WaitMs) {
    for (int waited = 0; waited < WaitMs; waited += 100) {
        HWND w = nullptr;
        while ((w = ::FindWindowExW(nullptr, w, L"KwensaMainWindow", nullptr)) != nullptr) {
            DWORD pid = 0;
            ::GetWindowThreadProcessId(w, &pid);
            if (pid == Pid && ::IsWindowVisible(w)) return w;
        }
        ::Sleep(100);
    }
    return nullptr;
}

TEST(WindowProgram, SecondInstanceExitsAtOnceAndTheFirstClosesCleanly) {
    TProcess first;
    ASSERT_TRUE(first.Start(L""));
    HWND w = FindMainWindow(first.Info.dwProcessId, 20000);
    ASSERT_NE(w, nullptr) << "the window did not appear";

    TProcess second;
    ASSERT_TRUE(second.Start(L""));
    EXPECT_EQ(::WaitForSingleObject(second.Info.hProcess, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(::WaitForSingleObject(first.Info.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));

    ::PostMessageW(w, WM_CLOSE, 0, 0);
    ASSERT_EQ(::WaitForSingleObject(first.Info.hProcess, 15000), WAIT_OBJECT_0);
    DWORD code = 1;
    ::GetExitCodeProcess(first.Info.hProcess, &code);
    EXPECT_EQ(code, 0u);
}

// A figure for the report, not a test (run by hand with --gtest_also_run_disabled_tests): the
// time from process start until the window is shown. The window paints itself before it is made
// visible returns (UpdateWindow right after ShowWindow), so this is the time to the first paint.
TEST(WindowProgram, DISABLED_StartToFirstPaint) {
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        TProcess p;
        ASSERT_TRUE(p.Start(L""));
        HWND w = nullptr;
        while (!w && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
            HWND c = nullptr;
            while ((c = ::FindWindowExW(nullptr, c, L"KwensaMainWindow", nullptr)) != nullptr) {
                DWORD pid = 0;
                ::GetWindowThreadProcessId(c, &pid);
                if (pid == p.Info.dwProcessId && ::IsWindowVisible(c)) w = c;
            }
            if (!w) ::Sleep(2);
        }
        ASSERT_NE(w, nullptr);
        std::printf(
            "start to first paint: %.0f ms\n",
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        ::PostMessageW(w, WM_CLOSE, 0, 0);
        ::WaitForSingleObject(p.Info.hProcess, 15000);
    }
}

} // namespace
