// Where the window goes: its first size and position, and the check that keeps it on a monitor
// when monitors, their work areas or their scale change.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace kw::ui {

struct TRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    int Right() const { return Left + Width; }
    int Bottom() const { return Top + Height; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

struct TMonitor {
    TRect Bounds;   // the whole monitor
    TRect WorkArea; // without the task bar
};

struct TSize {
    int Width = 0, Height = 0;
    friend bool operator==(const TSize&, const TSize&) = default;
};

// The least window size for a usable desktop of Width x Height.
TSize MinimumWindowSize(int DesktopWidth, int DesktopHeight);

// Bounds remembered from the last run, when the user asked for that.
struct TStoredBounds {
    int Width = 0, Height = 0, Left = 0, Top = 0;
};

// The bounds stored as the texts of "WindowWidth", "WindowHeight", "WindowLeft" and "WindowTop",
// divided by Rate (the display scale, so that they count 96-DPI pixels). Nothing unless all four
// are whole numbers and the size is positive: a window closed maximised stores no bounds, and a
// missing key read as 0 would put the window at its least size into the corner.
std::optional<TStoredBounds> StoredBoundsFromTexts(std::u16string_view Width, std::u16string_view Height,
                                                   std::u16string_view Left, std::u16string_view Top,
                                                   double Rate = 1.0);

// The first bounds: 60 % of the work area (at most 1200 x 800, at least the minimum), centred,
// unless stored bounds of a positive size are given and lie inside the work area.
TRect InitialWindowBounds(const TMonitor& Monitor, const std::optional<TStoredBounds>& Stored);

struct TPlacement {
    TRect Bounds;
    TSize MinSize;
    bool ShowsRestoreSymbol = false;
};

// Keeps a normal (not maximised) window on the monitor it overlaps most, or on the nearest one when
// it overlaps none: no larger than that monitor's work area, moved inside it. The minimum size is
// lowered to 80 % of the work area when the work area is smaller than it. A maximise button that
// still shows its restore symbol while the window no longer fills the work area gets its maximise
// symbol back.
TPlacement ValidatePlacement(const TPlacement& Current, const std::vector<TMonitor>& Monitors);

// The monitor a rectangle belongs to: the one it overlaps most, else the nearest; -1 with none.
int MonitorOf(const TRect& R, const std::vector<TMonitor>& Monitors);

} // namespace kw::ui
