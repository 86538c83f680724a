// Colours of the window: the blend the fading controls use, lighter and darker shades, and the
// light and dark palettes with the rule that picks one.
#pragma once

#include <cstdint>
#include <optional>

namespace kw::ui {

// 24-bit colour with red in the low byte (0x00BBGGRR), as the Win32 COLORREF.
using TColor = std::uint32_t;

constexpr TColor RGBColor(unsigned R, unsigned G, unsigned B) {
    return (R & 0xFF) | ((G & 0xFF) << 8) | ((B & 0xFF) << 16);
}
constexpr unsigned RedOf(TColor C) {
    return C & 0xFF;
}
constexpr unsigned GreenOf(TColor C) {
    return (C >> 8) & 0xFF;
}
constexpr unsigned BlueOf(TColor C) {
    return (C >> 16) & 0xFF;
}

// a moved towards b by Step of Steps, per byte, rounded to the nearest (ties to even).
TColor BlendColor(TColor A, TColor B, int Step, int Steps);
TColor LighterShade(TColor Base, int Delta);
TColor DarkerShade(TColor Base, int Delta);

struct TPalette {
    bool Dark = false;
    TColor PageBack;   // pages, panels, tab buttons, progress bar background
    TColor Text;       // main text
    TColor TitleBar;   // title bar and its buttons
    TColor WindowBack; // behind the panels (the frame)
    TColor ButtonFace; // glyph buttons
    TColor ButtonBorder;
    TColor ButtonPressed;
    TColor ButtonFocusBorder;
    TColor ButtonHover; // the lighter shade of the face
    TColor TipText;     // tips, notes, footer
    TColor LinkHover;
    TColor TabActiveLine;
    TColor TabInactiveLine;
    TColor LogText;
    TColor TitleSymbol;
    TColor TitleSymbolFocus;
    TColor EditBack; // the background of edit boxes and memos
    TColor EditBorder;
    TColor CheckMark; // the mark inside a checked box
};

TPalette MakePalette(bool Dark);

enum TColorMode : int { cmSystem = 1, cmAlwaysDark = 2, cmNeverDark = 3 };

// Mode 3 is light, mode 2 dark; anything else follows the system: dark exactly when the user's
// "AppsUseLightTheme" value exists and is 0.
bool DecideDarkMode(int ColorMode, std::optional<std::uint32_t> AppsUseLightTheme);

} // namespace kw::ui
