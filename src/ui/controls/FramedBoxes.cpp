// The framed EDIT and LISTBOX controls.
#include "ui/controls/FramedBoxes.h"

#include "platform/win32/WideText.h"
#include "ui/controls/Drawing.h"
#include "ui/model/Metrics.h"

#include <uxtheme.h>

#include <algorithm>

namespace kw::ui {

// ---- Edit box -------------------------------------------------------------------------------------

TEditBox::TEditBox(TTheme& Theme, bool MultiLine, bool ReadOnly)
    : TControl(Theme, MultiLine ? bkMemo : bkEdit), FMultiLine(MultiLine), FReadOnly(ReadOnly) {}

// Makes the control's own window and then an EDIT child inside it; once the EDIT exists a second
// call does nothing. Text kept in FPending before the window existed is moved into the EDIT,
// ThemeChanged applies brush, scroll-bar scheme and font, and PlaceEdit sizes the EDIT inside the
// frame.
void TEditBox::CreateHandle() {
    if (FEdit) return;
    TControl::CreateHandle();
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;
    // A memo keeps Enter as a new line and scrolls down as text grows; it gets a vertical scroll
    // bar only when ScrollBar is set.
    if (FMultiLine) style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | (ScrollBar ? WS_VSCROLL : 0);
    // Log-coloured and wrapping memos drop horizontal auto-scroll, so the EDIT wraps long lines at
    // its width instead of scrolling sideways.
    if (FMultiLine && (LogColors || WrapLines)) style &= ~static_cast<DWORD>(ES_AUTOHSCROLL);
    if (FReadOnly) style |= ES_READONLY;
    // A box disabled before it had a window starts with a disabled EDIT; later changes reach the
    // EDIT through WM_ENABLE in HandleMessage.
    if (!Enabled()) style |= WS_DISABLED;
    // The EDIT is a child of the control's window, so its notifications arrive in HandleMessage.
    // EM_LIMITTEXT with 0 right after lifts the default text limit to the largest the EDIT allows.
    FEdit = ::CreateWindowExW(0, L"EDIT", L"", style, 0, 0, 10, 10, FWnd, nullptr,
                              ::GetModuleHandleW(nullptr), nullptr);
    ::SendMessageW(FEdit, EM_LIMITTEXT, 0, 0);
    // The text it had before it had a window (after the limit, so that a long log stays whole) is
    // no change anybody made.
    if (FEdit && !FPending.empty()) {
        // FSilent keeps the EN_CHANGE that SetWindowTextW raises from reaching OnChange.
        FSilent = true;
        ::SetWindowTextW(FEdit, ToWide(FPending).c_str());
        FSilent = false;
    }
    // From here on Value reads the EDIT; shrink_to_fit also frees the pending text's memory, which
    // for a long log can be large.
    FPending.clear();
    FPending.shrink_to_fit();
    ThemeChanged();
    PlaceEdit();
}

// Places the EDIT inside the one-pixel frame with scaled padding. A memo fills the height less the
// padding; a single-line EDIT is one text line plus two pixels tall and centred. Example at 96
// DPI: box 24 high, "Ag" 15 high, pad 3, h = min(18, 17) = 17, top = (24 - 17) / 2 = 3.
void TEditBox::PlaceEdit() {
    if (!FEdit) return;
    const int pad = FTheme.S(FMultiLine ? 4 : 3);
    int tw = 0, th = 0;
    MeasureText(FTheme.Font(), u"Ag", tw, th);
    int top = pad, h = Height() - 2 * pad;
    if (!FMultiLine) {
        h = std::min(h, th + 2);
        top = (Height() - h) / 2;
    }
    ::SetWindowPos(FEdit, nullptr, pad, top, std::max(Width() - 2 * pad, 1), std::max(h, 1),
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

// The control's window is moved first, then the EDIT inside it; while a defer is open neither
// happens now and the control is queued to catch up.
void TEditBox::ApplyBounds() {
    if (DeferWindowWork()) return;
    TControl::ApplyBounds();
    PlaceEdit();
}

// Scheme remembers the last scheme set, 0 light and 1 dark; a call with the same darkness, or with
// no window, does nothing, so repeated theme changes skip SetWindowTheme.
void ApplyScrollBarScheme(HWnd Wnd, bool Dark, int& Scheme) {
    if (!Wnd || Scheme == static_cast<int>(Dark)) return;
    Scheme = Dark;
    ::SetWindowTheme(Wnd, Dark ? L"DarkMode_Explorer" : L"Explorer", nullptr);
}

void TEditBox::ThemeChanged() {
    // A language switch calls this for every box; only what really changed goes to the EDIT.
    const TColor back = FTheme.Colors().EditBack;
    // The brush is remade only when the edit background colour changed, deleting the old one
    // first.
    if (!FBrush || back != FBrushColor) {
        if (FBrush) ::DeleteObject(static_cast<HBRUSH>(FBrush));
        FBrush = ::CreateSolidBrush(CR(back));
        FBrushColor = back;
    }
    ApplyScrollBarScheme(FEdit, FTheme.Colors().Dark, FScrollScheme);
    // Font and placement are redone only when the theme's generation moved since the last time, so
    // a repeated call with no theme change sends nothing to the EDIT.
    if (FEdit && FFontGeneration != FTheme.Generation()) {
        FFontGeneration = FTheme.Generation();
        ::SendMessageW(FEdit, WM_SETFONT, reinterpret_cast<WPARAM>(FTheme.Font()), FALSE);
        ::InvalidateRect(FEdit, nullptr, TRUE);
        // A new font changes the text height and so the height PlaceEdit gives a single-line EDIT.
        if (!DeferWindowWork()) PlaceEdit();
    }
    Invalidate();
}

std::u16string TEditBox::Value() const {
    if (!FEdit) return FPending;
    const int n = ::GetWindowTextLengthW(FEdit);
    // The buffer has room for the terminating null GetWindowTextW writes; resize then drops it.
    std::wstring w(static_cast<std::size_t>(n) + 1, L'\0');
    ::GetWindowTextW(FEdit, w.data(), n + 1);
    w.resize(static_cast<std::size_t>(n));
    return std::u16string(w.begin(), w.end());
}

// Unlike the transfer in CreateHandle, this is not silenced, so OnChange fires for a live EDIT.
void TEditBox::SetValue(std::u16string_view Text) {
    if (FEdit)
        ::SetWindowTextW(FEdit, ToWide(Text).c_str());
    else
        FPending = Text;
}

// Splits on '\n' and drops a '\r' before it, so CRLF and bare LF both work. Example: "a\r\nb\r\n"
// splits into "a", "b" and an empty piece, which the check after the loop removes; empty text
// gives no lines.
std::vector<std::u16string> TEditBox::Lines() const {
    std::vector<std::u16string> lines;
    const std::u16string v = Value();
    if (v.empty()) return lines;
    std::size_t start = 0;
    while (start <= v.size()) {
        std::size_t end = v.find(u'\n', start);
        if (end == std::u16string::npos) end = v.size();
        std::u16string line = v.substr(start, end - start);
        if (!line.empty() && line.back() == u'\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    // A final line break leaves no extra empty line.
    if (!lines.empty() && lines.back().empty() && !v.empty() && v.back() == u'\n') lines.pop_back();
    return lines;
}

// Joins with CRLF, the break a multi-line EDIT shows, with none after the last line, so Lines
// returns the same list.
void TEditBox::SetLines(const std::vector<std::u16string>& Lines) {
    std::u16string v;
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        if (i) v += u"\r\n";
        v += Lines[i];
    }
    SetValue(v);
}

// Adds at the end by moving the selection there and replacing it, so existing text is not re-sent;
// a CRLF goes first only when there is already text.
void TEditBox::AppendLine(std::u16string_view Line) {
    if (!FEdit) {
        if (!FPending.empty()) FPending += u"\r\n";
        FPending += Line;
        return;
    }
    const int n = ::GetWindowTextLengthW(FEdit);
    ::SendMessageW(FEdit, EM_SETSEL, n, n);
    std::wstring w = (n > 0 ? L"\r\n" : L"") + ToWide(Line);
    ::SendMessageW(FEdit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(w.c_str()));
}

// Focus goes to the inner EDIT and the caret is moved to the end and scrolled into view.
void TEditBox::FocusAtEnd() {
    if (!FEdit) return;
    ::SetFocus(FEdit);
    const int n = ::GetWindowTextLengthW(FEdit);
    ::SendMessageW(FEdit, EM_SETSEL, n, n);
    ::SendMessageW(FEdit, EM_SCROLLCARET, 0, 0);
}

bool TEditBox::HandleMessage(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam,
                             std::intptr_t& Result) {
    switch (Msg) {
    case WM_CTLCOLOREDIT:
    // The EDIT asks its parent for colours with WM_CTLCOLOREDIT when editable and
    // WM_CTLCOLORSTATIC when read-only or disabled.
    case WM_CTLCOLORSTATIC: {
        HDC dc = reinterpret_cast<HDC>(WParam);
        const TPalette& p = FTheme.Colors();
        ::SetTextColor(dc, CR(LogColors ? p.LogText : Enabled() ? p.Text : p.TipText));
        ::SetBkColor(dc, CR(p.EditBack));
        // The returned brush paints the EDIT's background; the box keeps owning it and deletes it
        // on WM_DESTROY or when the colour changes.
        Result = reinterpret_cast<std::intptr_t>(FBrush);
        return true;
    }
    case WM_COMMAND:
        if (HIWORD(WParam) == EN_CHANGE && OnChange && !FSilent) OnChange();
        return true;
    // Focus given to the control's window, for example by tabbing, is passed on to the EDIT where
    // typing happens.
    case WM_SETFOCUS:
        if (FEdit) ::SetFocus(FEdit);
        return true;
    case WM_NCHITTEST:
        return false;
    case WM_DESTROY:
        if (FBrush) ::DeleteObject(static_cast<HBRUSH>(FBrush));
        FBrush = nullptr;
        return false;
    default:
        break;
    }
    // Enabling or disabling the control's window is passed to the EDIT; TControl still handles the
    // message too.
    if (Msg == WM_ENABLE && FEdit) ::EnableWindow(FEdit, WParam != 0);
    return TControl::HandleMessage(Msg, WParam, LParam, Result);
}

// Paints only the one-pixel frame, in the focus colour while the EDIT has focus; the EDIT covers
// the inside.
void TEditBox::Paint(HDcHandle Dc, int W, int H) {
    const TPalette& p = FTheme.Colors();
    const bool focused = FEdit && ::GetFocus() == FEdit;
    Fill(Dc, 0, 0, W, H, focused ? p.ButtonFocusBorder : p.EditBorder);
    Fill(Dc, 1, 1, W - 1, H - 1, p.EditBack);
}

// ---- List box -------------------------------------------------------------------------------------

TListBox::~TListBox() {
    if (FBrush) ::DeleteObject(static_cast<HBRUSH>(FBrush));
}

// Like the edit box, with a LISTBOX child; LBS_NOTIFY makes it report selection changes and double
// clicks. Items and selection set before the window existed are moved in after ThemeChanged has
// set the item height.
void TListBox::CreateHandle() {
    if (FList) return;
    TControl::CreateHandle();
    FList =
        ::CreateWindowExW(0, L"LISTBOX", L"",
                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                          0, 0, 10, 10, FWnd, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (FList && !Enabled()) ::EnableWindow(FList, FALSE);
    ThemeChanged();
    ApplyBounds();
    if (FList) {
        std::vector<std::u16string> items;
        items.swap(FPendingItems);
        // Swapping empties FPendingItems; SetItems reads the new, empty list's selection as -1, so
        // the next line restores the pending one.
        SetItems(items);
        SetItemIndex(FPendingIndex);
    }
}

void TListBox::ApplyBounds() {
    if (DeferWindowWork()) return;
    TControl::ApplyBounds();
    if (FList)
        ::SetWindowPos(FList, nullptr, 1, 1, std::max(Width() - 2, 1), std::max(Height() - 2, 1),
                       SWP_NOZORDER | SWP_NOACTIVATE);
}

void TListBox::ThemeChanged() {
    if (FBrush) ::DeleteObject(static_cast<HBRUSH>(FBrush));
    FBrush = ::CreateSolidBrush(CR(FTheme.Colors().EditBack));
    ApplyScrollBarScheme(FList, FTheme.Colors().Dark, FScrollScheme);
    if (FList) {
        ::SendMessageW(FList, WM_SETFONT, reinterpret_cast<WPARAM>(FTheme.Font()), TRUE);
        // Each item is the height of "Ag" plus 6 scaled pixels.
        int tw = 0, th = 0;
        MeasureText(FTheme.Font(), u"Ag", tw, th);
        ::SendMessageW(FList, LB_SETITEMHEIGHT, 0, th + FTheme.S(6));
        ::InvalidateRect(FList, nullptr, TRUE);
    }
    Invalidate();
}

// The selection is kept by position across a reload: item 2 stays selected in a new list of 5, but
// a new list of 2 leaves nothing selected, since LB_RESETCONTENT cleared it.
void TListBox::SetItems(const std::vector<std::u16string>& Items) {
    const int keep = ItemIndex();
    if (!FList) {
        FPendingItems = Items;
        FPendingIndex = keep >= 0 && keep < static_cast<int>(Items.size()) ? keep : -1;
        return;
    }
    ::SendMessageW(FList, LB_RESETCONTENT, 0, 0);
    for (const auto& s : Items)
        ::SendMessageW(FList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ToWide(s).c_str()));
    if (keep >= 0 && keep < static_cast<int>(Items.size())) SetItemIndex(keep);
}

int TListBox::ItemIndex() const {
    return FList ? static_cast<int>(::SendMessageW(FList, LB_GETCURSEL, 0, 0)) : FPendingIndex;
}

// Before the window exists, an index outside the pending items becomes -1, no selection.
void TListBox::SetItemIndex(int I) {
    if (FList)
        ::SendMessageW(FList, LB_SETCURSEL, static_cast<WPARAM>(I), 0);
    else
        FPendingIndex = I >= 0 && I < static_cast<int>(FPendingItems.size()) ? I : -1;
}

int TListBox::Count() const {
    return FList ? static_cast<int>(::SendMessageW(FList, LB_GETCOUNT, 0, 0))
                 : static_cast<int>(FPendingItems.size());
}

bool TListBox::HandleMessage(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam,
                             std::intptr_t& Result) {
    switch (Msg) {
    case WM_CTLCOLORLISTBOX: {
        HDC dc = reinterpret_cast<HDC>(WParam);
        ::SetTextColor(dc, CR(FTheme.Colors().Text));
        ::SetBkColor(dc, CR(FTheme.Colors().EditBack));
        Result = reinterpret_cast<std::intptr_t>(FBrush);
        return true;
    }
    case WM_COMMAND:
        // Selection changes and double clicks come from the LISTBOX as WM_COMMAND notifications.
        if (HIWORD(WParam) == LBN_SELCHANGE && OnSelect) OnSelect();
        if (HIWORD(WParam) == LBN_DBLCLK && OnDoubleClick) OnDoubleClick();
        return true;
    case WM_SETFOCUS:
        if (FList) ::SetFocus(FList);
        return true;
    case WM_NCHITTEST:
        return false;
    default:
        return TControl::HandleMessage(Msg, WParam, LParam, Result);
    }
}

// Only the frame is painted; the LISTBOX covers the inside.
void TListBox::Paint(HDcHandle Dc, int W, int H) {
    Fill(Dc, 0, 0, W, H, FTheme.Colors().EditBorder);
    Fill(Dc, 1, 1, W - 1, H - 1, FTheme.Colors().EditBack);
}

} // namespace kw::ui
