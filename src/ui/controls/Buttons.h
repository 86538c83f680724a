// The drawn buttons: the tab button with its underline and the flat button, which fade between
// their colours on hover and press, the title bar's caption buttons and the main menu's button.
#pragma once

#include "ui/controls/Control.h"

namespace kw::ui {

// The colour fade of a button: hover in, hover out, press, release.
class TFade {
public:
    // Direction: 1 in, -1 out, 2 pressed, -2 released, -10 left while pressed (shown, not run).
    void Start(HWnd Wnd, int Direction, int Steps, unsigned Delay);
    // The fade timer's tick: a step further. Late ticks must not stretch the fade: after its
    // planned time or LimitMs it ends. Returns whether a step was taken (the button repaints).
    bool Tick(HWnd Wnd, unsigned long long LimitMs);
    // The window timer that drives the fades.
    static constexpr std::uintptr_t TimerId = 1;
    // The colour of the step reached, between a button's normal, hover and pressed colours.
    TColor Blend(TColor Normal, TColor Focus, TColor Click) const;
    bool Active() const { return FSteps > 0; }

private:
    int FDirection = 1;
    int FStep = 0;
    int FSteps = 0;
    unsigned FDelay = 25;
    unsigned long long FStart = 0;
};

// What the tab and flat buttons share: their colours for each state and the fades between them.
class TFadeButton : public TControl {
public:
    TColor Color = 0xFFFFFF, FocusColor = 0xFFFFFF, ClickColor = 0xFFFFFF;
    TColor BorderColor = 0xFFFFFF, FocusBorderColor = 0xFFFFFF, ClickBorderColor = 0xFFFFFF;
    int FadeInSteps = 0, FadeOutSteps = 0, ClickSteps = 0;
    unsigned FadeInStepDelay = 25, FadeOutStepDelay = 25, ClickStepDelay = 25;
    bool HandleMessage(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam,
                       std::intptr_t& Result) override;

protected:
    // LimitMs: the longest a fade may take, however late the timer. HoverRepaints: the button
    // looks different under the mouse even without a fade.
    TFadeButton(TTheme& Theme, unsigned long long LimitMs, bool HoverRepaints)
        : TControl(Theme, bkButton), FLimitMs(LimitMs), FHoverRepaints(HoverRepaints) {}
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseDown() override;
    void MouseUp(bool Inside) override;
    bool WantsFocus() const override { return true; }
    TFade FFade;

private:
    unsigned long long FLimitMs;
    bool FHoverRepaints;
};

// Tab button with an underline.
class TLineButton final : public TFadeButton {
public:
    explicit TLineButton(TTheme& Theme) : TFadeButton(Theme, 200, true) {}
    TColor LineColor = 0xC0C0C0, FocusLineColor = 0xC0C0C0, TextColor = 0;
    int BorderWidth = 0, LineWidth = 1, LineMargin = 5, LeftMarginText = 10;
    TTextAlign TextAlignment = taCenter;
    int FontDelta = 0;
    bool Bold = false;
    int ContentWidth();

protected:
    void Paint(HDcHandle Dc, int W, int H) override;

private:
    int FContentWidth = 0;
};

// Flat button, optionally the default one (thicker border).
class TGlyphButton final : public TFadeButton {
public:
    explicit TGlyphButton(TTheme& Theme);
    TColor TextColor = 0x1D1D1D;
    int BorderWidth = 0, BorderWidthDefaultButton = 3;
    bool DefaultButton = false;
    int LeftMarginText = 10;
    TTextAlign TextAlignment = taCenter;
    int FontDelta = 0;
    int ContentWidth();
    // Width from the caption: 1.1 x content (1.2 x that for the default button), within limits.
    void UpdateWidth(int ExtraMargin, int MinWidth, int MaxWidth);
    // The colours painted now (for tests of the fades).
    TColor PaintedColor() const;

protected:
    void Paint(HDcHandle Dc, int W, int H) override;

private:
    int FContentWidth = 0;
};

enum TCaptionButtonType : unsigned char { btMinimize, btMaximize, btRestore, btClose };

// Minimise, maximise/restore and close in the title bar.
class TCaptionButton final : public TControl {
public:
    TCaptionButton(TTheme& Theme, TCaptionButtonType Type) : TControl(Theme, bkButton), ButtonType(Type) {}
    TCaptionButtonType ButtonType;
    TColor SymbolColor = 0xE5E5E5, SymbolFocusColor = 0xFFFFFF;
    int ShapeSize = 12; // at 96 DPI
    int ShapeMarginLeft = -1, ShapeMarginTop = -1;
    bool HandleMessage(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam,
                       std::intptr_t& Result) override;

protected:
    void Paint(HDcHandle Dc, int W, int H) override;
    void MouseEnter() override;
    void MouseLeave() override;

private:
    int FPhase = 0;
    int FStepSize = 0;
};

// Three stacked lines; opens the main menu.
class TMenuButton final : public TControl {
public:
    explicit TMenuButton(TTheme& Theme) : TControl(Theme, bkButton) {}
    TColor SymbolColor = 0xE5E5E5, FocusSymbolColor = 0xFFFFFF;

protected:
    void Paint(HDcHandle Dc, int W, int H) override;
    void MouseEnter() override { Invalidate(); }
    void MouseLeave() override { Invalidate(); }
};

} // namespace kw::ui
