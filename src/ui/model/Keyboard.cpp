// The keyboard table.
#include "ui/model/Keyboard.h"

namespace kw::ui {

TKeyAction KeyAction(const TKeyState& S) {
    // "Ctrl" means Ctrl alone: Ctrl+Alt is AltGr on many layouts and types characters.
    const bool ctrlOnly = S.Ctrl && !S.Shift && !S.Alt;
    const bool none = !S.Ctrl && !S.Shift && !S.Alt;
    switch (S.Key) {
    case vkReturn:
        return ctrlOnly && S.StartVisible ? kaStartSearch : kaNone;
    case vkEscape:
        if (!none) return kaClose;
        return S.Searching ? kaStopSearch : kaShowSearch;
    // Inside a text box Ctrl+Left and Ctrl+Right belong to the box (word by word); Ctrl+Page Up and
    // Ctrl+Page Down mean nothing there, so they switch pages from anywhere.
    case vkPrior:
        return ctrlOnly ? kaPrevTab : kaNone;
    case vkLeft:
        return ctrlOnly && !S.EditFocused ? kaPrevTab : kaNone;
    case vkNext:
        return ctrlOnly ? kaNextTab : kaNone;
    case vkRight:
        return ctrlOnly && !S.EditFocused ? kaNextTab : kaNone;
    case vkTab:
        return ctrlOnly ? kaNextTabWrap : kaNone;
    default:
        break;
    }
    if (!none || !S.TypeToFilterPossible) return kaNone;
    if (S.Key < vkSpace || S.Key == vkPrior || S.Key == vkNext || S.Key == vkLeft || S.Key == vkRight)
        return kaNone;
    if (S.Key >= vkF1 && S.Key <= vkF12) return kaNone;
    return kaTypeToFilter;
}

int NeighbourTab(const std::vector<bool>& Visible, int Active, int Step, bool Wrap) {
    const int n = static_cast<int>(Visible.size());
    for (int i = Active + Step; i >= 0 && i < n; i += Step)
        if (Visible[static_cast<std::size_t>(i)]) return i;
    if (Wrap)
        for (int i = 0; i < n; ++i)
            if (Visible[static_cast<std::size_t>(i)] && i != Active) return i;
    return -1;
}

} // namespace kw::ui
