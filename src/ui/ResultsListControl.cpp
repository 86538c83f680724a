#include "ui/ResultsListControl.h"

#include "platform/win32/WideText.h"
#include "ui/Controls.h"
#include "ui/GdiPlusHeaders.h"
#include "ui/model/ListKeys.h"
#include "ui/model/Metrics.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace kw::ui {
namespace {

constexpr wchar_t ClassName[] = L"KwensaResultsList";
// Two mouse-downs on the same row within this many milliseconds are a double click; the list keeps
// its own window instead of the system setting.
constexpr std::uint64_t DoubleClickMs = 500;

Gdiplus::Color Gp(TColor C) {
    return Gdiplus::Color(255, static_cast<BYTE>(RedOf(C)), static_cast<BYTE>(GreenOf(C)),
                          static_cast<BYTE>(BlueOf(C)));
}

LRESULT CALLBACK ListWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (Msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(LParam);
        ::SetWindowLongPtrW(Wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* self = reinterpret_cast<TResultsListControl*>(::GetWindowLongPtrW(Wnd, GWLP_USERDATA));
    if (self && self->Handle() == Wnd) return self->HandleMessage(Msg, WParam, LParam);
    return ::DefWindowProcW(Wnd, Msg, WParam, LParam);
}

void RegisterOnce() {
    static bool done = false;
    if (done) return;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    // No CS_DBLCLKS: every press arrives as a button-down and the list times double clicks itself.
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ListWndProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = ClassName;
    done = ::RegisterClassExW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void RoundedPath(Gdiplus::GraphicsPath& Path, float X, float Y, float Wd, float Ht, float D) {
    Path.AddArc(X, Y, D, D, 180, 90);
    Path.AddArc(X + Wd - D - 1, Y, D, D, 270, 90);
    Path.AddArc(X + Wd - D - 1, Y + Ht - D - 1, D, D, 0, 90);
    Path.AddArc(X, Y + Ht - D - 1, D, D, 90, 90);
    Path.CloseFigure();
}

} // namespace

TResultsListControl::TResultsListControl(TKwensaList& List) : FList(List) {
    SetDark(false);
}

TResultsListControl::~TResultsListControl() {
    if (FWnd) {
        HWND w = FWnd;
        FWnd = nullptr;
        ::DestroyWindow(w);
    }
    DropSprites();
    DropFonts();
}

bool TResultsListControl::Create(HWND__* Parent, int X, int Y, int Wd, int Ht, int Dpi) {
    RegisterOnce();
    FDpi = Dpi > 0 ? Dpi : 96;
    MakeFonts();
    FWnd =
        ::CreateWindowExW(0, ClassName, L"",
                          WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                          X, Y, Wd, Ht, Parent, nullptr, ::GetModuleHandleW(nullptr), this);
    if (!FWnd) return false;
    ApplyScrollBarScheme(FWnd, FDark, FScrollScheme);
    MeasureFonts();
    Layout();
    InvalidateAll();
    return true;
}

void TResultsListControl::SetDpi(int Dpi) {
    FDpi = Dpi > 0 ? Dpi : 96;
    MakeFonts();
    MeasureFonts();
    ModelChanged();
    InvalidateAll();
}

void TResultsListControl::SetDark(bool Dark) {
    FDark = Dark;
    FPalette = MakePalette(Dark);
    FBack = Dark ? DarkerShade(FPalette.PageBack, 10) : RGBColor(255, 255, 255);
    FRowBack = Dark ? 0x202020 : 0xF7F6F5;
    FRowBorder = Dark ? 0x454545 : 0xE5E4E3;
    FRowHot = Dark ? 0x2A2A2A : 0xFFF3E5;
    FRowHotBorder = Dark ? 0x373737 : 0xFFE8CC;
    ApplyScrollBarScheme(FWnd, Dark, FScrollScheme);
    DropSprites();
    InvalidateAll();
}

void TResultsListControl::SetFonts(HFONT__* Caption, HFONT__* Text) {
    FCaption = Caption ? Caption : FOwnCaption;
    FText = Text ? Text : FOwnText;
    MeasureFonts();
    ModelChanged();
    InvalidateAll();
}

void TResultsListControl::MakeFonts() {
    const bool ownCaption = FCaption == FOwnCaption, ownText = FText == FOwnText;
    DropFonts();
    auto make = [&](int Points) {
        return ::CreateFontW(-::MulDiv(Points, FDpi, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH,
                             L"Segoe UI");
    };
    FOwnCaption = make(14);
    FOwnText = make(10);
    if (ownCaption) FCaption = FOwnCaption;
    if (ownText) FText = FOwnText;
}

void TResultsListControl::DropFonts() {
    if (FCaption == FOwnCaption) FCaption = nullptr;
    if (FText == FOwnText) FText = nullptr;
    if (FOwnCaption) ::DeleteObject(FOwnCaption);
    if (FOwnText) ::DeleteObject(FOwnText);
    FOwnCaption = FOwnText = nullptr;
}

void TResultsListControl::MeasureFonts() {
    DropSprites();
    FM = TMetrics{};
    FM.PadV = Scale(5, FDpi);
    FM.PadH = Scale(10, FDpi);
    FM.PadIcon = Scale(20, FDpi);
    FM.IconSize = Scale(24, FDpi);
    FM.Gap = Scale(5, FDpi);
    FM.MinRowHeight = Scale(10, FDpi);
    FM.Radius = Scale(30, FDpi);
    HDC dc = ::GetDC(FWnd);
    TEXTMETRICW tm{};
    HGDIOBJ old = ::SelectObject(dc, FCaption);
    ::GetTextMetricsW(dc, &tm);
    FM.CaptionH = tm.tmHeight;
    ::SelectObject(dc, FText);
    ::GetTextMetricsW(dc, &tm);
    FM.TextH = tm.tmHeight;
    ::SelectObject(dc, old);
    ::ReleaseDC(FWnd, dc);
}

int TResultsListControl::ClientHeight() const {
    RECT rc{};
    if (FWnd) ::GetClientRect(FWnd, &rc);
    return rc.bottom;
}

int TResultsListControl::ClientWidth() const {
    RECT rc{};
    if (FWnd) ::GetClientRect(FWnd, &rc);
    return rc.right;
}

std::uint64_t TResultsListControl::Now() const {
    return TickSource ? TickSource() : ::GetTickCount64();
}

void TResultsListControl::Layout() {
    // Cards are single-line texts stacked: name, path, the entry's data when it has any, and the
    // first hit of a file found by its content. Their heights do not depend on the width, so a
    // resize needs no new layout.
    const int n = FList.CountVisible();
    FTops.resize(static_cast<size_t>(n) + 1);
    int y = FM.PadV;
    for (int i = 0; i < n; ++i) {
        FTops[static_cast<size_t>(i)] = y;
        const TKwensaListItemInternal& r = FList.VisibleRow(i);
        int bottom = FM.PadH + FM.CaptionH + FM.Gap + FM.TextH;
        if (r.ShowValue && !r.RefData.EntryValue.empty()) bottom += FM.Gap + FM.TextH;
        if (!r.RefData.Hit.Empty()) bottom += FM.Gap + FM.TextH;
        y += std::max(FM.MinRowHeight, bottom + FM.PadH) + FM.PadV;
    }
    FTops[static_cast<size_t>(n)] = y;
    FContentHeight = n > 0 ? y : 0;
}

int TResultsListControl::LaidOut() const {
    // Within a batch the list may already hold rows that ModelChanged has not laid out yet, and a
    // message pumped meanwhile (a paint, the mouse) must not read past the layout.
    return std::max(0, std::min(FList.CountVisible(), static_cast<int>(FTops.size()) - 1));
}

void TResultsListControl::ModelChanged() {
    const bool atTop = FScrollY <= 0;
    Layout();
    int target = 0;
    if (!atTop && !FAnchorKey.empty()) {
        target = FScrollY;
        const int n = FList.CountVisible();
        for (int i = 0; i < n; ++i) {
            if (FList.VisibleRow(i).RefData.RowID == FAnchorKey) {
                target = FTops[static_cast<size_t>(i)] + FAnchorOffset;
                break;
            }
        }
    }
    // The anchor keeps the cards in view at their places on screen, so the pixels stay and only
    // cards that really changed are drawn again: rows streaming in below the view cost the scroll
    // bar only.
    SetScrollY(target);
    if (FList.Generation() != FShownGeneration)
        InvalidateAll();
    else
        Sync();
}

void TResultsListControl::UpdateScrollBar() {
    if (!FWnd) return;
    const int maxPos = std::max(0, FContentHeight - 1), page = std::max(0, ClientHeight());
    if (maxPos == FBarMax && page == FBarPage && FScrollY == FBarPos) return;
    FBarMax = maxPos;
    FBarPage = page;
    FBarPos = FScrollY;
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    si.nMin = 0;
    si.nMax = maxPos;
    si.nPage = static_cast<UINT>(page);
    si.nPos = FScrollY;
    // Drawing the bar is dear under some window systems, and over thousands of rows most batches
    // and scroll steps leave the thumb on the same pixels: the bar is drawn only when the
    // system's own geometry for it changed.
    ::SetScrollInfo(FWnd, SB_VERT, &si, FALSE);
    SCROLLBARINFO bar{};
    bar.cbSize = sizeof(bar);
    const bool known = ::GetScrollBarInfo(FWnd, OBJID_VSCROLL, &bar) != FALSE;
    auto same = [](const SCROLLBARINFO& A, const SCROLLBARINFO& B) {
        return ::EqualRect(&A.rcScrollBar, &B.rcScrollBar) && A.dxyLineButton == B.dxyLineButton &&
               A.xyThumbTop == B.xyThumbTop && A.xyThumbBottom == B.xyThumbBottom &&
               std::equal(std::begin(A.rgstate), std::end(A.rgstate), std::begin(B.rgstate));
    };
    if (known && FBarDrawn && same(bar, *FBarDrawn)) return;
    ::SetScrollInfo(FWnd, SB_VERT, &si, TRUE);
    if (known)
        FBarDrawn = std::make_unique<SCROLLBARINFO>(bar);
    else
        FBarDrawn.reset();
}

void TResultsListControl::SetScrollY(int Y) {
    const int maxY = std::max(0, FContentHeight - ClientHeight());
    FScrollY = std::clamp(Y, 0, maxY);
    RememberAnchor();
    UpdateScrollBar();
}

void TResultsListControl::ScrollTo(int Y) {
    const int before = FScrollY;
    SetScrollY(Y);
    const int dy = before - FScrollY;
    if (dy == 0 || !FWnd) return;
    // Move the pixels that stay in view and draw only the strip that comes in. A pending paint
    // would be moved along with them, so with one the whole view is drawn instead.
    const int h = ClientHeight();
    RECT pending{};
    if (std::abs(dy) < h && !::GetUpdateRect(FWnd, &pending, FALSE)) {
        ::ScrollWindowEx(FWnd, 0, dy, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
        for (TShownRow& r : FShown) {
            r.Top += dy;
            r.Bottom += dy;
        }
        Sync();
    } else {
        InvalidateAll();
    }
}

void TResultsListControl::TakeShown(std::vector<TShownRow>& Out) const {
    Out.clear();
    const int n = LaidOut();
    if (n == 0 || !FWnd) return;
    const int h = ClientHeight();
    auto first = std::upper_bound(FTops.begin(), FTops.begin() + n, FScrollY);
    for (int i = std::max(0, static_cast<int>(first - FTops.begin()) - 1);
         i < n && FTops[static_cast<size_t>(i)] - FScrollY < h; ++i) {
        int l, t, r, b;
        RowRect(i, l, t, r, b);
        if (b <= 0) continue;
        const TKwensaListItemInternal& row = FList.VisibleRow(i);
        Out.push_back({&row, t, b, row.Focused});
    }
}

void TResultsListControl::Sync() {
    if (!FWnd) return;
    TakeShown(FShownNext);
    const int w = ClientWidth(), h = ClientHeight();
    std::vector<std::pair<int, int>> bands;
    auto invalidate = [&](const TShownRow& R) {
        if (R.Bottom > 0 && R.Top < h) bands.emplace_back(R.Top, R.Bottom);
    };
    // A view holds a few dozen cards: pairing them by row needs no index.
    for (const TShownRow& now : FShownNext) {
        auto was =
            std::find_if(FShown.begin(), FShown.end(), [&](const TShownRow& r) { return r.Row == now.Row; });
        if (was == FShown.end()) {
            invalidate(now);
            continue;
        }
        if (was->Top != now.Top || was->Bottom != now.Bottom || was->Hot != now.Hot) {
            invalidate(*was);
            invalidate(now);
        }
        was->Row = nullptr; // paired
    }
    for (const TShownRow& was : FShown)
        if (was.Row) invalidate(was);
    FShown.swap(FShownNext);
    // Neighbouring cards go as one band: each invalidation is a call to the window system, and
    // new rows sorting in change most of the view.
    std::sort(bands.begin(), bands.end());
    for (std::size_t i = 0; i < bands.size();) {
        int top = bands[i].first, bottom = bands[i].second;
        for (++i; i < bands.size() && bands[i].first <= bottom + FM.PadV + 1; ++i)
            bottom = std::max(bottom, bands[i].second);
        // One pixel more on each side for the card's anti-aliased edge.
        RECT rc{0, top - 1, w, bottom + 1};
        ::InvalidateRect(FWnd, &rc, FALSE);
    }
}

void TResultsListControl::InvalidateAll() {
    FShownGeneration = FList.Generation();
    if (!FWnd) return;
    ::InvalidateRect(FWnd, nullptr, FALSE);
    TakeShown(FShown);
}

void TResultsListControl::RememberAnchor() {
    FAnchorKey.clear();
    FAnchorOffset = 0;
    const int n = LaidOut();
    if (n == 0 || FScrollY <= 0) return;
    // The last card whose top is at or above the view's top.
    auto it = std::upper_bound(FTops.begin(), FTops.begin() + n, FScrollY);
    const int i = std::max(0, static_cast<int>(it - FTops.begin()) - 1);
    FAnchorKey = FList.VisibleRow(i).RefData.RowID;
    FAnchorOffset = FScrollY - FTops[static_cast<size_t>(i)];
}

void TResultsListControl::ScrollToRow(int VisIndex) {
    if (VisIndex < 0 || VisIndex >= LaidOut()) return;
    const int top = FTops[static_cast<size_t>(VisIndex)] - FM.PadV;
    const int bottom = FTops[static_cast<size_t>(VisIndex) + 1];
    const int h = ClientHeight();
    if (top < FScrollY)
        ScrollTo(top);
    else if (bottom > FScrollY + h)
        ScrollTo(bottom - h);
}

int TResultsListControl::RowAt(int ClientX, int ClientY) const {
    const int n = LaidOut();
    if (n == 0 || ClientX < FM.PadV || ClientX >= ClientWidth() - FM.PadV) return -1;
    const int y = ClientY + FScrollY;
    auto it = std::upper_bound(FTops.begin(), FTops.begin() + n, y);
    const int i = static_cast<int>(it - FTops.begin()) - 1;
    if (i < 0) return -1;
    // Inside the card, not in the gap below it.
    return y < FTops[static_cast<size_t>(i) + 1] - FM.PadV ? i : -1;
}

void TResultsListControl::RowRect(int VisIndex, int& L, int& T, int& R, int& B) const {
    L = FM.PadV;
    R = std::max(L + 1, ClientWidth() - FM.PadV);
    T = FTops[static_cast<size_t>(VisIndex)] - FScrollY;
    B = FTops[static_cast<size_t>(VisIndex) + 1] - FM.PadV - FScrollY;
}

int TResultsListControl::FocusedIndex() const {
    const std::u16string& key = FList.ItemFocused().RowID;
    if (key.empty()) return -1;
    const int n = FList.CountVisible();
    for (int i = 0; i < n; ++i)
        if (FList.VisibleRow(i).RefData.RowID == key) return i;
    return -1;
}

void TResultsListControl::FocusVisible(int VisIndex) {
    const int n = FList.CountVisible();
    if (n == 0) return;
    VisIndex = std::clamp(VisIndex, 0, n - 1);
    FList.FocusRow(FList.VisibleRow(VisIndex).RefData.RowID);
    // Scrolled first: the window's pixels move before the highlight is drawn anew.
    ScrollToRow(VisIndex);
    Sync();
}

bool TResultsListControl::KeyDown(unsigned Key) {
    const int n = FList.CountVisible();
    if (n == 0 || FList.IsLocked()) return false;
    const int f = FocusedIndex();
    if (Key == VK_RETURN) {
        if (f >= 0 && OnDblClick) OnDblClick(FList.ItemFocused());
        return f >= 0;
    }
    TListKeyState s;
    s.Key = static_cast<int>(Key);
    s.Modifier = ::GetKeyState(VK_SHIFT) < 0 || ::GetKeyState(VK_CONTROL) < 0 || ::GetKeyState(VK_MENU) < 0;
    s.VisibleRows = n;
    s.Focused = f;
    s.ScrollPos = FScrollY;
    s.ScrollMax = std::max(0, FContentHeight - ClientHeight());
    s.PageStep = ::MulDiv(100, FDpi, 96);
    const TListKeyOutcome o = ListKey(s);
    if (o.ScrollTo >= 0) ScrollTo(o.ScrollTo);
    if (o.Focus >= 0) FocusVisible(o.Focus);
    return o.Handled;
}

void TResultsListControl::MouseDown(int X, int Y, bool Left) {
    ::SetFocus(FWnd);
    const int i = RowAt(X, Y);
    if (i < 0) {
        FList.FocusNone();
        FLastDownKey.clear();
        Sync();
        if (Left && OnClick) OnClick();
        return;
    }
    // Copy the key: the handlers below may change the list.
    const std::u16string key = FList.VisibleRow(i).RefData.RowID;
    if (!Left) {
        // The right button focuses the row the menu will act on; it never starts or ends a pair.
        FList.FocusRow(key);
        FLastDownKey.clear();
        Sync();
        return;
    }
    const std::uint64_t prev = FLastDownTime;
    const std::uint64_t now = Now();
    FLastDownTime = now;
    bool dbl = false;
    if (FList.ItemFocused().RowID != key) {
        FList.FocusRow(key);
        Sync();
    } else {
        dbl = prev > 10 && FLastDownKey == key && now > prev && now - prev < DoubleClickMs;
    }
    if (dbl) {
        // A third click starts a new pair instead of completing a second double click.
        FLastDownKey.clear();
        if (OnDblClick) OnDblClick(FList.ItemFocused());
        return;
    }
    FLastDownKey = key;
    if (OnClick) OnClick();
}

std::intptr_t TResultsListControl::HandleMessage(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam) {
    switch (Msg) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(FWnd, &ps);
        RECT rc;
        ::GetClientRect(FWnd, &rc);
        // Only the band that needs it, across the whole width: a scroll step or a highlight
        // draws a strip, not the view.
        const int top = std::max(0, static_cast<int>(ps.rcPaint.top));
        const int bottom = std::min(static_cast<int>(rc.bottom), static_cast<int>(ps.rcPaint.bottom));
        if (rc.right > 0 && bottom > top) {
            // Off-screen first, then one copy: no flicker while rows stream in.
            TPaintBuffer mem(dc, rc.right, bottom - top);
            Paint(mem.Dc(), rc.right, top, bottom);
            ::BitBlt(dc, 0, top, rc.right, bottom - top, mem.Dc(), 0, 0, SRCCOPY);
        }
        ::EndPaint(FWnd, &ps);
        return 0;
    }
    case WM_PRINTCLIENT: {
        RECT rc;
        ::GetClientRect(FWnd, &rc);
        Paint(reinterpret_cast<HDC>(WParam), rc.right, 0, rc.bottom);
        return 0;
    }
    case WM_SIZE:
        SetScrollY(FScrollY);
        InvalidateAll();
        return 0;
    case WM_VSCROLL: {
        SCROLLINFO si{};
        si.cbSize = sizeof(si);
        si.fMask = SIF_ALL;
        ::GetScrollInfo(FWnd, SB_VERT, &si);
        const int line = FM.CaptionH + FM.TextH;
        int y = FScrollY;
        switch (LOWORD(WParam)) {
        case SB_LINEUP:
            y -= line;
            break;
        case SB_LINEDOWN:
            y += line;
            break;
        case SB_PAGEUP:
            y -= ClientHeight();
            break;
        case SB_PAGEDOWN:
            y += ClientHeight();
            break;
        case SB_TOP:
            y = 0;
            break;
        case SB_BOTTOM:
            y = FContentHeight;
            break;
        // The view follows the thumb while it is dragged.
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            y = si.nTrackPos;
            break;
        default:
            break;
        }
        ScrollTo(y);
        return 0;
    }
    case WM_MOUSEWHEEL: {
        const int delta = GET_WHEEL_DELTA_WPARAM(WParam);
        FList.FocusNone();
        ScrollTo(FScrollY - ::MulDiv(delta, FDpi, 96));
        Sync(); // the highlight goes even when the view is at its end
        return 0;
    }
    case WM_MOUSEMOVE: {
        if (!FTracking) {
            TRACKMOUSEEVENT t{sizeof(t), TME_LEAVE, FWnd, 0};
            FTracking = ::TrackMouseEvent(&t) != FALSE;
        }
        const int i = RowAt(GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam));
        const std::u16string& focused = FList.ItemFocused().RowID;
        if (i >= 0) {
            const std::u16string& key = FList.VisibleRow(i).RefData.RowID;
            if (key != focused) {
                FList.FocusRow(key);
                Sync();
            }
        } else if (!focused.empty()) {
            FList.FocusNone();
            Sync();
        }
        return 0;
    }
    case WM_MOUSELEAVE:
        // The focus stays on the last row pointed at, so the keyboard and the menu go on from it.
        FTracking = false;
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        MouseDown(GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam), Msg == WM_LBUTTONDOWN);
        return 0;
    case WM_CONTEXTMENU: {
        const int f = FocusedIndex();
        int x = GET_X_LPARAM(LParam), y = GET_Y_LPARAM(LParam);
        if (LParam == -1) {
            // From the keyboard: at the focused card, or the view's corner without one.
            POINT p{FM.PadV + FM.PadIcon, 0};
            if (f >= 0 && f < LaidOut()) {
                ScrollToRow(f);
                int l, t, r, b;
                RowRect(f, l, t, r, b);
                p.y = (t + b) / 2;
            }
            ::ClientToScreen(FWnd, &p);
            x = p.x;
            y = p.y;
        }
        if (OnContextMenu) OnContextMenu(FList.ItemFocused(), x, y);
        return 0;
    }
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
        if (KeyDown(static_cast<unsigned>(WParam))) return 0;
        break;
    case WM_CHAR:
        // Control characters (Enter, Esc, Tab, Backspace) keep their keyboard meaning.
        if (WParam >= 0x20 && WParam != 0x7F && OnChar) {
            OnChar(static_cast<char16_t>(WParam));
            return 0;
        }
        break;
    default:
        break;
    }
    return ::DefWindowProcW(FWnd, Msg, WParam, LParam);
}

