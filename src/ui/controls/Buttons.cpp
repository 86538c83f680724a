// The buttons' painting, fades and mouse handling.
#include "ui/controls/Buttons.h"

#include "ui/controls/Drawing.h"
#include "ui/model/Metrics.h"

#include <algorithm>
#include <cmath>

namespace kw::ui {

namespace {

// The caption buttons' hover steps.
constexpr UINT_PTR HoverTimerId = 1;

} // namespace

// ---- Fades ----------------------------------------------------------------------------------------

void TFade::Start(HWnd Wnd, int Direction, int Steps, unsigned Delay) {
    // Every start resets to step 0 with a new count, so a fade begun while another is still
    // running starts over on the new pair of colours. Direction -10 sets the steps but starts no
    // timer, so the button stays at step 0 of the default blend until the next start.
    FDirection = Direction;
    FStep = 0;
    FSteps = Steps;
    FDelay = Delay;
    // The start time lets Tick cut a fade short when timer messages arrive late.
    FStart = Ticks();
    if (Wnd && Direction != -10) ::SetTimer(Wnd, TimerId, Delay, nullptr);
}

bool TFade::Tick(HWnd Wnd, unsigned long long LimitMs) {
    bool stepped = false;
    if (FStep < FSteps) {
        ++FStep;
        const auto elapsed = Ticks() - FStart;
        // The planned time is steps × delay. With 5 steps of 10 ms it is 50 ms, so a tick 60 ms
        // after the start jumps straight to the last step. Any tick past LimitMs does the same.
        if (elapsed > static_cast<unsigned long long>(FSteps) * FDelay || elapsed > LimitMs) FStep = FSteps;
        stepped = true;
    }
    // The timer is killed on every tick at or past the end, even when no step was taken. FSteps
    // stays set, so Active() stays true and Blend keeps giving the last step's colour.
    if (FStep >= FSteps) ::KillTimer(Wnd, TimerId);
    return stepped;
}

TColor TFade::Blend(TColor Normal, TColor Focus, TColor Click) const {
    // Each case blends from the colour the button showed toward the new state's colour. Direction
    // -10, and any other value, falls to the default: normal to pressed.
    switch (FDirection) {
    case 1:
        return BlendColor(Normal, Focus, FStep, FSteps);
    case -1:
        return BlendColor(Focus, Normal, FStep, FSteps);
    case 2:
        return BlendColor(Focus, Click, FStep, FSteps);
    case -2:
        return BlendColor(Click, Focus, FStep, FSteps);
    default:
        return BlendColor(Normal, Click, FStep, FSteps);
    }
}

void TFadeButton::MouseEnter() {
    // A fade runs only when it has steps and the hover colour differs from the normal one.
    // Otherwise only buttons built with HoverRepaints redraw.
    if (FadeInSteps > 0 && FocusColor != Color) {
        FFade.Start(FWnd, 1, FadeInSteps, FadeInStepDelay);
        Invalidate();
    }
    if (FHoverRepaints) Invalidate();
}

void TFadeButton::MouseLeave() {
    if (FadeOutSteps > 0 && FocusColor != Color) {
        // Leaving while the button is still held starts direction -10, which runs no timer, so no
        // hover-out fade plays during a press.
        FFade.Start(FWnd, FMouseDown ? -10 : -1, FadeOutSteps, FadeOutStepDelay);
        Invalidate();
    }
    if (FHoverRepaints) Invalidate();
}

void TFadeButton::MouseDown() {
    // The press fade goes from the hover colour to the pressed colour, and MouseUp runs it back.
    if (ClickSteps > 0 && ClickColor != Color) {
        FFade.Start(FWnd, 2, ClickSteps, ClickStepDelay);
        Invalidate();
    }
}

void TFadeButton::MouseUp(bool Inside) {
    if (ClickSteps > 0 && ClickColor != Color) {
        FFade.Start(FWnd, -2, ClickSteps, ClickStepDelay);
        Invalidate();
    }
    // The base call fires OnClick only for a release inside an enabled control, after the release
    // fade has started.
    TControl::MouseUp(Inside);
}

bool TFadeButton::HandleMessage(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam,
                                std::intptr_t& Result) {
    // Only the fade timer's id is taken here; every other message, other timers included, goes to
    // the base handler. A tick repaints only when Tick took a step.
    if (Msg == WM_TIMER && WParam == TFade::TimerId) {
        if (FFade.Tick(FWnd, FLimitMs)) Invalidate();
        return true;
    }
    return TControl::HandleMessage(Msg, WParam, LParam, Result);
}

// ---- Line button ----------------------------------------------------------------------------------

void TLineButton::Paint(HDcHandle Dc, int W, int H) {
    // Without a running fade, a hovered button shows its hover colour at once, but only if it
    // fades in at all (FadeInSteps > 0).
    TColor fill = FMouseInside && FadeInSteps > 0 ? FocusColor : Color, border = BorderColor;
    if (FFade.Active()) {
        fill = FFade.Blend(Color, FocusColor, ClickColor);
        border = FFade.Blend(BorderColor, FocusBorderColor, ClickBorderColor);
    }
    // The border is a full fill with the inner fill over it, so a border of width n leaves an
    // n-pixel frame.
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
        // With no caption, the button draws a bare line at mid height across 80% of its width, for
        // example 80 px of a 100 px button.
        if (lw > 0) Fill(Dc, 0, H / 2, static_cast<int>(std::lround(0.8 * W)), H / 2 + lw, lineColor);
        return;
    }
    HFONT font = FTheme.Font(FontDelta, Bold);
    int tw = 0, th = 0;
    MeasureText(font, FText, tw, th);
    const int margin = FTheme.S(LeftMarginText);
    // Centred example: a width of 100 and text 40 wide give x = 30. Right alignment keeps the
    // margin from the right edge. A caption wider than the button would give a negative x, hence
    // the clamp to 0.
    int x = TextAlignment == taLeft ? margin : TextAlignment == taCenter ? W / 2 - tw / 2 : W - margin - tw;
    x = std::max(x, 0);
    const int y = (H - th) / 2 - 1;
    DrawCaption(Dc, x, y, std::min(W, x + tw + 1), y + th, Enabled() ? TextColor : FTheme.Colors().TipText,
                DT_SINGLELINE | DT_END_ELLIPSIS, font);
    // The width the caption needs, cached for ContentWidth: a margin of 10, text 40 wide and 16
    // high give 58.
    FContentWidth = margin + tw + th / 2;
    if (lw > 0) {
        // The underline sits LineMargin below the text, less 3 px (both scaled), and is as wide as
        // the text, cut at the button's edge.
        const int top = y + th + FTheme.S(LineMargin) - FTheme.S(3);
        Fill(Dc, x, top, std::min(W, x + tw), top + lw, lineColor);
    }
    if (::GetFocus() == FWnd) {
        RECT r{1, 1, W - 1, H - 1};
        ::DrawFocusRect(Dc, &r);
    }
}

