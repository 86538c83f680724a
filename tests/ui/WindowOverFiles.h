// A window over the real settings file, translations and saved searches, in a folder of the
// test's own: open it, close and reopen it, and read what it stored.
#pragma once
#ifdef _WIN32

#include "i18n/Translation.h"
#include "platform/win32/Win32SearchHost.h"
#include "ui/AppServices.h"
#include "ui/MainWindow.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace kw::ui {

class TWindowOverFiles : public ::testing::Test {
protected:
    explicit TWindowOverFiles(const char* Prefix) : FPrefix(Prefix) {}
    void SetUp() override {
        Dir = std::filesystem::temp_directory_path() / (FPrefix + std::to_string(::GetCurrentProcessId()));
        std::filesystem::remove_all(Dir);
        std::filesystem::create_directories(Dir / "app");
        std::filesystem::create_directories(Dir / "tmp");
        Dirs.ExePath = Text(Dir / "app" / "kwensa.exe");
        Dirs.UserTempDir = Text(Dir / "tmp");
        Dirs.SuiteFolder = Text(Dir / "no-suite");
    }
    void TearDown() override {
        Form.reset();
        Host.reset();
        Services.reset();
        Translations().LoadBuiltInTranslation(u"English");
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }
    static std::u16string Text(const std::filesystem::path& P) {
        const std::wstring w = P.wstring();
        return std::u16string(w.begin(), w.end());
    }
    // A window as the program makes one: its session's path counts in the same settings file.
    void Open() {
        Form.reset();
        Host.reset();
        Services = std::make_unique<TAppServices>(nullptr, &Dirs);
        Services->InitTranslations();
        Host = std::make_unique<TWin32SearchHost>(Services->File());
        Form = std::make_unique<TMainForm>(Services->Services(), *Host);
        ASSERT_TRUE(Form->Create(true));
        Form->ProcessMessages();
        Opened();
    }
    // What a fixture does with every window it opens.
    virtual void Opened() {}
    void CloseAndReopen() {
        Form->Close();
        Open();
    }
    std::string SettingsFile() const {
        std::ifstream f(Dir / "app" / "Kwensa.dat", std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        // The file is UTF-16 or UTF-8; the ASCII names and values are enough here.
        std::string out;
        for (char c : s.str())
            if (c != 0) out += c;
        return out;
    }
    // A click on the control with this key (or caption), with modifier flags (MK_SHIFT, MK_CONTROL).
    void Click(std::string_view Key, WPARAM Modifiers = 0) {
        HWND w = static_cast<HWND>(Form->ControlHandle(Key));
        ASSERT_NE(w, nullptr) << Key;
        ASSERT_TRUE(::IsWindowVisible(w)) << Key;
        ::SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON | Modifiers, MAKELPARAM(4, 4));
        ::SendMessageW(w, WM_LBUTTONUP, Modifiers, MAKELPARAM(4, 4));
        Form->ProcessMessages();
    }
    bool Shown(std::string_view Key) {
        HWND w = static_cast<HWND>(Form->ControlHandle(Key));
        return w && ::IsWindowVisible(w);
    }
    // The search form as the controls hold it now.
    TSearchForm FormNow() {
        Form->ControlsToForm();
        return Form->Session().Form;
    }
    std::filesystem::path Dir;
    TAppDirsInput Dirs;
    std::unique_ptr<TAppServices> Services;
    std::unique_ptr<TWin32SearchHost> Host;
    std::unique_ptr<TMainForm> Form;

private:
    std::string FPrefix;
};

} // namespace kw::ui

#endif
