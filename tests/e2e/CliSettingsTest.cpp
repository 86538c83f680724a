// Whole-program tests of kwensa-cli.exe and the settings file: copies of the program in folders the
// test creates (a portable copy and an installed one), with the user's temporary folder pointed at a
// folder of the test's own, so that no run sees another's settings.
#include "CliRun.h"
#include "config/StoredPathCounts.h"
#include "core/CaseFolding.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using kw::test::Contains;
using kw::test::Narrow;
using TRun = kw::test::TCliRun;

std::string ReadAll(const std::wstring& Path) {
    std::ifstream f(std::filesystem::path(Path), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void WriteAll(const std::wstring& Path, const std::string& Text) {
    std::ofstream f(std::filesystem::path(Path), std::ios::binary | std::ios::trunc);
    f << Text;
}

bool Exists(const std::wstring& Path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::path(Path), ec);
}

class CliSettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t tmp[MAX_PATH + 1];
        ::GetTempPathW(MAX_PATH, tmp);
        Root = std::wstring(tmp) + L"kw_cfg_" + std::to_wstring(::GetCurrentProcessId()) + L"_" +
               std::to_wstring(::GetTickCount64()) + L"\\";
        Temp = Root + L"tmp\\";
        Data = Root + L"data\\";
        for (const auto* rel : {L"alpha1.txt", L"beta.txt", L"sub\\alpha2.txt", L"sub\\deep\\alpha3.txt"}) {
            std::filesystem::create_directories(std::filesystem::path(Data + rel).parent_path());
            WriteAll(Data + rel, "x");
        }
        std::filesystem::create_directories(Temp);
        // The children inherit the environment: their temporary folder, and with it the failsafe
        // settings file, is the test's own.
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

    // A copy of kwensa-cli.exe in Root + Folder; its path.
    std::wstring CopyProgram(const std::wstring& Folder) {
        std::filesystem::create_directories(std::filesystem::path(Root + Folder));
        const std::wstring exe = Root + Folder + L"\\kwensa-cli.exe";
        EXPECT_TRUE(::CopyFileW(kw::test::CliPath().c_str(), exe.c_str(), FALSE));
        return exe;
    }
    static TRun Run(const std::wstring& Exe, const std::wstring& Args) {
        const auto child = kw::test::RunChild(L"\"" + Exe + L"\" " + Args);
        EXPECT_TRUE(child.Started && !child.TimedOut) << Narrow(Args) << "\n" << child.Out << child.Err;
        return {child.Exit, child.Out, child.Err};
    }
    // The value of one name=value line of a /NOSTART print or of --settings-info.
    static std::string Field(const TRun& R, const std::string& Name) {
        for (auto line : R.Rows()) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.rfind(Name + "=", 0) == 0) return line.substr(Name.size() + 1);
        }
        return "<missing " + Name + ">";
    }
    std::wstring FromData() const { return L" /From:" + Data; }

    std::wstring Root, Temp, Data;
    std::vector<std::pair<std::wstring, std::wstring>> SavedEnv;
};

TEST_F(CliSettingsFile, PortableCopyKeepsItsSettingsInTheTempFolderUntilAFileIsBesideIt) {
    const std::wstring exe = CopyProgram(L"portable");
    TRun info = Run(exe, L"--settings-info");
    EXPECT_EQ(info.Exit, 0u) << info.Err;
    EXPECT_EQ(Field(info, "mode"), "portable");
    EXPECT_EQ(Field(info, "temp_folder"), Narrow(Temp + L"Kwensa\\"));
    EXPECT_EQ(Field(info, "settings_file"), "") << "no file yet";

    TRun save = Run(exe, L"--save-settings \"x\" /timeout:7 /NOSTART" + FromData());
    EXPECT_EQ(save.Exit, 0u) << save.Err;
    const std::wstring inTemp = Temp + L"Kwensa\\Kwensa.dat", beside = Root + L"portable\\Kwensa.dat";
    EXPECT_TRUE(Contains(ReadAll(inTemp), "timeout_seconds=7"));
    EXPECT_FALSE(Exists(beside));
    EXPECT_EQ(Field(Run(exe, L"--settings-info"), "settings_file"), Narrow(inTemp));

    // A file placed beside the program makes the copy keep its settings there.
    WriteAll(beside, "");
    EXPECT_EQ(Field(Run(exe, L"--settings-info"), "settings_file"), Narrow(beside));
    save = Run(exe, L"--save-settings \"x\" /timeout:9 /NOSTART" + FromData());
    EXPECT_EQ(save.Exit, 0u) << save.Err;
    EXPECT_TRUE(Contains(ReadAll(beside), "timeout_seconds=9"));
    EXPECT_TRUE(Contains(ReadAll(inTemp), "timeout_seconds=7")) << "the temporary-folder file is left alone";
}