int TLineButton::ContentWidth() {
    // Once set, the cached width is reused; Paint rewrites it on every paint.
    if (FContentWidth == 0 && !FText.empty()) {
        int tw = 0, th = 0;
        MeasureText(FTheme.Font(FontDelta, Bold), FText, tw, th);
        FContentWidth = FTheme.S(LeftMarginText) + tw + th / 2;
    }
    return FContentWidth;
}

// ---- Glyph button ---------------------------------------------------------------------------------

TGlyphButton::TGlyphButton(TTheme& Theme) : TFadeButton(Theme, 100, false) {
    // The hover-in fade is 5 steps of 10 ms (50 ms) and the hover-out fade 5 steps of 20 ms (100
    // ms), the latter equal to the 100 ms limit passed to the base.
    Color = 0xE1E1E1;
    FocusColor = 0xEBEBEB;
    ClickColor = 0xF5F5F5;
    BorderColor = 0xC3C3C3;
    FocusBorderColor = ClickBorderColor = 0xFFA028;
    FadeInSteps = FadeOutSteps = 5;
    FadeInStepDelay = 10;
    FadeOutStepDelay = 20;
}

TColor TGlyphButton::PaintedColor() const {
    return FFade.Active() ? FFade.Blend(Color, FocusColor, ClickColor) : Color;
}

void TGlyphButton::Paint(HDcHandle Dc, int W, int H) {
    const TColor fill = PaintedColor();
    TColor border = BorderColor;
    if (FFade.Active()) border = FFade.Blend(BorderColor, FocusBorderColor, ClickBorderColor);
    // Keyboard focus overrides the border colour, whether or not a fade is running.
    if (::GetFocus() == FWnd) border = FocusBorderColor;
    // A border of 1 insets the fill by 1 px; wider borders inset it by bw + 1, so the default
    // button's 3 leaves a 4 px frame.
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
    // Unlike the tab button, this measures again on every call that has a caption, so it follows
    // caption and font changes.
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
    // Example: a content width of 58 gives lround(63.8) = 64, or lround(76.8) = 77 for a default
    // button. Then come the extra margin, 3 px per border pixel for borders over 1, the MinWidth
    // floor, and a MaxWidth cap when MaxWidth is above 1.
    int w = static_cast<int>(std::lround(1.1 * cw));
    if (DefaultButton) w = static_cast<int>(std::lround(1.2 * w));
    w += ExtraMargin;
    if (BorderWidth > 1) w += 3 * BorderWidth;
    w = std::max(w, MinWidth);
    if (MaxWidth > 1) w = std::min(w, MaxWidth);
    // A change of 5 px or less keeps the current width.
    if (std::abs(w - Width()) > 5) SetWidth(w);
}

