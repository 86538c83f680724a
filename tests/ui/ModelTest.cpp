// The window's portable rules: colour blend and shades, palette choice, placement on odd monitor
// sets, the keyboard table and the size helpers.
#include "ui/model/Keyboard.h"
#include "ui/model/Metrics.h"
#include "ui/model/Palette.h"
#include "ui/model/Placement.h"

#include <gtest/gtest.h>

namespace kw::ui {
namespace {

TEST(Palette, BlendMovesEachByteWithTiesToEven) {
    struct {
        const char* Label;
        TColor A, B;
        int Step, Steps;
        TColor Want;
    } cases[] = {
        {"start", 0x000000, 0xFFFFFF, 0, 5, 0x000000},
        {"negative step", 0x102030, 0xFFFFFF, -3, 5, 0x102030},
        {"end", 0x000000, 0xFFFFFF, 5, 5, 0xFFFFFF},
        {"past end", 0x000000, 0xFFFFFF, 9, 5, 0xFFFFFF},
        {"same colour", 0x123456, 0x123456, 2, 5, 0x123456},
        {"half of 1 rounds to even 0", RGBColor(0, 0, 0), RGBColor(1, 3, 5), 1, 2, RGBColor(0, 2, 2)},
        {"downwards", RGBColor(200, 100, 50), RGBColor(100, 100, 0), 1, 4, RGBColor(175, 100, 38)},
        {"zero steps", 0x000000, 0xFFFFFF, 1, 0, 0xFFFFFF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BlendColor(c.A, c.B, c.Step, c.Steps), c.Want) << c.Label;
}

// Each byte is expected to move by the amount and stop at the byte's range. Lighter gives 250 + 10
// → 255. Darker gives 5 - 10 → 0, while 10 - 10 and 128 - 10 come out exact.
TEST(Palette, ShadesClampEachByte) {
    EXPECT_EQ(LighterShade(RGBColor(250, 10, 128), 10), RGBColor(255, 20, 138));
    EXPECT_EQ(DarkerShade(RGBColor(5, 10, 128), 10), RGBColor(0, 0, 118));
}

TEST(Palette, SchemeChoice) {
    struct {
        int Mode;
        // The optional value handed to DecideDarkMode. Nullopt stands for no value at all.
        std::optional<std::uint32_t> Light;
        bool Dark;
    } cases[] = {
        {cmNeverDark, 0u, false}, {cmAlwaysDark, 1u, true},        {cmSystem, 0u, true},
        {cmSystem, 1u, false},    {cmSystem, std::nullopt, false}, {0, 0u, true},
        {cmSystem, 7u, false},
    };
    // Under cmSystem, a light value of 0 is expected to mean dark, while 1, 7 and no value mean
    // light. The never and always modes ignore the value.
    for (const auto& c : cases)
        EXPECT_EQ(DecideDarkMode(c.Mode, c.Light), c.Dark) << c.Mode;
    EXPECT_EQ(MakePalette(false).PageBack, 0xFFFFFFu);
    EXPECT_EQ(MakePalette(true).PageBack, 0x2A1F18u);
    // The dark palette's hover colour is expected to be 0x333333 with each byte raised by 10.
    EXPECT_EQ(MakePalette(true).ButtonHover, LighterShade(0x333333, 10));
}

TEST(Placement, FirstStartOnFullHd) {
    // A monitor holds its full bounds, then its work area, each as left, top, width, height. Here
    // the taskbar takes the bottom 40 pixels.
    const TMonitor m{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}};
    EXPECT_EQ(MinimumWindowSize(1920, 1040), (TSize{900, 800}));
    // With no stored bounds, the window is centred in the work area. Left is (1920 - 1152) / 2 =
    // 384 and top is (1040 - 800) / 2 = 120.
    EXPECT_EQ(InitialWindowBounds(m, std::nullopt), (TRect{384, 120, 1152, 800}));
    // Stored bounds inside the work area are used; outside they are dropped.
    EXPECT_EQ(InitialWindowBounds(m, TStoredBounds{1000, 900, 10, 20}), (TRect{10, 20, 1000, 900}));
    // TStoredBounds is width, height, left, top. Here left 1500 plus width 1000 reaches 2500, past
    // the 1920 edge, so the stored value is dropped and the centred bounds come back.
    EXPECT_EQ(InitialWindowBounds(m, TStoredBounds{1000, 900, 1500, 20}), (TRect{384, 120, 1152, 800}));
}

// A window closed maximised stores no bounds; a missing or broken key must not read as 0 and put the
// window at its least size into the corner of the screen.
TEST(Placement, StoredBoundsOnlyWhenAllFourAreSane) {
    const TMonitor m{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}};
    const TRect centred{384, 120, 1152, 800};
    struct {
        const char* Label;
        std::u16string_view W, H, L, T;
        // Stored numbers are divided by this rate before use, so 2000 at rate 2.0 becomes 1000. A
        // rate of 0 makes the parse fail.
        double Rate;
        bool Parses;
        // Every failed parse is expected to fall back to the centred bounds that
        // InitialWindowBounds gives for nullopt.
        TRect Want; // what InitialWindowBounds then gives
    } cases[] = {
        {"all four", u"1000", u"900", u"10", u"20", 1.0, true, {10, 20, 1000, 900}},
        {"blanks and a sign", u" 1000 ", u"+900", u"10", u"20", 1.0, true, {10, 20, 1000, 900}},
        {"scaled to 96 DPI", u"2000", u"1800", u"20", u"40", 2.0, true, {10, 20, 1000, 900}},
        // A position on a monitor left of this one is a number, only not in this work area.
        {"negative left", u"1000", u"900", u"-10", u"20", 1.0, true, centred},
        {"width missing", u"", u"900", u"10", u"20", 1.0, false, centred},
        {"height missing", u"1000", u"", u"10", u"20", 1.0, false, centred},
        {"left missing", u"1000", u"900", u"", u"20", 1.0, false, centred},
        {"top missing", u"1000", u"900", u"10", u"", 1.0, false, centred},
        {"not a number", u"1000", u"900", u"ten", u"20", 1.0, false, centred},
        {"trailing letters", u"1000px", u"900", u"10", u"20", 1.0, false, centred},
        {"only a sign", u"1000", u"-", u"10", u"20", 1.0, false, centred},
        {"zero width", u"0", u"900", u"10", u"20", 1.0, false, centred},
        {"negative height", u"1000", u"-900", u"10", u"20", 1.0, false, centred},
        {"beyond int", u"99999999999", u"900", u"10", u"20", 1.0, false, centred},
        {"no scale", u"1000", u"900", u"10", u"20", 0.0, false, centred},
    };
    for (const auto& c : cases) {
        // The four texts are passed in width, height, left, top order, matching TStoredBounds.
        const auto stored = StoredBoundsFromTexts(c.W, c.H, c.L, c.T, c.Rate);
        EXPECT_EQ(stored.has_value(), c.Parses) << c.Label;
        EXPECT_EQ(InitialWindowBounds(m, stored), c.Want) << c.Label;
    }
    // Stored bounds of no size are never taken, even when handed in directly.
    EXPECT_EQ(InitialWindowBounds(m, TStoredBounds{0, 0, 0, 0}), centred);
}

TEST(Placement, MinimumSizeSteps) {
    // With equal width and height, the expected steps are: up to 800 gives 600x600, 801 already
    // gives 700x700, past 2000 gives 1200x1000, and past 3000 gives 1400x1200.
    EXPECT_EQ(MinimumWindowSize(800, 800), (TSize{600, 600}));
    EXPECT_EQ(MinimumWindowSize(801, 801), (TSize{700, 700}));
    EXPECT_EQ(MinimumWindowSize(2001, 2001), (TSize{1200, 1000}));
    EXPECT_EQ(MinimumWindowSize(3001, 3001), (TSize{1400, 1200}));
}

TEST(Placement, ValidationOnOddMonitorSets) {
    const TMonitor primary{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}};
    // Its work area spans x -1280..0 and y 200..880, so it is only 680 high.
    const TMonitor leftSmall{{-1280, 200, 1280, 720}, {-1280, 200, 1280, 680}};
    const TMonitor above{{0, -1440, 2560, 1440}, {0, -1440, 2560, 1400}};
    const TSize min{900, 800};
    struct {
        const char* Label;
        std::vector<TMonitor> Monitors;
        TRect In, Want;
        TSize WantMin;
    } cases[] = {
        {"inside stays", {primary}, {100, 100, 1000, 800}, {100, 100, 1000, 800}, min},
        {"off the right edge moves back", {primary}, {1500, 100, 1000, 800}, {920, 100, 1000, 800}, min},
        {"above the top moves down", {primary}, {100, -50, 1000, 800}, {100, 0, 1000, 800}, min},
        {"taller than the work area shrinks", {primary}, {0, 0, 1000, 1200}, {0, 0, 1000, 1040}, min},
        {"on a monitor left of the primary stays there, minimum lowered",
         {primary, leftSmall},
         {-1200, 250, 1000, 600},
         {-1200, 250, 1000, 600},
         {900, 544}},
        {"window on a monitor that is gone comes back to the nearest",
         {primary},
         {-3000, 100, 1000, 800},
         {0, 100, 1000, 800},
         min},
        {"monitor above with negative top",
         {primary, above},
         {100, -1000, 1000, 800},
         {100, -1000, 1000, 800},
         min},
    };
    for (const auto& c : cases) {
        // Every case starts from the same 900x800 minimum and not maximised, so any change in
        // MinSize comes from ValidatePlacement.
        const TPlacement p = ValidatePlacement({c.In, min, false}, c.Monitors);
        EXPECT_EQ(p.Bounds, c.Want) << c.Label;
        EXPECT_EQ(p.MinSize, c.WantMin) << c.Label;
    }
}

