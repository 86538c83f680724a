// kwensa.exe started the way a user or a script starts it, with a search on its command line: a
// copy of the program in a folder of the test's own (its settings file beside it) and the user's
// temporary folder pointed at another, so that no run sees another's settings or leftovers.
#include "../support/LoopbackHttpServer.h"
#include "config/StoredPathCounts.h"
#include "core/CaseFolding.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

std::wstring BuiltWindowExe() {
    std::wstring p = L"Z:";
    for (char c : std::string(KW_BINARY_DIR))
        p += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    return p + L"\\kwensa.exe";
}

std::string ReadAll(const std::wstring& Path) {
    std::ifstream f(std::filesystem::path(Path), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void WriteAll(const std::wstring& Path, const std::string& Text) {
    std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
    std::ofstream(std::filesystem::path(Path), std::ios::binary | std::ios::trunc) << Text;
}

bool Exists(const std::wstring& Path) {
    return ::GetFileAttributesW(Path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The settings line of a folder's stored count ("StoredPathCount_<digest>=").
std::string CountKey(const std::wstring& Folder) {
    const std::u16string f(Folder.begin(), Folder.end());
    return kw::Utf16ToUtf8(kw::StoredPathCountName(kw::LowerCase(f))) + "=";
}

struct TWindowProcess {
    PROCESS_INFORMATION Info{};
    bool Start(const std::wstring& Exe, const std::wstring& Args) {
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        std::wstring cmd = L"\"" + Exe + L"\" " + Args;
        return ::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                                &Info) != 0;
    }
    bool EndsWithin(DWORD Ms) const { return ::WaitForSingleObject(Info.hProcess, Ms) == WAIT_OBJECT_0; }
    DWORD ExitCode() const {
        DWORD code = 0xFFFFFFFF;
        ::GetExitCodeProcess(Info.hProcess, &code);
        return code;
    }
    HWND MainWindow(int WaitMs) const {
        for (int waited = 0; waited < WaitMs; waited += 100) {
            HWND w = nullptr;
            while ((w = ::FindWindowExW(nullptr, w, L"KwensaMainWindow", nullptr)) != nullptr) {
                DWORD pid = 0;
                ::GetWindowThreadProcessId(w, &pid);
                if (pid == Info.dwProcessId && ::IsWindowVisible(w)) return w;
            }
            ::Sleep(100);
        }
        return nullptr;
    }
    ~TWindowProcess() {
        if (Info.hProcess) {
            if (::WaitForSingleObject(Info.hProcess, 0) == WAIT_TIMEOUT) ::TerminateProcess(Info.hProcess, 1);
            ::CloseHandle(Info.hProcess);
            ::CloseHandle(Info.hThread);
        }
    }
};

class WindowStart : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t tmp[MAX_PATH + 1];
        ::GetTempPathW(MAX_PATH, tmp);
        Root = std::wstring(tmp) + L"kw_win_" + std::to_wstring(::GetCurrentProcessId()) + L"_" +
               std::to_wstring(::GetTickCount64()) + L"\\";
        Temp = Root + L"tmp\\";
        Data = Root + L"data\\";
        Exe = Root + L"app\\kwensa.exe";
        WriteAll(Data + L"sub\\deep\\kwtest_counted.txt", "x");
        WriteAll(Data + L"other.txt", "y");
        std::filesystem::create_directories(std::filesystem::path(Temp));
        std::filesystem::create_directories(std::filesystem::path(Root + L"app"));
        ASSERT_TRUE(::CopyFileW(BuiltWindowExe().c_str(), Exe.c_str(), FALSE));
        // The child inherits the environment: its temporary folder is the test's own.
        for (const wchar_t* name : {L"TMP", L"TEMP"}) {
            wchar_t old[MAX_PATH + 1] = {};
            const DWORD n = ::GetEnvironmentVariableW(name, old, MAX_PATH);
            SavedEnv.emplace_back(name, n > 0 && n < MAX_PATH ? std::wstring(old, n) : std::wstring());
            ::SetEnvironmentVariableW(name, Temp.c_str());
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : SavedEnv)
            ::SetEnvironmentVariableW(name.c_str(), value.empty() ? nullptr : value.c_str());
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::path(Root), ec);
    }
    std::string Settings() const { return ReadAll(Root + L"app\\Kwensa.dat"); }
    // Waits until the settings file holds Part; false after WaitMs.
    bool SettingsGain(const std::string& Part, int WaitMs) const {
        for (int waited = 0; waited < WaitMs; waited += 100) {
            if (Settings().find(Part) != std::string::npos) return true;
            ::Sleep(100);
        }
        return false;
    }

    std::wstring Root, Temp, Data, Exe;
    std::vector<std::pair<std::wstring, std::wstring>> SavedEnv;
};

