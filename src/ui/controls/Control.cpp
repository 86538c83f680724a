// The theme, the control base with its window procedure, the paint buffer and text measuring.
#include "ui/controls/Control.h"

#include "platform/win32/WideText.h"
#include "ui/controls/Drawing.h"
#include "ui/model/Metrics.h"

#include <algorithm>

namespace kw::ui {

namespace {

const wchar_t* const ControlClassName = L"KwensaControl";

// One memory DC and bitmap are shared by every control's paint. Busy marks them as in use, so a
// paint started during another paint gets its own buffer.
struct TSharedPaintBuffer {
    HDC Dc = nullptr;
    HBITMAP Bitmap = nullptr;
    int W = 0, H = 0;
    bool Busy = false;
};

TSharedPaintBuffer& SharedPaintBuffer() {
    static TSharedPaintBuffer buffer;
    return buffer;
}

} // namespace

HDC MeasureDc() {
    // One memory DC, made on first use and kept for the program's life, used only to measure text.
    static HDC dc = ::CreateCompatibleDC(nullptr);
    return dc;
}

// ---- TPaintBuffer ---------------------------------------------------------------------------------

TPaintBuffer::TPaintBuffer(HDC Like, int W, int H) {
    TSharedPaintBuffer& s = SharedPaintBuffer();
    if (!s.Busy) {
        if (!s.Dc) s.Dc = ::CreateCompatibleDC(Like);
        // The shared bitmap only grows, to the larger of each side: 200×30 followed by 100×60
        // gives 200×60. The old bitmap is deleted only after the new one is selected.
        if (s.Dc && (W > s.W || H > s.H)) {
            const int w = std::max(W, s.W), h = std::max(H, s.H);
            if (HBITMAP bmp = ::CreateCompatibleBitmap(Like, w, h)) {
                ::SelectObject(s.Dc, bmp);
                if (s.Bitmap) ::DeleteObject(s.Bitmap);
                s.Bitmap = bmp;
                s.W = w;
                s.H = h;
            }
        }
        if (s.Dc && s.Bitmap && W <= s.W && H <= s.H) {
            s.Busy = true;
            FShared = true;
            FDc = s.Dc;
            // SaveDC lets the destructor undo whatever the paint selected, so the next user finds
            // the DC as it was.
            FSaved = ::SaveDC(FDc);
            return;
        }
    }
    // Fallback for when the shared buffer is busy or could not be made: a DC and bitmap of its
    // own, at least 1×1.
    FDc = ::CreateCompatibleDC(Like);
    FOwnBitmap = ::CreateCompatibleBitmap(Like, std::max(W, 1), std::max(H, 1));
    FOldBitmap = ::SelectObject(FDc, static_cast<HBITMAP>(FOwnBitmap));
}

TPaintBuffer::~TPaintBuffer() {
    if (FShared) {
        ::RestoreDC(FDc, FSaved);
        SharedPaintBuffer().Busy = false;
        return;
    }
    // The old bitmap goes back into the DC before the buffer's own bitmap is deleted.
    if (FDc) ::SelectObject(FDc, static_cast<HGDIOBJ>(FOldBitmap));
    if (FOwnBitmap) ::DeleteObject(static_cast<HBITMAP>(FOwnBitmap));
    if (FDc) ::DeleteDC(FDc);
}

// ---- Theme ----------------------------------------------------------------------------------------

TTheme::TTheme() : FPalette(MakePalette(false)) {}
TTheme::~TTheme() {
    DropFonts();
}

void TTheme::DropFonts() {
    // The theme owns every cached font, so handles returned by Font are deleted here and must not
    // be kept past a DPI, size or face change. FGeneration counts these changes.
    for (auto& f : FFonts)
        ::DeleteObject(f.Font);
    FFonts.clear();
    ++FGeneration;
}

void TTheme::SetDpi(int Dpi) {
    // A DPI of 0 or less counts as 96.
    if (Dpi <= 0) Dpi = 96;
    if (Dpi == FDpi) return;
    FDpi = Dpi;
    DropFonts();
}

int TTheme::S(int Value96) const {
    return Scale(Value96, FDpi);
}

void TTheme::SetDark(bool Dark) {
    // Changing the palette keeps the fonts but bumps the generation.
    FPalette = MakePalette(Dark);
    ++FGeneration;
}

void TTheme::EndDefer() {
    // Begin/End pairs nest, and only the last End catches up; an End with no lock held does
    // nothing.
    if (FDeferLock <= 0 || --FDeferLock > 0) return;
    // Catching up can resize a label and so queue its neighbours again: repeat until settled.
    while (!FDeferred.empty()) {
        std::vector<TControl*> pending;
        // Swapping in an empty list lets controls queued during the catch-up land in a fresh list
        // for the next pass.
        pending.swap(FDeferred);
        for (TControl* c : pending)
            c->CatchUp();
    }
}

void TTheme::Forget(const TControl* C) {
    // Removes every entry for the control, so a destroyed control is never caught up.
    FDeferred.erase(std::remove(FDeferred.begin(), FDeferred.end(), C), FDeferred.end());
}

void TTheme::SetFontSize(int Points) {
    if (Points == FFontPoints) return;
    FFontPoints = Points;
    DropFonts();
}

void TTheme::SetFontFace(const wchar_t* Face) {
    if (!Face || std::wcscmp(Face, FFontFace) == 0) return;
    FFontFace = Face;
    DropFonts();
}

HFontHandle TTheme::Font(int PointsDelta, bool Bold, bool Underline) {
    // Fonts are looked up by size delta, weight and underline; a miss creates the font and caches
    // it.
    for (const auto& f : FFonts)
        if (f.Delta == PointsDelta && f.Bold == Bold && f.Underline == Underline) return f.Font;
    LOGFONTW lf{};
    // A negative height asks for the character height: 9 pt at 96 DPI is -MulDiv(9, 96, 72) = -12
    // px.
    lf.lfHeight = -MulDiv(FFontPoints + PointsDelta, FDpi, 72);
    lf.lfWeight = Bold ? FW_BOLD : FW_NORMAL;
    lf.lfUnderline = Underline ? TRUE : FALSE;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = CLEARTYPE_QUALITY;
    wcsncpy_s(lf.lfFaceName, LF_FACESIZE, FFontFace, _TRUNCATE);
    HFONT font = ::CreateFontIndirectW(&lf);
    FFonts.push_back({PointsDelta, Bold, Underline, font});
    return font;
}

// ---- Control base ---------------------------------------------------------------------------------

LRESULT CALLBACK ControlProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);

