// The installer as a user meets it: a silent install for the current user into a folder the test
// chooses, the installed console program searching a folder, the Start-menu entry and the Uninstall
// entry, and a silent uninstall that takes all of it away again.
#include "../support/ChildProcess.h"
#include "CliRun.h"
#include "config/SettingsFile.h"
#include "platform/win32/AppEnvironment.h"

#include <windows.h>

#include <shlobj.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using kw::test::Narrow;
using kw::test::RunChild;

const wchar_t* const UninstallKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kwensa";

// Empty when the build made no installer (makensis missing).
std::wstring InstallerPath() {
#ifdef KW_INSTALLER
    std::wstring p = L"Z:";
    for (char c : std::string(KW_INSTALLER))
        p += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    return p;
#else
    return {};
#endif
}

bool Exists(const std::wstring& Path) {
    return ::GetFileAttributesW(Path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A value of the Uninstall entry; nullopt when the key or the value is missing.
std::optional<std::wstring> UninstallValue(HKEY Root, const wchar_t* Name) {
    wchar_t buf[1024];
    DWORD size = sizeof(buf);
    if (::RegGetValueW(Root, UninstallKey, Name, RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY, nullptr, buf,
                       &size) != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(buf);
}

bool UninstallKeyExists(HKEY Root) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(Root, UninstallKey, 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(key);
    return true;
}

std::wstring KnownFolder(const KNOWNFOLDERID& Id) {
    PWSTR folder = nullptr;
    std::wstring path;
    if (SUCCEEDED(::SHGetKnownFolderPath(Id, 0, nullptr, &folder))) path = folder;
    ::CoTaskMemFree(folder);
    return path;
}

// One way of installing: its switches, where the entry is registered, where the program and its
// Start-menu entry go (an empty folder: the test's own, given with /D=).
struct TInstallMode {
    const char* Name;
    const wchar_t* Switches;
    HKEY Registered;
    HKEY NotRegistered;
    const KNOWNFOLDERID* DefaultParent;
    const KNOWNFOLDERID* StartMenu;
};

class Installer : public ::testing::Test {
protected:
    void SetUp() override {
        if (InstallerPath().empty()) GTEST_SKIP() << "no installer in this build (makensis missing)";
        wchar_t tmp[MAX_PATH + 1];
        ::GetTempPathW(MAX_PATH, tmp);
        Root = std::wstring(tmp) + L"kw_installer_" + std::to_wstring(::GetCurrentProcessId()) + L"_" +
               std::to_wstring(::GetTickCount64()) + L"\\";
        std::filesystem::create_directories(Root + L"data");
        std::ofstream(std::filesystem::path(Root + L"data\\installed_probe.txt")) << "x";
    }
    void TearDown() override {
        std::error_code ec;
        if (!Root.empty()) std::filesystem::remove_all(Root, ec);
    }
    std::wstring Root;
};

class InstallerModes : public Installer, public ::testing::WithParamInterface<TInstallMode> {};

TEST_P(InstallerModes, SilentInstallRunsAndSilentUninstallRemovesEverything) {
    const TInstallMode& m = GetParam();
    const std::wstring dir =
        m.DefaultParent ? KnownFolder(*m.DefaultParent) + L"\\Kwensa" : Root + L"Kwensa Installed";
    const std::wstring startMenu = KnownFolder(*m.StartMenu) + L"\\Kwensa.lnk";
    const auto install =
        RunChild(L"\"" + InstallerPath() + L"\" /S" + m.Switches + (m.DefaultParent ? L"" : L" /D=" + dir));
    ASSERT_TRUE(install.Started);
    ASSERT_EQ(install.Exit, 0u);
    for (const wchar_t* file : {L"\\kwensa.exe", L"\\kwensa-cli.exe", L"\\Uninstall.exe"})
        EXPECT_TRUE(Exists(dir + file)) << Narrow(dir + file);
    EXPECT_TRUE(Exists(startMenu)) << Narrow(startMenu);
    EXPECT_EQ(UninstallValue(m.Registered, L"InstallLocation"), dir);
    EXPECT_EQ(UninstallValue(m.Registered, L"DisplayName"), L"Kwensa");
    EXPECT_FALSE(UninstallKeyExists(m.NotRegistered));

    // The installed program searches, and sees itself as an installed copy.
    const std::wstring cli = dir + L"\\kwensa-cli.exe";
    const auto child = RunChild(L"\"" + cli + L"\" \"installed_probe\" /F /From:" + Root + L"data\\");
    const kw::test::TCliRun search{child.Exit, child.Out, child.Err};
    EXPECT_EQ(search.Exit, 0u) << search.Err;
    EXPECT_EQ(search.Names(), std::vector<std::string>{"installed_probe.txt"}) << search.Out << search.Err;
    kw::TWin32SettingsFileSystem fs;
    kw::TSettingsFile settings(fs, nullptr, [] { return false; });
    settings.Init_AppDirs({std::u16string(cli.begin(), cli.end()), kw::UserTempFolder()});
    settings.Init_AppMode();
    EXPECT_EQ(settings.FAppMode, kw::amSetup);

    // The registered quiet uninstall, run in place (_?=) so that it ends before the test goes on;
    // run that way it cannot delete itself, which the test does instead.
    const auto quiet = UninstallValue(m.Registered, L"QuietUninstallString");
    ASSERT_TRUE(quiet.has_value());
    const auto uninstall = RunChild(*quiet + L" _?=" + dir);
    ASSERT_TRUE(uninstall.Started);
    EXPECT_EQ(uninstall.Exit, 0u);
    EXPECT_FALSE(Exists(dir + L"\\kwensa.exe"));
    EXPECT_FALSE(Exists(dir + L"\\kwensa-cli.exe"));
    EXPECT_FALSE(Exists(startMenu));
    EXPECT_FALSE(UninstallKeyExists(m.Registered));
    EXPECT_TRUE(::DeleteFileW((dir + L"\\Uninstall.exe").c_str()));
    EXPECT_TRUE(::RemoveDirectoryW(dir.c_str())) << "files left in the installation folder";
}

// No switch means the current user, even for an administrator (as Wine's user is). Wine's user is
// an administrator, so the all-users install runs without the elevated restart.
INSTANTIATE_TEST_SUITE_P(
    Modes, InstallerModes,
    ::testing::Values(TInstallMode{"CurrentUser", L"", HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, nullptr,
                                   &FOLDERID_Programs},
                      TInstallMode{"AllUsers", L" /AllUsers", HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER,
                                   &FOLDERID_ProgramFiles, &FOLDERID_CommonPrograms}),
    [](const ::testing::TestParamInfo<TInstallMode>& I) { return std::string(I.param.Name); });

// A folder named "portable" would turn the installed program into a portable copy.
TEST_F(Installer, RefusesPortableFolder) {
    const std::wstring dir = Root + L"Kwensa Portable";
    const auto install = RunChild(L"\"" + InstallerPath() + L"\" /S /CurrentUser /D=" + dir);
    ASSERT_TRUE(install.Started);
    EXPECT_EQ(install.Exit, 2u);
    EXPECT_FALSE(Exists(dir + L"\\kwensa.exe"));
    EXPECT_FALSE(UninstallKeyExists(HKEY_CURRENT_USER));
}

} // namespace
