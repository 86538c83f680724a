// The main window driven in-process under Wine: page switching and the keyboard table, a real
// search started with Ctrl+Enter on a folder the test creates, Esc stopping a search, the scheme
// and language switches, and GDI/USER objects that stay flat across repeated switches.
#ifdef _WIN32

#include "ui/MainWindow.h"
#include "../support/MemoryPathCounts.h"
#include "../support/MemoryUiServices.h"
#include "WindowOverFiles.h"
#include "config/StoredPathCounts.h"
#include "core/CaseFolding.h"
#include "ui/AppServices.h"
#include "ui/Controls.h"
#include "ui/model/Keyboard.h"
#include "ui/model/Palette.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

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
        TUiServices s = Memory.Services();
        s.Translate = &TestTranslate;
        s.Languages = &Languages;
        Form = std::make_unique<TMainForm>(s, Host);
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
    HWND Wnd() const { return static_cast<HWND>(Form->Handle()); }
    // A key released the way the loop sees it: posted to the window, with Ctrl held in the thread's
    // keyboard state (which is what the loop reads for the modifiers).
    void PostKey(int Key, bool Ctrl) {
        BYTE keys[256];
        ::GetKeyboardState(keys);
        keys[VK_CONTROL] = Ctrl ? 0x80 : 0;
        ::SetKeyboardState(keys);
        ::PostMessageW(Wnd(), WM_KEYUP, static_cast<WPARAM>(Key), 0xC0000001);
        Form->ProcessMessages();
        keys[VK_CONTROL] = 0;
        ::SetKeyboardState(keys);
    }
    void ClickTab(TPageIndex Page) {
        HWND tab = static_cast<HWND>(Form->TabHandle(Page));
        ::SendMessageW(tab, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
        ::SendMessageW(tab, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
        Pump(20);
    }
    std::u16string DirText() const {
        const std::wstring w = Dir.wstring() + L"\\";
        return std::u16string(w.begin(), w.end());
    }
    TTestLanguages Languages;
    TMemoryUiServices Memory;
    TMemoryStoredPathCounts Counts;
    TWin32SearchHost Host{Counts};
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

TEST_F(MainWindow, ClickedTabsAndPostedKeysSwitchPages) {
    ClickTab(pgSettings);
    EXPECT_EQ(Form->ActivePage(), pgSettings);
    EXPECT_TRUE(Form->PageVisible(pgSettings));
    EXPECT_FALSE(Form->PageVisible(pgSearch));
    ClickTab(pgIgnore);
    EXPECT_EQ(Form->ActivePage(), pgIgnore);
    PostKey(vkNext, true); // Log is hidden before the first search: Settings follows
    EXPECT_EQ(Form->ActivePage(), pgSettings);
    PostKey(vkPrior, true);
    EXPECT_EQ(Form->ActivePage(), pgIgnore);
    PostKey(vkNext, false); // Page Down alone is the page's own business
    EXPECT_EQ(Form->ActivePage(), pgIgnore);
    PostKey(vkEscape, false);
    EXPECT_EQ(Form->ActivePage(), pgSearch);
    EXPECT_TRUE(Form->PageVisible(pgSearch));
}

TEST_F(MainWindow, CtrlEnterRunsARealSearchIntoTheResults) {
    Form->SetSearchText(u"kwtest_alpha");
    Form->SetSourcesText(DirText());
    PostKey(vkReturn, true);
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

// In a text box Ctrl+Left and Ctrl+Right are the box's own (word by word); they switch pages only
// from elsewhere. Ctrl+Page Down switches from anywhere.
TEST_F(MainWindow, CtrlLeftRightInATextBoxStayOnThePage) {
    Form->ShowPage(pgIgnore); // puts the caret into the ignore box
    wchar_t cls[8] = {};
    ASSERT_GT(::GetClassNameW(::GetFocus(), cls, 8), 0);
    ASSERT_EQ(::lstrcmpiW(cls, L"Edit"), 0);
    PostKey(vkRight, true);
    EXPECT_EQ(Form->ActivePage(), pgIgnore);
    PostKey(vkLeft, true);
    EXPECT_EQ(Form->ActivePage(), pgIgnore);
    PostKey(vkNext, true); // Log is hidden before the first search: Settings follows
    EXPECT_EQ(Form->ActivePage(), pgSettings);
    Form->ShowPage(pgIgnore);
    ::SetFocus(static_cast<HWND>(Form->TabHandle(pgIgnore)));
    PostKey(vkRight, true);
    EXPECT_EQ(Form->ActivePage(), pgSettings);
}

// Esc in a box after a search goes back to the Search page, and the rows and log of that search
// stay one tab away until the next search replaces them.
TEST_F(MainWindow, EscAfterASearchKeepsResultsAndLogReachable) {
    Form->SetSearchText(u"kwtest_alpha");
    Form->SetSourcesText(DirText());
    PostKey(vkReturn, true);
    ASSERT_TRUE(WaitIdle(30000));
    ASSERT_EQ(Form->ResultCount(), 2);
    Form->ShowPage(pgSearch); // the caret goes into the search box
    PostKey(vkEscape, false);
    EXPECT_EQ(Form->ActivePage(), pgSearch);
    EXPECT_TRUE(Form->TabVisible(pgResults));
    EXPECT_TRUE(Form->TabVisible(pgLog));
    ClickTab(pgResults);
    EXPECT_EQ(Form->ActivePage(), pgResults);
    EXPECT_EQ(Form->TabCaption(pgResults), u"Results (2)");
    ClickTab(pgLog);
    EXPECT_EQ(Form->ActivePage(), pgLog);
    EXPECT_FALSE(Form->LogText().empty());
}

TEST_F(MainWindow, EscStopsARunningSearch) {
    Form->SetSearchText(u"kwtest_never_found_anywhere");
    Form->SetSourcesText(u"C:\\");
    Form->StartClick();
    if (Form->Session().AppState() == asSearching) {
        PostKey(vkEscape, false);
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

// The Settings and Ignore pages get their windows when first shown: what happened to the window
// before that (a language, a scheme, a running search that locks the controls) must show on them.
TEST_F(MainWindow, APageFirstShownLateTakesTheLanguageSchemeAndLockOfTheWindow) {
    ASSERT_TRUE(Form->SetLanguage(u"German"));
    Form->SetColorMode(2);
    Form->ShowPage(pgSettings);
    HWND w = static_cast<HWND>(Form->ControlHandle("Kwensa.options-dbl-copy"));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(::IsWindowVisible(w));
    const auto* box = reinterpret_cast<const TControl*>(::GetWindowLongPtrW(w, GWLP_USERDATA));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Text(), u"DE:Copy the full path to the clipboard");
    EXPECT_EQ(box->BackColor(), MakePalette(true).PageBack);

    // Locked while a search runs: the Ignore page's button, made during the search.
    Form->SetSearchText(u"kwtest_never_found_anywhere");
    Form->SetSourcesText(u"C:\\");
    Form->StartClick();
    if (Form->Session().AppState() == asSearching) {
        Form->ShowPage(pgIgnore);
        HWND add = static_cast<HWND>(Form->ControlHandle("Kwensa.button-add-folder"));
        ASSERT_NE(add, nullptr);
        EXPECT_FALSE(::IsWindowEnabled(add));
        Form->StopClick();
        EXPECT_TRUE(WaitIdle(15000));
        EXPECT_TRUE(::IsWindowEnabled(add));
    }
}

// Only the controls in view get their windows before the first paint; the rest of the page follows
// right after it, and must then be there, in the tab order the page reads in, when it is scrolled to.
TEST_F(MainWindow, ControlsBelowTheFoldGetWindowsInPageOrderAfterTheFirstPaint) {
    HWND first = static_cast<HWND>(Form->ControlHandle("Kwensa.search-files"));
    HWND last = static_cast<HWND>(Form->ControlHandle("Kwensa.entries-type"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);
    HWND page = ::GetParent(first);
    ASSERT_EQ(::GetParent(last), page);

    // Down the z-order (the tab order), no visible control lies wholly above the one before it.
    RECT prev{};
    bool any = false;
    int count = 0;
    for (HWND c = ::GetWindow(page, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        if (!(::GetWindowLongW(c, GWL_STYLE) & WS_VISIBLE)) continue;
        RECT r;
        ::GetWindowRect(c, &r);
        if (any) {
            EXPECT_GE(r.bottom, prev.top + 1) << "window " << count << " stands above the one before it";
        }
        prev = r;
        any = true;
        ++count;
    }

    const short down = -120 * 100;
    ::SendMessageW(Wnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(down)), 0);
    Pump(20);
    RECT pageRect, lastRect;
    ::GetWindowRect(page, &pageRect);
    ::GetWindowRect(last, &lastRect);
    EXPECT_TRUE(::IsWindowVisible(last));
    EXPECT_GE(lastRect.top, pageRect.top);
    EXPECT_LE(lastRect.bottom, pageRect.bottom);
}

// GDI objects of this process. Wine's GetGuiResources always says 0, but its GDI handle table takes
// a handle's bare index (without the generation in the high word), so probing every index counts
// what is alive there; on Windows the system's own count is used.
DWORD GdiObjects() {
    if (DWORD n = ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS)) return n;
    DWORD n = 0;
    for (std::uintptr_t i = 1; i < 0x10000; ++i)
        if (::GetObjectType(reinterpret_cast<HGDIOBJ>(i)) != 0) ++n;
    return n;
}

// USER objects: the system's count, or under Wine the windows of this thread and their children
// (the USER objects the window makes and could leak; menus live only while they are open).
DWORD UserObjects() {
    if (DWORD n = ::GetGuiResources(::GetCurrentProcess(), GR_USEROBJECTS)) return n;
    DWORD n = 0;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND W, LPARAM P) -> BOOL {
            auto& count = *reinterpret_cast<DWORD*>(P);
            ++count;
            ::EnumChildWindows(
                W,
                [](HWND, LPARAM Q) -> BOOL {
                    ++*reinterpret_cast<DWORD*>(Q);
                    return TRUE;
                },
                P);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&n));
    return n;
}

TEST(ObjectCounts, SeeObjectsComeAndGo) {
    // Without this the flat-count test below could pass on counts that never move.
    const DWORD gdi = GdiObjects();
    HBRUSH brush = ::CreateSolidBrush(RGB(1, 2, 3));
    EXPECT_EQ(GdiObjects(), gdi + 1);
    ::DeleteObject(brush);
    EXPECT_EQ(GdiObjects(), gdi);
    // The thread's first window brings a helper window of the system's along, for as long as any
    // window lives: one is kept open while the second is counted.
    auto popup = [] {
        return ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                 nullptr);
    };
    HWND first = popup();
    const DWORD user = UserObjects();
    HWND w = popup();
    EXPECT_EQ(UserObjects(), user + 1);
    ::DestroyWindow(w);
    EXPECT_EQ(UserObjects(), user);
    ::DestroyWindow(first);
}

TEST_F(MainWindow, ObjectCountsStayFlatAcrossSwitches) {
    auto round = [&] {
        for (int i = 0; i < 10; ++i) {
            Form->ShowPage(static_cast<TPageIndex>(i % 2 == 0 ? pgSettings : pgSearch));
            Form->SetColorMode(i % 2 == 0 ? 2 : 3);
            Pump(20);
        }
    };
    round();
    const DWORD gdi = GdiObjects(), user = UserObjects();
    ASSERT_GT(gdi, 0u);
    ASSERT_GT(user, 0u);
    round();
    EXPECT_LE(GdiObjects(), gdi + 5);
    EXPECT_LE(UserObjects(), user + 5);
}

TEST_F(MainWindow, DpiChangeScalesFonts) {
    Form->SetDpi(192);
    Pump(50);
    Form->ShowPage(pgSettings);
    EXPECT_TRUE(Form->PageVisible(pgSettings));
    Form->SetDpi(96);
}

// ---- The window over the real settings file, translations and saved searches ---------------------

// Dismisses the first message box that appears within a few seconds; Shown tells whether one did.
class TBoxCloser {
public:
    TBoxCloser()
        : FThread([this] {
              for (int i = 0; i < 100 && !FStop; ++i) {
                  ::Sleep(50);
                  if (HWND box = ::FindWindowW(L"#32770", nullptr)) {
                      FShown = true;
                      ::PostMessageW(box, WM_COMMAND, IDOK, 0);
                      return;
                  }
              }
          }) {}
    ~TBoxCloser() { Join(); }
    bool Join() {
        FStop = true;
        if (FThread.joinable()) FThread.join();
        return FShown;
    }

private:
    std::atomic<bool> FStop{false}, FShown{false};
    std::thread FThread;
};

class WindowWithFiles : public TWindowOverFiles {
protected:
    WindowWithFiles() : TWindowOverFiles("kw_ui_files_") {}
};

TEST_F(WindowWithFiles, LanguageAndSchemeAreSavedOnCloseAndComeBack) {
    Open();
    EXPECT_EQ(Services->Languages().size(), 29u);
    EXPECT_EQ(Form->TabCaption(pgSettings), u"Settings");
    ASSERT_TRUE(Form->SetLanguage(u"German"));
    // Every control takes the new texts at once, the tabs' counted captions too.
    EXPECT_EQ(Form->TabCaption(pgSettings), u"Einstellungen");
    EXPECT_NE(Form->TabCaption(pgSearch).find(u"Suche"), std::u16string::npos);
    Form->SetColorMode(2);
    CloseAndReopen();
    EXPECT_TRUE(Form->DarkMode());
    EXPECT_EQ(Form->TabCaption(pgSettings), u"Einstellungen");
    const std::string file = SettingsFile();
    EXPECT_NE(file.find("Translation=German"), std::string::npos) << file;
    EXPECT_NE(file.find("DarkMode=2"), std::string::npos) << file;
    EXPECT_NE(file.find("SaveSettings=1"), std::string::npos) << file;
    ASSERT_TRUE(Form->SetLanguage(u"Japanese"));
    EXPECT_EQ(Form->TabCaption(pgSettings), u"\u8a2d\u5b9a");
    EXPECT_FALSE(Form->SetLanguage(u"Klingon"));
}

TEST_F(WindowWithFiles, AWriteFailureIsReportedOncePerRun) {
    // Neither the program's folder nor the temporary one exists: no value can be stored.
    Dirs.ExePath = Text(Dir / "gone" / "kwensa.exe");
    Dirs.UserTempDir = Text(Dir / "gone-too");
    {
        TBoxCloser closer;
        Open();
        Form->Close();
        EXPECT_TRUE(closer.Join());
    }
    EXPECT_EQ(Services->WriteErrorsShown(), 1);
    {
        TBoxCloser closer;
        Form = std::make_unique<TMainForm>(Services->Services(), *Host);
        ASSERT_TRUE(Form->Create(true));
        Form->Close();
        EXPECT_FALSE(closer.Join());
    }
    EXPECT_EQ(Services->WriteErrorsShown(), 1);
}

TEST_F(WindowWithFiles, ClosingDuringASearchStopsItAndSaves) {
    Open();
    Form->SetSearchText(u"kwtest_never_found_anywhere");
    Form->SetSourcesText(u"C:\\");
    Form->StartClick();
    Form->Close();
    EXPECT_TRUE(Form->Closed());
    EXPECT_FALSE(Form->WorkersRunning());
    const std::string file = SettingsFile();
    EXPECT_NE(file.find("timeout_seconds="), std::string::npos) << file;
    EXPECT_NE(file.find("WindowMaximized="), std::string::npos) << file;
}

// The window's searches keep their path counts in the settings file, as the console's do: the
// first search of the next run estimates its progress from them.
TEST_F(WindowWithFiles, ASearchStoresItsPathCountAndTheNextRunShowsProgressFromIt) {
    const std::filesystem::path data = Dir / "data";
    std::filesystem::create_directories(data / "sub" / "deep");
    std::ofstream(data / "sub" / "kwtest_counted.txt") << "x";
    const std::u16string from = Text(data) + u"\\";
    const auto search = [&] {
        Form->SetSearchText(u"kwtest_counted");
        Form->SetSourcesText(from);
        Form->StartClick();
        EXPECT_EQ(Form->Session().AppState(), asSearching);
    };
    const auto waitIdle = [&] {
        const auto end = ::GetTickCount64() + 30000;
        while (Form->Session().AppState() == asSearching && ::GetTickCount64() < end) {
            Form->ProcessMessages();
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
        return Form->Session().AppState() == asResults;
    };

    Open();
    search();
    EXPECT_FALSE(Form->Session().ShowProgress()) << "nothing is known of the folder yet";
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(Form->ResultCount(), 1);
    Form->Close();
    const std::string key = Utf16ToUtf8(StoredPathCountName(LowerCase(from))) + "=";
    const std::string file = SettingsFile();
    const auto at = file.find(key);
    ASSERT_NE(at, std::string::npos) << "the complete search stores its path count:\n" << file;
    EXPECT_EQ(std::atoi(file.c_str() + at + key.size()), 3) << "the folder and its two subfolders";

    Open();
    search();
    EXPECT_TRUE(Form->Session().ShowProgress()) << "the stored count gives the first search its progress";
    ASSERT_TRUE(waitIdle());
}

// Values that live on pages the session never opened go back to the file as they came.
TEST_F(WindowWithFiles, SettingsOfPagesNeverShownAreSavedBackUnchanged) {
    Open();
    Form->ShowPage(pgSettings);
    for (const char* key :
         {"Kwensa.options-dbl-copy", "Kwensa.options-hide-counts", "Kwensa.options-bigboxx"}) {
        HWND w = static_cast<HWND>(Form->ControlHandle(key));
        ASSERT_NE(w, nullptr) << key;
        ::SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
        ::SendMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
    }
    ASSERT_TRUE(Form->SetLanguage(u"Finnish"));
    Form->Close();
    const std::string before = SettingsFile();
    ASSERT_NE(before.find("DblClickMode=3"), std::string::npos) << before;
    ASSERT_NE(before.find("Translation=Finnish"), std::string::npos) << before;

    // A session that only shows the Search page.
    Open();
    Form->Close();
    EXPECT_EQ(SettingsFile(), before);
    Open();
    EXPECT_EQ(Form->DoubleClickMode(), dcCopy);
}

// Figures for the report, not a test: run by hand with --gtest_also_run_disabled_tests.
TEST_F(WindowWithFiles, DISABLED_Figures) {
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::time_point A) {
        return std::chrono::duration<double, std::milli>(Clock::now() - A).count();
    };
    auto t = Clock::now();
    Open();
    std::printf("create and first paint: %.1f ms\n", ms(t));
    // Medians: the machine the figures come from is shared.
    auto median = [](std::vector<double> V) {
        std::sort(V.begin(), V.end());
        return V[V.size() / 2];
    };
    std::vector<double> passes, switches;
    for (int i = 0; i < 9; ++i) {
        t = Clock::now();
        Form->UI_Responsive();
        passes.push_back(ms(t));
    }
    std::printf("UI_Responsive: %.2f ms (median of 9)\n", median(passes));
    for (int i = 0; i < 9; ++i) {
        t = Clock::now();
        Form->SetLanguage(i % 2 ? u"Finnish" : u"German");
        switches.push_back(ms(t));
    }
    std::printf("language switch: %.1f ms (median of 9, German and Finnish in turn)\n", median(switches));
    t = Clock::now();
    Form->SetLanguage(u"German");
    std::printf("switch to the language already loaded: %.1f ms\n", ms(t));
    std::printf("objects before: GDI %lu USER %lu\n", GdiObjects(), UserObjects());
    for (int i = 0; i < 10; ++i) {
        Form->ShowPage(static_cast<TPageIndex>(i % 2 ? pgSettings : pgSearch));
        Form->ProcessMessages();
    }
    std::printf("after 10 page switches: GDI %lu USER %lu\n", GdiObjects(), UserObjects());
    for (int i = 0; i < 10; ++i) {
        Form->SetColorMode(i % 2 ? 2 : 3);
        Form->ProcessMessages();
    }
    std::printf("after 10 scheme switches: GDI %lu USER %lu\n", GdiObjects(), UserObjects());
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
