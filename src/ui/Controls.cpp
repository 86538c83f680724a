// Painting and mouse handling of the drawn controls.
#include "ui/Controls.h"

#include "ui/model/Metrics.h"

#include "ui/GdiPlusHeaders.h"

#include <uxtheme.h>

#include <algorithm>
#include <cwchar>

#include <cmath>

namespace kw::ui {

namespace {

// RegisterControlClass registers this class once, and every control window is created with it.
const wchar_t* const ControlClassName = L"KwensaControl";
// The line, glyph and caption buttons all use this timer id. Each control has its own window, so
// their timers never meet.
constexpr UINT_PTR FadeTimerID = 1;

std::wstring W(std::u16string_view s) {
    // One UTF-16 unit becomes one wchar_t, which matches on Windows.
    return std::wstring(s.begin(), s.end());
}

COLORREF CR(TColor C) {
    // The value is passed straight through, so TColor keeps COLORREF's byte order (red in the low
    // byte). The caption button's byte shifts rely on that order.
    return static_cast<COLORREF>(C);
}

// Alpha is always 255, so GDI+ drawing is fully opaque.
Gdiplus::Color GpColor(TColor C) {
    return Gdiplus::Color(255, static_cast<BYTE>(RedOf(C)), static_cast<BYTE>(GreenOf(C)),
                          static_cast<BYTE>(BlueOf(C)));
}

void Fill(HDC Dc, int L, int T, int R, int B, TColor C) {
    // An empty or inverted rectangle draws nothing. This happens, for example, when a border is
    // wider than half the control.
    if (R <= L || B <= T) return;
    const RECT r{L, T, R, B};
    // SetDCBrushColor keeps painting free of brush objects to create and release.
    ::SetDCBrushColor(Dc, CR(C));
    ::FillRect(Dc, &r, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
}

std::uint64_t Ticks() {
    // Milliseconds as a 64-bit count, so the elapsed-time sums in the fades do not wrap.
    return ::GetTickCount64();
}

// Text is measured on one memory DC for the life of the process (the UI thread's only): a screen DC
// fetched and released per measurement costs a server trip each under Wine.
HDC MeasureDc() {
    // Created on first use and kept until the process ends; it is never deleted.
    static HDC dc = ::CreateCompatibleDC(nullptr);
    return dc;
}

// A single DC and bitmap that every paint reuses, grown to the largest size ever asked for. Busy
// marks it as lent out, so a paint that starts while another holds it gets a private buffer
// instead.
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

// ---- TPaintBuffer ---------------------------------------------------------------------------------

TPaintBuffer::TPaintBuffer(HDC Like, int W, int H) {
    TSharedPaintBuffer& s = SharedPaintBuffer();
    if (!s.Busy) {
        if (!s.Dc) s.Dc = ::CreateCompatibleDC(Like);
        // Grows each side to the larger of the old and new sizes. For example, 300x20 followed by
        // 100x50 gives 300x50. If the bitmap cannot be made, the old one stays, and the check
        // below may fall through to a private buffer.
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
            // The DC's state is saved so the destructor can undo whatever fonts and colours the
            // paint selected before the next borrower takes it.
            FSaved = ::SaveDC(FDc);
            return;
        }
    }
    // Private fallback: its own DC and a bitmap of at least 1x1, with the first selected bitmap
    // kept so it can be put back before deleting.
    FDc = ::CreateCompatibleDC(Like);
    FOwnBitmap = ::CreateCompatibleBitmap(Like, std::max(W, 1), std::max(H, 1));
    FOldBitmap = ::SelectObject(FDc, static_cast<HBITMAP>(FOwnBitmap));
}

TPaintBuffer::~TPaintBuffer() {
    // A shared buffer is only restored and given back; its DC and bitmap stay for the next paint.
    if (FShared) {
        ::RestoreDC(FDc, FSaved);
        SharedPaintBuffer().Busy = false;
        return;
    }
    if (FDc) ::SelectObject(FDc, static_cast<HGDIOBJ>(FOldBitmap));
    if (FOwnBitmap) ::DeleteObject(static_cast<HBITMAP>(FOwnBitmap));
    if (FDc) ::DeleteDC(FDc);
}

// ---- Theme ----------------------------------------------------------------------------------------

TTheme::TTheme() : FPalette(MakePalette(false)) {}
TTheme::~TTheme() {
    DropFonts();
}

// Deletes every cached font and raises the generation. Handles given out earlier are then gone,
// and edit and list boxes compare the generation to send the new font.
void TTheme::DropFonts() {
    for (auto& f : FFonts)
        ::DeleteObject(f.Font);
    FFonts.clear();
    ++FGeneration;
}

void TTheme::SetDpi(int Dpi) {
    // A DPI of zero or below counts as 96.
    if (Dpi <= 0) Dpi = 96;
    if (Dpi == FDpi) return;
    FDpi = Dpi;
    DropFonts();
}

int TTheme::S(int Value96) const {
    return Scale(Value96, FDpi);
}

void TTheme::SetDark(bool Dark) {
    // The generation rises here too, so the next ThemeChanged of an edit box sends its font again.
    FPalette = MakePalette(Dark);
    ++FGeneration;
}

void TTheme::EndDefer() {
    // Deferral nests. Only the outermost EndDefer catches up, and an EndDefer without a matching
    // start does nothing.
    if (FDeferLock <= 0 || --FDeferLock > 0) return;
    // Catching up can resize a label and so queue its neighbours again: repeat until settled.
    while (!FDeferred.empty()) {
        std::vector<TControl*> pending;
        pending.swap(FDeferred);
        for (TControl* c : pending)
            c->CatchUp();
    }
}

void TTheme::Forget(const TControl* C) {
    // Called by a dying control, so that EndDefer never calls into it.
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
    // Linear search through the cache, keyed on size delta, boldness and underline.
    for (const auto& f : FFonts)
        if (f.Delta == PointsDelta && f.Bold == Bold && f.Underline == Underline) return f.Font;
    LOGFONTW lf{};
    // A negative height asks for the character height in pixels. For example, 9 points at 144 DPI
    // gives -MulDiv(9, 144, 72) = -18.
    lf.lfHeight = -MulDiv(FFontPoints + PointsDelta, FDpi, 72);
    lf.lfWeight = Bold ? FW_BOLD : FW_NORMAL;
    lf.lfUnderline = Underline ? TRUE : FALSE;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = CLEARTYPE_QUALITY;
    // The face name is cut to fit LF_FACESIZE.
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
    // Registration happens once per process, whatever number of controls are made.
    static bool done = false;
    if (done) return;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    // CS_DBLCLKS makes a quick second click arrive as WM_LBUTTONDBLCLK, which HandleMessage treats
    // as another press.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &ControlProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = ControlClassName;
    ::RegisterClassExW(&wc);
    done = true;
}

LRESULT CALLBACK ControlProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    // The TControl passed to CreateWindowExW is stored at WM_NCCREATE. Messages that come before
    // it, and after the destructor clears the slot, go straight to DefWindowProcW.
    if (Msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(LParam);
        ::SetWindowLongPtrW(Wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* self = reinterpret_cast<TControl*>(::GetWindowLongPtrW(Wnd, GWLP_USERDATA));
    if (self) {
        std::intptr_t result = 0;
        if (self->HandleMessage(Msg, WParam, LParam, result)) return result;
    }
    return ::DefWindowProcW(Wnd, Msg, WParam, LParam);
}

TControl::TControl(TTheme& Theme, TBoxKind Kind) : TLayoutBox(Kind), FTheme(Theme) {}

TControl::~TControl() {
    if (FDeferred) FTheme.Forget(this);
    // The slot is cleared before DestroyWindow, so messages sent during destruction no longer
    // reach the object that is being destroyed.
    if (FWnd) {
        ::SetWindowLongPtrW(FWnd, GWLP_USERDATA, 0);
        ::DestroyWindow(FWnd);
    }
}

// Layout boxes have no windows of their own. The host is the nearest ancestor that is a control
// with a window.
HWnd TControl::HostWindow(const TLayoutBox* Box) {
    for (const TLayoutBox* p = Box; p; p = p->Parent())
        if (auto* c = dynamic_cast<const TControl*>(p); c && c->FWnd) return c->FWnd;
    return nullptr;
}

void TControl::CreateHandle() {
    if (FWnd) return;
    RegisterControlClass();
    // The windows are made as children of the host, so a parent control needs its window before
    // its children call this.
    HWND host = HostWindow(Parent());
    // Made where the layout has already put it, shown or hidden and enabled or not: under Wine each
    // later move or show would be another trip to the server.
    int x, y;
    bool vis;
    PlaceInHost(x, y, vis);
    DWORD style = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | ExtraStyle();
    if (WantsFocus()) style |= WS_TABSTOP;
    if (vis) style |= WS_VISIBLE;
    if (!FEnabled) style |= WS_DISABLED;
    FWnd = ::CreateWindowExW(0, ControlClassName, L"", style, x, y, Width(), Height(), host, nullptr,
                             ::GetModuleHandleW(nullptr), this);
    if (!FWnd) return;
    // FPlaced remembers what the window got, so ApplyBounds can skip a move to the same place.
    const int placed[4] = {x, y, Width(), Height()};
    std::copy(placed, placed + 4, FPlaced);
}

bool TControl::DeferWindowWork() {
    // While the theme defers, the control is queued once (FDeferred stops a second entry) and the
    // caller skips its window work. Without a window there is nothing to defer.
    if (!FWnd || !FTheme.Deferring()) return false;
    if (!FDeferred) {
        FDeferred = true;
        FTheme.Defer(this);
    }
    return true;
}

void TControl::CatchUp() {
    // The flag is cleared first, so a change made during the catch-up can queue this control
    // again.
    FDeferred = false;
    ApplyBounds();
    ApplyVisible();
    ::InvalidateRect(FWnd, nullptr, FALSE);
}

// Adds the offsets of each layout-only ancestor up to the host. A control at (5, 4) in a box at
// (20, 30) is placed at (25, 34), and it is shown only if every one of those ancestors is visible.
void TControl::PlaceInHost(int& X, int& Y, bool& Shown) const {
    X = Left();
    Y = Top();
    Shown = Visible();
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
    // Compares with the window's real WS_VISIBLE bit to avoid a call that changes nothing.
    // SW_SHOWNA shows the window without activating it.
    if (vis != ((::GetWindowLongW(FWnd, GWL_STYLE) & WS_VISIBLE) != 0))
        ::ShowWindow(FWnd, vis ? SW_SHOWNA : SW_HIDE);
}

void TControl::SetText(std::u16string_view English, std::string_view Key) {
    // English and key are kept so that Retranslate can produce the text again after a language
    // change.
    FEnglish = English;
    FKey = Key;
    Retranslate();
}

void TControl::SetRawText(std::u16string_view Text) {
    // Clearing English and key makes a later Retranslate return early, so raw text survives a
    // language switch.
    FEnglish.clear();
    FKey.clear();
    if (FText == Text) return;
    FText = Text;
    TextChanged();
}

void TControl::Retranslate() {
    if (FKey.empty() && FEnglish.empty()) return;
    // Without a key the English text is used as it stands.
    std::u16string t = FKey.empty() ? FEnglish : FTheme.Tr(FEnglish, FKey);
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
    // No erase is requested: WM_ERASEBKGND is swallowed, and Paint covers the whole client area.
    if (FWnd && !DeferWindowWork()) ::InvalidateRect(FWnd, nullptr, FALSE);
}

// TrackMouseEvent requests a single WM_MOUSELEAVE. The next WM_MOUSEMOVE after a leave asks again,
// because FMouseInside is false by then.
void TControl::TrackMouse() {
    TRACKMOUSEEVENT t{};
    t.cbSize = sizeof(t);
    t.dwFlags = TME_LEAVE;
    t.hwndTrack = FWnd;
    ::TrackMouseEvent(&t);
}

void TControl::MouseUp(bool Inside) {
    // A click counts only when the button is released inside the control and the control is
    // enabled.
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
        // Claims the background is erased. Paint fills everything into the buffer, so skipping the
        // erase avoids flicker.
        Result = 1;
        return true;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(FWnd, &ps);
        RECT rc;
        ::GetClientRect(FWnd, &rc);
        const int w = rc.right, h = rc.bottom;
        // A window with zero width or height skips painting, since no zero-size buffer is made.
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
        // Printing paints straight into the supplied DC, without the off-screen buffer.
        Paint(reinterpret_cast<HDC>(WParam), rc.right, rc.bottom);
        return true;
    }
    case WM_MOUSEMOVE:
        if (!FMouseInside) {
            FMouseInside = true;
            TrackMouse();
            if (FEnabled) MouseEnter();
        }
        // Returns false, so DefWindowProcW also sees the move.
        return false;
    case WM_MOUSELEAVE:
        if (FMouseInside) {
            FMouseInside = false;
            if (FEnabled) MouseLeave();
        }
        return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (!FEnabled) return false;
        FMouseDown = true;
        ::SetCapture(FWnd);
        if (WantsFocus()) ::SetFocus(FWnd);
        MouseDown();
        return true;
    case WM_LBUTTONUP: {
        if (!FMouseDown) return false;
        FMouseDown = false;
        ::ReleaseCapture();
        // The coordinates are read through short so that a release left of or above the control,
        // while captured, stays negative: 0xFFF6 becomes -10, which is outside the rectangle.
        POINT pt{static_cast<short>(LOWORD(LParam)), static_cast<short>(HIWORD(LParam))};
        RECT rc;
        ::GetClientRect(FWnd, &rc);
        MouseUp(::PtInRect(&rc, pt) != 0);
        return true;
    }
    case WM_GETDLGCODE:
        // Asks the dialog manager to pass character keys on, so Space and Enter reach WM_KEYUP
        // below.
        Result = DLGC_WANTCHARS;
        return true;
    case WM_KEYUP:
        // On a focusable control, releasing Space or Enter acts as a click inside the control.
        if ((WParam == VK_SPACE || WParam == VK_RETURN) && FEnabled && WantsFocus()) {
            MouseUp(true);
            return true;
        }
        return false;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        Invalidate();
        return false;
    case WM_NCHITTEST:
        // Labels and panels let the mouse through to the window below (so that free space moves
        // the main window); controls that react keep it.
        if (!OnClick && !WantsFocus()) {
            // HTTRANSPARENT passes the hit test to the window beneath. The edit and list boxes
            // return false for this message before it gets here.
            Result = HTTRANSPARENT;
            return true;
        }
        return false;
    default:
        return false;
    }
}

// ---- Line button ----------------------------------------------------------------------------------

void TLineButton::StartFade(int Direction, int Steps, unsigned Delay) {
    // Direction 1 fades toward focus, -1 back to idle, 2 toward the click colour and -2 back from
    // it. -10 (leaving while the button is held) starts no timer, so Step stays 0.
    FFade.Direction = Direction;
    FFade.Step = 0;
    FFade.Steps = Steps;
    FFade.Delay = Delay;
    FFade.Start = Ticks();
    FFade.Running = Direction != -10;
    if (FWnd && FFade.Running) ::SetTimer(FWnd, FadeTimerID, Delay, nullptr);
    Invalidate();
}

void TLineButton::MouseEnter() {
    // A fade is started only when its colours differ; otherwise a plain repaint is enough.
    if (FadeInSteps > 0 && FocusColor != Color) StartFade(1, FadeInSteps, FadeInStepDelay);
    Invalidate();
}

void TLineButton::MouseLeave() {
    if (FadeOutSteps > 0 && FocusColor != Color)
        StartFade(FMouseDown ? -10 : -1, FadeOutSteps, FadeOutStepDelay);
    Invalidate();
}

void TLineButton::MouseDown() {
    if (ClickSteps > 0 && ClickColor != Color) StartFade(2, ClickSteps, ClickStepDelay);
}

void TLineButton::MouseUp(bool Inside) {
    if (ClickSteps > 0 && ClickColor != Color) StartFade(-2, ClickSteps, ClickStepDelay);
    TControl::MouseUp(Inside);
}

bool TLineButton::HandleMessage(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam,
                                std::intptr_t& Result) {
    if (Msg == WM_TIMER && WParam == FadeTimerID) {
        // Each tick advances one step. Once the real time passes Steps x Delay or 200 ms, the fade
        // jumps to its last step: with 5 steps of 20 ms, a tick at 150 ms ends it. The timer is
        // killed when the last step is reached.
        if (FFade.Step < FFade.Steps) {
            ++FFade.Step;
            const auto elapsed = Ticks() - FFade.Start;
            if (elapsed > static_cast<unsigned long long>(FFade.Steps) * FFade.Delay || elapsed > 200)
                FFade.Step = FFade.Steps;
            Invalidate();
        }
        if (FFade.Step >= FFade.Steps) {
            ::KillTimer(FWnd, FadeTimerID);
            FFade.Running = false;
        }
        return true;
    }
    return TControl::HandleMessage(Msg, WParam, LParam, Result);
}

void TLineButton::Paint(HDcHandle Dc, int W, int H) {
    // With no fade, the focus colour shows while the mouse is inside, but only when fading in is
    // configured. A finished fade keeps Steps > 0 with Step == Steps, so its end colour stays
    // painted.
    TColor fill = FMouseInside && FadeInSteps > 0 ? FocusColor : Color, border = BorderColor;
    if (FFade.Steps > 0) {
        const int s = FFade.Step, n = FFade.Steps;
        switch (FFade.Direction) {
        case 1:
            fill = BlendColor(Color, FocusColor, s, n);
            border = BlendColor(BorderColor, FocusBorderColor, s, n);
            break;
        case -1:
            fill = BlendColor(FocusColor, Color, s, n);
            border = BlendColor(FocusBorderColor, BorderColor, s, n);
            break;
        case 2:
            fill = BlendColor(FocusColor, ClickColor, s, n);
            border = BlendColor(FocusBorderColor, ClickBorderColor, s, n);
            break;
        case -2:
            fill = BlendColor(ClickColor, FocusColor, s, n);
            border = BlendColor(ClickBorderColor, FocusBorderColor, s, n);
            break;
        default:
            fill = BlendColor(Color, ClickColor, s, n);
            border = BlendColor(BorderColor, ClickBorderColor, s, n);
            break;
        }
    }
    // The border is painted as a full fill, then the inside is filled over it, inset by
    // BorderWidth on every side.
    if (BorderWidth >= 1) {
        Fill(Dc, 0, 0, W, H, border);
        Fill(Dc, BorderWidth, BorderWidth, W - BorderWidth, H - BorderWidth, fill);
    } else {
        Fill(Dc, 0, 0, W, H, fill);
    }
    const TColor lineColor = FMouseInside ? FocusLineColor : LineColor;
    const int lw = FTheme.S(LineWidth);
    if (FText.empty()) {
        FContentWidth = 0;
        // A button without text draws a line through the middle across 80% of the width: 160 px
        // for W = 200.
        if (lw > 0) Fill(Dc, 0, H / 2, static_cast<int>(std::lround(0.8 * W)), H / 2 + lw, lineColor);
        return;
    }
    HFONT font = FTheme.Font(FontDelta, Bold);
    int tw = 0, th = 0;
    MeasureText(font, FText, tw, th);
    const int margin = FTheme.S(LeftMarginText);
    // Left, centre or right placement. Centred text of width 50 in a 120 px button starts at 35.
    // The x position is clamped at 0 when the text is wider than the button.
    int x = TextAlignment == taLeft ? margin : TextAlignment == taCenter ? W / 2 - tw / 2 : W - margin - tw;
    x = std::max(x, 0);
    const int y = (H - th) / 2 - 1;
    DrawCaption(Dc, x, y, std::min(W, x + tw + 1), y + th, Enabled() ? TextColor : FTheme.Colors().TipText,
                DT_SINGLELINE | DT_END_ELLIPSIS, font);
    // Cached here for ContentWidth: margin, text width and half the text height.
    FContentWidth = margin + tw + th / 2;
    if (lw > 0) {
        // The underline sits LineMargin below the text, pulled up by 3 scaled pixels, and spans
        // the text width clipped to the button.
        const int top = y + th + FTheme.S(LineMargin) - FTheme.S(3);
        Fill(Dc, x, top, std::min(W, x + tw), top + lw, lineColor);
    }
    if (::GetFocus() == FWnd) {
        RECT r{1, 1, W - 1, H - 1};
        ::DrawFocusRect(Dc, &r);
    }
}

int TLineButton::ContentWidth() {
    // Measured only while the cache is 0, that is, before the first paint with text. Paint keeps
    // the cache current after that.
    if (FContentWidth == 0 && !FText.empty()) {
        int tw = 0, th = 0;
        MeasureText(FTheme.Font(FontDelta, Bold), FText, tw, th);
        FContentWidth = FTheme.S(LeftMarginText) + tw + th / 2;
    }
    return FContentWidth;
}

// ---- Glyph button ---------------------------------------------------------------------------------

void TGlyphButton::StartFade(int Direction, int Steps, unsigned Delay) {
    FFade.Direction = Direction;
    FFade.Step = 0;
    FFade.Steps = Steps;
    FFade.Delay = Delay;
    FFade.Start = Ticks();
    FFade.Running = Direction != -10;
    if (FWnd && FFade.Running) ::SetTimer(FWnd, FadeTimerID, Delay, nullptr);
    Invalidate();
}

void TGlyphButton::MouseEnter() {
    // Unlike TLineButton, enter and leave only repaint through StartFade, so nothing changes when
    // no fade applies.
    if (FadeInSteps > 0 && FocusColor != Color) StartFade(1, FadeInSteps, FadeInStepDelay);
}

void TGlyphButton::MouseLeave() {
    if (FadeOutSteps > 0 && FocusColor != Color)
        StartFade(FMouseDown ? -10 : -1, FadeOutSteps, FadeOutStepDelay);
}

void TGlyphButton::MouseDown() {
    if (ClickSteps > 0 && ClickColor != Color) StartFade(2, ClickSteps, ClickStepDelay);
}

void TGlyphButton::MouseUp(bool Inside) {
    if (ClickSteps > 0 && ClickColor != Color) StartFade(-2, ClickSteps, ClickStepDelay);
    TControl::MouseUp(Inside);
}

bool TGlyphButton::HandleMessage(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam,
                                 std::intptr_t& Result) {
    if (Msg == WM_TIMER && WParam == FadeTimerID) {
        if (FFade.Step < FFade.Steps) {
            ++FFade.Step;
            // Late ticks must not stretch the fade: after its planned time (or 100 ms) it ends.
            const auto elapsed = Ticks() - FFade.Start;
            if (elapsed > static_cast<unsigned long long>(FFade.Steps) * FFade.Delay || elapsed > 100)
                FFade.Step = FFade.Steps;
            Invalidate();
        }
        if (FFade.Step >= FFade.Steps) {
            ::KillTimer(FWnd, FadeTimerID);
            FFade.Running = false;
        }
        return true;
    }
    return TControl::HandleMessage(Msg, WParam, LParam, Result);
}

// Same blends as TLineButton's fill. Once the fade ends, the final step's colour stays.
TColor TGlyphButton::PaintedColor() const {
    if (FFade.Steps <= 0) return Color;
    const int s = FFade.Step, n = FFade.Steps;
    switch (FFade.Direction) {
    case 1:
        return BlendColor(Color, FocusColor, s, n);
    case -1:
        return BlendColor(FocusColor, Color, s, n);
    case 2:
        return BlendColor(FocusColor, ClickColor, s, n);
    case -2:
        return BlendColor(ClickColor, FocusColor, s, n);
    default:
        return BlendColor(Color, ClickColor, s, n);
    }
}

void TGlyphButton::Paint(HDcHandle Dc, int W, int H) {
    const TColor fill = PaintedColor();
    TColor border = BorderColor;
    if (FFade.Steps > 0) {
        const int s = FFade.Step, n = FFade.Steps;
        switch (FFade.Direction) {
        case 1:
            border = BlendColor(BorderColor, FocusBorderColor, s, n);
            break;
        case -1:
            border = BlendColor(FocusBorderColor, BorderColor, s, n);
            break;
        case 2:
            border = BlendColor(FocusBorderColor, ClickBorderColor, s, n);
            break;
        case -2:
            border = BlendColor(ClickBorderColor, FocusBorderColor, s, n);
            break;
        default:
            border = BlendColor(BorderColor, ClickBorderColor, s, n);
            break;
        }
    }
    // Keyboard focus overrides any blended border with the focus border colour.
    if (::GetFocus() == FWnd) border = FocusBorderColor;
    const int bw = DefaultButton ? BorderWidthDefaultButton : BorderWidth;
    if (bw <= 0) {
        Fill(Dc, 0, 0, W, H, fill);
    } else if (bw == 1) {
        Fill(Dc, 0, 0, W, H, border);
        Fill(Dc, 1, 1, W - 1, H - 1, fill);
    } else {
        Fill(Dc, 0, 0, W, H, border);
        Fill(Dc, bw + 1, bw + 1, W - bw - 1, H - bw - 1, fill);
    }
    if (FText.empty()) {
        FContentWidth = 0;
        return;
    }
    HFONT font = FTheme.Font(FontDelta, false);
    int tw = 0, th = 0;
    MeasureText(font, FText, tw, th);
    const int margin = FTheme.S(LeftMarginText);
    int x = TextAlignment == taLeft ? margin : TextAlignment == taCenter ? W / 2 - tw / 2 : W - margin - tw;
    x = std::max(x, 0);
    const int y = (H - th) / 2 - 1;
    DrawCaption(Dc, x, y, std::min(W, x + tw + 1), y + th, Enabled() ? TextColor : FTheme.Colors().TipText,
                DT_SINGLELINE | DT_END_ELLIPSIS, font);
    FContentWidth = margin + tw + th / 2;
}

int TGlyphButton::ContentWidth() {
    // Measured on every call, unlike TLineButton, so a text change is picked up before any paint.
    if (!FText.empty()) {
        int tw = 0, th = 0;
        MeasureText(FTheme.Font(FontDelta, false), FText, tw, th);
        FContentWidth = FTheme.S(LeftMarginText) + tw + th / 2;
    }
    return FContentWidth;
}

void TGlyphButton::UpdateWidth(int ExtraMargin, int MinWidth, int MaxWidth) {
    const int cw = ContentWidth();
    if (cw <= 0 && MinWidth <= 0) return;
    // For example, content 80 becomes 88, then 106 for a default button (105.6 rounded).
    // ExtraMargin is added, plus 6 when BorderWidth is 2, before the minimum and maximum are
    // applied.
    int w = static_cast<int>(std::lround(1.1 * cw));
    if (DefaultButton) w = static_cast<int>(std::lround(1.2 * w));
    w += ExtraMargin;
    if (BorderWidth > 1) w += 3 * BorderWidth;
    w = std::max(w, MinWidth);
    if (MaxWidth > 1) w = std::min(w, MaxWidth);
    // The width changes only by more than 5 px, so small measuring differences cause no new
    // layout.
    if (std::abs(w - Width()) > 5) SetWidth(w);
}

// ---- Caption-bar buttons --------------------------------------------------------------------------

void TCaptionButton::MouseEnter() {
    // The same 60 ms timer serves both directions: HandleMessage steps the phase up or down
    // according to FMouseInside.
    if (FWnd) ::SetTimer(FWnd, FadeTimerID, 60, nullptr);
}

void TCaptionButton::MouseLeave() {
    if (FWnd) ::SetTimer(FWnd, FadeTimerID, 60, nullptr);
}

bool TCaptionButton::HandleMessage(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam,
                                   std::intptr_t& Result) {
    if (Msg == WM_TIMER && WParam == FadeTimerID) {
        // Computed on the first tick: a quarter of the largest channel difference, at least 1.
        // From 0x40 to 0xFF per channel this is 191 / 4 = 47.
        if (FStepSize == 0) {
            int d = 0;
            for (int shift : {0, 8, 16})
                d = std::max(d, std::abs(static_cast<int>((SymbolFocusColor >> shift) & 0xFF) -
                                         static_cast<int>((SymbolColor >> shift) & 0xFF)));
            FStepSize = std::max(d / 4, 1);
        }
        FPhase += FMouseInside ? 1 : -1;
        // Phases 1 and 2 are blends, 3 is the full focus colour and 0 is idle. The timer stops
        // when either end is reached: entering goes 1, 2, 3, and leaving goes 2, 1, 0.
        if (FPhase > 2 || FPhase <= 0) {
            FPhase = std::clamp(FPhase, 0, 3);
            ::KillTimer(FWnd, FadeTimerID);
        }
        Invalidate();
        return true;
    }
    return TControl::HandleMessage(Msg, WParam, LParam, Result);
}

void TCaptionButton::Paint(HDcHandle Dc, int W, int H) {
    Fill(Dc, 0, 0, W, H, FBackColor);
    TColor c = SymbolColor;
    if (FPhase > 2) {
        c = SymbolFocusColor;
    } else if (FPhase > 0) {
        // Each byte moves from the idle colour by phase x step, in the focus colour's direction.
        unsigned out = 0;
        for (int shift : {0, 8, 16}) {
            const int a = static_cast<int>((SymbolColor >> shift) & 0xFF);
            const int b = static_cast<int>((SymbolFocusColor >> shift) & 0xFF);
            // With a step of 47 and an idle channel of 0x40, phase 1 gives 0x6F and phase 2 gives
            // 0x9E.
            const int v = std::clamp(a + (b >= a ? 1 : -1) * FPhase * FStepSize, 0, 255);
            out |= static_cast<unsigned>(v) << shift;
        }
        c = out;
    }
    const int size = FTheme.S(ShapeSize);
    // Shapes of 1 px or less are not drawn; only the background is.
    if (size <= 1) return;
    // A negative margin centres the shape on that axis.
    const int ml = ShapeMarginLeft < 0 ? std::max((W - size) / 2, 0) : FTheme.S(ShapeMarginLeft);
    const int mt = ShapeMarginTop < 0 ? std::max((H - size) / 2, 0) : FTheme.S(ShapeMarginTop);
    Gdiplus::Graphics g(Dc);
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    const float a = static_cast<float>(size);
    // The pen grows with the shape: 1.6 px for a 12 px shape, and never below 1 px.
    const float p = std::max(1.0f, a * 1.6f / 12.0f);
    Gdiplus::Pen pen(GpColor(c), p);
    // Shapes are drawn in a box from 0 to a. The insets of p/2 keep the pen's width inside that
    // box.
    g.TranslateTransform(static_cast<float>(ml), static_cast<float>(mt));
    // An octagon is a square of the given side with each corner cut by cut.
    auto octagon = [&](float x, float y, float side, float cut) {
        Gdiplus::PointF pts[8] = {{x + cut, y},
                                  {x + side - cut, y},
                                  {x + side, y + cut},
                                  {x + side, y + side - cut},
                                  {x + side - cut, y + side},
                                  {x + cut, y + side},
                                  {x, y + side - cut},
                                  {x, y + cut}};
        g.DrawPolygon(&pen, pts, 8);
    };
    switch (ButtonType) {
    case btMinimize:
        g.DrawLine(&pen, 0.f, a / 2, a, a / 2);
        break;
    case btMaximize:
        octagon(p / 2, p / 2, a - p, p * 0.6f);
        break;
    case btRestore:
        // Restore: a smaller octagon at the lower left, plus two lines for the top and right edges
        // of the window behind it.
        octagon(p / 2, p / 2 + a * 0.25f, a * 0.72f, p * 0.5f);
        g.DrawLine(&pen, p / 2 + a * 0.25f, p / 2, a - p / 2, p / 2);
        g.DrawLine(&pen, a - p / 2, p / 2, a - p / 2, a * 0.72f);
        break;
    case btClose:
        g.DrawLine(&pen, p / 2, p / 2, a - p / 2, a - p / 2);
        g.DrawLine(&pen, a - p / 2, p / 2, p / 2, a - p / 2);
        break;
    }
}

// ---- Menu button ----------------------------------------------------------------------------------

void TMenuButton::Paint(HDcHandle Dc, int W, int H) {
    Fill(Dc, 0, 0, W, H, FBackColor);
    const TColor c = FMouseInside ? FocusSymbolColor : SymbolColor;
    // Three bars. For H = 30, the bar width is 15 and the spacing 3, so the bars sit at y = 12, 15
    // and 18, each 6 px shorter than the width.
    const int sw = std::clamp(static_cast<int>(std::lround(0.5 * H)), 4, 40);
    const int sep = std::clamp(static_cast<int>(std::lround(0.2 * sw)), 3, 9);
    const int left = (W - sw) / 2;
    // Three quarters of 2 scaled pixels, at least 1: at 96 DPI this is 1 px.
    const int lh = std::max(1, FTheme.S(2) * 3 / 4);
    for (int k = -1; k <= 1; ++k) {
        const int y = H / 2 + k * sep;
        Fill(Dc, left + 3, y - lh / 2, left + sw - 3, y - lh / 2 + lh, c);
    }
}

// ---- Colour panel and label -----------------------------------------------------------------------

unsigned long TColorPanel::ExtraStyle() const {
    return 0;
}

void TColorPanel::Paint(HDcHandle Dc, int W, int H) {
    Fill(Dc, 0, 0, W, H, FBackColor);
    if (FText.empty()) return;
    // Paddings are at least 2 px. Wrapped text is measured at the padded width, so that it can be
    // centred vertically.
    const int pl = std::max(2, FTheme.S(TextLeftPadding)), pt = std::max(2, FTheme.S(TextTopPadding));
    unsigned flags = DT_END_ELLIPSIS | (WordWrap ? DT_WORDBREAK : DT_SINGLELINE);
    flags |= TextAlignment == taLeft ? DT_LEFT : TextAlignment == taCenter ? DT_CENTER : DT_RIGHT;
    HFONT font = FTheme.Font(FontDelta, Bold);
    int tw = 0, th = 0;
    MeasureText(font, FText, tw, th, WordWrap ? W - 2 * pl : 0);
    const int avail = H - 2 * pt;
    const int top = pt + std::max((avail - th) / 2 - 1, 0);
    DrawCaption(Dc, pl, top, W - pl, H - pt + 1, TextColor, flags, font);
}

int TColorPanel::GetRecommendedWidth() {
    int tw = 0, th = 0;
    MeasureText(FTheme.Font(FontDelta, Bold), FText, tw, th);
    // 1.3 times the single-line text width, plus the padding on both sides.
    return static_cast<int>(std::lround(1.3 * tw)) + 2 * std::max(2, FTheme.S(TextLeftPadding));
}

int TLabel::LineHeight() const {
    int tw = 0, th = 0;
    // A fixed sample measures the height of one line in the label's font. The const_cast is there
    // because Font fills the theme's cache.
    MeasureText(const_cast<TTheme&>(FTheme).Font(FontDelta, Bold), u"Foobar", tw, th);
    return th;
}

int TLabel::NeededHeight() {
    if (FText.empty()) return LineHeight();
    int tw = 0, th = 0;
    // Wraps at the label's width, at least 20 px, and adds 2 px to the measured height.
    MeasureText(FTheme.Font(FontDelta, Bold), FText, tw, th, std::max(Width(), 20));
    return th + 2;
}

void TLabel::Retranslate() {
    // Headings take the larger bold font before any text is set, so raw-text headings get it too.
    if (Heading) {
        FontDelta = 1;
        Bold = true;
    }
    if (FKey.empty() && FEnglish.empty()) return;
    std::u16string t = FKey.empty() ? FEnglish : FTheme.Tr(FEnglish, FKey);
    if (Heading) {
        // Headings end in exactly one colon, whatever the translation brought.
        while (!t.empty() && (t.back() == u':' || t.back() == u' ' || t.back() == u'\uFF1A'))
            t.pop_back();
        t += u':';
    }
    if (t == FText) return;
    FText = std::move(t);
    TextChanged();
    // The height follows every text change, because a longer translation may wrap onto more lines.
    SetHeight(NeededHeight());
}

void TLabel::ApplyBounds() {
    TControl::ApplyBounds();
    // A wrapping label grows or shrinks with its width.
    const int h = NeededHeight();
    // SetHeight can start another layout pass, which ends once the height stops changing.
    if (h != Height()) SetHeight(h);
}

void TLabel::Paint(HDcHandle Dc, int W, int H) {
    Fill(Dc, 0, 0, W, H, FBackColor);
    // Colour priority: a link under the mouse wins, then disabled (tip colour), then tip, then the
    // normal text. A hot link also gets the underlined font.
    TColor c = Tip ? FTheme.Colors().TipText : TextColor;
    if (!Enabled()) c = FTheme.Colors().TipText;
    const bool hot = Link && FMouseInside && Enabled();
    if (hot) c = FTheme.Colors().LinkHover;
    DrawCaption(Dc, 0, 0, W, H, c, DT_WORDBREAK | DT_LEFT, FTheme.Font(FontDelta, Bold, hot));
}

bool TLabel::HandleMessage(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam, std::intptr_t& Result) {
    // The hand cursor appears only over the client area of an enabled link or hand-cursor label.
    if (Msg == WM_SETCURSOR && LOWORD(LParam) == HTCLIENT && (HandCursor || Link) && Enabled()) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
        Result = TRUE;
        return true;
    }
    return TControl::HandleMessage(Msg, WParam, LParam, Result);
}

