// Whole-program tests: where each content hit is, in the console rows (--hits, --tsv) and in the
// three export formats.
#include "../extract/ExtractTestSupport.h"
#include "../extract/PdfTestWriter.h"
#include "CliRun.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using kw::test::Contains;
using kw::test::RunCli;
using TRun = kw::test::TCliRun;

// Builds one temporary folder holding a text file, an RTF file, a two-page PDF and a file that
// matches only by its name, then runs the program against it and checks where each content hit
// appears. SetUpTestSuite writes the tree once per suite. Search gives the command tail that every
// run shares, and each test puts its output switches in front of it. LineAfter reads back console
// rows and Slurp reads back export files. Root is static, so all tests see the same tree, and
// TearDownTestSuite removes it at the end.
class CliHits : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        wchar_t tmp[MAX_PATH + 1];
        ::GetTempPathW(MAX_PATH, tmp);
        // Root ends in a backslash so that Make and Search can append names directly, and the
        // process id keeps concurrent runs apart.
        Root = std::wstring(tmp) + L"kw_e2e_hits_" + std::to_wstring(::GetCurrentProcessId()) + L"\\";
        Make(L"notes.txt", "first line\r\nsecond line\r\na <b> kwzq & \"more\"\r\nkwzq again\r\n");
        // The text starts with "=", which the CSV case expects to come out with a leading
        // apostrophe, as "'=SUM(kwzq)".
        Make(L"sum.rtf", "{\\rtf1\\ansi =SUM(kwzq)\\par}");
        // Page 1 lacks the term, so the hit must be reported as page 2, not page 1.
        Make(L"paper.pdf", kw::test::SimplePdf({"BT /F1 12 Tf 72 700 Td (cover) Tj ET",
                                                "BT /F1 12 Tf 72 700 Td (the kwzq page) Tj ET"}));
        // The content lacks the term, so this row has no hit line on the console, an empty TSV
        // column and an empty CSV field.
        Make(L"kwzq_name.log", "by name only");
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        std::filesystem::remove_all(Root, ec);
    }
    static void Make(const std::wstring& Name, const std::string& Bytes) {
        std::filesystem::create_directories(Root);
        std::ofstream(std::filesystem::path(Root + Name), std::ios::binary) << Bytes;
    }
    static std::wstring Search() { return L"\"kwzq\" /F /In:txt,doc,pdf /From:" + Root; }
    static std::string Slurp(const std::wstring& File) {
        std::ifstream in(std::filesystem::path(File), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // The line after the row that ends with Name, or "(none)" when the row is last or missing.
    static std::string LineAfter(const TRun& Run, const std::string& Name) {
        // Rows splits on LF only, so each row and the returned line are stripped of a trailing CR
        // before comparing. The loop bound i + 1 < size means the last row never matches, and an
        // empty output never enters the loop.
        const std::vector<std::string> rows = Run.Rows();
        for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
            std::string row = rows[i];
            while (!row.empty() && row.back() == '\r')
                row.pop_back();
            // Ends-with test, so a full path row matches on its file name alone.
            if (row.size() >= Name.size() && row.compare(row.size() - Name.size(), Name.size(), Name) == 0) {
                std::string next = rows[i + 1];
                while (!next.empty() && next.back() == '\r')
                    next.pop_back();
                return next;
            }
        }
        return "(none)";
    }
    static inline std::wstring Root;
};

TEST_F(CliHits, HitsFollowTheirRows) {
    // --sort=name fixes the order as kwzq_name.log, notes.txt, paper.pdf, sum.rtf, which the
    // by-name check below relies on.
    const TRun r = RunCli(L"--hits --sort=name " + Search());
    EXPECT_EQ(r.Exit, 0u) << r.Err;
    EXPECT_EQ(LineAfter(r, "notes.txt"), "  line 3: a <b> kwzq & \"more\"") << r.Out;
    EXPECT_EQ(LineAfter(r, "paper.pdf"), "  page 2: the kwzq page") << r.Out;
    // The RTF hit carries no "line N:" or "page N:" prefix, only the matched text.
    EXPECT_EQ(LineAfter(r, "sum.rtf"), "  =SUM(kwzq)") << r.Out;
    // A row found by its name has no hit line: the next line is another row.
    EXPECT_TRUE(Contains(LineAfter(r, "kwzq_name.log"), "notes.txt")) << r.Out;

    // The same search without --hits must print no hit lines.
    const TRun plain = RunCli(L"--sort=name " + Search());
    EXPECT_FALSE(Contains(plain.Out, "line 3:")) << "hits only when asked for";
}

