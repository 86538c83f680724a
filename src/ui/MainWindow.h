// The main window: borderless frame with its own title bar, seven tabs and pages, the bottom bar
// with Start and Stop, the colour schemes, placement, keyboard and mouse wheel. The search itself
// is TSearchSession's; this window binds its controls to the session's form.
#pragma once

#include "search/SearchSession.h"
#include "ui/UiServices.h"
#include "ui/model/Visibility.h"

#include <memory>
#include <string>
#include <string_view>

namespace kw {
class TWin32SearchHost;
}

namespace kw::ui {

class TResultsPage;

class TMainForm {
public:
    // Every service must be given; the session is built over Host, which outlives the window.
    TMainForm(TUiServices Services, TWin32SearchHost& Host);
    ~TMainForm();
    TMainForm(const TMainForm&) = delete;
    TMainForm& operator=(const TMainForm&) = delete;

    // FormCreate and FormShow; false when the window could not be made.
    bool Create(bool Show = true);
    // The window handle as an opaque pointer (HWND).
    void* Handle() const;
    // Runs the message loop until the window closes; returns the exit code.
    int Run();
    // Handles pending messages the way the loop does (key preview included).
    void ProcessMessages();
    // The command line of the after-show step: fills the form, maybe starts.
    void ProcessCommandLine(std::u16string_view CmdLine);

    TSearchSession& Session();
    // The window's controls copied into the session's form, and back.
    void ControlsToForm();
    void FormToControls();

    // Page switching (btnTopResultsClick by page).
    void ShowPage(TPageIndex Page);
    TPageIndex ActivePage() const;
    bool PageVisible(TPageIndex Page) const;
    bool TabVisible(TPageIndex Page) const;
    std::u16string TabCaption(TPageIndex Page) const;
    // The tab button's window (HWND), for tests that click it.
    void* TabHandle(TPageIndex Page) const;
    // The window (HWND) of the control whose caption has this translation key (or, for a caption
    // without one, this text), for tests that click it; null when there is none.
    void* ControlHandle(std::string_view Key) const;

    // What a double click in the results list does, as chosen on the Settings page.
    TDblClickChoice DoubleClickMode() const;
    // Whether the system's frame is in effect (instead of the window's own title bar).
    bool StandardFrame() const;

    // The footer label and the About page's website and forum links (HWND), for tests that click
    // them.
    void* FooterHandle() const;
    std::u16string FooterText() const;
    void* AboutLinkHandle(bool Forum) const;

    // The key-release handler; modifiers as given (the loop reads them from the keyboard).
    void KeyUp(int Key, bool Ctrl, bool Shift, bool Alt);
    void StartClick();
    void StopClick();
    void ResetClick();

    // 1 system, 2 always dark, 3 never dark.
    void SetColorMode(int Mode);
    bool DarkMode() const;
    // Switches the language through the language source and translates the window.
    bool SetLanguage(const std::u16string& Id);
    void UI_Translate();
    void UI_Responsive();
    // Simulates a DPI change to Dpi (as WM_DPICHANGED does).
    void SetDpi(int Dpi);

    // Text of the search-terms memo (tests).
    void SetSearchText(std::u16string_view Text);
    void SetSourcesText(std::u16string_view Text);
    std::u16string LogText() const;
    int ResultCount() const;
    // The Results page (tests drive its filter bar, menu and export).
    TResultsPage& ResultsPage();

    // Writes what the window shows now as a PNG file; the window must be on screen. FromScreen
    // copies the screen instead of the window, with the pop-ups over it (an open menu).
    bool SaveScreenshot(const std::wstring& Path, bool FromScreen = false);
    // Closes the way the title bar's X does: stops a running search within a bounded wait.
    void Close();
    bool Closed() const;
    // Whether search workers still run (after Close: they outlived its bounded wait, and the
    // program must end without destroying the window, whose session they use).
    bool WorkersRunning() const;

    struct TImpl;

private:
    std::unique_ptr<TImpl> FImpl;
};

} // namespace kw::ui