void TLabel::MouseEnter() {
    if (Link) Invalidate();
}

void TLabel::MouseLeave() {
    if (Link) Invalidate();
}

// ---- Rounded panel --------------------------------------------------------------------------------

void TRoundedPanel::Paint(HDcHandle Dc, int W, int H) {
    Fill(Dc, 0, 0, W, H, FBackColor);
    if (BorderWidth <= 0) return;
    Gdiplus::Graphics g(Dc);
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    Gdiplus::Pen pen(GpColor(BorderColor), static_cast<float>(FTheme.S(BorderWidth)));
    Gdiplus::SolidBrush brush(GpColor(Color));
    // The radius is halved after scaling and then used as the arc box size: 16 at 96 DPI gives 8
    // px corner arcs. Below 2 a plain rectangle is drawn.
    const float r = static_cast<float>(FTheme.S(CornerRadius) / 2);
    // The shape is one pixel short on each side, so the right and bottom pen strokes stay inside
    // the control.
    const float w = static_cast<float>(W - 1), h = static_cast<float>(H - 1);
    if (r < 2) {
        g.FillRectangle(&brush, 0.f, 0.f, w, h);
        g.DrawRectangle(&pen, 0.f, 0.f, w, h);
        return;
    }
    Gdiplus::GraphicsPath path;
    path.AddArc(0.f, 0.f, r, r, 180, 90);
    path.AddArc(w - r, 0.f, r, r, 270, 90);
    path.AddArc(w - r, h - r, r, r, 0, 90);
    path.AddArc(0.f, h - r, r, r, 90, 90);
    path.CloseFigure();
    g.FillPath(&brush, &path);
    g.DrawPath(&pen, &path);
}