TEST(Placement, RestoreSymbolDropsWhenNoLongerMaximised) {
    const std::vector<TMonitor> mons{{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}};
    // Bounds of 1910x1025 at 5,5 nearly fill the 1920x1040 work area, so the restore symbol stays.
    // A 1000x800 window that is still flagged maximised is expected to lose it.
    EXPECT_TRUE(ValidatePlacement({{5, 5, 1915, 1030}, {900, 800}, true}, mons).ShowsRestoreSymbol);
    EXPECT_FALSE(ValidatePlacement({{300, 100, 1000, 800}, {900, 800}, true}, mons).ShowsRestoreSymbol);
}

TEST(Keyboard, Table) {
    struct {
        const char* Label;
        // Positional cases fill TKeyState in declaration order: Key, Ctrl, Shift, Alt. Per the
        // labels, the fifth flag lets Ctrl+Enter start, the sixth marks a running search, and the
        // seventh is where typing filters.
        TKeyState S;
        TKeyAction Want;
    } cases[] = {
        {"ctrl+enter starts", {vkReturn, true, false, false, true}, kaStartSearch},
        {"ctrl+enter without start button", {vkReturn, true}, kaNone},
        {"ctrl+shift+enter", {vkReturn, true, true, false, true}, kaNone},
        {"plain enter", {vkReturn, false, false, false, true}, kaNone},
        {"esc with shift closes", {vkEscape, false, true}, kaClose},
        {"esc searching stops", {vkEscape, false, false, false, false, true}, kaStopSearch},
        {"esc idle shows search", {vkEscape}, kaShowSearch},
        {"ctrl+pgup", {vkPrior, true}, kaPrevTab},
        {"ctrl+left", {vkLeft, true}, kaPrevTab},
        {"ctrl+pgdn", {vkNext, true}, kaNextTab},
        {"ctrl+right", {vkRight, true}, kaNextTab},
        {"ctrl+tab", {vkTab, true}, kaNextTabWrap},
        // In a text box Ctrl+Left and Ctrl+Right move by word; the page keys still switch.
        {"ctrl+left in a box", {.Key = vkLeft, .Ctrl = true, .EditFocused = true}, kaNone},
        {"ctrl+right in a box", {.Key = vkRight, .Ctrl = true, .EditFocused = true}, kaNone},
        {"ctrl+pgup in a box", {.Key = vkPrior, .Ctrl = true, .EditFocused = true}, kaPrevTab},
        {"ctrl+pgdn in a box", {.Key = vkNext, .Ctrl = true, .EditFocused = true}, kaNextTab},
        {"ctrl+tab in a box", {.Key = vkTab, .Ctrl = true, .EditFocused = true}, kaNextTabWrap},
        {"esc in a box", {.Key = vkEscape, .EditFocused = true}, kaShowSearch},
        {"ctrl+alt+right is not ctrl", {vkRight, true, false, true}, kaNone},
        {"letter types to filter", {'A', false, false, false, false, false, true}, kaTypeToFilter},
        {"letter elsewhere", {'A'}, kaNone},
        {"page up not typed", {vkPrior, false, false, false, false, false, true}, kaNone},
        {"F5 not typed", {0x74, false, false, false, false, false, true}, kaNone},
        {"ctrl+letter not typed", {'A', true, false, false, false, false, true}, kaNone},
        {"control key below space", {0x10, false, false, false, false, false, true}, kaNone},
    };
    // KeyAction takes only the state, so every row is judged apart from any window.
    for (const auto& c : cases)
        EXPECT_EQ(KeyAction(c.S), c.Want) << c.Label;
}

