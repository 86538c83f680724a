// The Settings page's frame and double-click options, driven by clicks on their controls: what
// they change in the running window, and that the choice outlives a restart through the settings
// file.
#ifdef _WIN32

#include "ui/AppServices.h"
#include "ui/MainWindow.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kw::ui {
namespace {

class SettingsPage : public ::testing::Test {
protected:
    void SetUp() override {
        Dir = std::filesystem::temp_directory_path() /
              ("kw_ui_settings_" + std::to_string(::GetCurrentProcessId()));
        std::filesystem::remove_all(Dir);
        std::filesystem::create_directories(Dir / "app");
        std::filesystem::create_directories(Dir / "tmp");
        Dirs.ExePath = Text(Dir / "app" / "kwensa.exe");
        Dirs.UserTempDir = Text(Dir / "tmp");
        Dirs.SuiteFolder = Text(Dir / "no-suite");
    }
    void TearDown() override {
        Form.reset();
        Services.reset();
        Translations().LoadBuiltInTranslation(u"English");
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }
    static std::u16string Text(const std::filesystem::path& P) {
        const std::wstring w = P.wstring();
        return std::u16string(w.begin(), w.end());
    }
    void Open() {
        Form.reset();
        Services = std::make_unique<TAppServices>(nullptr, &Dirs);
        Services->InitTranslations();
        Form = std::make_unique<TMainForm>(Services->Services());
        ASSERT_TRUE(Form->Create(true));
        Form->ProcessMessages();
        Form->ShowPage(pgSettings);
    }
    void CloseAndReopen() {
        Form->Close();
        Open();
    }
    std::string SettingsFile() const {
        std::ifstream f(Dir / "app" / "Kwensa.dat", std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        std::string out;
        for (char c : s.str())
            if (c != 0) out += c;
        return out;
    }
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
    std::filesystem::path Dir;
    TAppDirsInput Dirs;
    std::unique_ptr<TAppServices> Services;
    std::unique_ptr<TMainForm> Form;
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