// ---- Check box and radio button -------------------------------------------------------------------

void TCheckBox::SetChecked(bool V) {
    if (V == FChecked) return;
    FChecked = V;
    // Group 0 means no group. Unchecking the others calls SetChecked(false), which skips this
    // search, and each of them fires its own OnChange.
    if (V && FRadio && Group != 0 && Parent()) {
        // Siblings in any list of the same page share the group number.
        const TLayoutBox* root = Parent();
        // Goes up to the first ancestor that is a control, or to the top of the tree. Every radio
        // below it with the same group number is part of the group.
        while (root->Parent() && !dynamic_cast<const TControl*>(root))
            root = root->Parent();
        std::vector<const TLayoutBox*> stack{root};
        while (!stack.empty()) {
            const TLayoutBox* b = stack.back();
            stack.pop_back();
            for (TLayoutBox* c : b->Children()) {
                if (auto* r = dynamic_cast<TCheckBox*>(c); r && r != this && r->FRadio && r->Group == Group)
                    r->SetChecked(false);
                stack.push_back(c);
            }
        }
    }
    Invalidate();
    if (OnChange) OnChange();
}

void TCheckBox::Toggle() {
    // A radio can only be checked by the user. It is unchecked only through another radio in its
    // group.
    if (FRadio)
        SetChecked(true);
    else
        SetChecked(!FChecked);
}

