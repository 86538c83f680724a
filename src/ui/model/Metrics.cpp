// Size rules of the window.
#include "ui/model/Metrics.h"

#include <algorithm>
#include <cmath>

namespace kw::ui {

// The product is taken in 64 bits so that large values cannot overflow; adding 48, half of 96,
// rounds half away from zero, and negatives are mirrored: Scale(1, 144) is (144 + 48) / 96 = 2,
// Scale(-1, 144) is -2.
int Scale(int Value96, int Dpi) {
    if (Dpi <= 0) Dpi = 96;
    const long long v = static_cast<long long>(Value96) * Dpi;
    return static_cast<int>(v >= 0 ? (v + 48) / 96 : -((-v + 48) / 96));
}

int AppBorderWidth(int W) {
    // Each passed threshold adds one pixel: 1920 gives 3, and the result stays within 2..5.
    return 2 + (W > 1800) + (W > 2800) + (W > 3800);
}

int ProgressHeight(int H) {
    return 2 + (H > 999) + (H > 1200) + (H > 2800);
}

int ButtonHeight(int W, double Rate) {
    int h = 30;
    if (W > 800) h += 2;
    // A 1920-pixel monitor gets 30 + 2 + 3 + 3 = 38, and 41 at rate 1.5.
    for (int step : {1000, 1500, 2000, 2500, 3000})
        if (W > step) h += 3;
    if (Rate > 1.0) h += 3;
    if (Rate >= 2.0) h += 5;
    return h;
}

TButtonMetrics BottomButtonMetrics(int W, double Rate, bool DefaultButton) {
    TButtonMetrics m;
    // A 900-pixel desktop gets 35 - 15 - 10 = 10; a 2560-pixel one gets 35 + 20 = 55.
    m.SideMargin =
        35 - (W <= 1500 ? 15 : 0) - (W <= 1000 ? 10 : 0) + (W > 2000 ? 20 : 0) + (W > 3000 ? 40 : 0);
    const int extra = (W > 1000 ? 10 : 0) + (W > 1500 ? 20 : 0) + (W > 2000 ? 30 : 0) + (W > 3000 ? 40 : 0);
    m.MinWidth = (W <= 900 ? 160 : 165) + extra;
    m.MaxWidth = (W <= 900 ? 500 : 505) + extra;
    if (DefaultButton) {
        // At 800 pixels the default button gets 160 and 500 scaled to 208 and 650.
        m.MinWidth = static_cast<int>(std::lround(m.MinWidth * 1.3));
        m.MaxWidth = static_cast<int>(std::lround(m.MaxWidth * 1.3));
    }
    m.Height = ButtonHeight(W, Rate);
    return m;
}

int TabWidth(int AreaWidth, int VisibleTabs, int LogoWidth, int TabMargin) {
    if (VisibleTabs <= 0) return 0;
    // Area and logo are divided separately with integer division: area 1000, 3 tabs, logo 100,
    // margin 4 gives 333 - 33 - 4 - 2 = 294, floored at 0.
    return std::max(0, AreaWidth / VisibleTabs - LogoWidth / VisibleTabs - TabMargin - 2);
}

TCheckSize CheckBoxSize(int cx, int cy, int AvgCharWidth, int BoxSize, int CurrentWidth, bool AutoWidth,
                        bool AutoHeight, int CurrentHeight) {
    // The box is counted as at least 16 pixels.
    const int r = std::max(16, BoxSize);
    TCheckSize s;
    s.Width = AutoWidth ? std::min(AvgCharWidth + 1, 10) + r + cx + 2 : CurrentWidth;
    // Extra height, the larger of the box and 0.7 of the caption height, is added only when the
    // width is under caption plus box or under 1.1 times the caption.
    const int b =
        (s.Width < cx + r || s.Width < 1.1 * cx) ? std::max(r, static_cast<int>(std::lround(0.7 * cy))) : 0;
    s.Height = AutoHeight ? std::max(cy, r) + b + 2 : CurrentHeight;
    return s;
}

} // namespace kw::ui

namespace kw::ui {

const wchar_t* UiFontFace(std::u16string_view LanguageId) {
    static constexpr struct {
        std::u16string_view Id;
        const wchar_t* Face;
    } faces[] = {
        {u"Japanese", L"Yu Gothic UI"},
        {u"Chinese_Simplified", L"Microsoft YaHei UI"},
        {u"Chinese_Traditional", L"Microsoft JhengHei UI"},
        {u"Korean", L"Malgun Gothic"},
        {u"Thai", L"Leelawadee UI"},
        {u"Hindi", L"Nirmala UI"},
    };
    // The match is exact and case-sensitive; any other identifier, the empty one included, gets
    // Segoe UI.
    for (const auto& f : faces)
        if (f.Id == LanguageId) return f.Face;
    return L"Segoe UI";
}

} // namespace kw::ui
