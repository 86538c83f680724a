// The drawn panels and texts: the coloured panel (the title bar, the footer), the label for
// captions, tips and links, the rounded panel and the gradient progress bar.
#pragma once

#include "ui/controls/Control.h"

namespace kw::ui {

// A plain coloured area, optionally with a caption (the title bar, the footer).
class TColorPanel : public TControl {
public:
    explicit TColorPanel(TTheme& Theme, TBoxKind Kind = bkPanel) : TControl(Theme, Kind) {}
    TColor TextColor = 0;
    TTextAlign TextAlignment = taLeft;
    bool WordWrap = false;
    int FontDelta = 0;
    bool Bold = false;
    int TextLeftPadding = 2, TextTopPadding = 2;
    int GetRecommendedWidth();

protected:
    void Paint(HDcHandle Dc, int W, int H) override;
    unsigned long ExtraStyle() const override;
};

// A caption or tip: text in the page colour, word-wrapped; sizes its height to its text.
class TLabel final : public TColorPanel {
public:
    explicit TLabel(TTheme& Theme) : TColorPanel(Theme, bkLabel) {
        WordWrap = true;
        TextLeftPadding = 0;
        TextTopPadding = 0;
    }
    // Heading: one point larger and bold, ending in exactly one ":".
    bool Heading = false;
    bool Tip = false;
    // A warning: red in both schemes, whatever the palette says.
    bool Warning = false;
    // The hand cursor: a click does something (the footer while it offers the version check).
    bool HandCursor = false;
    // A web link: the hand cursor, and underlined in the link colour while the mouse is over it.
    bool Link = false;
    int LineHeight() const override;
    // Height for the current width and text.
    int NeededHeight();
    void Retranslate() override;

    bool HandleMessage(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam,
                       std::intptr_t& Result) override;

protected:
    void Paint(HDcHandle Dc, int W, int H) override;
    void ApplyBounds() override;
    void MouseEnter() override;
    void MouseLeave() override;
};

// Rounded panel.
class TRoundedPanel final : public TControl {
public:
    explicit TRoundedPanel(TTheme& Theme) : TControl(Theme, bkPanel) {}
    TColor Color = 0xFFFFFF, BorderColor = 15655640;
    int BorderWidth = 1, CornerRadius = 30;

protected:
    void Paint(HDcHandle Dc, int W, int H) override;
};

// Gradient progress bar; the value is a percentage.
class TProgressBar final : public TControl {
public:
    explicit TProgressBar(TTheme& Theme) : TControl(Theme, bkOther) {}
    int MinValue = 0, MaxValue = 100;
    void SetValue(int V);
    int Value() const { return FValue; }

protected:
    void Paint(HDcHandle Dc, int W, int H) override;

private:
    int FValue = 0;
};

} // namespace kw::ui
