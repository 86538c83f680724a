// kwensa.exe: the window program. One instance at a time; the command line is processed after the
// window is shown. "--screenshots <folder>" writes a picture of every page in both schemes and
// exits (used by scripts/screenshots.sh); "--first-paint <file>" writes the milliseconds from
// process creation to the end of the window's first paint into the file and exits (used by
// scripts/bench-window.sh).
#include "i18n/Translation.h"
#include "platform/win32/AppEnvironment.h"
#include "platform/win32/ProgramStart.h"
#include "platform/win32/Win32SearchHost.h"
#include "search/CommandLine.h"
#include "ui/AppServices.h"
#include "ui/Controls.h"
#include "ui/MainWindow.h"
#include "ui/ResultsPageShots.h"

#include <objbase.h>
#include <shellapi.h>
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::wstring TakeSwitch(std::wstring& CmdLine, const std::wstring& Name) {
    const auto p = CmdLine.find(Name);
    if (p == std::wstring::npos) return {};
    std::size_t start = p + Name.size();
    while (start < CmdLine.size() && CmdLine[start] == L' ')
        ++start;
    std::size_t end;
    std::wstring value;
    if (start < CmdLine.size() && CmdLine[start] == L'"') {
        end = CmdLine.find(L'"', start + 1);
        if (end == std::wstring::npos) end = CmdLine.size();
        value = CmdLine.substr(start + 1, end - start - 1);
        if (end < CmdLine.size()) ++end;
    } else {
        end = CmdLine.find(L' ', start);
        if (end == std::wstring::npos) end = CmdLine.size();
        value = CmdLine.substr(start, end - start);
    }
    CmdLine.erase(p, end - p);
    return value;
}

