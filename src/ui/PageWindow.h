// A page of the main window: a window of its own that scrolls its one vertical list, and the
// making of its controls' windows, those in view first and the rest once the window has painted.
#pragma once

#include "ui/Controls.h"

#include <limits>

namespace kw::ui {

class TPage final : public TControl {
public:
    TPage(TTheme& Theme, bool Scrolls);
    TVList Content;
    // Scrolled to its end, the last control keeps a margin below it instead of sitting on the
    // page's edge.
    int ScrollHeight() const { return Content.Height() + (FScrolls ? FTheme.S(14) : 0); }
    void ScrollTo(int Pos);
    int ScrollPos() const { return FPos; }
    void Relayout();
    bool HandleMessage(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam,
                       std::intptr_t& Result) override;
    bool Scrolls() const { return FScrolls; }
    int ScrollScheme = -1;
    // At start-up only the controls in view get their windows before the first paint: those
    // from WindowsBelow down are made as soon as anything there can come into view.
    int WindowsBelow = std::numeric_limits<int>::max();
    void NeedWindowsDownTo(int Bottom);

protected:
    void Paint(HDcHandle Dc, int W, int H) override;
    void SizeChanged() override { Relayout(); }
    unsigned long ExtraStyle() const override;

private:
    void UpdateBar();
    bool FScrolls;
    int FPos = 0;
};

// Makes the windows of Box's controls. Below: those whose top lies there or lower (in the host
// window's pixels, Offset being Box's own) are left without one; returns whether any was. Pages
// without a window are passed over: they get theirs when first shown.
bool CreateHandles(TLayoutBox& Box, int Below = std::numeric_limits<int>::max(), int Offset = 0);

} // namespace kw::ui
