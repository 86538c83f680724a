// The Settings page's frame and double-click options, driven by clicks on their controls: what
// they change in the running window, and that the choice outlives a restart through the settings
// file.
#ifdef _WIN32

#include "WindowOverFiles.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kw::ui {
namespace {

class SettingsPage : public TWindowOverFiles {
protected:
    SettingsPage() : TWindowOverFiles("kw_ui_settings_") {}
    void Opened() override { Form->ShowPage(pgSettings); }
    void Click(std::string_view Key) {
        HWND w = static_cast<HWND>(Form->ControlHandle(Key));
        ASSERT_NE(w, nullptr) << Key;
        ASSERT_TRUE(::IsWindowVisible(w)) << Key;
        ::SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
        ::SendMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
        Form->ProcessMessages();
    }
    HWND Wnd() const { return static_cast<HWND>(Form->Handle()); }
    // Height of the system frame and caption above the client area (0 for our own frame).
    int FrameTop() const {
        RECT wr;
        ::GetWindowRect(Wnd(), &wr);
        POINT origin{0, 0};
        ::ClientToScreen(Wnd(), &origin);
        return origin.y - wr.top;
    }
};

TEST_F(SettingsPage, TheFrameOptionSwapsTheFrameAtOnceBothWaysAndIsKept) {
    Open();
    ASSERT_FALSE(Form->StandardFrame());
    EXPECT_EQ(FrameTop(), 0);
    EXPECT_FALSE(::GetWindowLongPtrW(Wnd(), GWL_STYLE) & WS_CAPTION);
    RECT before;
    ::GetWindowRect(Wnd(), &before);

    Click("Kwensa.options-standard-window");
    EXPECT_TRUE(Form->StandardFrame());
    EXPECT_EQ(::GetWindowLongPtrW(Wnd(), GWL_STYLE) & WS_CAPTION, WS_CAPTION);
    EXPECT_GT(FrameTop(), 0) << "the system caption sits above the client area";
    RECT after;
    ::GetWindowRect(Wnd(), &after);
    EXPECT_TRUE(::EqualRect(&before, &after)) << "the window keeps its place and size";
    // The page still works in the new client area: the option is still there to be clicked back.
    EXPECT_TRUE(Form->PageVisible(pgSettings));

    CloseAndReopen();
    EXPECT_TRUE(Form->StandardFrame());
    EXPECT_GT(FrameTop(), 0);
    EXPECT_NE(SettingsFile().find("NormalFrame=1"), std::string::npos);

    Click("Kwensa.options-standard-window");
    EXPECT_FALSE(Form->StandardFrame());
    EXPECT_EQ(FrameTop(), 0);
    EXPECT_FALSE(::GetWindowLongPtrW(Wnd(), GWL_STYLE) & WS_CAPTION);
    CloseAndReopen();
    EXPECT_FALSE(Form->StandardFrame());
    EXPECT_NE(SettingsFile().find("NormalFrame=0"), std::string::npos);
}

TEST_F(SettingsPage, TheDoubleClickChoiceIsOneOfThreeAndIsKept) {
    Open();
    EXPECT_EQ(Form->DoubleClickMode(), dcOpenFile);
    // A restart keeps a choice other than the default; the others are checked live.
    Click("Kwensa.options-dbl-copy");
    EXPECT_EQ(Form->DoubleClickMode(), dcCopy);
    CloseAndReopen();
    EXPECT_EQ(Form->DoubleClickMode(), dcCopy);
    EXPECT_NE(SettingsFile().find("DblClickMode=3"), std::string::npos);
    const std::pair<const char*, TDblClickChoice> cases[] = {
        {"Kwensa.options-dbl-open-path", dcOpenPath},
        {"Kwensa.options-dbl-open-file", dcOpenFile},
        {"Kwensa.options-dbl-copy", dcCopy},
    };
    for (const auto& [key, mode] : cases) {
        Click(key);
        EXPECT_EQ(Form->DoubleClickMode(), mode) << key;
    }
}

} // namespace
} // namespace kw::ui

#endif