TEST_F(WindowStart, ASearchOnTheCommandLineStoresItsPathCountAndEarlierLeftoversGo) {
    // What a crash of an earlier run left in the program's temporary folder, and a file of the
    // user's beside it that only looks similar.
    const std::wstring leftover = Temp + L"Kwensa\\kw_candelete_4711.tmp";
    const std::wstring users = Temp + L"Kwensa\\kw_candelete_notes.txt";
    WriteAll(leftover, "left by a crash");
    WriteAll(users, "the user's");

    TWindowProcess p;
    ASSERT_TRUE(p.Start(Exe, L"\"kwtest_counted\" /F /From:" + Data));
    HWND w = p.MainWindow(20000);
    ASSERT_NE(w, nullptr) << "the window did not appear";
    EXPECT_TRUE(SettingsGain(CountKey(Data), 30000)) << "the complete search stores its path count:\n"
                                                     << Settings();
    EXPECT_FALSE(Exists(leftover)) << "the window removes what earlier runs left";
    EXPECT_TRUE(Exists(users));

    ::PostMessageW(w, WM_CLOSE, 0, 0);
    ASSERT_TRUE(p.EndsWithin(15000));
    EXPECT_EQ(p.ExitCode(), 0u);
    // The count survives the close's own save of the settings.
    const std::string after = Settings();
    const auto at = after.find(CountKey(Data));
    ASSERT_NE(at, std::string::npos) << after;
    EXPECT_EQ(std::atoi(after.c_str() + at + CountKey(Data).size()), 3)
        << "the folder and its two subfolders";
}

// Workers of a long search must not hold the program: closing ends it within the close's bounded
// wait, and the stopped search stores no count.
TEST_F(WindowStart, ClosingTheWindowDuringALongSearchEndsTheProgramWithinSeconds) {
    const std::wstring everything = L"Z:\\usr\\";
    TWindowProcess p;
    ASSERT_TRUE(p.Start(Exe, L"\"kwtest_never_found_anywhere\" /F /D /From:" + everything));
    HWND w = p.MainWindow(20000);
    ASSERT_NE(w, nullptr) << "the window did not appear";
    // The command line's search starts a second after the window appears.
    ::Sleep(3000);
    ::PostMessageW(w, WM_CLOSE, 0, 0);
    EXPECT_TRUE(p.EndsWithin(15000)) << "the program still runs after its window was closed";
    EXPECT_EQ(Settings().find(CountKey(everything)), std::string::npos)
        << "the search was over before the close, so the test proved nothing";
}

// The footer's version check against a server that drips its answer a byte a second: closing the
// window ends the program at once instead of waiting for the server, and the settings file keeps
// what was in it.
TEST_F(WindowStart, ClosingTheWindowDuringAVersionCheckEndsTheProgramAtOnce) {
    kw::test::TWinsock winsock;
    kw::test::TLoopbackServer server(kw::test::TLoopbackServer::Answer(200, "OK", std::string(120, 'x')),
                                     kw::test::svDrip);
    const std::string url = "VersionCheckURL=http://127.0.0.1:" + std::to_string(server.Port()) + "/";
    WriteAll(Root + L"app\\Kwensa.dat", "[Settings]\r\n" + url + "\r\n");
    TWindowProcess p;
    ASSERT_TRUE(p.Start(Exe, L""));
    HWND w = p.MainWindow(20000);
    ASSERT_NE(w, nullptr) << "the window did not appear";
    // The footer sits at the bottom left: the deepest window there is its label.
    RECT rc;
    ::GetClientRect(w, &rc);
    HWND footer = w;
    POINT at{rc.left + 30, rc.bottom - 30};
    for (HWND child; (child = ::ChildWindowFromPointEx(footer, at, CWP_SKIPINVISIBLE)) && child != footer;) {
        ::MapWindowPoints(footer, child, &at, 1);
        footer = child;
    }
    ASSERT_NE(footer, w);
    for (int waited = 0; waited < 10000 && server.Requests().empty(); waited += 200) {
        ::PostMessageW(footer, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        ::PostMessageW(footer, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        ::Sleep(200);
    }
    ASSERT_FALSE(server.Requests().empty()) << "the footer's click reached no server";
    ::Sleep(1500); // a byte or two has dripped in

    const ULONGLONG start = ::GetTickCount64();
    ::PostMessageW(w, WM_CLOSE, 0, 0);
    ASSERT_TRUE(p.EndsWithin(15000)) << "the program still runs after its window was closed";
    EXPECT_LT(::GetTickCount64() - start, 5000u) << "the close waited for the server";
    EXPECT_EQ(p.ExitCode(), 0u);
    const std::string after = Settings();
    EXPECT_NE(after.find(url), std::string::npos) << after;
    EXPECT_NE(after.find("WindowMaximized="), std::string::npos) << after;
}

} // namespace
