// The drawn results list in a real window under Wine: thousands of rows from the results model,
// scrolling, hover focus, clicks and double clicks against recorded actions, the keyboard, rows
// arriving while the user looks further down, and GDI/USER objects that do not grow with rows.
#ifdef _WIN32

#include "ui/ResultsListControl.h"
#include "results/ResultsModel.h"
#include "ui/Controls.h"
#include "ui/ResultActions.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kw::ui {
namespace {

TSearchResult MakeResult(int I) {
    TSearchResult r;
    const int kind = I % 4;
    const std::string n = std::to_string(I);
    r.Name = u"item" + std::u16string(n.begin(), n.end());
    if (kind == 0) {
        r.Path = u"C:\\data\\sub\\";
        r.ItemType = itFile;
        r.ItemTypeStr = u"Text document";
        r.FileSize = 1000 + static_cast<std::uint64_t>(I);
        r.Name += u".txt";
    } else if (kind == 1) {
        r.Path = u"C:\\data\\";
        r.ItemType = itFolder;
        r.ItemTypeStr = u"Folder";
    } else if (kind == 2) {
        r.Path = u"HKEY_CURRENT_USER\\Software\\Kw\\";
        r.ItemType = itKey;
        r.ItemTypeStr = u"Registry key";
    } else {
        r.Path = u"HKEY_CURRENT_USER\\Software\\Kw\\";
        r.ItemType = itEntry;
        r.ItemTypeStr = u"REG_SZ";
        r.EntryValue = u"value data";
    }
    r.IconIndex = kind;
    return r;
}

LRESULT CALLBACK HostProc(HWND W, UINT M, WPARAM Wp, LPARAM Lp) {
    return ::DefWindowProcW(W, M, Wp, Lp);
}

class ResultsListControl : public ::testing::Test {
protected:
    // One top-level window for the suite: without a window manager, Wine waits seconds for each
    // one it takes down. Every test makes its own list inside it.
    static void SetUpTestSuite() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = HostProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"KwResultsListTestHost";
        ::RegisterClassW(&wc);
        Host = ::CreateWindowExW(0, wc.lpszClassName, L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800,
                                 600, nullptr, nullptr, wc.hInstance, nullptr);
    }
    static void TearDownTestSuite() {
        if (Host) ::DestroyWindow(Host);
        Host = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(Host);
        Control = std::make_unique<TResultsListControl>(Model.List());
        ASSERT_TRUE(Control->Create(Host, 0, 0, 700, 500, 96));
        Control->TickSource = [this] { return Tick; };
        Control->OnDblClick = [this](const TKwensaListItem& Item) {
            RunDoubleClickAction(Mode, Item, Actions);
        };
        Control->OnClick = [this] { ++Clicks; };
    }
    void TearDown() override { Control.reset(); }
    void Fill(int From, int To) {
        Model.BeginUpdate("test");
        for (int i = From; i < To; ++i)
            Model.Add(MakeResult(i), true, true);
        Model.EndUpdate("test");
        Control->ModelChanged();
    }
    void Pump() {
        MSG m;
        while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&m);
            ::DispatchMessageW(&m);
        }
        ::UpdateWindow(Control->Handle());
    }
    // The centre of visible row I, in client coordinates.
    POINT Centre(int I) {
        int l, t, r, b;
        Control->RowRect(I, l, t, r, b);
        return {(l + r) / 2, (t + b) / 2};
    }
    void Send(UINT Msg, POINT P) {
        ::SendMessageW(Control->Handle(), Msg, Msg == WM_MOUSEMOVE ? 0 : MK_LBUTTON, MAKELPARAM(P.x, P.y));
    }
    void ClickRow(int I, UINT Msg = WM_LBUTTONDOWN) {
        const POINT p = Centre(I);
        Send(WM_MOUSEMOVE, p);
        Send(Msg, p);
        Send(Msg == WM_LBUTTONDOWN ? WM_LBUTTONUP : WM_RBUTTONUP, p);
    }
    std::u16string Focused() const { return Model.List().ItemFocused().RowID; }
    void Key(WPARAM K) { ::SendMessageW(Control->Handle(), WM_KEYDOWN, K, 0); }

    TGdiPlus Gdi;
    TResultsModel Model;
    static inline HWND Host = nullptr;
    std::unique_ptr<TResultsListControl> Control;
    TRecordingResultActions Actions;
    TDblClickMode Mode = dblOpenPath;
    std::uint64_t Tick = 100000;
    int Clicks = 0;
};