// ---- Caption-bar buttons --------------------------------------------------------------------------

void TCaptionButton::MouseEnter() {
    // Enter and leave start the same 60 ms timer; each tick reads FMouseInside to step the phase
    // up or down.
    if (FWnd) ::SetTimer(FWnd, HoverTimerId, 60, nullptr);
}

void TCaptionButton::MouseLeave() {
    if (FWnd) ::SetTimer(FWnd, HoverTimerId, 60, nullptr);
}

bool TCaptionButton::HandleMessage(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam,
                                   std::intptr_t& Result) {
    if (Msg == WM_TIMER && WParam == HoverTimerId) {
        // The step size is computed once: the largest difference among the three colour bytes,
        // divided by 4, at least 1. Bytes 0xE5 and 0xFF differ by 26, which gives 6.
        if (FStepSize == 0) {
            int d = 0;
            for (int shift : {0, 8, 16})
                d = std::max(d, std::abs(static_cast<int>((SymbolFocusColor >> shift) & 0xFF) -
                                         static_cast<int>((SymbolColor >> shift) & 0xFF)));
            FStepSize = std::max(d / 4, 1);
        }
        // The phase runs from 0 to 3: three ticks inside take it to 3, the focus colour, and three
        // ticks outside bring it back to 0. At either end it is clamped and the timer stops.
        FPhase += FMouseInside ? 1 : -1;
        if (FPhase > 2 || FPhase <= 0) {
            FPhase = std::clamp(FPhase, 0, 3);
            ::KillTimer(FWnd, HoverTimerId);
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
            // With 229 moving toward 255 in steps of 6, phase 1 gives 235 and phase 2 gives 241;
            // phase 3 uses the focus colour exactly.
            const int v = std::clamp(a + (b >= a ? 1 : -1) * FPhase * FStepSize, 0, 255);
            out |= static_cast<unsigned>(v) << shift;
        }
        c = out;
    }
    // ShapeSize is at 96 DPI, and at 1 px or less nothing is drawn. A negative margin centres the
    // shape on that axis.
    const int size = FTheme.S(ShapeSize);
    if (size <= 1) return;
    const int ml = ShapeMarginLeft < 0 ? std::max((W - size) / 2, 0) : FTheme.S(ShapeMarginLeft);
    const int mt = ShapeMarginTop < 0 ? std::max((H - size) / 2, 0) : FTheme.S(ShapeMarginTop);
    Gdiplus::Graphics g(Dc);
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    const float a = static_cast<float>(size);
    // The pen width scales with the shape, 1.6 px at size 12 and never under 1. Strokes are inset
    // by half the pen width so they stay inside the shape's square.
    const float p = std::max(1.0f, a * 1.6f / 12.0f);
    Gdiplus::Pen pen(GpColor(c), p);
    g.TranslateTransform(static_cast<float>(ml), static_cast<float>(mt));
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
        // Maximise is a square with its corners cut by 0.6 pen widths.
        octagon(p / 2, p / 2, a - p, p * 0.6f);
        break;
    case btRestore:
        // Restore draws a smaller octagon, 0.72 of the size and lowered by a quarter, plus two
        // lines for the top and right edges of a window behind it.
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
    const int sw = std::clamp(static_cast<int>(std::lround(0.5 * H)), 4, 40);
    const int sep = std::clamp(static_cast<int>(std::lround(0.2 * sw)), 3, 9);
    const int left = (W - sw) / 2;
    // Line thickness is three quarters of 2 scaled px, at least 1.
    const int lh = std::max(1, FTheme.S(2) * 3 / 4);
    for (int k = -1; k <= 1; ++k) {
        const int y = H / 2 + k * sep;
        Fill(Dc, left + 3, y - lh / 2, left + sw - 3, y - lh / 2 + lh, c);
    }
}

} // namespace kw::ui
