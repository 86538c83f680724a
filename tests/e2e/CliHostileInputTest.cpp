// Whole-program tests for command lines and trees that once gave wrong answers: content terms that
// no path can hold, names of one or two characters, quoted option values with blanks, unknown
// options, start paths that do not exist and limits that cut the request.
#include "CliRun.h"
#include "core/CaseFolding.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using kw::test::Contains;
using kw::test::Narrow;
using kw::test::RunCli;
using TRun = kw::test::TCliRun;

using Names = std::vector<std::string>;

// Builds one uniquely named temporary tree of small folders, one per case, and runs the program
// with command lines built around awkward input: colons in content terms, very short names, blanks
// in quoted values, unknown options, missing start paths and oversized limits. Each test points
// /From at its own subfolder of Root, so the cases do not see each other's files. The checks cover
// the exit status, the sorted lower-cased names of the rows and the messages on standard error.
// The tree is written once per suite and removed afterwards.
class CliHostileInput : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        wchar_t tmp[MAX_PATH + 1];
        ::GetTempPathW(MAX_PATH, tmp);
        // The process id and the tick count together keep the folder name unique across runs.
        Root = std::wstring(tmp) + L"kw_hostile_" + std::to_wstring(::GetCurrentProcessId()) + L"_" +
               std::to_wstring(::GetTickCount64()) + L"\\";
        std::filesystem::create_directories(Root);
        // Only settings.txt holds the colon terms, so plain.txt must never be among the rows.
        Make(L"notes\\settings.txt", "mode key:value\r\nat 12:30 see http://example.com\r\n");
        Make(L"notes\\plain.txt", "nothing to see\r\n");
        // These entries make the folders js and go and the files db and q, which the short-name
        // table searches.
        Make(L"short\\js\\app.txt", "");
        Make(L"short\\db", "");
        Make(L"short\\go\\q", "");
        Make(L"my docs\\inside.txt", "");
        // What the value cut at the blank used to search instead.
        Make(L"my\\inside_wrong.txt", "");
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        std::filesystem::remove_all(Root, ec);
    }
    static void Make(const std::wstring& Rel, const std::string& Data) {
        const std::filesystem::path p = Root + Rel;
        std::filesystem::create_directories(p.parent_path());
        HANDLE h = ::CreateFileW(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        // A failed ASSERT here returns from Make only, and the test goes on without the file.
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD n = 0;
        ::WriteFile(h, Data.data(), static_cast<DWORD>(Data.size()), &n, nullptr);
        ::CloseHandle(h);
    }
    static inline std::wstring Root;
};

// A content search whose only term holds ":" must still walk the folders.
TEST_F(CliHostileInput, ContentTermsThatNoPathCanHold) {
    for (const wchar_t* term : {L"key:value", L"12:30", L"http://example.com"}) {
        SCOPED_TRACE(Narrow(term));
        const TRun r = RunCli(L"\"" + std::wstring(term) + L"\" /F /In:txt /From:" + Root + L"notes");
        EXPECT_EQ(r.Exit, 0u) << r.Err;
        EXPECT_EQ(r.Names(), (Names{"settings.txt"}));
    }
    // Without /In only names are searched; no name holds the term, so the status is 1 (no rows).
    const TRun names = RunCli(L"\"key:value\" /F /From:" + Root + L"notes");
    EXPECT_EQ(names.Exit, 1u) << "by name alone nothing can match\n" << names.Err;
}

TEST_F(CliHostileInput, NamesOfOneOrTwoCharacters) {
    struct Row {
        const char* Label;
        std::wstring Args;
        Names Expected;
    } rows[] = {
        {"folder js", L"\"js\" /D", {"js"}},
        {"file db", L"\"db\" /F", {"db"}},
        {"one-character file", L"\"q\" /F", {"q"}},
        {"star finds every folder", L"\"*\" /D", {"go", "js"}},
        {"mask on two characters", L"\"?o\" /D", {"go"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Label);
        const TRun r = RunCli(row.Args + L" /From:" + Root + L"short");
        EXPECT_EQ(r.Exit, 0u) << r.Err;
        EXPECT_EQ(r.Names(), row.Expected);
    }
}

TEST_F(CliHostileInput, QuotedStartPathWithABlank) {
    const TRun r = RunCli(L"\"inside\" /F /From:\"" + Root + L"my docs\"");
    EXPECT_EQ(r.Exit, 0u) << r.Err;
    EXPECT_EQ(r.Names(), (Names{"inside.txt"})) << "not the folder \"my\"";
}

// The integrator's console wiring refuses what the parser reports as unknown, naming it.
TEST_F(CliHostileInput, UnknownOptionIsRefusedByName) {
    const TRun r = RunCli(L"\"inside\" /Debug /From:" + Root + L"my");
    // Status 2 with empty standard output means the request was refused before anything was
    // searched.
    EXPECT_EQ(r.Exit, 2u) << r.Err;
    EXPECT_TRUE(Contains(r.Err, "/Debug")) << r.Err;
    EXPECT_TRUE(r.Out.empty()) << r.Out;
}

TEST_F(CliHostileInput, MissingStartPaths) {
    // "|" separates start paths. The missing one is reported, and the search still runs from "my".
    TRun r = RunCli(L"\"inside\" /F /From:" + Root + L"gone|" + Root + L"my");
    EXPECT_EQ(r.Exit, 0u) << r.Err;
    EXPECT_EQ(r.Names(), (Names{"inside_wrong.txt"}));
    EXPECT_TRUE(Contains(r.Err, "Start path not found: ")) << r.Err;

    // When every start path is missing, the request is refused with status 2 and the search never
    // starts.
    r = RunCli(L"\"inside\" /F /From:" + Root + L"gone");
    EXPECT_EQ(r.Exit, 2u) << r.Err;
    EXPECT_TRUE(Contains(r.Err, "None of the start paths exists.")) << r.Err;
    EXPECT_FALSE(Contains(r.Err, "Search completed!")) << r.Err;
}

TEST_F(CliHostileInput, LimitsThatCutAreReported) {
    std::wstring terms;
    // 1030 terms plus "inside" make the 1031 that the message counts.
    for (int i = 0; i < 1030; ++i)
        terms += L"zz" + std::to_wstring(i) + L"|";
    TRun r = RunCli(L"\"" + terms + L"inside\" /F /From:" + Root + L"my");
    EXPECT_TRUE(Contains(r.Err, "Only the first 1024 of 1031 search terms are used.")) << r.Err;

    // A /max above the cap does not refuse the request; the capped value 4999 is used and
    // reported.
    r = RunCli(L"\"inside\" /F /max:20000 /From:" + Root + L"my");
    EXPECT_EQ(r.Exit, 0u) << r.Err;
    EXPECT_TRUE(Contains(r.Err, "The result limit 20000 is above the largest allowed; 4999 is used."))
        << r.Err;
}

} // namespace
