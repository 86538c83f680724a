// Runs a program with an exact command line and collects its standard output and error.
//
// The run ends when the program exits, not when its pipes reach end of file: under Wine a
// background process that the child happens to start (services, the desktop) inherits the pipes
// and keeps them open long after the child is gone, so waiting for end of file can wait forever.
#pragma once

#include <windows.h>

#include <string>

namespace kw::test {

struct TChildRun {
    bool Started = false;
    bool TimedOut = false;  // killed after the time limit; Out and Err hold what came before
    DWORD Exit = 0xFFFFFFFF;
    std::string Out, Err;
};

namespace detail {

class TInheritedPipe {
public:
    TInheritedPipe() {
        SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
        if (::CreatePipe(&Read, &Write, &sa, 1 << 16)) ::SetHandleInformation(Read, HANDLE_FLAG_INHERIT, 0);
    }
    ~TInheritedPipe() {
        CloseWrite();
        if (Read) ::CloseHandle(Read);
    }
    TInheritedPipe(const TInheritedPipe&) = delete;
    TInheritedPipe& operator=(const TInheritedPipe&) = delete;
    void CloseWrite() {
        if (Write) ::CloseHandle(Write);
        Write = nullptr;
    }
    // Appends whatever is waiting without blocking; false once the pipe is closed on both sides.
    bool Drain(std::string& Into) {
        if (!Open) return false;
        for (;;) {
            DWORD avail = 0;
            if (!::PeekNamedPipe(Read, nullptr, 0, nullptr, &avail, nullptr)) return Open = false;
            if (avail == 0) return true;
            char buf[8192];
            DWORD got = 0;
            if (!::ReadFile(Read, buf, avail < sizeof(buf) ? avail : sizeof(buf), &got, nullptr) || got == 0)
                return Open = false;
            Into.append(buf, got);
        }
    }
    HANDLE Read = nullptr, Write = nullptr;
    bool Open = true;
};

}  // namespace detail

inline TChildRun RunChildOnce(std::wstring CommandLine, DWORD TimeoutMs) {
    TChildRun run;
    detail::TInheritedPipe out, err;
    SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
    // The child gets an empty input of its own rather than whatever the test runner was given.
    HANDLE nul = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nul;
    si.hStdOutput = out.Write;
    si.hStdError = err.Write;
    PROCESS_INFORMATION pi{};
    run.Started = out.Read && err.Read &&
                  ::CreateProcessW(nullptr, CommandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    out.CloseWrite();
    err.CloseWrite();
    if (nul != INVALID_HANDLE_VALUE) ::CloseHandle(nul);
    if (!run.Started) return run;

    const ULONGLONG deadline = ::GetTickCount64() + TimeoutMs;
    for (;;) {
        const bool open = out.Drain(run.Out) | err.Drain(run.Err);
        const ULONGLONG now = ::GetTickCount64();
        const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
        if (::WaitForSingleObject(pi.hProcess, open ? (left < 5 ? left : 5) : left) == WAIT_OBJECT_0) break;
        if (left == 0 || !open) {
            run.TimedOut = true;
            ::TerminateProcess(pi.hProcess, 999);
            ::WaitForSingleObject(pi.hProcess, 5000);
            break;
        }
    }
    // Everything the child wrote before it ended is already in the pipes.
    out.Drain(run.Out);
    err.Drain(run.Err);
    ::GetExitCodeProcess(pi.hProcess, &run.Exit);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return run;
}

// Under a loaded Wine a process now and then fails to start at all; that says nothing about the
// program under test, so the start is tried again before the run counts as failed.
inline TChildRun RunChild(std::wstring CommandLine, DWORD TimeoutMs = 60000) {
    TChildRun run;
    for (int attempt = 0; attempt < 3; ++attempt) {
        run = RunChildOnce(CommandLine, TimeoutMs);
        if (run.Started) break;
        ::Sleep(500);
    }
    return run;
}

}  // namespace kw::test