TEST_F(CliHits, TsvEndsWithTheHit) {
    const TRun r = RunCli(L"--tsv " + Search());
    EXPECT_EQ(r.Exit, 0u) << r.Err;
    const std::vector<std::string> rows = r.Rows();
    ASSERT_FALSE(rows.empty());
    // The header row ends with the Size and Hit columns, so the hit is always the last field.
    EXPECT_TRUE(Contains(rows[0], "\tSize\tHit")) << rows[0];
    bool notes = false, byName = false;
    for (std::string row : rows) {
        while (!row.empty() && row.back() == '\r')
            row.pop_back();
        if (Contains(row, "notes.txt")) {
            notes = true;
            // Everything from the last tab onward is the Hit column.
            EXPECT_EQ(row.substr(row.rfind('\t')), "\tline 3: a <b> kwzq & \"more\"");
        }
        if (Contains(row, "kwzq_name.log")) {
            byName = true;
            EXPECT_EQ(row.back(), '\t') << "an empty last column: " << row;
        }
    }
    EXPECT_TRUE(notes && byName) << r.Out;
}

TEST_F(CliHits, ExportsCarryTheHit) {
    struct TCase {
        const wchar_t* Ext;
        std::vector<std::string> Parts;
    };
    // Each part is a fragment that must appear in the export: tab-separated text, CSV with doubled
    // quotes and quoted fields, and HTML with &nbsp; spaces, entity escapes and <mark> around the
    // term.
    const TCase cases[] = {
        {L"txt", {"notes.txt\tline 3: a <b> kwzq & \"more\"\r\n", "sum.rtf\t=SUM(kwzq)\r\n"}},
        {L"csv",
         {"\"notes.txt\", \"", "\"line 3: a <b> kwzq & \"\"more\"\"\"\r\n", "\"'=SUM(kwzq)\"\r\n",
          "\"kwzq_name.log\", \""}},
        {L"html",
         {"</th><th>", "</th></tr></thead>",
          "<td>line&nbsp;3:&nbsp;a&nbsp;&lt;b&gt;&nbsp;<mark>kwzq</mark>&nbsp;&amp;&nbsp;&quot;more&quot;</"
          "td>",
          "<td>page&nbsp;2:&nbsp;the&nbsp;<mark>kwzq</mark>&nbsp;page</td>"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(kw::test::Narrow(c.Ext));
        // Root + "..\\" puts the export in the parent temp folder, outside the searched tree.
        // TearDownTestSuite does not reach it, hence the explicit remove below.
        const std::wstring file = Root + L"..\\kw_hits_export." + c.Ext;
        const TRun r = RunCli(L"--quiet --hits --export=" + file + L" " + Search());
        EXPECT_EQ(r.Exit, 0u) << r.Err;
        const std::string text = Slurp(file);
        for (const std::string& part : c.Parts)
            EXPECT_TRUE(Contains(text, part)) << part << "\nnot in\n" << text;
        std::error_code ec;
        std::filesystem::remove(std::filesystem::path(file), ec);
    }
    // The CSV row of a file found by its name keeps four fields, the last one empty.
    const std::wstring csv = Root + L"..\\kw_hits_export.csv";
    RunCli(L"--quiet --hits --export=" + csv + L" " + Search());
    const std::string text = Slurp(csv);
    const std::size_t row = text.find("\"kwzq_name.log\"");
    ASSERT_NE(row, std::string::npos) << text;
    // The last four characters before that row's CR LF must be a separator followed by an empty
    // quoted field.
    EXPECT_EQ(text.substr(text.find("\r\n", row) - 4, 4), ", \"\"");
    std::error_code ec;
    std::filesystem::remove(std::filesystem::path(csv), ec);
}

TEST_F(CliHits, HelpListsTheSwitch) {
    const TRun r = RunCli(L"--help");
    EXPECT_TRUE(Contains(r.Out, "--hits")) << r.Out;
    EXPECT_TRUE(Contains(r.Out, "--tsv")) << r.Out;
}

} // namespace
