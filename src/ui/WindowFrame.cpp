// The main window's frame, placement, scheme and scaling.
#include "ui/WindowFrame.h"

#include "platform/win32/WideText.h"
#include "search/SearchTexts.h"

#include <windows.h>

#include <dwmapi.h>

#include <optional>

namespace kw::ui {

// Only creates the title panel and its buttons; Layout places them. The maximise button toggles
// between maximised and restored, and close goes through FHooks.Close rather than closing the
// window directly.
void TWindowFrame::Build(TPageBuilder& Builder) {
    pnlTitle = &Builder.Ctl<TColorPanel>(FWindow, 0);
    btnMainMenu = &Builder.Ctl<TMenuButton>(*pnlTitle, 0);
    btnMainMenu->OnClick = [this] { ShowMenu(); };
    btnWinMin = &Builder.Make<TCaptionButton>(*pnlTitle, 0, FTheme, btMinimize);
    btnWinMax = &Builder.Make<TCaptionButton>(*pnlTitle, 0, FTheme, btMaximize);
    btnWinClose = &Builder.Make<TCaptionButton>(*pnlTitle, 0, FTheme, btClose);
    btnWinMin->OnClick = [this] { ::ShowWindow(FWindow.Handle(), SW_MINIMIZE); };
    btnWinMax->OnClick = [this] {
        ::ShowWindow(FWindow.Handle(), ::IsZoomed(FWindow.Handle()) ? SW_RESTORE : SW_MAXIMIZE);
    };
    btnWinClose->OnClick = [this] { FHooks.Close(); };
    pnlTitle->SetText(u"Kwensa", "");
    pnlTitle->TextAlignment = taLeft;
}

// The border is 0 when the window is maximised or uses the standard frame. Otherwise its width
// comes from AppBorderWidth of the primary screen's width.
int TWindowFrame::Border() const {
    return ::IsZoomed(FWindow.Handle()) || FStandard ? 0 : AppBorderWidth(::GetSystemMetrics(SM_CXSCREEN));
}

int TWindowFrame::TitleHeight() const {
    return FStandard ? 0 : FTheme.S(34);
}

// The title panel is inset by the border on the left, top and right. The caption buttons are S(46)
// wide and aligned from the right. For example, with inner 1000 and a width of 46, close sits at
// 954, maximise at 908 and minimise at 862. The menu button is a square of the title's height.
void TWindowFrame::Layout() {
    RECT rc;
    ::GetClientRect(FWindow.Handle(), &rc);
    const int b = Border(), titleH = TitleHeight();
    const int inner = rc.right - 2 * b;
    pnlTitle->SetVisible(!FStandard);
    pnlTitle->SetBounds(b, b, inner, titleH);
    btnMainMenu->SetBounds(0, 0, titleH, titleH);
    const int cw = FTheme.S(46);
    btnWinClose->SetBounds(inner - cw, 0, cw, titleH);
    btnWinMax->SetBounds(inner - 2 * cw, 0, cw, titleH);
    btnWinMin->SetBounds(inner - 3 * cw, 0, cw, titleH);
    pnlTitle->TextLeftPadding = titleH / FTheme.S(1) + 4;
}

// Only the frame changes: the window keeps its place, and painting waits until the pages have been
// laid out for the new client area.
void TWindowFrame::Apply(bool Standard) {
    FStandard = Standard;
    HWND wnd = FWindow.Handle();
    // Before the window is first shown there is nothing to hold back or redraw; WM_SETREDRAW would
    // even mark the hidden window visible and have it painted for nothing.
    const bool shown = ::IsWindowVisible(wnd) != FALSE;
    // Redrawing is turned off only for a shown window. The early return below skips turning it
    // back on, so the two calls always pair up.
    if (shown) ::SendMessageW(wnd, WM_SETREDRAW, FALSE, 0);
    LONG_PTR style = ::GetWindowLongPtrW(wnd, GWL_STYLE);
    // Both bits are cleared before one is set, so the style ends with exactly one of WS_POPUP or
    // WS_CAPTION.
    style &= ~static_cast<LONG_PTR>(WS_POPUP | WS_CAPTION);
    style |= FStandard ? WS_CAPTION : WS_POPUP;
    ::SetWindowLongPtrW(wnd, GWL_STYLE, style);
    // Rounded corners where the desktop window manager draws them; elsewhere this does nothing.
    const DWORD corner = FStandard ? 2 /* DWMWCP_ROUND */ : 0 /* DWMWCP_DEFAULT */;
    ::DwmSetWindowAttribute(wnd, 33 /* DWMWA_WINDOW_CORNER_PREFERENCE */, &corner, sizeof(corner));
    ::SetWindowPos(wnd, nullptr, 0, 0, 0, 0,
                   SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // SWP_FRAMECHANGED above makes the system recompute the client area through WM_NCCALCSIZE
    // (handled in HandleMessage), so Relayout sees the new client size.
    FHooks.Relayout();
    if (!shown) return;
    ::SendMessageW(wnd, WM_SETREDRAW, TRUE, 0);
    ::RedrawWindow(wnd, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// Returns true when it handled the message, with Result set. False leaves the message to default
// processing. With the standard frame, only WM_GETMINMAXINFO and caption double-clicks are handled
// here.
bool TWindowFrame::HandleMessage(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam,
                                 std::intptr_t& Result) {
    HWND wnd = FWindow.Handle();
    switch (Msg) {
    // A non-zero WParam means rgrc is valid. Returning 0 with rgrc[0] unchanged keeps the whole
    // window as client area.
    case WM_NCCALCSIZE:
        if (WParam && !FStandard) {
            // The whole window is client area: the frame is drawn by the window itself. A
            // maximised window would overhang the monitor by the sizing border, so it is cut to
            // the work area.
            auto* p = reinterpret_cast<NCCALCSIZE_PARAMS*>(LParam);
            if (::IsZoomed(wnd)) {
                MONITORINFO mi{};
                mi.cbSize = sizeof(mi);
                if (::GetMonitorInfoW(::MonitorFromWindow(wnd, MONITOR_DEFAULTTONEAREST), &mi))
                    p->rgrc[0] = mi.rcWork;
            }
            Result = 0;
            return true;
        }
        return false;
    // The message is answered TRUE without default processing, so the system does not paint its
    // own frame over the self-drawn title on activation changes.
    case WM_NCACTIVATE:
        if (FStandard) return false;
        Result = TRUE;
        return true;
    // Every point the default handler reports as client becomes caption, so the window can be
    // dragged from it. Points within e of an edge become sizing zones, and corners are tested
    // before sides: a point within e of both the top and the left gives HTTOPLEFT, not HTTOP. A
    // maximised window skips the edge tests.
    case WM_NCHITTEST: {
        if (FStandard) return false;
        Result = ::DefWindowProcW(wnd, Msg, WParam, LParam);
        if (Result == HTCLIENT) Result = HTCAPTION;
        if (::IsZoomed(wnd)) return true;
        RECT wr;
        ::GetWindowRect(wnd, &wr);
        // The casts to short keep the coordinates signed, since they are negative on monitors left
        // of or above the primary one.
        const int x = static_cast<short>(LOWORD(LParam)), y = static_cast<short>(HIWORD(LParam));
        const int e = FTheme.S(6);
        const bool l = x - wr.left <= e, r = wr.right - x <= e, t = y - wr.top <= e, bt = wr.bottom - y <= e;
        if (t && l)
            Result = HTTOPLEFT;
        else if (t && r)
            Result = HTTOPRIGHT;
        else if (bt && l)
            Result = HTBOTTOMLEFT;
        else if (bt && r)
            Result = HTBOTTOMRIGHT;
        else if (t)
            Result = HTTOP;
        else if (l)
            Result = HTLEFT;
        else if (bt)
            Result = HTBOTTOM;
        else if (r)
            Result = HTRIGHT;
        return true;
    }
    // Because client points hit-test as caption, a double-click almost anywhere on the window
    // toggles maximised and restored.
    case WM_NCLBUTTONDBLCLK:
        if (WParam == HTCAPTION) {
            ::ShowWindow(wnd, ::IsZoomed(wnd) ? SW_RESTORE : SW_MAXIMIZE);
            return true;
        }
        return false;
    // FMinSize is in device pixels, set by InitPlacement and refreshed by ValidatePlacement.
    case WM_GETMINMAXINFO: {
        auto* mm = reinterpret_cast<MINMAXINFO*>(LParam);
        mm->ptMinTrackSize.x = FMinSize.Width;
        mm->ptMinTrackSize.y = FMinSize.Height;
        return true;
    }
    default:
        return false;
    }
}

void TWindowFrame::SizeChanged() {
    // This may be called before Build has created the buttons. Otherwise it swaps the maximise
    // glyph to match the window's state.
    if (!btnWinMax) return;
    btnWinMax->ButtonType = ::IsZoomed(FWindow.Handle()) ? btRestore : btMaximize;
    btnWinMax->Invalidate();
}

// The callback reaches the vector through the LPARAM and skips any monitor whose info cannot be
// read. Returning TRUE continues the enumeration. Each entry holds the whole monitor, then its
// work area, as left, top, width and height.
std::vector<TMonitor> TWindowFrame::Monitors() const {
    std::vector<TMonitor> mons;
    ::EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR M, HDC, LPRECT, LPARAM P) -> BOOL {
            MONITORINFO mi{};
            mi.cbSize = sizeof(mi);
            if (::GetMonitorInfoW(M, &mi)) {
                auto& v = *reinterpret_cast<std::vector<TMonitor>*>(P);
                const RECT& b = mi.rcMonitor;
                const RECT& w = mi.rcWork;
                v.push_back({{b.left, b.top, b.right - b.left, b.bottom - b.top},
                             {w.left, w.top, w.right - w.left, w.bottom - w.top}});
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&mons));
    return mons;
}

// Works on the primary monitor; the full list is used only to stop when it is empty. Rectangles
// are divided by rate, computed in 96-DPI units and multiplied back. At rate 2, a 3840-pixel-wide
// work area becomes 1920, and an r96 width of 1000 becomes 2000 pixels. The result is then checked
// against all monitors.
void TWindowFrame::InitPlacement(ISettingsSource& Settings) {
    std::vector<TMonitor> mons = Monitors();
    if (mons.empty()) return;
    // The size rules count 96-DPI pixels: at 200 % the same window holds twice the pixels.
    const double rate = PPIRate(FTheme.Dpi());
    HMONITOR hm = ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    ::GetMonitorInfoW(hm, &mi);
    const TRect wa{mi.rcWork.left, mi.rcWork.top, mi.rcWork.right - mi.rcWork.left,
                   mi.rcWork.bottom - mi.rcWork.top};
    const TRect mb{mi.rcMonitor.left, mi.rcMonitor.top, mi.rcMonitor.right - mi.rcMonitor.left,
                   mi.rcMonitor.bottom - mi.rcMonitor.top};
    auto down = [rate](TRect r) {
        return TRect{static_cast<int>(r.Left / rate), static_cast<int>(r.Top / rate),
                     static_cast<int>(r.Width / rate), static_cast<int>(r.Height / rate)};
    };
    const TMonitor m96{down(mb), down(wa)};
    std::optional<TStoredBounds> stored;
    // Both flags default to "0" here, unlike SaveAll's "1" default, so stored bounds are used only
    // when the file explicitly says so.
    if (Settings.Load("SaveSettings", u"0") == u"1" && Settings.Load("SaveWinPos", u"0") == u"1")
        stored =
            StoredBoundsFromTexts(Settings.Load("WindowWidth", u""), Settings.Load("WindowHeight", u""),
                                  Settings.Load("WindowLeft", u""), Settings.Load("WindowTop", u""), rate);
    const TRect r96 = InitialWindowBounds(m96, stored);
    const TSize min96 = MinimumWindowSize(m96.WorkArea.Width, m96.WorkArea.Height);
    FMinSize = {static_cast<int>(min96.Width * rate), static_cast<int>(min96.Height * rate)};
    ::SetWindowPos(FWindow.Handle(), nullptr, static_cast<int>(r96.Left * rate),
                   static_cast<int>(r96.Top * rate), static_cast<int>(r96.Width * rate),
                   static_cast<int>(r96.Height * rate), SWP_NOZORDER | SWP_NOACTIVATE);
    ValidatePlacement();
}

// Does nothing without a handle, or when the window is maximised or minimised. It adopts the
// returned minimum size and moves the window only when the corrected bounds differ.
void TWindowFrame::ValidatePlacement() {
    HWND wnd = FWindow.Handle();
    if (!wnd || ::IsZoomed(wnd) || ::IsIconic(wnd)) return;
    RECT wr;
    ::GetWindowRect(wnd, &wr);
    TPlacement p{{wr.left, wr.top, wr.right - wr.left, wr.bottom - wr.top}, FMinSize, false};
    const TPlacement v = kw::ui::ValidatePlacement(p, Monitors());
    FMinSize = v.MinSize;
    if (!(v.Bounds == p.Bounds))
        ::SetWindowPos(wnd, nullptr, v.Bounds.Left, v.Bounds.Top, v.Bounds.Width, v.Bounds.Height,
                       SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWindowFrame::CheckEnvironment() {
    HWND wnd = FWindow.Handle();
    HMONITOR m = ::MonitorFromWindow(wnd, MONITOR_DEFAULTTONEAREST);
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    ::GetMonitorInfoW(m, &mi);
    // The signature joins the DPI, the screen size, the nearest monitor's handle and that
    // monitor's size. Placement is revalidated only when the signature changes, so repeated calls
    // with an unchanged environment do nothing.
    const std::u16string sig =
        IntToText(::GetDpiForWindow(wnd)) + u":" + IntToText(::GetSystemMetrics(SM_CXSCREEN)) + u":" +
        IntToText(::GetSystemMetrics(SM_CYSCREEN)) + u":" + IntToText(reinterpret_cast<std::intptr_t>(m)) +
        u":" + IntToText(mi.rcMonitor.right - mi.rcMonitor.left) + u":" +
        IntToText(mi.rcMonitor.bottom - mi.rcMonitor.top);
    if (sig != FLastEnvironment) {
        FLastEnvironment = sig;
        ValidatePlacement();
    }
}

void TWindowFrame::SetColorMode(TColorMode Mode) {
    FColorMode = Mode;
    std::optional<std::uint32_t> light;
    DWORD value = 0, size = sizeof(value);
    // If the value cannot be read, light stays empty and DecideDarkMode chooses without the
    // system's preference.
    if (::RegGetValueW(HKEY_CURRENT_USER,
                       L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                       L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size) == ERROR_SUCCESS)
        light = value;
    FDark = DecideDarkMode(FColorMode, light);
    FTheme.SetDark(FDark);
}

void TWindowFrame::ApplyColors() {
    const TPalette& p = FTheme.Colors();
    // In dark mode the title takes the page background. The caption and menu buttons copy the
    // panel's colour so they blend into it.
    pnlTitle->SetBackColor(p.Dark ? p.PageBack : p.TitleBar);
    pnlTitle->TextColor = p.TitleSymbol;
    for (TCaptionButton* b : {btnWinMin, btnWinMax, btnWinClose}) {
        b->SetBackColor(pnlTitle->BackColor());
        b->SymbolColor = p.TitleSymbol;
        b->SymbolFocusColor = p.TitleSymbolFocus;
    }
    btnMainMenu->SetBackColor(pnlTitle->BackColor());
    btnMainMenu->SymbolColor = p.TitleSymbol;
    // Dark scroll bars and frames where the system offers them.
    const BOOL dark = p.Dark;
    ::DwmSetWindowAttribute(FWindow.Handle(), 20 /* DWMWA_USE_IMMERSIVE_DARK_MODE */, &dark, sizeof(dark));
}

void TWindowFrame::ShowMenu() {
    RECT wr;
    ::GetWindowRect(btnMainMenu->Handle(), &wr);
    // The menu opens in screen coordinates, 3 pixels right of the menu button's left edge and at
    // its bottom.
    FHooks.ShowMenu(wr.left + 3, wr.bottom);
}

// Walks the tree depth-first with an explicit stack. Panel lists scale their margins instead of
// their bounds. Root and its direct children are not resized here. Other boxes scale their width
// and height with MulDiv, so a width of 200 going from 96 to 144 DPI becomes 300. Label top
// margins are scaled for every box kind that reports bkLabel.
void TWindowFrame::Rescale(TLayoutBox& Root, int OldDpi, int NewDpi) {
    // Sizes given at creation in 96-DPI units follow the new scale.
    std::vector<TLayoutBox*> stack{&Root};
    while (!stack.empty()) {
        TLayoutBox* b = stack.back();
        stack.pop_back();
        if (auto* l = dynamic_cast<TCustomGUIPanelList*>(b))
            l->ScaleMargins(NewDpi, OldDpi);
        else if (b != &Root && b->Parent() != &Root)
            b->SetBounds(b->Left(), b->Top(), MulDiv(b->Width(), NewDpi, OldDpi),
                         MulDiv(b->Height(), NewDpi, OldDpi));
        if (b->Kind() == bkLabel) b->Margins.Top = MulDiv(b->Margins.Top, NewDpi, OldDpi);
        for (TLayoutBox* c : b->Children())
            stack.push_back(c);
    }
}

} // namespace kw::ui