std::intptr_t ControlWndProc(HWnd Wnd, unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam) {
    return ControlProc(Wnd, Msg, WParam, LParam);
}

void RegisterControlClass() {
    static bool done = false;
    if (done) return;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    // CS_DBLCLKS makes a quick second click arrive as WM_LBUTTONDBLCLK, which HandleMessage treats
    // as a press.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &ControlProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = ControlClassName;
    ::RegisterClassExW(&wc);
    done = true;
}

LRESULT CALLBACK ControlProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    // CreateHandle passes the control as the create parameter, and it is stored here so later
    // messages reach it. Messages sent before that, or after the destructor clears it, go to
    // DefWindowProc.
    if (Msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(LParam);
        ::SetWindowLongPtrW(Wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* self = reinterpret_cast<TControl*>(::GetWindowLongPtrW(Wnd, GWLP_USERDATA));
    if (self) {
        std::intptr_t result = 0;
        // Messages the control does not handle (false) also go to DefWindowProc.
        if (self->HandleMessage(Msg, WParam, LParam, result)) return result;
    }
    return ::DefWindowProcW(Wnd, Msg, WParam, LParam);
}

TControl::TControl(TTheme& Theme, TBoxKind Kind) : TLayoutBox(Kind), FTheme(Theme) {}

TControl::~TControl() {
    if (FDeferred) FTheme.Forget(this);
    // The pointer is cleared before DestroyWindow, so messages sent during destruction do not
    // reach the control being destroyed.
    if (FWnd) {
        ::SetWindowLongPtrW(FWnd, GWLP_USERDATA, 0);
        ::DestroyWindow(FWnd);
    }
}

HWnd TControl::HostWindow(const TLayoutBox* Box) {
    // The search starts with Box itself and returns the nearest box up the chain that has a
    // window.
    for (const TLayoutBox* p = Box; p; p = p->Parent())
        if (auto* c = dynamic_cast<const TControl*>(p); c && c->FWnd) return c->FWnd;
    return nullptr;
}

void TControl::CreateHandle() {
    if (FWnd) return;
    RegisterControlClass();
    HWND host = HostWindow(Parent());
    // Made where the layout has already put it, shown or hidden and enabled or not: under Wine each
    // later move or show would be another trip to the server.
    int x, y;
    bool vis;
    // Coordinates are relative to the host window, adding the offsets of the windowless boxes in
    // between.
    PlaceInHost(x, y, vis);
    DWORD style = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | ExtraStyle();
    if (WantsFocus()) style |= WS_TABSTOP;
    if (vis) style |= WS_VISIBLE;
    if (!FEnabled) style |= WS_DISABLED;
    FWnd = ::CreateWindowExW(0, ControlClassName, L"", style, x, y, Width(), Height(), host, nullptr,
                             ::GetModuleHandleW(nullptr), this);
    if (!FWnd) return;
    // Recorded so that ApplyBounds can skip a move that changes nothing.
    const int placed[4] = {x, y, Width(), Height()};
    std::copy(placed, placed + 4, FPlaced);
}

bool TControl::DeferWindowWork() {
    // While the theme defers, a control that has a window is queued once and the caller skips its
    // window work; CatchUp does that work later.
    if (!FWnd || !FTheme.Deferring()) return false;
    if (!FDeferred) {
        FDeferred = true;
        FTheme.Defer(this);
    }
    return true;
}

void TControl::CatchUp() {
    // Cleared first so that the calls below run now instead of queuing again.
    FDeferred = false;
    ApplyBounds();
    ApplyVisible();
    ::InvalidateRect(FWnd, nullptr, FALSE);
}

void TControl::PlaceInHost(int& X, int& Y, bool& Shown) const {
    X = Left();
    Y = Top();
    Shown = Visible();
    // The walk stops at the first ancestor with a window; any hidden windowless box on the way
    // also hides this control.
    for (const TLayoutBox* p = Parent(); p; p = p->Parent()) {
        if (auto* c = dynamic_cast<const TControl*>(p); c && c->FWnd) break;
        X += p->Left();
        Y += p->Top();
        Shown = Shown && p->Visible();
    }
}

void TControl::ApplyBounds() {
    if (!FWnd || DeferWindowWork()) return;
    int x, y;
    bool vis;
    PlaceInHost(x, y, vis);
    // Moving a window to where it is still costs a server trip under Wine.
    const int placed[4] = {x, y, Width(), Height()};
    if (std::equal(placed, placed + 4, FPlaced)) return;
    std::copy(placed, placed + 4, FPlaced);
    ::SetWindowPos(FWnd, nullptr, x, y, Width(), Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

void TControl::ApplyVisible() {
    if (!FWnd || DeferWindowWork()) return;
    int x, y;
    bool vis;
    PlaceInHost(x, y, vis);
    // Compares with the window's actual style; SW_SHOWNA shows the window without activating it.
    if (vis != ((::GetWindowLongW(FWnd, GWL_STYLE) & WS_VISIBLE) != 0))
        ::ShowWindow(FWnd, vis ? SW_SHOWNA : SW_HIDE);
}

void TControl::SetText(std::u16string_view English, std::string_view Key) {
    FEnglish = English;
    FKey = Key;
    Retranslate();
}

void TControl::SetRawText(std::u16string_view Text) {
    // Setting raw text clears the English text and key, so Retranslate leaves it as set.
    FEnglish.clear();
    FKey.clear();
    if (FText == Text) return;
    FText = Text;
    TextChanged();
}

void TControl::Retranslate() {
    if (FKey.empty() && FEnglish.empty()) return;
    // Without a key, the English text is used as is. "A<br>B" becomes "A\r\nB".
    std::u16string t = FKey.empty() ? FEnglish : FTheme.Tr(FEnglish, FKey);
    // The translations mark line breaks as in their web pages.
    for (std::size_t p; (p = t.find(u"<br>")) != std::u16string::npos;)
        t.replace(p, 4, u"\r\n");
    // TextChanged runs only on a real change.
    if (t == FText) return;
    FText = std::move(t);
    TextChanged();
}

void TControl::SetEnabled(bool V) {
    if (V == FEnabled) return;
    FEnabled = V;
    if (FWnd) ::EnableWindow(FWnd, V);
    Invalidate();
}

void TControl::Invalidate() {
    // A deferred invalidation is covered by the repaint in CatchUp.
    if (FWnd && !DeferWindowWork()) ::InvalidateRect(FWnd, nullptr, FALSE);
}

void TControl::TrackMouse() {
    // TME_LEAVE asks for a single WM_MOUSELEAVE; WM_MOUSEMOVE renews the request on each entry.
    TRACKMOUSEEVENT t{};
    t.cbSize = sizeof(t);
    t.dwFlags = TME_LEAVE;
    t.hwndTrack = FWnd;
    ::TrackMouseEvent(&t);
}

void TControl::MouseUp(bool Inside) {
    if (Inside && FEnabled && OnClick) OnClick();
}

void TControl::FillParentBack(HDcHandle Dc, int W, int H) const {
    Fill(Dc, 0, 0, W, H, FBackColor);
}

void TControl::DrawCaption(HDcHandle Dc, int L, int T, int R, int B, TColor Color, unsigned Flags,
                           HFontHandle Font) {
    if (FText.empty()) return;
    RECT r{L, T, R, B};
    HGDIOBJ old = ::SelectObject(Dc, Font);
    ::SetBkMode(Dc, TRANSPARENT);
    ::SetTextColor(Dc, CR(Color));
    ::DrawTextW(Dc, reinterpret_cast<const wchar_t*>(FText.c_str()), static_cast<int>(FText.size()), &r,
                Flags | DT_NOPREFIX);
    ::SelectObject(Dc, old);
}

bool TControl::HandleMessage(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam,
                             std::intptr_t& Result) {
    (void)WParam;
    (void)LParam;
    switch (Msg) {
    case WM_ERASEBKGND:
        // Returning 1 skips erasing, since the buffered copy covers the whole client area.
        Result = 1;
        return true;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(FWnd, &ps);
        RECT rc;
        ::GetClientRect(FWnd, &rc);
        const int w = rc.right, h = rc.bottom;
        if (w > 0 && h > 0) {
            // Off-screen first, then one copy: no flicker during the frequent repaints of a search.
            TPaintBuffer mem(dc, w, h);
            Paint(mem.Dc(), w, h);
            ::BitBlt(dc, 0, 0, w, h, mem.Dc(), 0, 0, SRCCOPY);
        }
        ::EndPaint(FWnd, &ps);
        Result = 0;
        return true;
    }
    case WM_PRINTCLIENT: {
        RECT rc;
        ::GetClientRect(FWnd, &rc);
        // Paints straight into the given DC, without the buffer.
        Paint(reinterpret_cast<HDC>(WParam), rc.right, rc.bottom);
        return true;
    }
    case WM_MOUSEMOVE:
        // The hover state is tracked even when the control is disabled, but MouseEnter and
        // MouseLeave run only when it is enabled. Returning false lets default processing see the
        // move too.
        if (!FMouseInside) {
            FMouseInside = true;
            TrackMouse();
            if (FEnabled) MouseEnter();
        }
        return false;
    case WM_MOUSELEAVE:
        if (FMouseInside) {
            FMouseInside = false;
            if (FEnabled) MouseLeave();
        }
        return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // A disabled control leaves the press to default processing.
        if (!FEnabled) return false;
        // Capture sends the release here even if the mouse has left the control.
        FMouseDown = true;
        ::SetCapture(FWnd);
        if (WantsFocus()) ::SetFocus(FWnd);
        MouseDown();
        return true;
    case WM_LBUTTONUP: {
        if (!FMouseDown) return false;
        FMouseDown = false;
        ::ReleaseCapture();
        // Records whether Shift, Ctrl, Alt, or the right or middle button was held at release, for
        // handlers that read it.
        FReleaseModified =
            (WParam & (MK_SHIFT | MK_CONTROL | MK_RBUTTON | MK_MBUTTON)) != 0 || ::GetKeyState(VK_MENU) < 0;
        // The signed casts matter because under capture the point can lie left of or above the
        // control, giving negative coordinates.
        POINT pt{static_cast<short>(LOWORD(LParam)), static_cast<short>(HIWORD(LParam))};
        RECT rc;
        ::GetClientRect(FWnd, &rc);
        MouseUp(::PtInRect(&rc, pt) != 0);
        return true;
    }
    case WM_GETDLGCODE:
        Result = DLGC_WANTCHARS;
        return true;
    case WM_KEYUP:
        // Releasing Space or Enter on an enabled, focusable control acts as a release inside, with
        // no modifiers.
        if ((WParam == VK_SPACE || WParam == VK_RETURN) && FEnabled && WantsFocus()) {
            FReleaseModified = false;
            MouseUp(true);
            return true;
        }
        return false;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // Repaints for the focus rectangle; default processing continues.
        Invalidate();
        return false;
    case WM_NCHITTEST:
        // Labels and panels let the mouse through to the window below (so that free space moves
        // the main window); controls that react keep it.
        if (!OnClick && !WantsFocus()) {
            Result = HTTRANSPARENT;
            return true;
        }
        return false;
    default:
        return false;
    }
}

// ---- Helpers --------------------------------------------------------------------------------------

void MeasureText(HFontHandle Font, std::u16string_view Text, int& Width, int& Height, int WrapWidth) {
    HDC dc = MeasureDc();
    HGDIOBJ old = ::SelectObject(dc, Font);
    // The width is 0 unless wrapping; DT_CALCRECT fills in the size without drawing.
    RECT r{0, 0, WrapWidth > 0 ? WrapWidth : 0, 0};
    const std::wstring w = Text.empty() ? std::wstring(L" ") : ToWide(Text);
    ::DrawTextW(dc, w.c_str(), static_cast<int>(w.size()), &r,
                DT_CALCRECT | DT_NOPREFIX | (WrapWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
    ::SelectObject(dc, old);
    // Measuring an empty text as a space gives one line's height with a width of 0.
    Width = Text.empty() ? 0 : r.right - r.left;
    Height = r.bottom - r.top;
}

TGdiPlus::TGdiPlus() {
    Gdiplus::GdiplusStartupInput in;
    ULONG_PTR token = 0;
    // The token is kept only on success, so shutdown runs only after a successful start.
    if (Gdiplus::GdiplusStartup(&token, &in, nullptr) == Gdiplus::Ok) FToken = token;
}

TGdiPlus::~TGdiPlus() {
    if (FToken) Gdiplus::GdiplusShutdown(static_cast<ULONG_PTR>(FToken));
}

} // namespace kw::ui