int Screenshots(kw::ui::TMainForm& Form, const std::wstring& Folder, const std::wstring& Tag) {
    using namespace kw::ui;
    static constexpr const wchar_t* names[pgCount] = {L"results", L"search",   L"saved", L"ignore",
                                                      L"log",     L"settings", L"about"};
    int failures = 0;
    ::CreateDirectoryW(Folder.c_str(), nullptr);
    auto shootPages = [&](const std::wstring& Kind) {
        for (int p = 0; p < pgCount; ++p) {
            Form.ShowPage(static_cast<TPageIndex>(p));
            for (int i = 0; i < 5; ++i) {
                Form.ProcessMessages();
                ::Sleep(30);
            }
            if (!Form.SaveScreenshot(Folder + L"\\" + Tag + L"-" + Kind + L"-" + names[p] + L".png"))
                ++failures;
            // The foot of the longest page too, scrolled into view by the wheel, where a long
            // language would run out of room first.
            if (Kind == L"min" && p == pgSettings) {
                const short down = -120 * 100; // a hundred notches: past any page's end
                ::SendMessageW(static_cast<HWND>(Form.Handle()), WM_MOUSEWHEEL,
                               MAKEWPARAM(0, static_cast<WORD>(down)), 0);
                Form.ProcessMessages();
                if (!Form.SaveScreenshot(Folder + L"\\" + Tag + L"-min-settings-end.png")) ++failures;
            }
        }
    };
    for (int scheme : {3, 2}) {
        Form.SetColorMode(scheme);
        shootPages(scheme == 2 ? L"dark" : L"light");
    }
    // States a page shows only after the user did something: the Settings page with a changed
    // option (its save and restore buttons), and the Search page with two terms, AND logic and a
    // natural-search option (their tips). Clicked as the user would, and clicked back.
    auto click = [&](std::string_view Key) {
        HWND c = static_cast<HWND>(Form.ControlHandle(Key));
        if (!c) return;
        ::SendMessageW(c, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        ::SendMessageW(c, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
        Form.ProcessMessages();
    };
    auto shootState = [&](TPageIndex Page, const wchar_t* Name) {
        Form.ShowPage(Page);
        for (int i = 0; i < 5; ++i) {
            Form.ProcessMessages();
            ::Sleep(30);
        }
        if (!Form.SaveScreenshot(Folder + L"\\" + Tag + L"-light-" + Name + L".png")) ++failures;
    };
    Form.SetColorMode(3);
    Form.ShowPage(pgSettings);
    click("Kwensa.options-hide-counts");
    shootState(pgSettings, L"settings-changed");
    click("Kwensa.options-hide-counts");
    Form.ShowPage(pgSearch);
    Form.SetSearchText(u"report\r\nsummary");
    Form.UI_Responsive();
    click("Kwensa.search-logic-and");
    click("Kwensa.natural-derived");
    shootState(pgSearch, L"search-tips");
    Form.ResetClick();
    failures += SaveResultsPageScreenshots(Form, Folder, Tag);
    // The smallest size the window allows: nothing may be cut off there either.
    HWND w = static_cast<HWND>(Form.Handle());
    MINMAXINFO mm{};
    ::SendMessageW(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
    ::SetWindowPos(w, nullptr, 0, 0, mm.ptMinTrackSize.x, mm.ptMinTrackSize.y, SWP_NOZORDER | SWP_NOMOVE);
    Form.SetColorMode(3);
    shootPages(L"min");
    return failures == 0 ? 0 : 1;
}

double MsSinceProcessStart() {
    FILETIME created, exited, kernel, user, now;
    ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
    ::GetSystemTimePreciseAsFileTime(&now);
    const auto ticks = [](const FILETIME& F) {
        return (static_cast<unsigned long long>(F.dwHighDateTime) << 32) | F.dwLowDateTime;
    };
    return static_cast<double>(ticks(now) - ticks(created)) / 10000.0;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    ::SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::wstring cmd = ::GetCommandLineW();
    const std::wstring shots = TakeSwitch(cmd, L"--screenshots");
    const std::wstring tag = TakeSwitch(cmd, L"--tag");
    const std::wstring language = TakeSwitch(cmd, L"--language");
    const std::wstring firstPaint = TakeSwitch(cmd, L"--first-paint");

    // The picture runs share nothing with a running copy: they neither wait for one nor write
    // settings, and nobody is there to read a message box.
    const bool pictureRun = !shots.empty() || !firstPaint.empty();
    kw::ui::TAppServices services;
    if (!pictureRun) {
        if (!kw::CheckSingleInstance(u"kwensa1.6", false)) return 0;
        if (!kw::CheckSingleInstance(u"kwensa_1.6", false)) return 0;
    } else {
        services.SetReadOnly(true);
    }
    kw::StartProgram(services.File());
    services.InitTranslations();
    kw::TWin32SearchHost host(services.File());
    host.SetReadOnly(pictureRun);

    kw::ui::TGdiPlus gdiplus;
    int status = 0;
    {
        kw::ui::TMainForm form(services.Services(), host);
        if (!form.Create(true)) {
            if (!pictureRun)
                kw::ShowStartError(kw::Translate(u"Error: The program's window could not be created.",
                                                 "Kwensa.error-window-create"));
            return 1;
        }
        if (!firstPaint.empty()) {
            const double ms = MsSinceProcessStart();
            if (FILE* f = _wfopen(firstPaint.c_str(), L"w")) {
                std::fprintf(f, "%.1f\n", ms);
                std::fclose(f);
            }
            form.Close();
            return 0;
        }
        if (!language.empty()) form.SetLanguage(std::u16string(language.begin(), language.end()));
        if (!shots.empty()) {
            status = Screenshots(form, shots, tag.empty() ? L"en-96" : tag);
            form.Close();
        } else {
            // The program path leads the line; a shortcut gives nothing else, and that is no search.
            form.ProcessCommandLine(kw::ProgramArguments(std::u16string(cmd.begin(), cmd.end())));
            status = form.Run();
        }
        // The settings are saved; workers that did not stop within the close wait end with the
        // process rather than outlive the session they use.
        if (form.WorkersRunning()) ::ExitProcess(static_cast<UINT>(status));
    }
    ::CoUninitialize();
    return status;
}
