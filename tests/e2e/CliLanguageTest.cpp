// Whole-program tests of kwensa-cli.exe's languages: log lines, summaries and type names in the
// language of --lang or of the stored setting, UTF-8 on both outputs, the language list and the
// refusal of an unknown language. The expected texts come from the language files themselves, so
// that a reworded translation does not break the tests.
#include "CliRun.h"
#include "core/CaseFolding.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

using kw::test::Contains;
using kw::test::Narrow;
using kw::test::RunCli;
using TRun = kw::test::TCliRun;

// The source tree seen from Wine: "Z:" + the Unix path.
std::filesystem::path SourcePath(const std::string& Relative) {
    std::string p = "Z:" + std::string(KW_SOURCE_DIR) + "/" + Relative;
    for (char& c : p)
        if (c == '/') c = '\\';
    return std::filesystem::path(kw::Utf8ToUtf16(p));
}

// "key-name=text" lines of one language file.
std::map<std::string, std::string> LanguageFile(const std::string& Code) {
    std::map<std::string, std::string> texts;
    std::ifstream in(SourcePath("src/i18n/lang/" + Code + ".txt"), std::ios::binary);
    EXPECT_TRUE(in) << Code;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
        texts.emplace(line.substr(0, eq), line.substr(eq + 1));
    }
    return texts;
}

// The text of a key up to its first parameter mark.
std::string Lead(const std::map<std::string, std::string>& Texts, const std::string& Key) {
    const auto it = Texts.find(Key);
    EXPECT_NE(it, Texts.end()) << Key;
    return it == Texts.end() ? std::string("<missing " + Key + ">")
                             : it->second.substr(0, it->second.find('{'));
}

class CliLanguage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        wchar_t tmp[MAX_PATH + 1];
        ::GetTempPathW(MAX_PATH, tmp);
        Root = std::wstring(tmp) + L"kw_e2e_lang_" + std::to_wstring(::GetCurrentProcessId()) + L"_" +
               std::to_wstring(::GetTickCount64()) + L"\\";
        std::filesystem::create_directories(Root + L"data");
        // A name in Japanese, so that a row on standard output carries more than ASCII.
        std::ofstream(std::filesystem::path(Root + L"data\\alpha_\u691C\u7D22.txt")) << "x";
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        std::filesystem::remove_all(Root, ec);
    }
    static std::wstring Search() { return L"--tsv \"alpha\" /F /From:" + Root + L"data"; }
    // The log lines every completed search writes, in one language.
    static void ExpectTranslatedRun(const TRun& R, const std::string& Code) {
        const auto texts = LanguageFile(Code);
        EXPECT_EQ(R.Exit, 0u) << R.Err;
        for (const char* key : {"log-start", "log-search-start", "log-search-done", "log-end", "log-analyzed",
                                "log-results", "log-total", "log-performance", "log-time"})
            EXPECT_TRUE(Contains(R.Err, Lead(texts, key)))
                << Code << " " << key << ": " << Lead(texts, key) << "\n"
                << R.Err;
        EXPECT_FALSE(Contains(R.Err, "Search started!")) << R.Err;
        // The type names of the rows, and a row that is not ASCII.
        const auto rows = R.Rows();
        ASSERT_EQ(rows.size(), 2u) << R.Out;
        // A file's type text is its type name and extension ("File: TXT").
        EXPECT_EQ(rows[1].substr(0, rows[1].find('\t')), Lead(texts, "types-file") + ": TXT") << rows[1];
        EXPECT_TRUE(Contains(rows[1], "alpha_\xE6\xA4\x9C\xE7\xB4\xA2.txt")) << rows[1];
    }
    static inline std::wstring Root;
};

TEST_F(CliLanguage, GermanAndJapaneseLogLinesAndTypeNames) {
    ExpectTranslatedRun(RunCli(L"--lang=German " + Search()), "de");
    // Identifiers are matched without regard to case.
    ExpectTranslatedRun(RunCli(L"--lang=japanese " + Search()), "ja");
}

// Without --lang the program takes the "Translation" setting, here from the settings file beside
// a copy of the program of its own (the copy in the build folder has a file that other tests use).
TEST_F(CliLanguage, StoredSettingIsTheDefault) {
    const std::wstring folder = Root + L"setup\\";
    std::filesystem::create_directories(folder);
    const std::wstring exe = folder + L"kwensa-cli.exe";
    ASSERT_TRUE(::CopyFileW(kw::test::CliPath().c_str(), exe.c_str(), FALSE));
    std::ofstream(std::filesystem::path(folder + L"Kwensa.dat"), std::ios::binary)
        << "[Settings]\r\nTranslation=German\r\n";
    auto run = [&](const std::wstring& Args) {
        const auto child = kw::test::RunChild(L"\"" + exe + L"\" " + Args);
        EXPECT_TRUE(child.Started && !child.TimedOut);
        return TRun{child.Exit, child.Out, child.Err};
    };
    const TRun stored = run(Search());
    const TRun overridden = run(L"--lang=English " + Search());
    ExpectTranslatedRun(stored, "de");
    EXPECT_EQ(overridden.Exit, 0u) << overridden.Err;
    EXPECT_TRUE(Contains(overridden.Err, "Search started!")) << overridden.Err;
}

TEST_F(CliLanguage, ListPrintsEveryLanguage) {
    const TRun r = RunCli(L"--lang=list");
    EXPECT_EQ(r.Exit, 0u) << r.Err;
    EXPECT_TRUE(r.Err.empty()) << r.Err;
    const auto rows = r.Rows();
    ASSERT_EQ(rows.size(), 29u) << r.Out;
    EXPECT_EQ(rows.front(),
              "Chinese_Simplified   Chinese Simplified - \xE7\xAE\x80\xE4\xBD\x93\xE4\xB8\xAD\xE6\x96\x87");
    EXPECT_EQ(rows[9], "German               German - Deutsch");
    EXPECT_EQ(rows[15], "Japanese             Japanese - \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E");
    EXPECT_EQ(rows.back(), "Vietnamese           Vietnamese - Ti\xE1\xBA\xBFng Vi\xE1\xBB\x87t");
}

// An unknown language is a refused request: nothing is searched, the message names it.
TEST_F(CliLanguage, UnknownLanguageIsRefused) {
    for (const wchar_t* args : {L"--lang=Klingon ", L"--lang= "}) {
        const TRun r = RunCli(args + Search());
        EXPECT_EQ(r.Exit, 2u) << r.Err;
        EXPECT_TRUE(r.Out.empty()) << r.Out;
        EXPECT_TRUE(Contains(r.Err, "--lang=list")) << r.Err;
        EXPECT_TRUE(Contains(r.Err, Narrow(std::wstring(args).substr(7, std::wstring(args).size() - 8))))
            << r.Err;
        EXPECT_FALSE(Contains(r.Err, "Search started!")) << r.Err;
    }
}

// Refusals of the console's own switches go through the lookup too.
TEST_F(CliLanguage, SwitchRefusalsComeInTheChosenLanguage) {
    const TRun r = RunCli(L"--lang=German --bogus " + Search());
    EXPECT_EQ(r.Exit, 2u) << r.Err;
    const auto de = LanguageFile("de");
    const auto en = LanguageFile("en");
    const std::string expected = Lead(de.contains("cli-unknown-switch") ? de : en, "cli-unknown-switch");
    EXPECT_TRUE(Contains(r.Err, expected + "bogus")) << r.Err;
}

} // namespace
