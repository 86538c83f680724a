// The scrolling page window and the late making of its controls' windows.
#include "ui/PageWindow.h"

#include <windows.h>

#include <algorithm>

namespace kw::ui {

namespace {

// The windows CreateHandles left out, each slotted in after the one before it on the page.
void CreateLateHandles(TLayoutBox& Box, HWND& Previous) {
    // Boxes that are not controls have no window; their children are walked with the same
    // Previous, so the order runs on across them.
    for (TLayoutBox* c : Box.Children()) {
        auto* ctl = dynamic_cast<TControl*>(c);
        if (!ctl) {
            CreateLateHandles(*c, Previous);
            continue;
        }
        if (!ctl->HasWindow()) {
            ctl->CreateHandle();
            // When the window still cannot be made, Previous stays on the last control that has
            // one.
            if (!ctl->HasWindow()) continue;
            // In the tab order where the control stands on the page, not at its end.
            ::SetWindowPos(ctl->Handle(), Previous ? Previous : HWND_TOP, 0, 0, 0, 0,
                           SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            // The control's own children are hosted by its window, so all of them are made at
            // once.
            CreateHandles(*ctl);
        }
        // Controls that already had windows also move Previous, so a late window lands right after
        // its neighbour above.
        Previous = ctl->Handle();
    }
}

} // namespace

TPage::TPage(TTheme& Theme, bool Scrolls) : TControl(Theme, bkPanel), FScrolls(Scrolls) {
    Content.SetResizeControls(true);
    Content.SetSortByTags(true);
    Content.SetMarginTop(Theme.S(10));
    Content.SetMarginLeft(Theme.S(16));
    Content.SetMarginVertical(Theme.S(5));
    Content.SetMarginSeparator(Theme.S(4));
    Content.SetExtraLabelSeparation(Theme.S(6));
}

void TPage::ScrollTo(int Pos) {
    // Example: ScrollHeight 1000 and page height 400 give maxPos 600; Pos 700 becomes 600 and the
    // content's top -600.
    const int maxPos = std::max(0, ScrollHeight() - Height());
    FPos = std::clamp(Pos, 0, maxPos);
    Content.SetTop(-FPos);
    // The windows now in view are made before the page is invalidated and repaints.
    NeedWindowsDownTo(FPos + Height());
    UpdateBar();
    if (FWnd) ::InvalidateRect(FWnd, nullptr, TRUE);
}

void TPage::Relayout() {
    // Only a scrolling page leaves room for the vertical bar, and the content is kept at least 50
    // wide.
    const int bar = FScrolls ? ::GetSystemMetrics(SM_CXVSCROLL) : 0;
    Content.SetAutoSizeH(FScrolls);
    Content.SetBounds(0, -FPos, std::max(Width() - bar, 50), FScrolls ? Content.Height() : Height());
    Content.AdjustControls(false);
    // Re-clamps the position against the new content height.
    ScrollTo(FPos);
}

bool TPage::HandleMessage(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam, std::intptr_t& Result) {
    if (Msg == WM_VSCROLL && FScrolls) {
        SCROLLINFO si{};
        si.cbSize = sizeof(si);
        si.fMask = SIF_ALL;
        ::GetScrollInfo(FWnd, SB_VERT, &si);
        int pos = FPos;
        switch (LOWORD(WParam)) {
        case SB_LINEUP:
            // Line steps are S(30), page steps the page height, and the thumb uses nTrackPos;
            // other codes keep pos, which ScrollTo still clamps.
            pos -= FTheme.S(30);
            break;
        case SB_LINEDOWN:
            pos += FTheme.S(30);
            break;
        case SB_PAGEUP:
            pos -= Height();
            break;
        case SB_PAGEDOWN:
            pos += Height();
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            pos = si.nTrackPos;
            break;
        default:
            break;
        }
        ScrollTo(pos);
        return true;
    }
    // These are left unhandled and are not passed to TControl's handler.
    if (Msg == WM_CTLCOLORSTATIC || Msg == WM_CTLCOLOREDIT) return false;
    if (Msg == WM_NCHITTEST) return false;
    return TControl::HandleMessage(Msg, WParam, LParam, Result);
}

void TPage::NeedWindowsDownTo(int Bottom) {
    // Example: with WindowsBelow 700 and a page 600 high, position 0 returns here. Position 200
    // gives bottom 800, so every remaining window is made in one go. WindowsBelow is set to max
    // first so later calls return at once.
    if (Bottom <= WindowsBelow) return;
    WindowsBelow = std::numeric_limits<int>::max();
    HWND previous = nullptr;
    CreateLateHandles(*this, previous);
}

void TPage::Paint(HDcHandle Dc, int W, int H) {
    const RECT r{0, 0, W, H};
    ::SetDCBrushColor(Dc, FBackColor);
    ::FillRect(Dc, &r, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
}

unsigned long TPage::ExtraStyle() const {
    return FScrolls ? WS_VSCROLL : 0;
}

void TPage::UpdateBar() {
    if (!FWnd || !FScrolls) return;
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    si.nMin = 0;
    // The range is inclusive, so nMax is ScrollHeight - 1. nPage sizes the thumb to the visible
    // share, and SIF_DISABLENOSCROLL disables the bar instead of hiding it when everything fits.
    si.nMax = std::max(ScrollHeight() - 1, 0);
    si.nPage = static_cast<UINT>(std::max(Height(), 0));
    si.nPos = FPos;
    ::SetScrollInfo(FWnd, SB_VERT, &si, TRUE);
}

bool CreateHandles(TLayoutBox& Box, int Below, int Offset) {
    bool left = false;
    for (TLayoutBox* c : Box.Children()) {
        // Pages come with EnsurePage.
        if (auto* page = dynamic_cast<TPage*>(c); page && !page->HasWindow()) continue;
        if (auto* ctl = dynamic_cast<TControl*>(c)) {
            // Offset + Top is the control's top in the host window. Example: a box at 500 holding
            // a control at 120, with Below 600, gives 620, so that control is left.
            if (Offset + ctl->Top() >= Below) {
                left = true;
                continue;
            }
            ctl->CreateHandle();
            CreateHandles(*c); // hosted by this control's window
        } else {
            // The call comes before || so it runs even when left is already true, and left stays
            // true once any part reports a control left without a window.
            left = CreateHandles(*c, Below, Offset + c->Top()) || left;
        }
    }
    return left;
}

} // namespace kw::ui
