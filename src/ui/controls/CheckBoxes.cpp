// The check box's and radio button's painting and clicks.
#include "ui/controls/CheckBoxes.h"

#include "ui/controls/Drawing.h"
#include "ui/model/Metrics.h"

#include <algorithm>

namespace kw::ui {

// ---- Check box and radio button -------------------------------------------------------------------

void TCheckBox::SetChecked(bool V) {
    // Setting the same value returns at once, which also ends the recursion when unchecking
    // siblings that are already off.
    if (V == FChecked) return;
    FChecked = V;
    // Only checking a grouped radio clears the others; unchecking never checks another button.
    if (V && FRadio && Group != 0 && Parent()) {
        // Siblings in any list of the same page share the group number.
        const TLayoutBox* root = Parent();
        // The search climbs from the parent through plain layout boxes to the nearest ancestor
        // that is a control (or the top), then walks every box below it depth-first.
        while (root->Parent() && !dynamic_cast<const TControl*>(root))
            root = root->Parent();
        std::vector<const TLayoutBox*> stack{root};
        while (!stack.empty()) {
            const TLayoutBox* b = stack.back();
            stack.pop_back();
            for (TLayoutBox* c : b->Children()) {
                // Each sibling that gets unchecked fires its own OnChange before this button's
                // OnChange runs.
                if (auto* r = dynamic_cast<TCheckBox*>(c); r && r != this && r->FRadio && r->Group == Group)
                    r->SetChecked(false);
                stack.push_back(c);
            }
        }
    }
    Invalidate();
    if (OnChange) OnChange();
}

// A click on a radio button only checks it; it is unchecked only when another button of its group
// is checked.
void TCheckBox::Toggle() {
    if (FRadio)
        SetChecked(true);
    else
        SetChecked(!FChecked);
}

void TCheckBox::MouseUp(bool Inside) {
    if (Inside && Enabled()) Toggle();
    TControl::MouseUp(Inside);
}

bool TCheckBox::HandleMessage(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam,
                              std::intptr_t& Result) {
    // Space goes to the control's own handling (a release like the mouse's); Enter belongs to the
    // window's default button.
    if (Msg == WM_KEYUP && WParam == VK_RETURN) return false;
    return TControl::HandleMessage(Msg, WParam, LParam, Result);
}

void TCheckBox::AdjustAutoSize() {
    int tw = 0, th = 0;
    HFONT font = FTheme.Font();
    // An empty caption is measured as a space so the height is one text line. The average
    // character width falls back to 7 px if the metrics call fails.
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
    // At 96 DPI with text 15 high, oneLine is 18, and the height is still raised to at least 22.
    SetBounds(Left(), Top(), s.Width + FTheme.S(4), std::max(std::min(s.Height, oneLine), FTheme.S(22)));
    Invalidate();
}

int TCheckBox::GetSuggestedWidth() {
    // Resizes the box as a side effect.
    AdjustAutoSize();
    return Width();
}

void TCheckBox::Paint(HDcHandle Dc, int W, int H) {
    const TPalette& pal = FTheme.Colors();
    Fill(Dc, 0, 0, W, H, FBackColor);
    // The box is 15 scaled px, centred vertically and drawn 1 px from the left.
    const int box = FTheme.S(15);
    const float x = 1.f, y = static_cast<float>((H - box) / 2);
    {
        Gdiplus::Graphics g(Dc);
        g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        const TColor accent = pal.ButtonFocusBorder;
        const TColor frame = FMouseInside ? accent : pal.Dark ? 0xA0A0A0 : 0x6E6E6E;
        // The pen is 1 px at 96 DPI and 1.5 px at 144. When the control is disabled, the frame,
        // dot and check mark all use the tip text colour.
        Gdiplus::Pen pen(GpColor(Enabled() ? frame : pal.TipText), std::max(1.f, FTheme.S(10) / 10.f));
        // b is one less than the box so the stroke stays inside it.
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
            // The corners are arcs a quarter of the box in size.
            const float r = b / 4;
            path.AddArc(x, y, r, r, 180, 90);
            path.AddArc(x + b - r, y, r, r, 270, 90);
            path.AddArc(x + b - r, y + b - r, r, r, 0, 90);
            path.AddArc(x, y + b - r, r, r, 90, 90);
            path.CloseFigure();
            Gdiplus::SolidBrush back(GpColor(FChecked && Enabled() ? accent : pal.EditBack));
            g.FillPath(&back, &path);
            // A checked, enabled box is filled with the accent and drawn without an outline.
            // Unchecked or disabled boxes keep the edit background and are outlined.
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
    // The caption starts 7 scaled px right of the box, and the focus rectangle hugs the measured
    // text.
    const int tx = box + FTheme.S(7);
    DrawCaption(Dc, tx, 0, W, H, Enabled() ? pal.Text : pal.TipText,
                DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS, FTheme.Font());
    if (::GetFocus() == FWnd) {
        int tw = 0, th = 0;
        MeasureText(FTheme.Font(), FText, tw, th);
        RECT r{tx - 2, (H - th) / 2 - 1, std::min(W, tx + tw + 2), (H + th) / 2 + 1};
        ::DrawFocusRect(Dc, &r);
    }
}

} // namespace kw::ui
