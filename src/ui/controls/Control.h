// The base of the window's own drawn controls: the theme every control of a window shares (scale,
// palette, fonts, text lookup, deferred window moves), the control with a window of its own, the
// off-screen paint buffer, and the window class and procedure they share. Shapes are painted with
// GDI+ (anti-aliased), text with GDI; every control paints into an off-screen bitmap first.
//
// Controls are layout boxes: the lists of AutoLayout.h place them. Boxes without a window of their
// own (the lists) pass their offset on to the windowed controls inside them.
#pragma once

#include "ui/UiServices.h"
#include "ui/model/AutoLayout.h"
#include "ui/model/Palette.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct HWND__;
struct HFONT__;
struct HDC__;

namespace kw::ui {

class TControl;
using HWnd = HWND__*;
using HFontHandle = HFONT__*;
using HDcHandle = HDC__*;

// Shared by every control of a window: scale, palette, fonts, text lookup.
class TTheme {
public:
    TTheme();
    ~TTheme();
    TTheme(const TTheme&) = delete;
    TTheme& operator=(const TTheme&) = delete;

    void SetDpi(int Dpi);
    int Dpi() const { return FDpi; }
    int S(int Value96) const; // a 96-DPI length at the current DPI
    void SetDark(bool Dark);
    const TPalette& Colors() const { return FPalette; }
    void SetFontSize(int Points);
    int FontSize() const { return FFontPoints; }
    // The face of every font the theme makes (the language's UI font, see UiFontFace).
    void SetFontFace(const wchar_t* Face);
    // Point sizes relative to the window font; cached per size, weight and underline.
    HFontHandle Font(int PointsDelta = 0, bool Bold = false, bool Underline = false);
    std::u16string Tr(std::u16string_view English, std::string_view Key) const {
        return Translate ? Translate(English, Key) : std::u16string(English);
    }
    TTranslateFn Translate = &EnglishText;
    // Incremented by every change that makes controls repaint or re-measure.
    unsigned Generation() const { return FGeneration; }

    // A layout pass moves and shows a control many times before it settles, and under Wine every
    // SetWindowPos and ShowWindow is a trip to the server. While a defer is open controls only note
    // that their window is out of date; closing the last one moves and shows each of them once.
    void BeginDefer() { ++FDeferLock; }
    void EndDefer();
    bool Deferring() const { return FDeferLock > 0; }
    void Defer(TControl* C) { FDeferred.push_back(C); }
    void Forget(const TControl* C);

private:
    void DropFonts();
    int FDpi = 96;
    int FFontPoints = 9;
    const wchar_t* FFontFace = L"Segoe UI";
    TPalette FPalette;
    struct TCachedFont {
        int Delta;
        bool Bold;
        bool Underline;
        HFontHandle Font;
    };
    std::vector<TCachedFont> FFonts;
    unsigned FGeneration = 0;
    int FDeferLock = 0;
    std::vector<TControl*> FDeferred;
};

// Defers window moves of one theme's controls for its own lifetime.
class TDeferWindows {
public:
    explicit TDeferWindows(TTheme& Theme) : FTheme(Theme) { FTheme.BeginDefer(); }
    ~TDeferWindows() { FTheme.EndDefer(); }
    TDeferWindows(const TDeferWindows&) = delete;
    TDeferWindows& operator=(const TDeferWindows&) = delete;

private:
    TTheme& FTheme;
};

enum TTextAlign : unsigned char { taLeft, taCenter, taRight };

// A control with a window of its own. Host is the windowed ancestor's window.
class TControl : public TLayoutBox {
public:
    TControl(TTheme& Theme, TBoxKind Kind);
    ~TControl() override;

    HWnd Handle() const { return FWnd; }
    // Creates the window under the nearest windowed ancestor (call after SetParent).
    virtual void CreateHandle();
    bool HasWindow() const { return FWnd != nullptr; }

    // The caption: English text and key; shown translated.
    void SetText(std::u16string_view English, std::string_view Key = {});
    void SetRawText(std::u16string_view Text); // shown as given (numbers, paths)
    const std::u16string& Text() const { return FText; }
    const std::string& Key() const { return FKey; }
    virtual void Retranslate();