void TCheckBox::MouseUp(bool Inside) {
    // Toggles first, then the base class fires OnClick with the new state already set.
    if (Inside && Enabled()) Toggle();
    TControl::MouseUp(Inside);
}

bool TCheckBox::HandleMessage(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam,
                              std::intptr_t& Result) {
    if (Msg == WM_KEYUP && WParam == VK_SPACE && Enabled()) {
        Toggle();
        return true;
    }
    // Enter is passed on unhandled, so the base class's Enter-as-click never toggles a check box.
    if (Msg == WM_KEYUP && WParam == VK_RETURN) return false;
    return TControl::HandleMessage(Msg, WParam, LParam, Result);
}

void TCheckBox::AdjustAutoSize() {
    int tw = 0, th = 0;
    HFONT font = FTheme.Font();
    // Empty text is measured as one space, so the height is still one line. The average character
    // width falls back to 7 when metrics fail.
    MeasureText(font, FText.empty() ? u" " : FText, tw, th);
    int avg = 7;
    HDC dc = MeasureDc();
    HGDIOBJ old = ::SelectObject(dc, font);
    TEXTMETRICW tm;
    if (::GetTextMetricsW(dc, &tm)) avg = tm.tmAveCharWidth;
    ::SelectObject(dc, old);
    const TCheckSize s = CheckBoxSize(tw, th, avg, FTheme.S(13), Width(), true, true, Height());
    // The box is as wide as its caption, drawn on one line: the room the self-sizing rule keeps for a
    // wrapped second line of a long caption would only open uneven gaps between the rows of a page.
    const int oneLine = std::max(th, std::max(16, FTheme.S(13))) + 2;
    // At 96 DPI with 16 px text, oneLine is 18, and the minimum of 22 gives a height of 22.
    SetBounds(Left(), Top(), s.Width + FTheme.S(4), std::max(std::min(s.Height, oneLine), FTheme.S(22)));
    Invalidate();
}

