// One tree of thousands of files that all match, searched with a result limit and a time limit:
// each limit is obeyed to the row and named in the log when it ends the search, and a limit that
// is not reached says nothing.
#include "CliRun.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

using kw::test::Contains;
using kw::test::RunCli;

std::size_t Occurrences(const std::string& Text, const std::string& Part) {
    std::size_t n = 0;
    for (auto at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1))
        ++n;
    return n;
}

class CliLargeTree : public ::testing::Test {
protected:
    static constexpr int Folders = 40, FilesPerFolder = 100;
    static void SetUpTestSuite() {
        wchar_t tmp[MAX_PATH + 1];
        ::GetTempPathW(MAX_PATH, tmp);
        Root = std::wstring(tmp) + L"kw_tree_" + std::to_wstring(::GetCurrentProcessId()) + L"\\";
        for (int d = 0; d < Folders; ++d) {
            const std::filesystem::path dir = Root + L"d" + std::to_wstring(d);
            std::filesystem::create_directories(dir);
            for (int f = 0; f < FilesPerFolder; ++f)
                std::ofstream(dir / ("kwrow_" + std::to_string(d) + "_" + std::to_string(f) + ".txt"));
        }
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        std::filesystem::remove_all(Root, ec);
    }
    static std::wstring From() { return L" /From:" + Root; }
    static inline std::wstring Root;
};

TEST_F(CliLargeTree, ResultLimitIsObeyedToTheRowAndLogged) {
    struct {
        const char* Label;
        std::wstring Limit;
        std::size_t Rows;
        bool Reached;
    } cases[] = {
        {"far below the matches", L"/max:25", 25, true},
        {"one row below", L"/max:3999", 3999, true},
        {"above the matches", L"/max:4999", static_cast<std::size_t>(Folders * FilesPerFolder), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        const auto r = RunCli(L"\"kwrow\" /F " + c.Limit + From());
        EXPECT_EQ(r.Exit, c.Reached ? 3u : 0u) << r.Err;
        const auto rows = r.Rows();
        EXPECT_EQ(rows.size(), c.Rows);
        EXPECT_EQ(std::set<std::string>(rows.begin(), rows.end()).size(), rows.size()) << "a row came twice";
        EXPECT_EQ(Occurrences(r.Err, "Maximum search results reached. Stopping search ..."),
                  c.Reached ? 1u : 0u)
            << r.Err;
        EXPECT_EQ(Contains(r.Err, "Search completed!"), !c.Reached) << r.Err;
        EXPECT_FALSE(Contains(r.Err, "Maximum search time reached")) << r.Err;
    }
}

// A search is judged from its second second on, so a one-second limit ends even this tree's walk
// at that check: the time line is logged once, the search ends, and every row printed is whole.
TEST_F(CliLargeTree, TimeLimitEndsTheSearchAndIsLogged) {
    const auto r = RunCli(L"\"kwrow\" /F /timeout:1 /max:4999" + From());
    EXPECT_EQ(r.Exit, 3u) << r.Err;
    EXPECT_EQ(Occurrences(r.Err, "Maximum search time reached. Stopping search ..."), 1u) << r.Err;
    EXPECT_FALSE(Contains(r.Err, "Maximum search results reached")) << r.Err;
    EXPECT_FALSE(Contains(r.Err, "Search completed!")) << r.Err;
    const auto rows = r.Rows();
    EXPECT_LE(rows.size(), static_cast<std::size_t>(Folders * FilesPerFolder));
    for (const auto& row : rows)
        EXPECT_TRUE(Contains(row, "kwrow_") && Contains(row, ".txt")) << row;
}

} // namespace