    void SetEnabled(bool V);
    bool Enabled() const { return FEnabled; }
    void Invalidate();
    // Re-reads colours and fonts from the theme.
    virtual void ThemeChanged() { Invalidate(); }

    std::function<void()> OnClick;
    // Whether the last click came with a modifier key or another mouse button held (keys: never).
    bool ReleaseModified() const { return FReleaseModified; }
    // The window procedure's share; returns true when handled.
    virtual bool HandleMessage(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam,
                               std::intptr_t& Result);

protected:
    void ApplyBounds() override;
    void ApplyVisible() override;
    virtual void Paint(HDcHandle Dc, int W, int H) = 0;
    virtual void MouseEnter() {}
    virtual void MouseLeave() {}
    virtual void MouseDown() {}
    virtual void MouseUp(bool Inside);
    virtual void TextChanged() { Invalidate(); }
    virtual bool WantsFocus() const { return false; }
    // Window style bits added to WS_CHILD.
    virtual unsigned long ExtraStyle() const { return 0; }
    // True while the theme defers window work: the control is queued to catch up later.
    bool DeferWindowWork();
    // Fills the background the way the panel behind this control is filled.
    void FillParentBack(HDcHandle Dc, int W, int H) const;
    // Draws the caption clipped to R with DrawTextW flags.
    void DrawCaption(HDcHandle Dc, int L, int T, int R, int B, TColor Color, unsigned Flags,
                     HFontHandle Font);

    TTheme& FTheme;
    HWnd FWnd = nullptr;
    std::u16string FEnglish;
    std::string FKey;
    std::u16string FText;
    bool FEnabled = true;
    bool FMouseInside = false;
    bool FMouseDown = false;
    bool FReleaseModified = false;
    TColor FBackColor = 0xFFFFFF;

public:
    // Background colour of this control (panels) or of what it sits on (buttons).
    void SetBackColor(TColor C) {
        FBackColor = C;
        Invalidate();
    }
    TColor BackColor() const { return FBackColor; }
    static HWnd HostWindow(const TLayoutBox* Box);

private:
    void TrackMouse();
    // Brings the window up to the box's bounds and visibility (at the end of a defer).
    void CatchUp();
    bool FDeferred = false;
    int FPlaced[4] = {-1, -1, -1, -1}; // where ApplyBounds last put the window
    // Where the control stands in its host window (the nearest windowed ancestor's) and whether it
    // and every box up to there are visible.
    void PlaceInHost(int& X, int& Y, bool& Shown) const;
    friend class TTheme;
    friend std::intptr_t ControlWndProc(HWnd, unsigned, std::uintptr_t, std::intptr_t);
};

// The window-less lists: moving or hiding them moves or hides the windowed controls inside.
using THList = TGUIPanelHList;
using TVList = TGUIPanelVList;

// The off-screen bitmap of one paint. Paints borrow one buffer that the UI thread's controls share
// and that only grows: under Wine a memory DC and bitmap made for each paint cost several server
// trips, more than drawing a button. A paint nested in another gets a buffer of its own. The DC's
// state (objects, colours, modes, clipping) is put back afterwards, as a fresh DC would have it.
class TPaintBuffer {
public:
    TPaintBuffer(HDcHandle Like, int W, int H);
    ~TPaintBuffer();
    TPaintBuffer(const TPaintBuffer&) = delete;
    TPaintBuffer& operator=(const TPaintBuffer&) = delete;
    HDcHandle Dc() const { return FDc; }

private:
    HDcHandle FDc = nullptr;
    bool FShared = false;
    void* FOwnBitmap = nullptr; // when the shared buffer was busy
    void* FOldBitmap = nullptr;
    int FSaved = 0;
};

// Starts GDI+ for the life of the object; one per process.
class TGdiPlus {
public:
    TGdiPlus();
    ~TGdiPlus();
    TGdiPlus(const TGdiPlus&) = delete;
    TGdiPlus& operator=(const TGdiPlus&) = delete;

private:
    unsigned long long FToken = 0;
};

// The window procedure every control window shares.
std::intptr_t ControlWndProc(HWnd Wnd, unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam);
// Registers the window class of the controls (once per process).
void RegisterControlClass();
// The text width and height of Text in Font.
void MeasureText(HFontHandle Font, std::u16string_view Text, int& Width, int& Height, int WrapWidth = 0);

} // namespace kw::ui