int TCheckBox::GetSuggestedWidth() {
    AdjustAutoSize();
    return Width();
}

void TCheckBox::Paint(HDcHandle Dc, int W, int H) {
    const TPalette& pal = FTheme.Colors();
    Fill(Dc, 0, 0, W, H, FBackColor);
    const int box = FTheme.S(15);
    // The box is vertically centred and 1 px from the left edge.
    const float x = 1.f, y = static_cast<float>((H - box) / 2);
    {
        Gdiplus::Graphics g(Dc);
        g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        const TColor accent = pal.ButtonFocusBorder;
        const TColor frame = FMouseInside ? accent : pal.Dark ? 0xA0A0A0 : 0x6E6E6E;
        Gdiplus::Pen pen(GpColor(Enabled() ? frame : pal.TipText), std::max(1.f, FTheme.S(10) / 10.f));
        const float b = static_cast<float>(box - 1);
        if (FRadio) {
            Gdiplus::SolidBrush back(GpColor(pal.EditBack));
            g.FillEllipse(&back, x, y, b, b);
            g.DrawEllipse(&pen, x, y, b, b);
            if (FChecked) {
                Gdiplus::SolidBrush dot(GpColor(Enabled() ? accent : pal.TipText));
                const float d = b * 0.5f;
                g.FillEllipse(&dot, x + (b - d) / 2, y + (b - d) / 2, d, d);
            }
        } else {
            Gdiplus::GraphicsPath path;
            const float r = b / 4;
            path.AddArc(x, y, r, r, 180, 90);
            path.AddArc(x + b - r, y, r, r, 270, 90);
            path.AddArc(x + b - r, y + b - r, r, r, 0, 90);
            path.AddArc(x, y + b - r, r, r, 90, 90);
            path.CloseFigure();
            Gdiplus::SolidBrush back(GpColor(FChecked && Enabled() ? accent : pal.EditBack));
            g.FillPath(&back, &path);
            // A checked, enabled box is filled with the accent colour and drawn without a frame.
            // All other states get a frame.
            if (!FChecked || !Enabled()) g.DrawPath(&pen, &path);
            if (FChecked) {
                Gdiplus::Pen mark(GpColor(Enabled() ? pal.CheckMark : pal.TipText), std::max(1.5f, b / 8));
                Gdiplus::PointF pts[3] = {{x + b * 0.22f, y + b * 0.52f},
                                          {x + b * 0.42f, y + b * 0.72f},
                                          {x + b * 0.78f, y + b * 0.3f}};
                g.DrawLines(&mark, pts, 3);
            }
        }
    }
    // The text starts 7 scaled pixels after the box.
    const int tx = box + FTheme.S(7);
    DrawCaption(Dc, tx, 0, W, H, Enabled() ? pal.Text : pal.TipText,
                DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS, FTheme.Font());
    if (::GetFocus() == FWnd) {
        int tw = 0, th = 0;
        MeasureText(FTheme.Font(), FText, tw, th);
        // The focus rectangle surrounds the text only, not the box, and is clipped to the
        // control's width.
        RECT r{tx - 2, (H - th) / 2 - 1, std::min(W, tx + tw + 2), (H + th) / 2 + 1};
        ::DrawFocusRect(Dc, &r);
    }
}

