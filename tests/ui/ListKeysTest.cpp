// The results list's keys on a list of ten visible rows whose view scrolls 0 to 900 pixels, and
// the characters type-to-filter appends.
#include "ui/model/ListKeys.h"

#include <gtest/gtest.h>

namespace kw::ui {
namespace {

// Each row gives a key on the ten-row list and the expected outcome; with a page step of 100 and a
// maximum of 900, Page Down from 250 lands at 350, and from 850 it stops at 900 instead of 950.
TEST(ListKeys, FocusAndScrollTable) {
    // Focused of -1 stands for no focused row; ScrollTo and Focus of -1 stand for no scroll or no
    // focus change in the outcome.
    struct {
        const char* Label;
        int Key;
        bool Modifier;
        int Focused, ScrollPos;
        bool Handled;
        int ScrollTo, Focus;
    } cases[] = {
        {"page down scrolls, focus stays", vkListNext, false, 3, 250, true, 350, -1},
        {"page down stops at the end", vkListNext, false, -1, 850, true, 900, -1},
        {"page down with a modifier: the end", vkListNext, true, 3, 0, true, 900, -1},
        {"page up scrolls", vkListPrior, false, 3, 250, true, 150, -1},
        {"page up stops at the top", vkListPrior, false, -1, 40, true, 0, -1},
        {"page up with a modifier: the top", vkListPrior, true, -1, 700, true, 0, -1},
        {"down moves one row", vkListDown, false, 3, 250, true, -1, 4},
        {"down with nothing focused: the last row, from the top", vkListDown, false, -1, 400, true, 0, 9},
        {"down on the last row is left alone", vkListDown, false, 9, 900, false, -1, -1},
        {"up moves one row", vkListUp, false, 3, 250, true, -1, 2},
        {"up with nothing focused: the first row, at the top", vkListUp, false, -1, 400, true, 0, 0},
        {"up on the first row is left alone", vkListUp, false, 0, 0, false, -1, -1},
        {"a focus beyond the rows counts as none", vkListDown, false, 12, 0, true, 0, 9},
        {"home", vkListHome, false, 5, 500, true, -1, 0},
        {"end", vkListEnd, false, 5, 500, true, -1, 9},
        {"other keys", 'A', false, 5, 500, false, -1, -1},
    };
    // Only the key, modifier, focus and scroll position vary; the list's size, scroll range and
    // page step are the same for every case.
    for (const auto& c : cases) {
        TListKeyState s;
        s.Key = c.Key;
        s.Modifier = c.Modifier;
        s.VisibleRows = 10;
        s.Focused = c.Focused;
        s.ScrollPos = c.ScrollPos;
        s.ScrollMax = 900;
        s.PageStep = 100;
        // ListKey decides from the state alone, so one call per case gives Handled, ScrollTo and
        // Focus together.
        const TListKeyOutcome o = ListKey(s);
        EXPECT_EQ(o.Handled, c.Handled) << c.Label;
        EXPECT_EQ(o.ScrollTo, c.ScrollTo) << c.Label;
        EXPECT_EQ(o.Focus, c.Focus) << c.Label;
    }
}

// A state left at its defaults stands for an empty list, so every navigation key must go
// unhandled.
TEST(ListKeys, AnEmptyListHandlesNothing) {
    for (int key : {vkListPrior, vkListNext, vkListUp, vkListDown, vkListHome, vkListEnd}) {
        TListKeyState s;
        s.Key = key;
        EXPECT_FALSE(ListKey(s).Handled) << key;
    }
}

// A typed character comes back lower-cased, or as 0 for control characters and Ctrl or Alt
// shortcuts; Ctrl and Alt together count as AltGr and still type.
TEST(ListKeys, TypeToFilterCharacters) {
    struct {
        const char* Label;
        char16_t Typed;
        bool Ctrl, Alt;
        char16_t Want;
    } cases[] = {
        {"letter", u'r', false, false, u'r'},
        {"capital letter is lower-cased", u'R', false, false, u'r'},
        {"beyond ASCII", u'\u00C4', false, false, u'\u00E4'},
        {"Cyrillic", u'\u0416', false, false, u'\u0436'},
        {"space", u' ', false, false, u' '},
        {"digit", u'7', false, false, u'7'},
        {"Enter", u'\r', false, false, 0},
        {"Backspace", u'\b', false, false, 0},
        {"Esc", u'\x1B', false, false, 0},
        {"Delete", u'\x7F', false, false, 0},
        {"Ctrl shortcut", u'a', true, false, 0},
        {"Alt shortcut", u'a', false, true, 0},
        {"AltGr types", u'@', true, true, u'@'},
    };
    // The label names the failing case in the output.
    for (const auto& c : cases)
        EXPECT_EQ(TypeToFilterChar(c.Typed, c.Ctrl, c.Alt), c.Want) << c.Label;
}

} // namespace
} // namespace kw::ui