TEST(Keyboard, NeighbourTabs) {
    // Each entry marks whether the tab at that index is visible. Indexes 0, 3 and 6 are hidden.
    const std::vector<bool> v{false, true, true, false, true, true, false};
    EXPECT_EQ(NeighbourTab(v, 2, -1, false), 1);
    // Index 0 is hidden, so from 1 there is no visible tab backwards and -1 comes back.
    EXPECT_EQ(NeighbourTab(v, 1, -1, false), -1);
    // Going forward from 2 skips the hidden 3 and lands on 4.
    EXPECT_EQ(NeighbourTab(v, 2, 1, false), 4);
    EXPECT_EQ(NeighbourTab(v, 5, 1, false), -1); // last visible: nothing
    EXPECT_EQ(NeighbourTab(v, 5, 1, true), 1);   // Ctrl+Tab wraps to the first visible
}

TEST(Metrics, SizeRules) {
    EXPECT_EQ(Scale(10, 96), 10);
    // The value is scaled by dpi / 96, so 144 gives 1.5 times: 10 → 15.
    EXPECT_EQ(Scale(10, 144), 15);
    EXPECT_EQ(Scale(9, 144), 14); // 13.5 rounds away from zero
    EXPECT_EQ(Scale(10, 192), 20);
    // A dpi of 0 is expected to leave the value as it is rather than give 0.
    EXPECT_EQ(Scale(10, 0), 10);
    EXPECT_EQ(AppBorderWidth(1920), 3);
    EXPECT_EQ(AppBorderWidth(3840), 5);
    EXPECT_EQ(ProgressHeight(1080), 3);
    // The expected heights are written as sums: 38 at 1920 wide with rate 1.0, and 55 at 3840 wide
    // with rate 2.0.
    EXPECT_EQ(ButtonHeight(1920, 1.0), 30 + 2 + 3 + 3);
    EXPECT_EQ(ButtonHeight(3840, 2.0), 30 + 2 + 15 + 3 + 5);
    const TButtonMetrics plain = BottomButtonMetrics(1920, 1.0, false);
    EXPECT_EQ(plain.SideMargin, 35);
    EXPECT_EQ(plain.MinWidth, 165 + 30);
    EXPECT_EQ(BottomButtonMetrics(1920, 1.0, true).MinWidth, 254);
    // 1000 over 5 tabs is 200 each, and the expected 153 takes 27 off that. With no tabs the width
    // is 0 instead of a division by zero.
    EXPECT_EQ(TabWidth(1000, 5, 100, 5), 200 - 20 - 5 - 2);
    EXPECT_EQ(TabWidth(1000, 0, 100, 5), 0);
}

