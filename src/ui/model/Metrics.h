// Sizes of the window's parts. Sizes given for 96 DPI are scaled by the PPI rate of the window's
// monitor; the frame and button rules step with the monitor size as well.
#pragma once

#include <string_view>

namespace kw::ui {

// Pixels per inch of the window's monitor divided by 96.
inline double PPIRate(int Dpi) {
    return Dpi > 0 ? Dpi / 96.0 : 1.0;
}
// A 96-DPI length at Dpi, rounded to the nearest pixel (half away from zero).
int Scale(int Value96, int Dpi);

int AppBorderWidth(int ScreenWidth);
int ProgressHeight(int ScreenHeight);
// The bottom-bar button height for a monitor MonitorWidth pixels wide at the given PPI rate.
int ButtonHeight(int MonitorWidth, double PPIRate);

struct TButtonMetrics {
    int SideMargin = 0, MinWidth = 0, MaxWidth = 0, Height = 0;
};
// The bottom-bar buttons on a usable desktop DesktopWidth pixels wide; the default button is 1.3
// times as wide.
TButtonMetrics BottomButtonMetrics(int DesktopWidth, double PPIRate, bool DefaultButton);

// Width of each of VisibleTabs tab buttons sharing AreaWidth with a logo of LogoWidth.
int TabWidth(int AreaWidth, int VisibleTabs, int LogoWidth, int TabMargin);

// Checkbox and radio sizes: width and height for a caption of CaptionWidth x CaptionHeight in a
// font with the given average character width, and a box of BoxSize.
struct TCheckSize {
    int Width = 0, Height = 0;
};
TCheckSize CheckBoxSize(int CaptionWidth, int CaptionHeight, int AvgCharWidth, int BoxSize, int CurrentWidth,
                        bool AutoWidth, bool AutoHeight, int CurrentHeight);

} // namespace kw::ui

namespace kw::ui {

// The window font for a language identifier of the translation list: Segoe UI, except for the
// scripts that Windows shows in a UI font of their own (Segoe UI reaches them only through font
// linking, which some systems lack for bold text or complex scripts).
const wchar_t* UiFontFace(std::u16string_view LanguageId);

} // namespace kw::ui
