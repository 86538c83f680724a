// The results list's keys and type-to-filter as rules over numbers: which row a key focuses and
// where the view scrolls, and which typed characters go to the positive filter box.
#pragma once

namespace kw::ui {

// Virtual-key codes of the list's keys (the Win32 values).
enum : int {
    vkListPrior = 0x21,
    vkListNext = 0x22,
    vkListEnd = 0x23,
    vkListHome = 0x24,
    vkListUp = 0x26,
    vkListDown = 0x28
};

struct TListKeyState {
    int Key = 0;
    bool Modifier = false; // Shift, Ctrl or Alt held
    int VisibleRows = 0;
    int Focused = -1; // visible index of the focused row, -1 when none
    int ScrollPos = 0, ScrollMax = 0;
    int PageStep = 100; // Page Up/Down, in pixels at the list's scale
};

struct TListKeyOutcome {
    bool Handled = false;
    // Set first, when not -1: the view's new scroll position.
    int ScrollTo = -1;
    // Then, when not -1: the visible row to focus and scroll into view.
    int Focus = -1;
};

// Page Up/Down scroll by PageStep (to either end with a modifier) and leave the focus alone. Up and
// Down move the focus one visible row; with no row focused, Up takes the first row and Down the
// last, each after scrolling to the top. At either end the key is left to others. Home and End
// focus the first and the last row.
TListKeyOutcome ListKey(const TListKeyState& S);

// The character that type-to-filter appends for a typed character, lower-cased, or 0 when it
// appends nothing: control characters, and characters typed with Ctrl or Alt alone (shortcuts).
// Ctrl with Alt is AltGr on many layouts, which types ordinary characters.
char16_t TypeToFilterChar(char16_t Typed, bool Ctrl, bool Alt);

} // namespace kw::ui