// ---- Progress bar ---------------------------------------------------------------------------------

void TProgressBar::SetValue(int V) {
    // The value is clamped to the range first, and repainting happens only on a real change.
    V = std::clamp(V, MinValue, MaxValue);
    if (V == FValue) return;
    FValue = V;
    Invalidate();
}

void TProgressBar::Paint(HDcHandle Dc, int W, int H) {
    Fill(Dc, 0, 0, W, H, FBackColor);
    // The filled width is W x value / 100, split in halves with two gradients: blue to pink, then
    // pink to yellow. For W = 300 and a value of 50, half is 75 and the fill reaches 150. The
    // gradients overlap slightly, so no seam shows.
    const int half = W * FValue / 200;
    if (half <= 0) return;
    Gdiplus::Graphics g(Dc);
    const float mid = H / 2.f;
    Gdiplus::LinearGradientBrush first(Gdiplus::PointF(0, mid),
                                       Gdiplus::PointF(static_cast<float>(half + 1), mid),
                                       GpColor(RGBColor(16, 75, 160)), GpColor(RGBColor(255, 20, 100)));
    g.FillRectangle(&first, 0, 0, half, H);
    Gdiplus::LinearGradientBrush second(Gdiplus::PointF(static_cast<float>(half - 1), mid),
                                        Gdiplus::PointF(static_cast<float>(W * FValue / 100 + 2), mid),
                                        GpColor(RGBColor(255, 20, 100)), GpColor(RGBColor(255, 200, 0)));
    g.FillRectangle(&second, half, 0, half, H);
}

