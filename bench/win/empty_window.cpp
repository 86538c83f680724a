// The floor under kwensa.exe's start-up time: a program built and linked the same way (static C++
// runtime, the same manifest) that only registers a class, shows one painted window and exits.
// What it needs is what Wine needs to start any windowed program on this machine; what kwensa.exe
// needs beyond that is ours. Run by scripts/bench-window.sh, which prints both.
//
//   kw_bench_empty_window.exe <file>   writes the milliseconds from process creation to the end of
//                                      the first paint into <file>
#include <windows.h>

#include <cstdio>

namespace {

double MsSinceProcessStart() {
    FILETIME created, exited, kernel, user, now;
    ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
    ::GetSystemTimePreciseAsFileTime(&now);
    const auto ticks = [](const FILETIME& F) {
        return (static_cast<unsigned long long>(F.dwHighDateTime) << 32) | F.dwLowDateTime;
    };
    return static_cast<double>(ticks(now) - ticks(created)) / 10000.0;
}

LRESULT CALLBACK Proc(HWND W, UINT M, WPARAM WP, LPARAM LP) {
    if (M == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(W, &ps);
        ::FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        ::TextOutW(dc, 10, 10, L"Kwensa", 6);
        ::EndPaint(W, &ps);
        return 0;
    }
    return ::DefWindowProcW(W, M, WP, LP);
}

} // namespace

int WINAPI wWinMain(HINSTANCE Instance, HINSTANCE, PWSTR CmdLine, int) {
    ::SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = Proc;
    wc.hInstance = Instance;
    wc.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // the arrow
    wc.lpszClassName = L"KwensaFloor";
    ::RegisterClassExW(&wc);
    HWND w = ::CreateWindowExW(0, L"KwensaFloor", L"Kwensa", WS_POPUP | WS_THICKFRAME, 100, 100, 1000, 800,
                               nullptr, nullptr, Instance, nullptr);
    ::ShowWindow(w, SW_SHOW);
    ::UpdateWindow(w);
    const double ms = MsSinceProcessStart();
    if (CmdLine && *CmdLine) {
        if (FILE* f = _wfopen(CmdLine, L"w")) {
            std::fprintf(f, "%.1f\n", ms);
            std::fclose(f);
        }
    }
    ::DestroyWindow(w);
    return 0;
}
