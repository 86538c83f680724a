// The panels', labels' and progress bar's painting.
#include "ui/controls/Panels.h"

#include "ui/controls/Drawing.h"
#include "ui/model/Metrics.h"

#include <algorithm>
#include <cmath>

namespace kw::ui {

// ---- Colour panel and label -----------------------------------------------------------------------

unsigned long TColorPanel::ExtraStyle() const {
    return 0;
}

void TColorPanel::Paint(HDcHandle Dc, int W, int H) {
    Fill(Dc, 0, 0, W, H, FBackColor);
    if (FText.empty()) return;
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
    return static_cast<int>(std::lround(1.3 * tw)) + 2 * std::max(2, FTheme.S(TextLeftPadding));
}

int TLabel::LineHeight() const {
    int tw = 0, th = 0;
    MeasureText(const_cast<TTheme&>(FTheme).Font(FontDelta, Bold), u"Foobar", tw, th);
    return th;
}

int TLabel::NeededHeight() {
    if (FText.empty()) return LineHeight();
    int tw = 0, th = 0;
    MeasureText(FTheme.Font(FontDelta, Bold), FText, tw, th, std::max(Width(), 20));
    return th + 2;
}

void TLabel::Retranslate() {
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
    SetHeight(NeededHeight());
}

void TLabel::ApplyBounds() {
    TControl::ApplyBounds();
    // A wrapping label grows or shrinks with its width.
    const int h = NeededHeight();
    if (h != Height()) SetHeight(h);
}

void TLabel::Paint(HDcHandle Dc, int W, int H) {
    Fill(Dc, 0, 0, W, H, FBackColor);
    TColor c = Warning ? RGB(222, 33, 99) : Tip ? FTheme.Colors().TipText : TextColor;
    if (!Enabled()) c = FTheme.Colors().TipText;
    const bool hot = Link && FMouseInside && Enabled();
    if (hot) c = FTheme.Colors().LinkHover;
    DrawCaption(Dc, 0, 0, W, H, c, DT_WORDBREAK | DT_LEFT, FTheme.Font(FontDelta, Bold, hot));
}

bool TLabel::HandleMessage(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam, std::intptr_t& Result) {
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
    const float r = static_cast<float>(FTheme.S(CornerRadius) / 2);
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

// ---- Progress bar ---------------------------------------------------------------------------------

void TProgressBar::SetValue(int V) {
    V = std::clamp(V, MinValue, MaxValue);
    if (V == FValue) return;
    FValue = V;
    Invalidate();
}

void TProgressBar::Paint(HDcHandle Dc, int W, int H) {
    Fill(Dc, 0, 0, W, H, FBackColor);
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

} // namespace kw::ui