// ---- Edit box -------------------------------------------------------------------------------------

TEditBox::TEditBox(TTheme& Theme, bool MultiLine, bool ReadOnly)
    : TControl(Theme, MultiLine ? bkMemo : bkEdit), FMultiLine(MultiLine), FReadOnly(ReadOnly) {}

void TEditBox::CreateHandle() {
    // The real EDIT is a child of this control's window. The control window is made first, so the
    // EDIT has a parent.
    if (FEdit) return;
    TControl::CreateHandle();
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;
    if (FMultiLine) style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | (ScrollBar ? WS_VSCROLL : 0);
    // Wrapping or log boxes drop horizontal auto-scroll, so long lines wrap instead of scrolling
    // sideways.
    if (FMultiLine && (LogColors || WrapLines)) style &= ~static_cast<DWORD>(ES_AUTOHSCROLL);
    if (FReadOnly) style |= ES_READONLY;
    if (!Enabled()) style |= WS_DISABLED;
    FEdit = ::CreateWindowExW(0, L"EDIT", L"", style, 0, 0, 10, 10, FWnd, nullptr,
                              ::GetModuleHandleW(nullptr), nullptr);
    ::SendMessageW(FEdit, EM_LIMITTEXT, 0, 0);
    // The text it had before it had a window (after the limit, so that a long log stays whole) is
    // no change anybody made.
    if (FEdit && !FPending.empty()) {
        FSilent = true;
        ::SetWindowTextW(FEdit, W(FPending).c_str());
        FSilent = false;
    }
    // The pending text is released, because Value and SetValue use the EDIT from now on.
    FPending.clear();
    FPending.shrink_to_fit();
    ThemeChanged();
    PlaceEdit();
}