TEST_F(CliSettingsFile, SettingsAreTheDefaultsAndTheCommandLineOverridesThem) {
    const std::wstring exe = CopyProgram(L"setup");
    const std::wstring file = Root + L"setup\\Kwensa.dat";
    // What the window and the other programs of the suite keep must survive the console's saves.
    WriteAll(file, "; kept\r\n[Settings]\r\nWindowWidth=800\r\nWindowHeight=600\r\nWindowLeft=5\r\n"
                   "WindowTop=6\r\nUnknownKey=kept\r\n\r\n[Other]\r\nfoo=bar\r\n");
    TRun save =
        Run(exe, L"--save-settings --depth=2 --text-exts=abc \"x\" /F /In:txt /max:11 /timeout:7 /NOSTART" +
                     FromData());
    ASSERT_EQ(save.Exit, 0u) << save.Err;
    const std::string saved = ReadAll(file);
    for (const char* kept :
         {"; kept", "WindowWidth=800", "WindowTop=6", "UnknownKey=kept", "[Other]", "foo=bar"})
        EXPECT_TRUE(Contains(saved, kept)) << kept << " lost from:\n" << saved;

    TRun plain = Run(exe, L"\"y\" /NOSTART");
    EXPECT_EQ(plain.Exit, 0u) << plain.Err;
    EXPECT_EQ(Field(plain, "from"), Narrow(Data));
    EXPECT_EQ(Field(plain, "timeout"), "7");
    EXPECT_EQ(Field(plain, "max"), "11");
    EXPECT_EQ(Field(plain, "depth"), "2");
    EXPECT_EQ(Field(plain, "text_exts"), "abc");
    EXPECT_EQ(Field(plain, "by_content"), "0") << "on the command line /In: decides the content search";
    EXPECT_EQ(Field(plain, "search"), "y");

    TRun over = Run(exe, L"--depth=5 \"y\" /From:" + Root + L"setup /max:3 /NOSTART");
    EXPECT_EQ(Field(over, "from"), Narrow(Root + L"setup"));
    EXPECT_EQ(Field(over, "depth"), "5");
    EXPECT_EQ(Field(over, "max"), "3");
    EXPECT_EQ(Field(over, "timeout"), "7") << "what the command line leaves out comes from the settings";

    // A search writes only its path counts: its one-off limit does not become the window's.
    TRun search = Run(exe, L"--depth=9 \"alpha\" /F /max:50" + FromData());
    EXPECT_EQ(search.Exit, 0u) << search.Err;
    EXPECT_EQ(search.Names(), (std::vector<std::string>{"alpha1.txt", "alpha2.txt", "alpha3.txt"}));
    const std::string after = ReadAll(file);
    EXPECT_TRUE(Contains(after, "timeout_results=11"));
    EXPECT_TRUE(Contains(after, "Search_MaxDepth=2"));
    std::u16string key(Data.begin(), Data.end());
    const std::string countKey = kw::Utf16ToUtf8(kw::StoredPathCountName(kw::LowerCase(key))) + "=";
    const auto at = after.find(countKey);
    ASSERT_NE(at, std::string::npos) << "the complete search stores its path count:\n" << after;
    EXPECT_GT(std::atoi(after.c_str() + at + countKey.size()), 0);
}

