// The results list's keys and type-to-filter.
#include "ui/model/ListKeys.h"

#include "core/CaseFolding.h"

#include <algorithm>

namespace kw::ui {

// An empty list (VisibleRows 0 or less) gets the default outcome: not handled, no scroll, no focus
// change.
TListKeyOutcome ListKey(const TListKeyState& S) {
    TListKeyOutcome o;
    const int n = S.VisibleRows;
    if (n <= 0) return o;
    // A focus index outside 0..n-1 counts as no focus, so Up and Down then fall into their
    // no-focus branches.
    const int f = S.Focused >= 0 && S.Focused < n ? S.Focused : -1;
    const int last = n - 1;
    switch (S.Key) {
    case vkListPrior:
        o.Handled = true;
        // With a modifier the view jumps to the top; otherwise it moves up one page, floored at 0
        // (ScrollPos 250, PageStep 100 gives 150; ScrollPos 60 gives 0).
        o.ScrollTo = S.Modifier ? 0 : std::max(0, S.ScrollPos - S.PageStep);
        break;
    case vkListNext:
        o.Handled = true;
        o.ScrollTo = S.Modifier ? S.ScrollMax : std::min(S.ScrollMax, S.ScrollPos + S.PageStep);
        break;
    case vkListUp:
        // Up on the first row stays unhandled, so the key is left to other handlers.
        if (f == 0) break;
        o.Handled = true;
        if (f < 0) o.ScrollTo = 0;
        o.Focus = f < 0 ? 0 : f - 1;
        break;
    case vkListDown:
        if (f == last) break;
        o.Handled = true;
        if (f < 0) o.ScrollTo = 0;
        o.Focus = f < 0 ? last : f + 1;
        break;
    case vkListHome:
        o.Handled = true;
        o.Focus = 0;
        break;
    case vkListEnd:
        o.Handled = true;
        o.Focus = last;
        break;
    default:
        break;
    }
    return o;
}

char16_t TypeToFilterChar(char16_t Typed, bool Ctrl, bool Alt) {
    // C0 control characters and DEL never reach the filter.
    if (Typed < 0x20 || Typed == 0x7F) return 0;
    // Exactly one of Ctrl and Alt held means a shortcut; neither, or both together (AltGr), lets
    // the character through.
    if (Ctrl != Alt) return 0;
    return LowerChar(Typed);
}

} // namespace kw::ui
