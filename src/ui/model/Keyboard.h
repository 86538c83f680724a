// The window's keyboard table as data: which key release does what, and the tab order rules.
#pragma once

#include <vector>

namespace kw::ui {

// Virtual-key codes the table uses (the Win32 values).
enum : int {
    vkTab = 0x09,
    vkReturn = 0x0D,
    vkEscape = 0x1B,
    vkSpace = 0x20,
    vkPrior = 0x21,
    vkNext = 0x22,
    vkLeft = 0x25,
    vkRight = 0x27,
    vkF1 = 0x70,
    vkF12 = 0x7B
};

enum TKeyAction : unsigned char {
    kaNone,
    kaStartSearch,  // Ctrl+Enter
    kaClose,        // Esc with a modifier
    kaStopSearch,   // Esc while searching
    kaShowSearch,   // Esc otherwise
    kaPrevTab,      // Ctrl+PgUp, Ctrl+Left outside a text box
    kaNextTab,      // Ctrl+PgDn, Ctrl+Right outside a text box
    kaNextTabWrap,  // Ctrl+Tab
    kaTypeToFilter, // a character key on the results page
};

struct TKeyState {
    int Key = 0;
    bool Ctrl = false, Shift = false, Alt = false;
    bool StartVisible = false;
    bool Searching = false;
    // Results page with its list and filter bar shown, include filter visible, no filter focused.
    bool TypeToFilterPossible = false;
    // The focus is in a text box, where Ctrl+Left and Ctrl+Right move the caret by word.
    bool EditFocused = false;
};

TKeyAction KeyAction(const TKeyState& S);

// The nearest visible tab before (Step -1) or after (Step 1) Active; with Wrap, the first visible
// tab when none follows. -1 when there is none.
int NeighbourTab(const std::vector<bool>& Visible, int Active, int Step, bool Wrap);

} // namespace kw::ui
