// The window's own drawn controls: tab (line) buttons, flat (glyph) buttons, caption-bar buttons,
// the menu button, colour and rounded panels, check boxes and radio buttons, the gradient progress
// bar, labels, and frames around the standard EDIT and LISTBOX controls. Shapes are painted with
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

// A fade driver shared by the line and glyph buttons (hover in, hover out, press, release).
struct TFade {
    int Direction = 1; // 1 in, -1 out, 2 pressed, -2 released, -10 left while pressed
    int Step = 0;
    int Steps = 0;
    unsigned Delay = 25;
    unsigned long long Start = 0;
    bool Running = false;
};

// Tab button with an underline.
class TLineButton final : public TControl {
public:
    explicit TLineButton(TTheme& Theme) : TControl(Theme, bkButton) {}
    TColor Color = 0xFFFFFF, FocusColor = 0xFFFFFF, ClickColor = 0xFFFFFF;
    TColor BorderColor = 0xFFFFFF, FocusBorderColor = 0xFFFFFF, ClickBorderColor = 0xFFFFFF;
    TColor LineColor = 0xC0C0C0, FocusLineColor = 0xC0C0C0, TextColor = 0;
    int BorderWidth = 0, LineWidth = 1, LineMargin = 5, LeftMarginText = 10;
    int FadeInSteps = 0, FadeOutSteps = 0, ClickSteps = 0;
    unsigned FadeInStepDelay = 25, FadeOutStepDelay = 25, ClickStepDelay = 25;
    TTextAlign TextAlignment = taCenter;
    int FontDelta = 0;
    bool Bold = false;
    int ContentWidth();
    bool HandleMessage(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam,
                       std::intptr_t& Result) override;

protected:
    void Paint(HDcHandle Dc, int W, int H) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseDown() override;
    void MouseUp(bool Inside) override;
    bool WantsFocus() const override { return true; }

private:
    void StartFade(int Direction, int Steps, unsigned Delay);
    TFade FFade;
    int FContentWidth = 0;
};

// Flat button, optionally the default one (thicker border).
class TGlyphButton final : public TControl {
public:
    explicit TGlyphButton(TTheme& Theme) : TControl(Theme, bkButton) {}
    TColor Color = 0xE1E1E1, FocusColor = 0xEBEBEB, ClickColor = 0xF5F5F5;
    TColor BorderColor = 0xC3C3C3, FocusBorderColor = 0xFFA028, ClickBorderColor = 0xFFA028;
    TColor TextColor = 0x1D1D1D;
    int BorderWidth = 0, BorderWidthDefaultButton = 3;
    bool DefaultButton = false;
    int FadeInSteps = 5, FadeOutSteps = 5, ClickSteps = 0;
    unsigned FadeInStepDelay = 10, FadeOutStepDelay = 20, ClickStepDelay = 25;
    int LeftMarginText = 10;
    TTextAlign TextAlignment = taCenter;
    int FontDelta = 0;
    int ContentWidth();
    // Width from the caption: 1.1 x content (1.2 x that for the default button), within limits.
    void UpdateWidth(int ExtraMargin, int MinWidth, int MaxWidth);
    bool HandleMessage(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam,
                       std::intptr_t& Result) override;
    // The colours painted now (for tests of the fades).
    TColor PaintedColor() const;

protected:
    void Paint(HDcHandle Dc, int W, int H) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseDown() override;
    void MouseUp(bool Inside) override;
    bool WantsFocus() const override { return true; }

private:
    void StartFade(int Direction, int Steps, unsigned Delay);
    TFade FFade;
    int FContentWidth = 0;
};

enum TCaptionButtonType : unsigned char { btMinimize, btMaximize, btRestore, btClose };

// Minimise, maximise/restore and close in the title bar.
class TCaptionButton final : public TControl {
public:
    TCaptionButton(TTheme& Theme, TCaptionButtonType Type) : TControl(Theme, bkButton), ButtonType(Type) {}
    TCaptionButtonType ButtonType;
    TColor SymbolColor = 0xE5E5E5, SymbolFocusColor = 0xFFFFFF;
    int ShapeSize = 12; // at 96 DPI
    int ShapeMarginLeft = -1, ShapeMarginTop = -1;
    bool HandleMessage(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam,
                       std::intptr_t& Result) override;

protected:
    void Paint(HDcHandle Dc, int W, int H) override;
    void MouseEnter() override;
    void MouseLeave() override;

private:
    int FPhase = 0;
    int FStepSize = 0;
};

// Three stacked lines; opens the main menu.
class TMenuButton final : public TControl {
public:
    explicit TMenuButton(TTheme& Theme) : TControl(Theme, bkButton) {}
    TColor SymbolColor = 0xE5E5E5, FocusSymbolColor = 0xFFFFFF;

protected:
    void Paint(HDcHandle Dc, int W, int H) override;
    void MouseEnter() override { Invalidate(); }
    void MouseLeave() override { Invalidate(); }
};

// A plain coloured area, optionally with a caption (the title bar, the footer).
class TColorPanel : public TControl {
public:
    explicit TColorPanel(TTheme& Theme, TBoxKind Kind = bkPanel) : TControl(Theme, Kind) {}
    TColor TextColor = 0;
    TTextAlign TextAlignment = taLeft;
    bool WordWrap = false;
    int FontDelta = 0;
    bool Bold = false;
    int TextLeftPadding = 2, TextTopPadding = 2;
    int GetRecommendedWidth();

protected:
    void Paint(HDcHandle Dc, int W, int H) override;
    unsigned long ExtraStyle() const override;
};