TEST(Metrics, CheckBoxSizes) {
    // Wide enough for the caption: one line.
    TCheckSize s = CheckBoxSize(100, 15, 7, 13, 0, true, true, 0);
    // The expected width is 126, given as the sum 8 + 16 + 100 + 2, with a one-line height of 18.
    EXPECT_EQ(s.Width, 8 + 16 + 100 + 2);
    EXPECT_EQ(s.Height, 18);
    // Height only: the width stays and, too narrow for the caption, room for a second line is kept.
    s = CheckBoxSize(300, 15, 7, 13, 120, false, true, 0);
    // The given width of 120 is kept as it is. The expected height of 34 keeps room for a second
    // line.
    EXPECT_EQ(s.Width, 120);
    EXPECT_EQ(s.Height, 16 + 16 + 2);
}

} // namespace
} // namespace kw::ui

namespace {

// Languages whose script Segoe UI lacks get the UI font Windows uses for them; the rest, and an
// identifier the list does not know, keep Segoe UI.
TEST(UiFont, FaceFollowsTheLanguagesScript) {
    const struct {
        std::u16string_view Id;
        // The ids are matched exactly: the empty id and a lowercase "japanese" both fall back to
        // Segoe UI.
        std::wstring_view Face;
    } rows[] = {
        {u"English", L"Segoe UI"},
        {u"German", L"Segoe UI"},
        {u"Japanese", L"Yu Gothic UI"},
        {u"Chinese_Simplified", L"Microsoft YaHei UI"},
        {u"Chinese_Traditional", L"Microsoft JhengHei UI"},
        {u"Korean", L"Malgun Gothic"},
        {u"Thai", L"Leelawadee UI"},
        {u"Hindi", L"Nirmala UI"},
        {u"", L"Segoe UI"},
        {u"japanese", L"Segoe UI"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(std::wstring_view(kw::ui::UiFontFace(r.Id)), r.Face)
            << std::string(r.Id.begin(), r.Id.end());
}

} // namespace
