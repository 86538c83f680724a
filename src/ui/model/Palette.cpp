// Colour arithmetic and the two palettes.
#include "ui/model/Palette.h"

#include <algorithm>

namespace kw::ui {

namespace {

// The distance d is scaled by Step/Steps in 64 bits and rounded by the remainder, ties to even:
// from 0 towards 255 at step 1 of 2, q is 127 with remainder 1, a tie with odd q, so the result is
// 128.
unsigned BlendByte(unsigned A, unsigned B, int Step, int Steps) {
    const unsigned d = A > B ? A - B : B - A;
    const unsigned long long num = static_cast<unsigned long long>(d) * static_cast<unsigned>(Step);
    const unsigned den = static_cast<unsigned>(Steps);
    unsigned long long q = num / den;
    const unsigned long long r = num % den;
    if (2 * r > den || (2 * r == den && (q & 1))) ++q;
    // q never exceeds d, so the result stays between A and B whichever is larger.
    return A > B ? A - static_cast<unsigned>(q) : A + static_cast<unsigned>(q);
}

// Saturates shades at black and white instead of wrapping into a neighbouring byte.
unsigned Clamp(int V) {
    return static_cast<unsigned>(std::clamp(V, 0, 255));
}

} // namespace

TColor BlendColor(TColor A, TColor B, int Step, int Steps) {
    // These early returns leave BlendByte only 0 < Step < Steps, so Steps is at least 2 there and
    // never divides by zero.
    if (Step <= 0 || A == B) return A;
    if (Step >= Steps) return B;
    return RGBColor(BlendByte(RedOf(A), RedOf(B), Step, Steps),
                    BlendByte(GreenOf(A), GreenOf(B), Step, Steps),
                    BlendByte(BlueOf(A), BlueOf(B), Step, Steps));
}

// Delta is added to each channel and clamped: 0x333333 lightened by 10 is 0x3D3D3D; a negative
// Delta darkens, which DarkerShade uses.
TColor LighterShade(TColor Base, int Delta) {
    return RGBColor(Clamp(static_cast<int>(RedOf(Base)) + Delta),
                    Clamp(static_cast<int>(GreenOf(Base)) + Delta),
                    Clamp(static_cast<int>(BlueOf(Base)) + Delta));
}

TColor DarkerShade(TColor Base, int Delta) {
    return LighterShade(Base, -Delta);
}

TPalette MakePalette(bool Dark) {
    TPalette p;
    p.Dark = Dark;
    p.PageBack = Dark ? 0x2A1F18 : 0xFFFFFF;
    p.Text = Dark ? 0xFAFAFA : 0x1D1D1D;
    p.TitleBar = Dark ? 0x1C140F : 0x916955;
    p.WindowBack = Dark ? 0x23211F : 0x573F33;
    p.ButtonFace = Dark ? 0x333333 : 0xE1E1E1;
    p.ButtonBorder = Dark ? 0x4066F5 : 0xC3C3C3;
    p.ButtonPressed = Dark ? 0xE2E2E2 : 0xF5F5F5;
    p.ButtonFocusBorder = Dark ? 0x547AFF : 0xFFA028;
    // Derived from ButtonFace, so it must follow that assignment.
    p.ButtonHover = LighterShade(p.ButtonFace, 10);
    p.TipText = Dark ? 0x858585 : 0x454545;
    p.LinkHover = 0xFFAF60;
    p.TabActiveLine = 0x9F50A5;
    p.TabInactiveLine = 0xC0C0C0;
    p.LogText = Dark ? 0xC0C0C0 : 0x808080;
    p.TitleSymbol = Dark ? 0xA8A8A8 : 0xE5E5E5;
    p.TitleSymbolFocus = 0xFFFFFF;
    // Edit boxes sit a shade off the page so that their extent shows without a heavy frame.
    p.EditBack = Dark ? LighterShade(p.PageBack, 12) : 0xFFFFFF;
    p.EditBorder = Dark ? LighterShade(p.PageBack, 40) : 0xC3C3C3;
    p.CheckMark = Dark ? 0xFAFAFA : 0xFFFFFF;
    return p;
}

bool DecideDarkMode(int ColorMode, std::optional<std::uint32_t> AppsUseLightTheme) {
    if (ColorMode == cmNeverDark) return false;
    if (ColorMode == cmAlwaysDark) return true;
    // With the system rule, a missing value means light.
    return AppsUseLightTheme.has_value() && *AppsUseLightTheme == 0;
}

} // namespace kw::ui