TEST_F(ResultsListControl, ManyRowsScrollAndObjectCountsStayFlat) {
    Fill(0, 50);
    Pump();
    const HANDLE self = ::GetCurrentProcess();
    const DWORD gdi0 = ::GetGuiResources(self, GR_GDIOBJECTS);
    const DWORD user0 = ::GetGuiResources(self, GR_USEROBJECTS);
    for (int from = 50; from < 4999; from += 700) {
        Fill(from, std::min(4999, from + 700));
        Pump();
    }
    ASSERT_EQ(Model.List().CountAll(), 4999);
    ASSERT_EQ(Model.List().CountVisible(), 4999);
    EXPECT_GT(Control->ContentHeight(), 4999 * 40);

    // The thumb drags the view live, the wheel scrolls by pixels, and the ends clamp.
    ::SendMessageW(Control->Handle(), WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
    const int bottom = Control->ScrollPos();
    EXPECT_GT(bottom, 0);
    Pump();
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_ALL;
    ::GetScrollInfo(Control->Handle(), SB_VERT, &si);
    EXPECT_EQ(si.nPos, bottom);
    ::SendMessageW(Control->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(Control->ScrollPos(), bottom - 120);
    RECT rc;
    ::GetClientRect(Control->Handle(), &rc);
    for (int step = 0; step < 100; ++step) {
        ::SendMessageW(Control->Handle(), WM_VSCROLL, MAKEWPARAM(SB_PAGEUP, 0), 0);
        Pump();
    }
    EXPECT_EQ(Control->ScrollPos(), std::max(0, bottom - 120 - 100 * static_cast<int>(rc.bottom)));
    ::SendMessageW(Control->Handle(), WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
    EXPECT_EQ(Control->ScrollPos(), 0);
    ::SendMessageW(Control->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(Control->ScrollPos(), 0);

    // Hover focuses the row under the mouse; the space between cards focuses nothing.
    Send(WM_MOUSEMOVE, Centre(3));
    EXPECT_EQ(Focused(), Model.List().VisibleRow(3).RefData.RowID);
    int l, t, r, b;
    Control->RowRect(3, l, t, r, b);
    Send(WM_MOUSEMOVE, POINT{(l + r) / 2, b + 1});
    EXPECT_TRUE(Focused().empty());
    Pump();

    EXPECT_EQ(::GetGuiResources(self, GR_GDIOBJECTS), gdi0);
    EXPECT_EQ(::GetGuiResources(self, GR_USEROBJECTS), user0);
}

TEST_F(ResultsListControl, DoubleClickNeedsTheSameRowTheLeftButtonAndTheTimeWindow) {
    Fill(0, 40);
    // Rows 0..3: file, folder, key, entry.
    struct TCase {
        const char* Name;
        TDblClickMode Mode;
        int Row;
        TRecordingResultActions::TCall Want;
    };
    const TCase cases[] = {
        {"open path of a file", dblOpenPath, 0, {"open", u"C:\\data\\sub\\"}},
        {"run a file", dblOpenFile, 0, {"open", u"C:\\data\\sub\\item0.txt"}},
        {"open a folder's parent", dblOpenFile, 1, {"open", u"C:\\data\\"}},
        {"key in the editor", dblOpenPath, 2, {"regedit", u"HKEY_CURRENT_USER\\Software\\Kw\\"}},
        {"copy an entry", dblCopy, 3, {"copy", u"HKEY_CURRENT_USER\\Software\\Kw\\ : item3"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Actions.Calls.clear();
        Mode = c.Mode;
        Tick += 10000;
        ClickRow(c.Row);
        Tick += 499;
        ClickRow(c.Row);
        ASSERT_EQ(Actions.Calls.size(), 1u);
        EXPECT_EQ(Actions.Calls[0], c.Want);
    }

    Mode = dblOpenPath;
    Actions.Calls.clear();
    // 500 ms apart: two clicks.
    Tick += 10000;
    Clicks = 0;
    ClickRow(5);
    Tick += 500;
    ClickRow(5);
    EXPECT_EQ(Clicks, 2);
    // Two different rows in quick succession: no double click.
    Tick += 10000;
    ClickRow(6);
    Tick += 50;
    ClickRow(7);
    // The right button never completes a pair.
    Tick += 10000;
    ClickRow(8, WM_RBUTTONDOWN);
    Tick += 50;
    ClickRow(8);
    Tick += 50;
    ClickRow(8, WM_RBUTTONDOWN);
    EXPECT_TRUE(Actions.Calls.empty());
    // The same row by key even after the rows moved under it: a re-sort between the two clicks.
    Tick += 10000;
    ClickRow(9);
    const std::u16string key = Focused();
    Model.List().OnCompare = [](const TKwensaListItem& A, const TKwensaListItem& B, int& C) {
        C = A.RowID < B.RowID ? 1 : (A.RowID > B.RowID ? -1 : 0);
    };
    Model.List().Sort();
    Control->ModelChanged();
    const int moved = Model.List().IndexOf(key);
    ASSERT_NE(moved, 9);
    Tick += 50;
    ClickRow(9); // another row at the same place: focus moves, nothing opens
    EXPECT_TRUE(Actions.Calls.empty());
    Tick += 10000;
    ClickRow(moved);
    Tick += 50;
    ClickRow(moved);
    EXPECT_EQ(Actions.Calls.size(), 1u);
    // A third quick click starts a new pair.
    Tick += 50;
    ClickRow(moved);
    EXPECT_EQ(Actions.Calls.size(), 1u);
}

TEST_F(ResultsListControl, KeyboardMovesTheFocusAndEnterActs) {
    Fill(0, 300);
    // Down with no row focused takes the last row, Up the first.
    Key(VK_DOWN);
    EXPECT_EQ(Control->FocusedIndex(), 299);
    int l, t, r, b;
    Control->RowRect(299, l, t, r, b);
    RECT rc;
    ::GetClientRect(Control->Handle(), &rc);
    EXPECT_LE(b, rc.bottom) << "the focused row was scrolled into view";
    Key(VK_DOWN);
    EXPECT_EQ(Control->FocusedIndex(), 299);
    Key(VK_UP);
    Key(VK_UP);
    EXPECT_EQ(Control->FocusedIndex(), 297);
    Model.List().FocusNone();
    Key(VK_UP);
    EXPECT_EQ(Control->FocusedIndex(), 0);
    EXPECT_EQ(Control->ScrollPos(), 0);
    Key(VK_DOWN);
    EXPECT_EQ(Control->FocusedIndex(), 1);
    // Page Down and Up scroll by 100 pixels and leave the focus where it is.
    Key(VK_NEXT);
    Key(VK_NEXT);
    EXPECT_EQ(Control->ScrollPos(), 200);
    EXPECT_EQ(Control->FocusedIndex(), 1);
    Key(VK_PRIOR);
    EXPECT_EQ(Control->ScrollPos(), 100);
    // With a modifier held, to either end.
    BYTE keys[256];
    ::GetKeyboardState(keys);
    keys[VK_SHIFT] = 0x80;
    ::SetKeyboardState(keys);
    Key(VK_NEXT);
    EXPECT_EQ(Control->ScrollPos(), Control->ContentHeight() - rc.bottom);
    Key(VK_PRIOR);
    EXPECT_EQ(Control->ScrollPos(), 0);
    keys[VK_SHIFT] = 0;
    ::SetKeyboardState(keys);
    EXPECT_EQ(Control->FocusedIndex(), 1);
    Key(VK_END);
    EXPECT_EQ(Control->FocusedIndex(), 299);
    Key(VK_HOME);
    EXPECT_EQ(Control->FocusedIndex(), 0);
    EXPECT_EQ(Control->ScrollPos(), 0);
    Key(VK_RETURN);
    ASSERT_EQ(Actions.Calls.size(), 1u);
    EXPECT_EQ(Actions.Calls[0].Action, "open");

    // The menu key opens the menu at the focused row.
    TKwensaListItem menuItem;
    Control->OnContextMenu = [&](const TKwensaListItem& Item, int, int) { menuItem = Item; };
    ::SendMessageW(Control->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Control->Handle()), -1);
    EXPECT_EQ(menuItem.RowID, Focused());
    EXPECT_FALSE(menuItem.RowID.empty());
}

TEST_F(ResultsListControl, StreamingRowsKeepTheViewUnlessAtTheTop) {
    Fill(0, 200);
    // At the top the view stays at the top.
    Fill(200, 300);
    EXPECT_EQ(Control->ScrollPos(), 0);

    // Further down, rows sorting in above the view do not move the row at its top.
    Model.List().OnCompare = [](const TKwensaListItem& A, const TKwensaListItem& B, int& C) {
        C = A.RowID < B.RowID ? 1 : (A.RowID > B.RowID ? -1 : 0);
    };
    Model.List().Sort();
    Control->ModelChanged();
    Control->ScrollTo(3000);
    // A point on the first card the view shows, even if the view's edge falls into a gap.
    int probeY = 0;
    while (probeY < 40 && Control->RowAt(100, probeY) < 0)
        ++probeY;
    const int top = Control->RowAt(100, probeY);
    ASSERT_GE(top, 0);
    const std::u16string topKey = Model.List().VisibleRow(top).RefData.RowID;
    int l, t0, r, b;
    Control->RowRect(top, l, t0, r, b);
    Send(WM_MOUSEMOVE, Centre(top + 2));
    const std::u16string focusKey = Focused();
    ASSERT_FALSE(focusKey.empty());

    Model.BeginUpdate("test");
    for (int i = 300; i < 600; ++i)
        Model.Add(MakeResult(i), true, true);
    Model.EndUpdate("test");
    Model.List().Sort(); // the new rows' keys sort among and above the old ones
    Control->ModelChanged();
    const int nowTop = Control->RowAt(100, probeY);
    ASSERT_GE(nowTop, 0);
    EXPECT_EQ(Model.List().VisibleRow(nowTop).RefData.RowID, topKey);
    int t1;
    Control->RowRect(nowTop, l, t1, r, b);
    EXPECT_EQ(t1, t0);
    EXPECT_EQ(Focused(), focusKey);
}

// The list draws only what changed (the strip a scroll step brings in, the cards whose highlight
// moved, rows that arrived in view) and moves the rest of its pixels: after every kind of change
// the window must show exactly what one drawing of the whole view shows, with the scroll bar and
// hit-testing in step.
TEST_F(ResultsListControl, PartialRepaintsShowWhatAFullDrawingShows) {
    // The client area's pixels: as the window shows them, or drawn anew in one go.
    auto pixels = [this](bool Fresh) {
        const HWND w = Control->Handle();
        RECT rc;
        ::GetClientRect(w, &rc);
        HDC screen = ::GetDC(w);
        HDC mem = ::CreateCompatibleDC(screen);
        // The kind of bitmap the window paints through, so both drawings take the same path.
        HBITMAP bmp = ::CreateCompatibleBitmap(screen, rc.right, rc.bottom);
        HGDIOBJ old = ::SelectObject(mem, bmp);
        if (Fresh)
            ::SendMessageW(w, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(mem), PRF_CLIENT);
        else
            ::BitBlt(mem, 0, 0, rc.right, rc.bottom, screen, 0, 0, SRCCOPY);
        ::SelectObject(mem, old);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = rc.right;
        bi.bmiHeader.biHeight = -rc.bottom;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        std::vector<std::uint32_t> out(static_cast<std::size_t>(rc.right) * rc.bottom);
        ::GetDIBits(mem, bmp, 0, static_cast<UINT>(rc.bottom), out.data(), &bi, DIB_RGB_COLORS);
        for (std::uint32_t& px : out)
            px &= 0xFFFFFF;
        ::DeleteObject(bmp);
        ::DeleteDC(mem);
        ::ReleaseDC(w, screen);
        return out;
    };
    auto wheel = [this](int Delta) {
        ::SendMessageW(Control->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(Delta)), 0);
    };
    // The first card wholly in view.
    auto firstWhole = [this] {
        for (int i = 0; i < Model.List().CountVisible(); ++i) {
            int l, t, r, b;
            Control->RowRect(i, l, t, r, b);
            if (t >= 0) return i;
        }
        return -1;
    };
    auto hover = [&](int Offset) {
        const int i = firstWhole() + Offset;
        Send(WM_MOUSEMOVE, Centre(i));
        // Hit-testing follows the view: the card drawn under the mouse is the one focused.
        EXPECT_EQ(Focused(), Model.List().VisibleRow(i).RefData.RowID);
    };
    Fill(0, 3);
    Pump();
    struct TStep {
        const char* Name;
        std::function<void()> Act;
    };
    const TStep steps[] = {
        {"rows arrive into a view that is not full", [&] { Fill(3, 200); }},
        {"hover", [&] { hover(1); }},
        {"rows arrive below a full view", [&] { Fill(200, 260); }},
        {"wheel down", [&] { wheel(-120); }},
        {"wheel down by less than a card", [&] { wheel(-30); }},
        {"hover after scrolling", [&] { hover(2); }},
        {"hover the next card", [&] { hover(3); }},
        {"wheel up", [&] { wheel(120); }},
        {"keyboard down past the view's end",
         [&] {
             hover(0);
             for (int i = 0; i < 25; ++i)
                 Key(VK_DOWN);
         }},
        {"a page up from the scroll bar",
         [&] { ::SendMessageW(Control->Handle(), WM_VSCROLL, MAKEWPARAM(SB_PAGEUP, 0), 0); }},
        {"a jump further than the view", [&] { Control->ScrollTo(Control->ScrollPos() + 3000); }},
        {"a scroll with a paint pending",
         [&] {
             hover(1);
             wheel(-120);
         }},
        {"rows arrive while scrolled", [&] { Fill(260, 400); }},
        {"a filter pass hides rows in view",
         [&] {
             Model.FilterInclude = u"item1";
             Model.UI_ApplySearchFilters();
             Control->ModelChanged();
         }},
        {"the filter is cleared",
         [&] {
             Model.FilterInclude.clear();
             Model.UI_ApplySearchFilters();
             Control->ModelChanged();
         }},
        {"to the end", [&] { Key(VK_END); }},
        {"the dark scheme", [&] { Control->SetDark(true); }},
        {"the list is cleared and refilled",
         [&] {
             Model.Clear();
             Control->ModelChanged();
             Fill(400, 405);
         }},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.Name);
        step.Act();
        Pump();
        const std::vector<std::uint32_t> shown = pixels(false), drawn = pixels(true);
        ASSERT_EQ(shown.size(), drawn.size());
        int wrong = 0;
        for (std::size_t i = 0; i < shown.size(); ++i)
            wrong += shown[i] != drawn[i];
        EXPECT_EQ(wrong, 0) << "pixels that differ from a full drawing";
        SCROLLINFO si{};
        si.cbSize = sizeof(si);
        si.fMask = SIF_ALL;
        ::GetScrollInfo(Control->Handle(), SB_VERT, &si);
        EXPECT_EQ(si.nPos, Control->ScrollPos());
        EXPECT_EQ(si.nMax, std::max(0, Control->ContentHeight() - 1));
    }
}

TEST(ResultActions, RegistryEditorKeyAndPathsThatOpenNothing) {
    EXPECT_EQ(RegEditLastKeyOf(u"HKCU\\Software\\Kw\\"), u"Computer\\HKEY_CURRENT_USER\\Software\\Kw");
    EXPECT_EQ(RegEditLastKeyOf(u"HKEY_LOCAL_MACHINE\\SOFTWARE"), u"Computer\\HKEY_LOCAL_MACHINE\\SOFTWARE");
    EXPECT_EQ(RegEditLastKeyOf(u"hklm"), u"Computer\\HKEY_LOCAL_MACHINE");
    TRecordingResultActions rec;
    EXPECT_FALSE(OpenItemPath(rec, u"not a path"));
    EXPECT_FALSE(OpenItemPath(rec, u""));
    RunDoubleClickAction(dblCopy, TKwensaListItem{}, rec); // no row: nothing
    EXPECT_TRUE(rec.Calls.empty());
}

} // namespace
} // namespace kw::ui

#endif