void TResultsListControl::PaintIcon(void* Graphics, TListItemType Type, int X, int Y, int Size) const {
    auto& g = *static_cast<Gdiplus::Graphics*>(Graphics);
    const float s = static_cast<float>(Size);
    const float x = static_cast<float>(X), y = static_cast<float>(Y);
    const float pw = std::max(1.f, s / 16.f);
    const TColor ink = FDark ? RGBColor(200, 200, 200) : RGBColor(90, 90, 90);
    Gdiplus::Pen pen(Gp(ink), pw);
    pen.SetLineJoin(Gdiplus::LineJoinRound);
    switch (Type) {
    case itFile: {
        // A page with its top-right corner folded.
        const float l = x + s * 0.2f, r = x + s * 0.8f, t = y + s * 0.08f, b = y + s * 0.92f, f = s * 0.22f;
        Gdiplus::PointF page[] = {{l, t}, {r - f, t}, {r, t + f}, {r, b}, {l, b}};
        Gdiplus::SolidBrush fill(Gp(FDark ? RGBColor(60, 60, 60) : RGBColor(255, 255, 255)));
        g.FillPolygon(&fill, page, 5);
        g.DrawPolygon(&pen, page, 5);
        Gdiplus::PointF fold[] = {{r - f, t}, {r - f, t + f}, {r, t + f}};
        g.DrawLines(&pen, fold, 3);
        break;
    }
    case itFolder: {
        // A tab on the top left of a wide body.
        const float l = x + s * 0.06f, r = x + s * 0.94f, t = y + s * 0.18f, b = y + s * 0.84f;
        Gdiplus::PointF body[] = {
            {l, t}, {l + s * 0.34f, t}, {l + s * 0.42f, t + s * 0.1f}, {r, t + s * 0.1f}, {r, b}, {l, b}};
        Gdiplus::SolidBrush fill(Gp(RGBColor(240, 196, 80)));
        g.FillPolygon(&fill, body, 6);
        g.DrawPolygon(&pen, body, 6);
        break;
    }
    case itKey: {
        // A cube: the registry editor's key is a box of values.
        const float cx = x + s / 2, t = y + s * 0.1f, b = y + s * 0.9f, l = x + s * 0.12f, r = x + s * 0.88f;
        const float m = y + s * 0.32f, m2 = y + s * 0.54f;
        Gdiplus::PointF top[] = {{cx, t}, {r, m - s * 0.1f}, {cx, m2 - s * 0.1f}, {l, m - s * 0.1f}};
        Gdiplus::PointF left[] = {{l, m - s * 0.1f}, {cx, m2 - s * 0.1f}, {cx, b}, {l, b - s * 0.22f}};
        Gdiplus::PointF right[] = {{cx, m2 - s * 0.1f}, {r, m - s * 0.1f}, {r, b - s * 0.22f}, {cx, b}};
        Gdiplus::SolidBrush c1(Gp(RGBColor(120, 170, 230))), c2(Gp(RGBColor(70, 120, 200))),
            c3(Gp(RGBColor(40, 90, 170)));
        g.FillPolygon(&c1, top, 4);
        g.FillPolygon(&c2, left, 4);
        g.FillPolygon(&c3, right, 4);
        g.DrawPolygon(&pen, top, 4);
        g.DrawPolygon(&pen, left, 4);
        g.DrawPolygon(&pen, right, 4);
        break;
    }
    case itEntry: {
        // A value: a small rounded tag with two data lines.
        Gdiplus::GraphicsPath p;
        RoundedPath(p, x + s * 0.1f, y + s * 0.2f, s * 0.8f, s * 0.6f, s * 0.2f);
        Gdiplus::SolidBrush fill(Gp(RGBColor(200, 90, 90)));
        g.FillPath(&fill, &p);
        g.DrawPath(&pen, &p);
        Gdiplus::Pen line(Gp(RGBColor(255, 255, 255)), pw);
        g.DrawLine(&line, x + s * 0.28f, y + s * 0.42f, x + s * 0.72f, y + s * 0.42f);
        g.DrawLine(&line, x + s * 0.28f, y + s * 0.58f, x + s * 0.58f, y + s * 0.58f);
        break;
    }
    default:
        break;
    }
}