void TEditBox::PlaceEdit() {
    if (!FEdit) return;
    // The padding is 4 px in memos and 3 px in single-line boxes. A single-line EDIT is only one
    // text line plus 2 px high, centred vertically.
    const int pad = FTheme.S(FMultiLine ? 4 : 3);
    int tw = 0, th = 0;
    MeasureText(FTheme.Font(), u"Ag", tw, th);
    int top = pad, h = Height() - 2 * pad;
    if (!FMultiLine) {
        h = std::min(h, th + 2);
        top = (Height() - h) / 2;
    }
    ::SetWindowPos(FEdit, nullptr, pad, top, std::max(Width() - 2 * pad, 1), std::max(h, 1),
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

void TEditBox::ApplyBounds() {
    // When deferred, the EDIT's placement also waits for CatchUp, which calls this again.
    if (DeferWindowWork()) return;
    TControl::ApplyBounds();
    PlaceEdit();
}

void ApplyScrollBarScheme(HWnd Wnd, bool Dark, int& Scheme) {
    // Scheme remembers the last scheme applied, so SetWindowTheme is called only when dark mode
    // changes.
    if (!Wnd || Scheme == static_cast<int>(Dark)) return;
    Scheme = Dark;
    ::SetWindowTheme(Wnd, Dark ? L"DarkMode_Explorer" : L"Explorer", nullptr);
}

void TEditBox::ThemeChanged() {
    // A language switch calls this for every box; only what really changed goes to the EDIT.
    const TColor back = FTheme.Colors().EditBack;
    // The brush is remade only when the edit background colour changes.
    if (!FBrush || back != FBrushColor) {
        if (FBrush) ::DeleteObject(static_cast<HBRUSH>(FBrush));
        FBrush = ::CreateSolidBrush(CR(back));
        FBrushColor = back;
    }
    ApplyScrollBarScheme(FEdit, FTheme.Colors().Dark, FScrollScheme);
    // The font is sent again only after the theme's fonts were dropped or its palette changed, as
    // shown by the generation number.
    if (FEdit && FFontGeneration != FTheme.Generation()) {
        FFontGeneration = FTheme.Generation();
        ::SendMessageW(FEdit, WM_SETFONT, reinterpret_cast<WPARAM>(FTheme.Font()), FALSE);
        ::InvalidateRect(FEdit, nullptr, TRUE);
        if (!DeferWindowWork()) PlaceEdit();
    }
    Invalidate();
}

std::u16string TEditBox::Value() const {
    // Before the EDIT exists, the pending text is the value. Afterwards the EDIT's text is read
    // into a buffer with room for the terminator, then cut back to its length.
    if (!FEdit) return FPending;
    const int n = ::GetWindowTextLengthW(FEdit);
    std::wstring w(static_cast<std::size_t>(n) + 1, L'\0');
    ::GetWindowTextW(FEdit, w.data(), n + 1);
    w.resize(static_cast<std::size_t>(n));
    return std::u16string(w.begin(), w.end());
}

void TEditBox::SetValue(std::u16string_view Text) {
    if (FEdit)
        ::SetWindowTextW(FEdit, W(Text).c_str());
    else
        FPending = Text;
}

std::vector<std::u16string> TEditBox::Lines() const {
    std::vector<std::u16string> lines;
    const std::u16string v = Value();
    if (v.empty()) return lines;
    std::size_t start = 0;
    // Using <= includes the part after the last break. "a\r\nb\r\n" gives "a", "b" and "", and the
    // final empty entry is dropped below. Empty text gives no lines.
    while (start <= v.size()) {
        std::size_t end = v.find(u'\n', start);
        if (end == std::u16string::npos) end = v.size();
        std::u16string line = v.substr(start, end - start);
        if (!line.empty() && line.back() == u'\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    // A final line break leaves no extra empty line.
    if (!lines.empty() && lines.back().empty() && !v.empty() && v.back() == u'\n') lines.pop_back();
    return lines;
}

void TEditBox::SetLines(const std::vector<std::u16string>& Lines) {
    std::u16string v;
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        // Lines are joined with CRLF and get no final break.
        if (i) v += u"\r\n";
        v += Lines[i];
    }
    SetValue(v);
}

void TEditBox::AppendLine(std::u16string_view Line) {
    if (!FEdit) {
        if (!FPending.empty()) FPending += u"\r\n";
        FPending += Line;
        return;
    }
    const int n = ::GetWindowTextLengthW(FEdit);
    ::SendMessageW(FEdit, EM_SETSEL, n, n);
    std::wstring w = (n > 0 ? L"\r\n" : L"") + W(Line);
    ::SendMessageW(FEdit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(w.c_str()));
}

void TEditBox::FocusAtEnd() {
    if (!FEdit) return;
    ::SetFocus(FEdit);
    const int n = ::GetWindowTextLengthW(FEdit);
    ::SendMessageW(FEdit, EM_SETSEL, n, n);
    ::SendMessageW(FEdit, EM_SCROLLCARET, 0, 0);
}

bool TEditBox::HandleMessage(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam,
                             std::intptr_t& Result) {
    switch (Msg) {
    // The child EDIT asks its parent, this control, for colours. A read-only or disabled EDIT asks
    // with WM_CTLCOLORSTATIC. The brush returned must live as long as the EDIT.
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
        HDC dc = reinterpret_cast<HDC>(WParam);
        const TPalette& p = FTheme.Colors();
        ::SetTextColor(dc, CR(LogColors ? p.LogText : Enabled() ? p.Text : p.TipText));
        ::SetBkColor(dc, CR(p.EditBack));
        Result = reinterpret_cast<std::intptr_t>(FBrush);
        return true;
    }
    case WM_COMMAND:
        // FSilent hides the change caused by loading the pending text, so only changes made
        // afterwards reach OnChange.
        if (HIWORD(WParam) == EN_CHANGE && OnChange && !FSilent) OnChange();
        return true;
    case WM_SETFOCUS:
        // Focus given to the control moves on to the EDIT, which holds the caret.
        if (FEdit) ::SetFocus(FEdit);
        return true;
    case WM_NCHITTEST:
        // Returns false, so the base class's transparent hit test never applies to an edit box.
        return false;
    case WM_DESTROY:
        if (FBrush) ::DeleteObject(static_cast<HBRUSH>(FBrush));
        FBrush = nullptr;
        return false;
    default:
        break;
    }
    // SetEnabled's EnableWindow on the control sends WM_ENABLE, and this passes the state on to
    // the child EDIT.
    if (Msg == WM_ENABLE && FEdit) ::EnableWindow(FEdit, WParam != 0);
    return TControl::HandleMessage(Msg, WParam, LParam, Result);
}

void TEditBox::Paint(HDcHandle Dc, int W, int H) {
    const TPalette& p = FTheme.Colors();
    const bool focused = FEdit && ::GetFocus() == FEdit;
    // A 1 px frame around the EDIT's area, in the accent colour while the EDIT has focus.
    Fill(Dc, 0, 0, W, H, focused ? p.ButtonFocusBorder : p.EditBorder);
    Fill(Dc, 1, 1, W - 1, H - 1, p.EditBack);
}

// ---- List box -------------------------------------------------------------------------------------

TListBox::~TListBox() {
    if (FBrush) ::DeleteObject(static_cast<HBRUSH>(FBrush));
}

void TListBox::CreateHandle() {
    if (FList) return;
    TControl::CreateHandle();
    // LBS_NOTIFY is what makes the list send the selection and double-click notices handled below.
    FList =
        ::CreateWindowExW(0, L"LISTBOX", L"",
                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                          0, 0, 10, 10, FWnd, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (FList && !Enabled()) ::EnableWindow(FList, FALSE);
    ThemeChanged();
    ApplyBounds();
    if (FList) {
        std::vector<std::u16string> items;
        // Swapping empties the pending list first. SetItems then reads the selection of the new,
        // empty list (-1), so the pending index is applied separately afterwards.
        items.swap(FPendingItems);
        SetItems(items);
        SetItemIndex(FPendingIndex);
    }
}

void TListBox::ApplyBounds() {
    if (DeferWindowWork()) return;
    TControl::ApplyBounds();
    if (FList)
        ::SetWindowPos(FList, nullptr, 1, 1, std::max(Width() - 2, 1), std::max(Height() - 2, 1),
                       SWP_NOZORDER | SWP_NOACTIVATE);
}

void TListBox::ThemeChanged() {
    // The brush is always remade, and the item height is set to one text line plus 6 scaled
    // pixels.
    if (FBrush) ::DeleteObject(static_cast<HBRUSH>(FBrush));
    FBrush = ::CreateSolidBrush(CR(FTheme.Colors().EditBack));
    ApplyScrollBarScheme(FList, FTheme.Colors().Dark, FScrollScheme);
    if (FList) {
        ::SendMessageW(FList, WM_SETFONT, reinterpret_cast<WPARAM>(FTheme.Font()), TRUE);
        int tw = 0, th = 0;
        MeasureText(FTheme.Font(), u"Ag", tw, th);
        ::SendMessageW(FList, LB_SETITEMHEIGHT, 0, th + FTheme.S(6));
        ::InvalidateRect(FList, nullptr, TRUE);
    }
    Invalidate();
}

void TListBox::SetItems(const std::vector<std::u16string>& Items) {
    // The current selection is kept when its index still exists in the new items; otherwise
    // nothing is selected.
    const int keep = ItemIndex();
    if (!FList) {
        FPendingItems = Items;
        FPendingIndex = keep >= 0 && keep < static_cast<int>(Items.size()) ? keep : -1;
        return;
    }
    ::SendMessageW(FList, LB_RESETCONTENT, 0, 0);
    for (const auto& s : Items)
        ::SendMessageW(FList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(W(s).c_str()));
    if (keep >= 0 && keep < static_cast<int>(Items.size())) SetItemIndex(keep);
}

int TListBox::ItemIndex() const {
    return FList ? static_cast<int>(::SendMessageW(FList, LB_GETCURSEL, 0, 0)) : FPendingIndex;
}

void TListBox::SetItemIndex(int I) {
    if (FList)
        ::SendMessageW(FList, LB_SETCURSEL, static_cast<WPARAM>(I), 0);
    else
        FPendingIndex = I >= 0 && I < static_cast<int>(FPendingItems.size()) ? I : -1;
}

int TListBox::Count() const {
    return FList ? static_cast<int>(::SendMessageW(FList, LB_GETCOUNT, 0, 0))
                 : static_cast<int>(FPendingItems.size());
}

bool TListBox::HandleMessage(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam,
                             std::intptr_t& Result) {
    switch (Msg) {
    case WM_CTLCOLORLISTBOX: {
        HDC dc = reinterpret_cast<HDC>(WParam);
        ::SetTextColor(dc, CR(FTheme.Colors().Text));
        ::SetBkColor(dc, CR(FTheme.Colors().EditBack));
        Result = reinterpret_cast<std::intptr_t>(FBrush);
        return true;
    }
    case WM_COMMAND:
        // Both handlers are optional. A notice without a handler is still consumed here.
        if (HIWORD(WParam) == LBN_SELCHANGE && OnSelect) OnSelect();
        if (HIWORD(WParam) == LBN_DBLCLK && OnDoubleClick) OnDoubleClick();
        return true;
    case WM_SETFOCUS:
        if (FList) ::SetFocus(FList);
        return true;
    case WM_NCHITTEST:
        return false;
    default:
        return TControl::HandleMessage(Msg, WParam, LParam, Result);
    }
}

void TListBox::Paint(HDcHandle Dc, int W, int H) {
    // A 1 px border with the list's background inside. The LISTBOX itself is inset by 1 px to
    // leave room for the border.
    Fill(Dc, 0, 0, W, H, FTheme.Colors().EditBorder);
    Fill(Dc, 1, 1, W - 1, H - 1, FTheme.Colors().EditBack);
}

// ---- Helpers --------------------------------------------------------------------------------------

void MeasureText(HFontHandle Font, std::u16string_view Text, int& Width, int& Height, int WrapWidth) {
    HDC dc = MeasureDc();
    HGDIOBJ old = ::SelectObject(dc, Font);
    RECT r{0, 0, WrapWidth > 0 ? WrapWidth : 0, 0};
    // Empty text is measured as one space, so the height is one line while the width is reported
    // as 0. A wrap width above 0 wraps at that width; otherwise one line is measured.
    const std::wstring w = Text.empty() ? std::wstring(L" ") : W(Text);
    ::DrawTextW(dc, w.c_str(), static_cast<int>(w.size()), &r,
                DT_CALCRECT | DT_NOPREFIX | (WrapWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
    ::SelectObject(dc, old);
    Width = Text.empty() ? 0 : r.right - r.left;
    Height = r.bottom - r.top;
}

TGdiPlus::TGdiPlus() {
    Gdiplus::GdiplusStartupInput in;
    ULONG_PTR token = 0;
    // The token is kept only on success, so the destructor shuts down only a GDI+ that really
    // started.
    if (Gdiplus::GdiplusStartup(&token, &in, nullptr) == Gdiplus::Ok) FToken = token;
}

TGdiPlus::~TGdiPlus() {
    if (FToken) Gdiplus::GdiplusShutdown(static_cast<ULONG_PTR>(FToken));
}

} // namespace kw::ui
