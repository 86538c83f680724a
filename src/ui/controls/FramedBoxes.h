// The standard EDIT and LISTBOX controls in drawn frames, in the scheme's colours and with its
// scroll bars.
#pragma once

#include "ui/controls/Control.h"

#include <functional>
#include <string>
#include <vector>

namespace kw::ui {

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

// Gives a window's scroll bars the scheme's look where the system has a dark one (Windows 10 1809
// and later; elsewhere the request changes nothing). Scheme holds the last one applied (-1: none),
// so that repeated calls do not reopen the theme data.
void ApplyScrollBarScheme(HWnd Wnd, bool Dark, int& Scheme);

} // namespace kw::ui
