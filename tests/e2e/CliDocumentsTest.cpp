// Whole-program tests: workbooks, presentations, RTF, saved e-mail and OpenDocument sheets,
// presentations and drawings found by their content through kwensa-cli.exe, each under the content kind it
// joins; the Excel, PowerPoint 97-2003 and Outlook files among them, an Outlook item's attachments
// listed by name; the names inside a 7z archive under the 7z kind.
#include "../extract/BinaryOfficeTestWriter.h"
#include "../extract/ExtractTestSupport.h"
#include "CliRun.h"
#include "core/CaseFolding.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using kw::test::BuildZip;
using kw::test::PptFile;
using kw::test::RunCli;
using kw::test::XlsFile;
using kw::test::XlsLabel;
using kw::test::XlsWorkbook;
using TRun = kw::test::TCliRun;
using Names = std::vector<std::string>;

// The suite writes every file once into a temp folder named by the process id, and each test
// searches it through /From:.
class CliDocuments : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        wchar_t tmp[MAX_PATH + 1];
        ::GetTempPathW(MAX_PATH, tmp);
        // Root ends with a backslash so that Root + Name is a file path and /From: gets the folder
        // itself.
        Root = std::wstring(tmp) + L"kw_e2e_docs_" + std::to_wstring(::GetCurrentProcessId()) + L"\\";
        // Relationship r1 points the presentation's slide at slides/slide1.xml.
        const std::string rels = "<Relationships><Relationship Id=\"r1\" Type=\"http://x/slide\" "
                                 "Target=\"slides/slide1.xml\"/></Relationships>";
        // A minimal workbook: sheet r1 resolves to worksheets/sheet1.xml, whose inline string "kwq
        // apples" also serves the second-word row.
        Make(L"budget.xlsx",
             BuildZip(
                 {{"xl/workbook.xml", "<sheets><sheet name=\"Budget\" r:id=\"r1\"/></sheets>"},
                  {"xl/_rels/workbook.xml.rels",
                   "<Relationships><Relationship Id=\"r1\" Type=\"http://x/worksheet\" "
                   "Target=\"worksheets/sheet1.xml\"/></Relationships>"},
                  {"xl/worksheets/sheet1.xml",
                   "<sheetData><row><c t=\"inlineStr\"><is><t>kwq apples</t></is></c></row></sheetData>"}}));
        Make(L"talk.ppsx",
             BuildZip({{"ppt/presentation.xml", "<p:sldIdLst><p:sldId id=\"256\" r:id=\"r1\"/>"},
                       {"ppt/_rels/presentation.xml.rels", rels},
                       {"ppt/slides/slide1.xml", "<a:p><a:r><a:t>kwq weather</a:t></a:r></a:p>"}}));
        // The subject is a MIME encoded word in Q encoding, where the underscore stands for a
        // space, so it decodes to "kwq minutes".
        Make(L"saved.eml", "Subject: =?utf-8?q?kwq_minutes?=\r\nContent-Type: text/plain\r\n\r\nsee you");
        Make(L"letter.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Dear {\\b kwq} reader\\par}");
        Make(L"figures.ods", BuildZip({{"content.xml", "<table:table-cell><text:p>kwq pears</text:p>"
                                                       "</table:table-cell>"}}));
        Make(L"ledger.xls", XlsFile(XlsWorkbook("", XlsLabel(0, 0, "kwq plums"))));
        Make(L"deck.ppt", PptFile({{u"kwq agenda", u"first point"}}));
        // An item with a body, a file "report.pdf" and an attached message, as the generator in
        // tools/ writes it; read from the source tree as Wine sees it.
        std::string fixture = "Z:" + std::string(KW_SOURCE_DIR) + "/tests/extract/fixtures/msg_item.msg";
        // The path is rewritten with backslashes after the Z: drive letter.
        for (char& c : fixture)
            if (c == '/') c = '\\';
        // Converting from UTF-8 keeps any non-ASCII characters of the source path, which a narrow
        // std::string path would read in the ANSI code page.
        std::ifstream in(std::filesystem::path(kw::Utf8ToUtf16(fixture)), std::ios::binary);
        Make(L"mail.msg", std::string(std::istreambuf_iterator<char>(in), {}));
        Make(L"plan.odg", BuildZip({{"content.xml", "<draw:page><text:p>kwq shape</text:p></draw:page>"}}));
        Make(L"bundle.7z", Fixture("sevenzip_packed.7z"));
        Make(L"locked.7z", Fixture("sevenzip_encrypted.7z"));
    }
    // A committed archive made by 7-Zip (tools/make_7z_fixtures.sh), read through Wine's Z: drive.
    static std::string Fixture(const char* Name) {
        std::ifstream in(
            std::filesystem::path("Z:" + std::string(KW_SOURCE_DIR) + "/tests/extract/fixtures/" + Name),
            std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The error_code overload keeps a failed cleanup from throwing.
    static void TearDownTestSuite() {
        std::error_code ec;
        std::filesystem::remove_all(Root, ec);
    }
    // create_directories is a no-op once the folder exists, so the first Make creates Root.
    static void Make(const std::wstring& Name, const std::string& Bytes) {
        std::filesystem::create_directories(Root);
        std::ofstream(std::filesystem::path(Root + Name), std::ios::binary) << Bytes;
    }
    // An inline static member needs no definition outside the class.
    static inline std::wstring Root;
};

// Each row runs the CLI on Root and expects exit code 1 when nothing is found and 0 otherwise; the
// names are sorted because the output order is not fixed.
TEST_F(CliDocuments, EachKindUnderItsContentType) {
    struct TRow {
        const char* Label;
        const wchar_t* Args;
        Names Expected;
    } rows[] = {
        {"office and rtf under doc",
         L"\"kwq\" /F /In:doc",
         {"budget.xlsx", "deck.ppt", "ledger.xls", "letter.rtf", "talk.ppsx"}},
        {"e-mail under mail", L"\"kwq\" /F /In:mail", {"saved.eml"}},
        {"e-mail named by its extension", L"\"kwq\" /F /In:eml", {"saved.eml"}},
        // The packed header is unpacked; the encrypted archive lists nothing and is no error.
        {"names inside a 7z", L"\"report|notes\" /F /In:7z", {"notes.txt", "report.txt"}},
        {"7z not chosen", L"\"report|notes\" /F /In:zip|rar", {}},
        {"opendocument under odt", L"\"kwq\" /F /In:odt", {"figures.ods", "plan.odg"}},
        {"a cell's second word", L"\"apples\" /F /In:doc", {"budget.xlsx"}},
        {"an Outlook item by its body", L"\"regards\" /F /In:mail", {"mail.msg"}},
        {"an Outlook item's attachment by its name",
         L"\"report.pdf\" /F /In:mail",
         {"mail.msg => report.pdf"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Label);
        const TRun r = RunCli(std::wstring(row.Args) + L" /From:" + Root);
        EXPECT_EQ(r.Exit, row.Expected.empty() ? 1u : 0u) << r.Err;
        Names names = r.Names();
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, row.Expected) << r.Out;
    }
}

TEST_F(CliDocuments, SevenZipRowsNameTheArchiveAndMarkFolders) {
    // The pattern "emptydir|notes" matches either name, which selects a folder entry and a file
    // inside the archive.
    const TRun r = RunCli(L"\"emptydir|notes\" /F /In:7z /From:" + Root);
    EXPECT_EQ(r.Exit, 0u) << r.Err;
    // Rows are compared in lower case with any trailing carriage return removed, so neither the
    // printed case nor the line ending matters.
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
        if (!s.empty() && s.back() == '\r') s.pop_back();
        return s;
    };
    Names rows;
    for (const auto& row : r.Rows())
        rows.push_back(lower(row));
    std::sort(rows.begin(), rows.end());
    // Each wide character is narrowed one by one to rebuild the archive's path; every expected row
    // is that path, " => ", then the entry's path inside it.
    const std::string archive = lower(std::string(Root.begin(), Root.end())) + "bundle.7z => ";
    // Folder entries end with a backslash, as in "emptydir\".
    EXPECT_EQ(rows, (Names{archive + "docs\\sub\\notes.txt", archive + "emptydir\\"})) << r.Out;
}

} // namespace