// A caption or tip: text in the page colour, word-wrapped; sizes its height to its text.
class TLabel final : public TColorPanel {
public:
    explicit TLabel(TTheme& Theme) : TColorPanel(Theme, bkLabel) {
        WordWrap = true;
        TextLeftPadding = 0;
        TextTopPadding = 0;
    }
    // Heading: one point larger and bold, ending in exactly one ":".
    bool Heading = false;
    bool Tip = false;
    // The hand cursor: a click does something (the footer while it offers the version check).
    bool HandCursor = false;
    // A web link: the hand cursor, and underlined in the link colour while the mouse is over it.
    bool Link = false;
    int LineHeight() const override;
    // Height for the current width and text.
    int NeededHeight();
    void Retranslate() override;

    bool HandleMessage(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam,
                       std::intptr_t& Result) override;

protected:
    void Paint(HDcHandle Dc, int W, int H) override;
    void ApplyBounds() override;
    void MouseEnter() override;
    void MouseLeave() override;
};

// Rounded panel.
class TRoundedPanel final : public TControl {
public:
    explicit TRoundedPanel(TTheme& Theme) : TControl(Theme, bkPanel) {}
    TColor Color = 0xFFFFFF, BorderColor = 15655640;
    int BorderWidth = 1, CornerRadius = 30;

protected:
    void Paint(HDcHandle Dc, int W, int H) override;
};

// Drawn check box and radio button that size themselves to their caption.
class TCheckBox : public TControl {
public:
    explicit TCheckBox(TTheme& Theme, bool Radio = false)
        : TControl(Theme, Radio ? bkRadio : bkCheckBox), FRadio(Radio) {}
    bool Checked() const { return FChecked; }
    void SetChecked(bool V);
    // Radio buttons of one group uncheck each other; 0 is no group.
    int Group = 0;
    std::function<void()> OnChange;
    void AdjustAutoSize();
    int GetSuggestedWidth();
    bool HandleMessage(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam,
                       std::intptr_t& Result) override;

protected:
    void Paint(HDcHandle Dc, int W, int H) override;
    void MouseUp(bool Inside) override;
    void TextChanged() override { AdjustAutoSize(); }
    void MouseEnter() override { Invalidate(); }
    void MouseLeave() override { Invalidate(); }
    bool WantsFocus() const override { return true; }
    void Toggle();

private:
    bool FRadio;
    bool FChecked = false;
};

class TRadioButton final : public TCheckBox {
public:
    explicit TRadioButton(TTheme& Theme) : TCheckBox(Theme, true) {}
};

// Gradient progress bar; the value is a percentage.
class TProgressBar final : public TControl {
public:
    explicit TProgressBar(TTheme& Theme) : TControl(Theme, bkOther) {}
    int MinValue = 0, MaxValue = 100;
    void SetValue(int V);
    int Value() const { return FValue; }

protected:
    void Paint(HDcHandle Dc, int W, int H) override;

private:
    int FValue = 0;
};

// A standard EDIT (one line or multi-line) in a drawn frame, in the scheme's colours.
class TEditBox final : public TControl {
public:
    TEditBox(TTheme& Theme, bool MultiLine, bool ReadOnly = false);
    void CreateHandle() override;
    HWnd EditHandle() const { return FEdit; }
    // Lines as typed (multi-line) or the one line.
    std::u16string Value() const;
    void SetValue(std::u16string_view Text);
    std::vector<std::u16string> Lines() const;
    void SetLines(const std::vector<std::u16string>& Lines);
    void AppendLine(std::u16string_view Line);
    void FocusAtEnd();
    std::function<void()> OnChange;
    bool HandleMessage(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam,
                       std::intptr_t& Result) override;
    void ThemeChanged() override;
    bool LogColors = false;
    bool ScrollBar = true;  // multi-line boxes only
    bool WrapLines = false; // multi-line: wrap at the box's width instead of scrolling sideways

protected:
    void Paint(HDcHandle Dc, int W, int H) override;
    void ApplyBounds() override;

private:
    void PlaceEdit();
    bool FMultiLine, FReadOnly;
    HWnd FEdit = nullptr;
    // The text while there is no EDIT yet (a page not shown so far); the EDIT starts with it.
    std::u16string FPending;
    bool FSilent = false;
    void* FBrush = nullptr;
    TColor FBrushColor = 0;
    unsigned FFontGeneration = ~0U;
    int FScrollScheme = -1;
};

// A standard LISTBOX in a drawn frame (languages, saved searches).
class TListBox final : public TControl {
public:
    explicit TListBox(TTheme& Theme) : TControl(Theme, bkMemo) {}
    ~TListBox() override;
    void CreateHandle() override;
    HWnd ListHandle() const { return FList; }
    void SetItems(const std::vector<std::u16string>& Items);
    int ItemIndex() const;
    void SetItemIndex(int I);
    int Count() const;
    std::function<void()> OnSelect;
    std::function<void()> OnDoubleClick;
    bool HandleMessage(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam,
                       std::intptr_t& Result) override;
    void ThemeChanged() override;

protected:
    void Paint(HDcHandle Dc, int W, int H) override;
    void ApplyBounds() override;

private:
    HWnd FList = nullptr;
    // Items and selection while there is no LISTBOX yet; it starts with them.
    std::vector<std::u16string> FPendingItems;
    int FPendingIndex = -1;
    void* FBrush = nullptr;
    int FScrollScheme = -1;
};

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
// Gives a window's scroll bars the scheme's look where the system has a dark one (Windows 10 1809
// and later; elsewhere the request changes nothing). Scheme holds the last one applied (-1: none),
// so that repeated calls do not reopen the theme data.
void ApplyScrollBarScheme(HWnd Wnd, bool Dark, int& Scheme);
// The text width and height of Text in Font.
void MeasureText(HFontHandle Font, std::u16string_view Text, int& Width, int& Height, int WrapWidth = 0);

} // namespace kw::ui