int TResultsListControl::SpriteIconIndex(TListItemType Type) {
    switch (Type) {
    case itFile:
        return 0;
    case itFolder:
        return 1;
    case itKey:
        return 2;
    case itEntry:
        return 3;
    default:
        return -1;
    }
}

void TResultsListControl::DropSprites() {
    if (!FSpriteDc) return;
    ::SelectObject(FSpriteDc, FSpriteOld);
    ::DeleteObject(FSpriteBmp);
    ::DeleteDC(FSpriteDc);
    FSpriteDc = nullptr;
    FSpriteBmp = nullptr;
    FSpriteOld = nullptr;
}

void TResultsListControl::MakeSprites() {
    if (FSpriteDc || !FWnd) return;
    // One card drawn small, long enough for straight edges between its corners, then the four
    // icons on the card's colour; a row of them for a plain card and one for the highlighted.
    const int d = std::max(2, FM.Radius / 2);
    FSpriteCard = d + 8;
    FSpriteRow = std::max(FSpriteCard, FM.IconSize);
    const int w = FSpriteCard + 4 * FM.IconSize;
    HDC screen = ::GetDC(FWnd);
    FSpriteDc = ::CreateCompatibleDC(screen);
    FSpriteBmp = ::CreateCompatibleBitmap(screen, w, 2 * FSpriteRow);
    ::ReleaseDC(FWnd, screen);
    FSpriteOld = ::SelectObject(FSpriteDc, FSpriteBmp);
    HBRUSH back = ::CreateSolidBrush(FBack);
    RECT all{0, 0, w, 2 * FSpriteRow};
    ::FillRect(FSpriteDc, &all, back);
    ::DeleteObject(back);
    for (int hot = 0; hot < 2; ++hot) {
        const int y = hot * FSpriteRow;
        HBRUSH fill = ::CreateSolidBrush(hot ? FRowHot : FRowBack);
        RECT icons{FSpriteCard, y, w, y + FM.IconSize};
        ::FillRect(FSpriteDc, &icons, fill);
        ::DeleteObject(fill);
        Gdiplus::Graphics g(FSpriteDc);
        g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        Gdiplus::Pen pen(Gp(hot ? FRowHotBorder : FRowBorder), 1.f);
        Gdiplus::SolidBrush brush(Gp(hot ? FRowHot : FRowBack));
        Gdiplus::GraphicsPath path;
        const float c = static_cast<float>(FSpriteCard);
        RoundedPath(path, 0, static_cast<float>(y), c, c, static_cast<float>(d));
        g.FillPath(&brush, &path);
        g.DrawPath(&pen, &path);
        for (TListItemType type : {itFile, itFolder, itKey, itEntry})
            PaintIcon(&g, type, FSpriteCard + SpriteIconIndex(type) * FM.IconSize, y, FM.IconSize);
    }
    ::GdiFlush();
    const int c = FSpriteCard, k = c / 2;
    for (int hot = 0; hot < 2; ++hot) {
        const int y = hot * FSpriteRow;
        TCardEdges& e = FCardEdges[hot];
        e.Inside = ::GetPixel(FSpriteDc, k, y + k);
        // Runs of one colour along a line of the sample: the edge's few shades, then the inside.
        auto runs = [&](std::vector<TRun>& Out, int X, int Y, int Dx, int Dy) {
            Out.clear();
            for (int i = 0; i < k;) {
                const TColor colour = ::GetPixel(FSpriteDc, X + i * Dx, Y + i * Dy);
                int j = i + 1;
                while (j < k && ::GetPixel(FSpriteDc, X + j * Dx, Y + j * Dy) == colour)
                    ++j;
                Out.push_back({i, j, colour});
                i = j;
            }
        };
        runs(e.Top, k, y, 0, 1);
        runs(e.Bottom, k, y + c - k, 0, 1);
        runs(e.Left, 0, y + k, 1, 0);
        runs(e.Right, c - k, y + k, 1, 0);
    }
}