TEST_F(CliSettingsFile, SavedSearchesAreSavedListedRunAndDeleted) {
    const std::wstring exe = CopyProgram(L"setup");
    const std::wstring typed = L"--depth=1 \"alpha\" /F" + FromData();
    TRun save = Run(exe, L"--save-search=AlphaFiles " + typed + L" /NOSTART");
    ASSERT_EQ(save.Exit, 0u) << save.Err;
    EXPECT_EQ(Run(exe, L"--saved=alphafiles /NOSTART").Out, Run(exe, typed + L" /NOSTART").Out);

    // The same form as typed out, so the same search; its rows are those the typed search gives.
    const TRun bySaved = Run(exe, L"--saved=AlphaFiles");
    EXPECT_EQ(bySaved.Exit, 0u) << bySaved.Err;
    EXPECT_EQ(bySaved.Names(), (std::vector<std::string>{"alpha1.txt", "alpha2.txt"}));

    EXPECT_EQ(Run(exe, L"--save-search=\"Beta files\" \"beta\"" + FromData() + L" /NOSTART").Exit, 0u);
    EXPECT_EQ(Run(exe, L"--list-saved").Out, "AlphaFiles\nBeta files\n");

    struct {
        const wchar_t* Args;
        const char* Message;
    } const refused[] = {
        {L"--save-search=ALPHAFILES \"x\" /NOSTART", "already exists"},
        {L"--save-search=abc \"x\" /NOSTART", "4 to 99 characters"},
        {L"--save-search=NoTerms /NOSTART", "search term"},
        {L"--saved=Gamma", "There is no saved search named \"Gamma\""},
        {L"--delete-search=Gamma", "There is no saved search named \"Gamma\""},
        {L"--saved=AlphaFiles /Debug", "/Debug"},
    };
    for (const auto& r : refused) {
        const TRun run = Run(exe, r.Args);
        EXPECT_EQ(run.Exit, 2u) << Narrow(r.Args);
        EXPECT_TRUE(Contains(run.Err, r.Message)) << Narrow(r.Args) << ": " << run.Err;
        EXPECT_EQ(run.Out, "") << Narrow(r.Args);
    }

    EXPECT_EQ(Run(exe, L"--delete-search=alphaFILES").Exit, 0u);
    EXPECT_EQ(Run(exe, L"--list-saved").Out, "Beta files\n");
    EXPECT_EQ(Run(exe, L"--saved=AlphaFiles").Exit, 2u);
}

TEST_F(CliSettingsFile, FailedWriteLeavesTheOldFileIntact) {
    const std::wstring exe = CopyProgram(L"setup");
    const std::wstring file = Root + L"setup\\Kwensa.dat";
    ASSERT_EQ(Run(exe, L"--save-search=First \"alpha\" /NOSTART" + FromData()).Exit, 0u);
    const std::string before = ReadAll(file);

    // Another program holds the file: it can be read but neither replaced nor rewritten.
    HANDLE hold =
        ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hold, INVALID_HANDLE_VALUE);
    // The value goes to the failsafe file in the temporary folder and is read from there.
    TRun save = Run(exe, L"--save-search=Second \"beta\" /NOSTART" + FromData());
    EXPECT_EQ(save.Exit, 0u) << save.Err;
    EXPECT_EQ(Run(exe, L"--list-saved").Out, "First\nSecond\n");

    // With the failsafe file blocked as well (a folder in its place) nothing can be stored: one
    // message, a refused request, and the old file unchanged.
    const std::wstring failsafe = Temp + L"Kwensa\\Kwensa.dat";
    std::filesystem::remove(std::filesystem::path(failsafe));
    std::filesystem::create_directories(std::filesystem::path(failsafe));
    save = Run(exe, L"--save-search=Third \"beta\" /NOSTART" + FromData());
    EXPECT_EQ(save.Exit, 2u);
    EXPECT_TRUE(Contains(save.Err, "Failed to write settings to disk")) << save.Err;
    ::CloseHandle(hold);
    EXPECT_EQ(ReadAll(file), before);
    EXPECT_EQ(Run(exe, L"--list-saved").Out, "First\n");
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(Root + L"setup")))
        EXPECT_FALSE(Contains(e.path().filename().string(), ".tmp")) << "temporary file left behind";
}

TEST_F(CliSettingsFile, TwoSearchesAtOnce) {
    const std::wstring exe = CopyProgram(L"setup");
    kw::test::TChildRun a, b;
    std::thread other([&] { b = kw::test::RunChild(L"\"" + exe + L"\" \"beta\" /F" + FromData()); });
    a = kw::test::RunChild(L"\"" + exe + L"\" \"alpha\" /F" + FromData());
    other.join();
    const TRun ra{a.Exit, a.Out, a.Err}, rb{b.Exit, b.Out, b.Err};
    EXPECT_EQ(ra.Exit, 0u) << ra.Err;
    EXPECT_EQ(rb.Exit, 0u) << rb.Err;
    EXPECT_EQ(ra.Names(), (std::vector<std::string>{"alpha1.txt", "alpha2.txt", "alpha3.txt"}));
    EXPECT_EQ(rb.Names(), (std::vector<std::string>{"beta.txt"}));
    // Both store their counts; when one finds the file busy the value goes to the failsafe file.
    EXPECT_TRUE(Contains(ReadAll(Root + L"setup\\Kwensa.dat") + ReadAll(Temp + L"Kwensa\\Kwensa.dat"),
                         "StoredPathCount_"));
}

} // namespace
