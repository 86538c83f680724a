// The main window's frame: its own title bar (the main menu button, the window's name, minimise,
// maximise and close) or the system's frame instead; the main menu; the sizing edges; placement on
// the monitors and its check when they change; the colour scheme chosen from the colour mode and
// the system's setting; and the scaling of every control to a new DPI.
#pragma once

#include "ui/PageBuilder.h"
#include "ui/UiServices.h"
#include "ui/model/Metrics.h"
#include "ui/model/Palette.h"
#include "ui/model/Placement.h"

#include <functional>
#include <string>
#include <vector>

namespace kw::ui {

// What the frame asks of the window.
struct TWindowFrameHooks {
    std::function<void()> Close;
    // The window's menu at this screen point (the same menu as a right click in the window).
    std::function<void(int ScreenX, int ScreenY)> ShowMenu;
    // The client area changed with the frame: everything is laid out for it again.
    std::function<void()> Relayout;
};

class TWindowFrame {
public:
    TWindowFrame(TControl& Window, TTheme& Theme, TWindowFrameHooks Hooks)
        : FWindow(Window), FTheme(Theme), FHooks(std::move(Hooks)) {}

    // The title bar, as the window's first child.
    void Build(TPageBuilder& Builder);
    // The system's frame is in effect (instead of the title bar).
    bool Standard() const { return FStandard; }
    // The sizing border around the client area and the title bar's height, in pixels.
    int Border() const;
    int TitleHeight() const;
    // Places the title bar across the top, inside the border.
    void Layout();
    // Swaps between the title bar and the system's frame; the window keeps its place.
    void Apply(bool Standard);
    // The frame's share of the window procedure: the non-client area and the size limits.
    bool HandleMessage(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam, std::intptr_t& Result);
    // After a size change: the maximise button shows what a click would do.
    void SizeChanged();

    // The first place and size: stored ones where the settings keep them, else the rules' own.
    void InitPlacement(ISettingsSource& Settings);
    // Brings the window back onto the monitors and above its minimum size.
    void ValidatePlacement();
    // Checks the placement again when the scale, the screen or the monitor changed since last.
    void CheckEnvironment();

    // Decides the scheme for the colour mode and gives it to the theme.
    void SetColorMode(TColorMode Mode);
    TColorMode ColorMode() const { return FColorMode; }
    bool Dark() const { return FDark; }
    // The title bar's colours and the system frame's dark look.
    void ApplyColors();

    // Every control's size and margins follow a DPI change.
    static void Rescale(TLayoutBox& Root, int OldDpi, int NewDpi);

private:
    void ShowMenu();
    std::vector<TMonitor> Monitors() const;
    TControl& FWindow;
    TTheme& FTheme;
    TWindowFrameHooks FHooks;
    TColorPanel* pnlTitle = nullptr;
    TMenuButton* btnMainMenu = nullptr;
    TCaptionButton *btnWinMin = nullptr, *btnWinMax = nullptr, *btnWinClose = nullptr;
    bool FStandard = false;
    TColorMode FColorMode = cmSystem;
    bool FDark = false;
    TSize FMinSize{600, 600};
    std::u16string FLastEnvironment;
};

} // namespace kw::ui