void TResultsListControl::PaintCard(HDC__* Dc, int L, int T, int R, int B, bool Hot) {
    // The sample's corners as they are; between them each edge is the sample's middle row or
    // column repeated, which is a few runs of one colour, and the inside one fill.
    const int c = FSpriteCard, k = c / 2, y = Hot ? FSpriteRow : 0;
    const int w = R - L, h = B - T;
    if (w < 2 * k + 1 || h < 2 * k + 1) return;
    const TCardEdges& e = FCardEdges[Hot ? 1 : 0];
    HGDIOBJ brush = ::GetStockObject(DC_BRUSH);
    auto fill = [&](int X0, int Y0, int X1, int Y1, TColor Colour) {
        ::SetDCBrushColor(Dc, Colour);
        RECT rc{X0, Y0, X1, Y1};
        ::FillRect(Dc, &rc, static_cast<HBRUSH>(brush));
    };
    fill(L, T + k, R, B - k, e.Inside);
    for (const TRun& r : e.Top)
        fill(L + k, T + r.From, R - k, T + r.To, r.Colour);
    for (const TRun& r : e.Bottom)
        fill(L + k, B - k + r.From, R - k, B - k + r.To, r.Colour);
    for (const TRun& r : e.Left)
        fill(L + r.From, T + k, L + r.To, B - k, r.Colour);
    for (const TRun& r : e.Right)
        fill(R - k + r.From, T + k, R - k + r.To, B - k, r.Colour);
    ::BitBlt(Dc, L, T, k, k, FSpriteDc, 0, y, SRCCOPY);
    ::BitBlt(Dc, R - k, T, k, k, FSpriteDc, c - k, y, SRCCOPY);
    ::BitBlt(Dc, L, B - k, k, k, FSpriteDc, 0, y + c - k, SRCCOPY);
    ::BitBlt(Dc, R - k, B - k, k, k, FSpriteDc, c - k, y + c - k, SRCCOPY);
}

