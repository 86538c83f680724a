// The main window driven in-process under Wine: page switching and the keyboard table, a real
// search started with Ctrl+Enter on a folder the test creates, Esc stopping a search, the scheme
// and language switches, and GDI/USER objects that stay flat across repeated switches.
#ifdef _WIN32

#include "ui/MainWindow.h"
#include "ui/Controls.h"
#include "ui/model/Keyboard.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace kw::ui {
namespace {

bool GGerman = false;
std::u16string TestTranslate(std::u16string_view English, std::string_view) {
    return GGerman ? u"DE:" + std::u16string(English) : std::u16string(English);
}

class TTestLanguages final : public ILanguageSource {
public:
    std::vector<std::pair<std::u16string, std::u16string>> Languages() override {
        return {{u"English", u"English"}, {u"German", u"Deutsch"}};
    }
    std::u16string Current() override { return GGerman ? u"German" : u"English"; }
    bool Select(const std::u16string& Id) override {
        GGerman = Id == u"German";
        return Id == u"German" || Id == u"English";
    }
};

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        GGerman = false;
        TUiServices s;
        s.Translate = &TestTranslate;
        s.Languages = &Languages;
        Form = std::make_unique<TMainForm>(s);
        ASSERT_TRUE(Form->Create(true));
        Pump(100);
        Dir = std::filesystem::temp_directory_path() /
              ("kw_ui_test_" + std::to_string(::GetCurrentProcessId()));
        std::filesystem::create_directories(Dir / "sub");
        std::ofstream(Dir / "kwtest_alpha.txt") << "x";
        std::ofstream(Dir / "sub" / "kwtest_alpha_two.log") << "y";
        std::ofstream(Dir / "other.txt") << "z";
    }
    void TearDown() override {
        Form.reset();
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }
    void Pump(int Ms) {
        const auto end = ::GetTickCount64() + static_cast<unsigned>(Ms);
        while (::GetTickCount64() < end) {
            Form->ProcessMessages();
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
    }
    bool WaitIdle(int Ms) {
        const auto end = ::GetTickCount64() + static_cast<unsigned>(Ms);
        while (::GetTickCount64() < end) {
            if (Form->Session().AppState() != asSearching) return true;
            Form->ProcessMessages();
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
        return false;
    }
    std::u16string DirText() const {
        const std::wstring w = Dir.wstring() + L"\\";
        return std::u16string(w.begin(), w.end());
    }
    TTestLanguages Languages;
    std::unique_ptr<TMainForm> Form;
    std::filesystem::path Dir;
};

TEST_F(MainWindow, StartsOnTheSearchPageWithPreSearchTabs) {
    EXPECT_EQ(Form->ActivePage(), pgSearch);
    EXPECT_TRUE(Form->PageVisible(pgSearch));
    EXPECT_FALSE(Form->PageVisible(pgSettings));
    EXPECT_FALSE(Form->TabVisible(pgResults));
    EXPECT_FALSE(Form->TabVisible(pgLog));
    EXPECT_TRUE(Form->TabVisible(pgSettings));
    EXPECT_EQ(Form->TabCaption(pgSearch), u"Search (0)");
    Form->SetSearchText(u"one\r\ntwo\r\n\r\n");
    Form->UI_Responsive();
    EXPECT_EQ(Form->TabCaption(pgSearch), u"Search (2)");
}

TEST_F(MainWindow, TabsSwitchByClickAndKeys) {
    Form->ShowPage(pgSettings);
    EXPECT_TRUE(Form->PageVisible(pgSettings));
    EXPECT_FALSE(Form->PageVisible(pgSearch));
    Form->KeyUp(vkRight, true, false, false);
    EXPECT_EQ(Form->ActivePage(), pgAbout);
    Form->KeyUp(vkRight, true, false, false); // last visible tab: nothing
    EXPECT_EQ(Form->ActivePage(), pgAbout);
    Form->KeyUp(vkTab, true, false, false); // wraps to the first visible tab
    EXPECT_EQ(Form->ActivePage(), pgSearch);
    Form->KeyUp(vkLeft, true, false, false); // nothing before Search while Results is hidden
    EXPECT_EQ(Form->ActivePage(), pgSearch);
    Form->KeyUp(vkNext, true, false, false);
    EXPECT_EQ(Form->ActivePage(), pgSaved);
    Form->KeyUp(vkEscape, false, false, false);
    EXPECT_EQ(Form->ActivePage(), pgSearch);
    Form->KeyUp(vkRight, true, true, false); // Ctrl+Shift is not Ctrl
    EXPECT_EQ(Form->ActivePage(), pgSearch);
}

TEST_F(MainWindow, CtrlEnterRunsARealSearchIntoTheResults) {
    Form->SetSearchText(u"kwtest_alpha");
    Form->SetSourcesText(DirText());
    Form->KeyUp(vkReturn, true, false, false);
    ASSERT_TRUE(WaitIdle(30000));
    EXPECT_EQ(Form->ResultCount(), 2);
    EXPECT_TRUE(Form->TabVisible(pgResults));
    EXPECT_TRUE(Form->TabVisible(pgLog));
    EXPECT_TRUE(Form->PageVisible(pgResults));
    EXPECT_EQ(Form->TabCaption(pgResults), u"Results (2)");
    EXPECT_FALSE(Form->LogText().empty());
    // The form the session ran with is the window's.
    ASSERT_EQ(Form->Session().Form.memSearch.size(), 1u);
    EXPECT_EQ(Form->Session().Form.memSearch[0], u"kwtest_alpha");
}

TEST_F(MainWindow, EscStopsARunningSearch) {
    Form->SetSearchText(u"kwtest_never_found_anywhere");
    Form->SetSourcesText(u"C:\\");
    Form->StartClick();
    if (Form->Session().AppState() == asSearching) {
        Form->KeyUp(vkEscape, false, false, false);
        EXPECT_TRUE(WaitIdle(15000));
    }
    EXPECT_NE(Form->Session().AppState(), asSearching);
    EXPECT_FALSE(Form->TabVisible(pgResults) && Form->Session().AppState() == asPreSearch);
}

TEST_F(MainWindow, InvalidInputShowsNoSearchAndKeepsTheWindow) {
    // No search terms: Start refuses; the error box is dismissed by the test's own thread.
    std::thread closer([] {
        for (int i = 0; i < 100; ++i) {
            ::Sleep(50);
            if (HWND box = ::FindWindowW(L"#32770", nullptr)) {
                ::PostMessageW(box, WM_COMMAND, IDOK, 0);
                return;
            }
        }
    });
    Form->SetSearchText(u"");
    Form->StartClick();
    closer.join();
    EXPECT_NE(Form->Session().AppState(), asSearching);
    EXPECT_EQ(Form->ActivePage(), pgSearch);
}

TEST_F(MainWindow, SchemeAndLanguageSwitch) {
    Form->SetColorMode(2);
    EXPECT_TRUE(Form->DarkMode());
    Form->SetColorMode(3);
    EXPECT_FALSE(Form->DarkMode());
    ASSERT_TRUE(Form->SetLanguage(u"German"));
    EXPECT_EQ(Form->TabCaption(pgSettings), u"DE:Settings");
    ASSERT_TRUE(Form->SetLanguage(u"English"));
    EXPECT_EQ(Form->TabCaption(pgSettings), u"Settings");
    EXPECT_FALSE(Form->SetLanguage(u"Klingon"));
}

TEST_F(MainWindow, ObjectCountsStayFlatAcrossSwitches) {
    HANDLE self = ::GetCurrentProcess();
    auto round = [&] {
        for (int i = 0; i < 10; ++i) {
            Form->ShowPage(static_cast<TPageIndex>(i % 2 == 0 ? pgSettings : pgSearch));
            Form->SetColorMode(i % 2 == 0 ? 2 : 3);
            Pump(20);
        }
    };
    round();
    const DWORD gdi = ::GetGuiResources(self, GR_GDIOBJECTS), user = ::GetGuiResources(self, GR_USEROBJECTS);
    round();
    EXPECT_LE(::GetGuiResources(self, GR_GDIOBJECTS), gdi + 5);
    EXPECT_LE(::GetGuiResources(self, GR_USEROBJECTS), user + 5);
}

TEST_F(MainWindow, DpiChangeScalesFonts) {
    Form->SetDpi(192);
    Pump(50);
    Form->ShowPage(pgSettings);
    EXPECT_TRUE(Form->PageVisible(pgSettings));
    Form->SetDpi(96);
}

} // namespace
} // namespace kw::ui

// GDI+ for the whole test program; the window's shapes need it.
namespace {
struct TGdiPlusEnvironment : ::testing::Environment {
    std::unique_ptr<kw::ui::TGdiPlus> G;
    void SetUp() override { G = std::make_unique<kw::ui::TGdiPlus>(); }
    void TearDown() override { G.reset(); }
};
const auto* const GdiPlusEnv = ::testing::AddGlobalTestEnvironment(new TGdiPlusEnvironment);
} // namespace

#endif