void TResultsListControl::Paint(HDC__* Dc, int Wd, int Top, int Bottom) {
    HBRUSH back = ::CreateSolidBrush(FBack);
    RECT all{0, 0, Wd, Bottom - Top};
    ::FillRect(Dc, &all, back);
    ::DeleteObject(back);
    const int n = LaidOut();
    if (n == 0) return;
    auto first = std::upper_bound(FTops.begin(), FTops.begin() + n, FScrollY + Top);
    const int from = std::max(0, static_cast<int>(first - FTops.begin()) - 1);
    int to = from;
    while (to < n && FTops[static_cast<size_t>(to)] < FScrollY + Bottom)
        ++to;
    // A card's place in Dc.
    auto cardRect = [&](int I, int& L, int& T, int& R, int& B) {
        RowRect(I, L, T, R, B);
        T -= Top;
        B -= Top;
    };

    // Cards and icons come from the sprite sheet: copies of pixels cost a fraction of drawing
    // anti-aliased shapes, and land the same at any offset.
    MakeSprites();
    for (int i = from; i < to; ++i) {
        const TKwensaListItemInternal& r = FList.VisibleRow(i);
        int l, t, rr, b;
        cardRect(i, l, t, rr, b);
        PaintCard(Dc, l, t, rr, b, r.Focused);
        const int iconTop = t + (b - t) / 2 - FM.IconSize / 2;
        const int icon = r.RefData.IconID.empty() ? -1 : SpriteIconIndex(UI_Helper_GetItemType(r.RefData));
        if (icon >= 0)
            ::BitBlt(Dc, l + FM.PadIcon, iconTop, FM.IconSize, FM.IconSize, FSpriteDc,
                     FSpriteCard + icon * FM.IconSize, r.Focused ? FSpriteRow : 0, SRCCOPY);
    }

    ::SetBkMode(Dc, TRANSPARENT);
    HGDIOBJ oldFont = ::SelectObject(Dc, FText);
    const int textLeft = 2 * FM.PadIcon + FM.IconSize + 10 * FDpi / 96;
    auto draw = [&](const std::u16string& s, int L, int T, int R, int H, UINT Flags) {
        RECT rc{L, T, R, T + H};
        const std::wstring w = ToWide(s);
        ::DrawTextW(Dc, w.c_str(), static_cast<int>(w.size()), &rc,
                    Flags | DT_SINGLELINE | DT_NOPREFIX | DT_TOP);
    };
    auto width = [&](const std::u16string& s, HFONT__* Font) {
        if (s.empty()) return 0;
        ::SelectObject(Dc, Font);
        SIZE sz{};
        const std::wstring w = ToWide(s);
        ::GetTextExtentPoint32W(Dc, w.c_str(), static_cast<int>(w.size()), &sz);
        return static_cast<int>(sz.cx);
    };
    for (int i = from; i < to; ++i) {
        const TKwensaListItemInternal& r = FList.VisibleRow(i);
        const TKwensaListItem& d = r.RefData;
        int l, t, rr, b;
        cardRect(i, l, t, rr, b);
        const int left = l + textLeft, right = rr - 2 * FM.PadV;
        const int nameTop = t + FM.PadH, pathTop = nameTop + FM.CaptionH + FM.Gap;
        const int sizeW = r.ShowSize ? width(d.SizeStr, FText) : 0;
        const int typeW = width(d.ItemTypeStr, FText);
        const int gap = FM.PadH;

        ::SetTextColor(Dc, FPalette.TipText);
        ::SelectObject(Dc, FText);
        draw(d.ItemTypeStr, right - typeW, nameTop, right, FM.TextH, DT_RIGHT);
        if (r.ShowSize) draw(d.SizeStr, right - sizeW, pathTop, right, FM.TextH, DT_RIGHT);
        draw(d.Path, left, pathTop, right - sizeW - (sizeW ? gap : 0), FM.TextH, DT_PATH_ELLIPSIS);
        const bool value = r.ShowValue && !d.EntryValue.empty();
        if (value) draw(d.EntryValue, left, pathTop + FM.TextH + FM.Gap, right, FM.TextH, DT_END_ELLIPSIS);
        if (!d.Hit.Empty()) {
            // The place in the tip colour, the matched terms in the accent colour, the rest as
            // text; what does not fit ends in an ellipsis.
            const int hitTop = pathTop + (value ? 2 : 1) * (FM.TextH + FM.Gap);
            std::vector<std::pair<std::u16string, TColor>> pieces{
                {HitPlaceText(d.Hit, FHitWords), FPalette.TipText}};
            const std::u16string_view text = d.Hit.Text;
            std::size_t at = 0;
            for (const THitSpan& s : d.Hit.Spans) {
                if (s.Start < at || s.Start >= text.size()) continue;
                pieces.emplace_back(text.substr(at, s.Start - at), FPalette.Text);
                pieces.emplace_back(text.substr(s.Start, s.Length), FPalette.TabActiveLine);
                at = std::min<std::size_t>(text.size(), std::size_t{s.Start} + s.Length);
            }
            pieces.emplace_back(text.substr(at), FPalette.Text);
            int x = left;
            for (const auto& [piece, colour] : pieces) {
                if (piece.empty()) continue;
                const int w = width(piece, FText);
                ::SetTextColor(Dc, colour);
                if (x + w > right) {
                    draw(piece, x, hitTop, right, FM.TextH, DT_END_ELLIPSIS);
                    break;
                }
                draw(piece, x, hitTop, x + w, FM.TextH, DT_LEFT);
                x += w;
            }
        }

        ::SetTextColor(Dc, FPalette.Text);
        ::SelectObject(Dc, FCaption);
        draw(d.Name, left, nameTop, right - typeW - (typeW ? gap : 0), FM.CaptionH, DT_END_ELLIPSIS);
    }
    ::SelectObject(Dc, oldFont);
}

} // namespace kw::ui
