// Export formats byte for byte, HtmlEncode, file names and the file replacement.
#include "ResultsTestRows.h"

#include "core/CaseFolding.h"
#include "results/ResultExport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kw {
namespace {

using test::Result;

// Builds the rows through a model so they get row keys and type strings the way the list makes
// them. The names carry an ampersand, angle brackets, a CRLF inside a registry entry name and a
// non-ASCII letter with a backtick, and one type string holds quotes, so every format's escaping
// is exercised.
std::vector<TKwensaListItem> Rows() {
    TResultsModel m;
    TSearchResult quoted = Result(itFile, u"Tom & Jerry.txt", u"C:\\Docs\\", 1);
    // The type column takes this string as given rather than a name derived from itFile, which the
    // CSV and HTML expectations below show.
    quoted.ItemTypeStr = u"Text \"doc\"";
    test::AddAll(m, {quoted, Result(itFile, u"zeta<1>.txt", u"C:\\Docs\\", 2),
                     Result(itEntry, u"Line\r\nBreak", u"HKEY_CURRENT_USER\\Env\\", 0, u"v"),
                     Result(itFolder, u"\u00C4rger`s", u"C:\\")});
    // The model ends with this function, so the tests work only on the returned vector. Its order
    // is the arrival order, which the HTML page keeps while the text and CSV writers sort.
    return m.List().GetItems(false);
}

// Expected texts are written in UTF-16 and turned into UTF-8 here, because the writers emit UTF-8
// bytes behind the byte order mark.
std::string Bytes(const std::u16string& s) {
    return Utf16ToUtf8(s);
}

// Every format starts with these bytes, even for an empty list.
const std::string Bom = "\xEF\xBB\xBF";

// One full path per line, each ended by CRLF, sorted by full path rather than by arrival. A
// registry entry is written as its key path, " : " and the entry name. The CRLF inside that name
// is written as it stands, so it splits the line.
TEST(ResultExport, TextIsSortedFullPaths) {
    std::ostringstream out;
    WriteTextExport(out, Rows());
    EXPECT_EQ(out.str(), Bom + Bytes(u"C:\\\u00C4rger`s\r\n"
                                     u"C:\\Docs\\Tom & Jerry.txt\r\n"
                                     u"C:\\Docs\\zeta<1>.txt\r\n"
                                     u"HKEY_CURRENT_USER\\Env\\ : Line\r\nBreak\r\n"));
}

// Every field is quoted, fields are joined by a comma and a space, and embedded quotes are
// doubled. Rows are sorted by name, with the umlaut name ranked before "Line", so the order is not
// the code unit order. Folders show "Folder" and this registry entry shows "REG_SZ".
TEST(ResultExport, CsvQuotesEveryFieldAndDoublesQuotes) {
    std::ostringstream out;
    WriteCsvExport(out, Rows());
    EXPECT_EQ(out.str(), Bom + Bytes(u"\"\u00C4rger`s\", \"C:\\\", \"Folder\"\r\n"
                                     u"\"Line\r\nBreak\", \"HKEY_CURRENT_USER\\Env\\\", \"REG_SZ\"\r\n"
                                     u"\"Tom & Jerry.txt\", \"C:\\Docs\\\", \"Text \"\"doc\"\"\"\r\n"
                                     u"\"zeta<1>.txt\", \"C:\\Docs\\\", \"File\"\r\n"));
}

// A spreadsheet runs a field that starts like a formula, quoted or not; such fields get a leading
// apostrophe, the usual mark for "this is text". Only the CSV is changed.
TEST(ResultExport, CsvFieldsThatStartLikeFormulasStayText) {
    // Name is the file name to export and Field is the exact bytes expected for the first CSV
    // field.
    const struct {
        const char16_t* Name;
        const char* Field;
    } cases[] = {
        {u"=HYPERLINK(1) kwx.txt", "\"'=HYPERLINK(1) kwx.txt\""},
        {u"+kwy.txt", "\"'+kwy.txt\""},
        {u"-kwm.txt", "\"'-kwm.txt\""},
        {u"@kwz.txt", "\"'@kwz.txt\""},
        {u"\tkwt.txt", "\"'\tkwt.txt\""},
        {u"\rkwr.txt", "\"'\rkwr.txt\""},
        {u"\"=1\".txt", "\"\"\"=1\"\".txt\""}, // the quote comes first: nothing to run
        {u"kw=1+2.txt", "\"kw=1+2.txt\""},     // only the first character counts
        {u"'kw.txt", "\"'kw.txt\""},           // an apostrophe of its own is not doubled
    };
    // Each case gets a fresh model holding one row, so the CSV is a single line whose first field
    // is the name alone.
    for (const auto& c : cases) {
        TResultsModel m;
        test::AddAll(m, {Result(itFile, c.Name, u"C:\\Docs\\", 1)});
        const auto rows = m.List().GetItems(false);
        std::ostringstream csv, text, html;
        WriteCsvExport(csv, rows);
        EXPECT_EQ(csv.str(), Bom + c.Field + ", \"C:\\Docs\\\", \"File\"\r\n") << c.Field;
        WriteTextExport(text, rows);
        // The text format keeps the name unchanged, with no apostrophe added.
        EXPECT_EQ(text.str(), Bom + Bytes(u"C:\\Docs\\" + std::u16string(c.Name)) + "\r\n") << c.Field;
        WriteHtmlExport(html, rows, {});
        // No HTML cell starts with an added apostrophe.
        EXPECT_EQ(html.str().find("<td>'"), std::string::npos) << c.Field;
    }
    // The path and type fields are guarded the same way.
    TResultsModel m;
    // The path begins with '-' and the type string with '=', so both get the apostrophe inside
    // their quotes, while the plain name a.txt stays as it is.
    TSearchResult r = Result(itFile, u"a.txt", u"-x\\", 1);
    r.ItemTypeStr = u"=cmd";
    test::AddAll(m, {r});
    std::ostringstream csv;
    WriteCsvExport(csv, m.List().GetItems(false));
    EXPECT_EQ(csv.str(), Bom + "\"a.txt\", \"'-x\\\", \"'=cmd\"\r\n");
}

// A byte-for-byte page. The caption and the terms are HTML-encoded, with spaces turned into
// &nbsp;. An empty search line still gives an empty list item. Ignore lines that are only blank or
// empty give the "(none)" item. The date fixed through SetExportDate appears in ISO form in the
// meta tag and spelled out in the paragraph. Rows appear in arrival order, unlike the sorted text
// and CSV.
TEST(ResultExport, HtmlPage) {
    THtmlExportInfo info;
    info.Website = u"https://kwensa.example.org";
    info.SearchLines = {u"tom & jerry", u""};
    info.IgnoreLines = {u" ", u""};
    info.SearchTermsCaption = u"Suchbegriffe <alle>:";
    SetExportDate(info, 2026, 12, 16);
    std::ostringstream out;
    WriteHtmlExport(out, Rows(), info);
    const std::string site = "https://kwensa.example.org";
    // The CRLF in the entry name becomes the numeric references &#13;&#10;, the backtick becomes
    // &grave; and the umlaut passes through as raw UTF-8.
    EXPECT_EQ(
        out.str(),
        Bom +
            "<!DOCTYPE html>\r\n"
            "<html lang=\"en-US\">\r\n"
            "<head>\r\n"
            "<title>Kwensa Search Results</title>\r\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n"
            "<meta charset=\"UTF-8\">\r\n"
            "<meta name=\"url\" content=\"" +
            site + "\">\r\n<link rel=\"me\" type=\"text/html\" href=\"" + site +
            "\">\r\n<link rel=\"shortcut icon\" type=\"image/png\" href=\"" + site +
            "/favicon.png\">\r\n<link rel=\"shortcut icon\" type=\"image/ico\" href=\"" + site +
            "/favicon.ico\">\r\n"
            "<meta name=\"date\" content=\"2026-12-16\">\r\n"
            "<meta name=\"generator\" content=\"Kwensa 1.6\">\r\n"
            "</head>\r\n"
            "<body>\r\n"
            "<h1>Kwensa</h1>\r\n"
            "<p>This file was generated on Wednesday,&nbsp;December&nbsp;16,&nbsp;2026 by <a href=\"" +
            site +
            "\">Kwensa</a> a freeware data search program for Windows.</p>\r\n"
            "<br><h2>Suchbegriffe&nbsp;&lt;alle&gt;:</h2>\r\n"
            "<ul>\r\n"
            "<li>tom&nbsp;&amp;&nbsp;jerry</li>\r\n"
            "<li></li>\r\n"
            "</ul>\r\n"
            "<br><h2>Ignore&nbsp;any&nbsp;data&nbsp;matching&nbsp;these&nbsp;search&nbsp;terms:</h2>\r\n"
            "<ul>\r\n"
            "<li><i>(none)</i></li>\r\n"
            "</ul>\r\n"
            "<br><h2>Search&nbsp;results:</h2>\r\n"
            "<table>\r\n"
            "<tbody>\r\n"
            "<tr>\r\n"
            "<td>Tom&nbsp;&amp;&nbsp;Jerry.txt</td><td>C:\\Docs\\</td><td>Text&nbsp;&quot;doc&quot;</td>\r\n"
            "</tr>\r\n"
            "<tr>\r\n"
            "<td>zeta&lt;1&gt;.txt</td><td>C:\\Docs\\</td><td>File</td>\r\n"
            "</tr>\r\n"
            "<tr>\r\n"
            "<td>Line&#13;&#10;Break</td><td>HKEY_CURRENT_USER\\Env\\</td><td>REG_SZ</td>\r\n"
            "</tr>\r\n"
            "<tr>\r\n"
            "<td>" +
            Bytes(u"\u00C4rger&grave;s") +
            "</td><td>C:\\</td><td>Folder</td>\r\n"
            "</tr>\r\n"
            "</tbody>\r\n"
            "</table>\r\n"
            "</body>\r\n"
            "</html>\r\n");
}

// The page names the website the caller hands in (the About page's, a setting), in the head and
// the paragraph, and no other.
TEST(ResultExport, HtmlNamesTheWebsiteItIsGiven) {
    THtmlExportInfo info;
    info.Website = u"https://mirror.example.net/kw";
    std::ostringstream out;
    // An empty row list still produces the full head and paragraph in which the site is named.
    WriteHtmlExport(out, {}, info);
    const std::string page = out.str();
    for (const char* line :
         {"<meta name=\"url\" content=\"https://mirror.example.net/kw\">\r\n",
          "<link rel=\"me\" type=\"text/html\" href=\"https://mirror.example.net/kw\">\r\n",
          "href=\"https://mirror.example.net/kw/favicon.png\">\r\n",
          "href=\"https://mirror.example.net/kw/favicon.ico\">\r\n",
          "by <a href=\"https://mirror.example.net/kw\">Kwensa</a>"})
        EXPECT_NE(page.find(line), std::string::npos) << line;
    // Only the given site appears: the site used by the other HTML test is not built in as a
    // default.
    EXPECT_EQ(page.find("kwensa.example.org"), std::string::npos);
}

// With hits each format carries the row's hit: after a TAB in the text, as a fourth field in the
// CSV (the formula rule included; empty for rows without a hit), and as a column in the HTML whose
// matched terms are marked and whose text is escaped like every other cell.
TEST(ResultExport, HitsInEveryFormat) {
    TResultsModel m;
    TSearchResult notes = Result(itFile, u"notes.txt", u"C:\\D\\", 1);
    notes.Hit.Text = u"a <b> needle & \"x\"";
    // Spans are start and length in the raw hit text. In "a <b> needle & \"x\"", position 6 is the
    // 'n', and six units cover "needle". The mark therefore lands correctly even though escaping
    // "<b>" lengthens the text before it.
    notes.Hit.Spans = {{6, 6}};
    notes.Hit.Place = hpLine;
    notes.Hit.Number = 3;
    TSearchResult formula = Result(itFile, u"sum.rtf", u"C:\\D\\", 1);
    formula.Hit.Text = u"=SUM(needle)";
    // In "=SUM(needle)", position 5 follows "=SUM(", so again six units mark "needle".
    formula.Hit.Spans = {{5, 6}};
    test::AddAll(m, {notes, formula, Result(itFolder, u"Sub", u"C:\\D\\")});
    const std::vector<TKwensaListItem> rows = m.List().GetItems(false);

    std::ostringstream text;
    // The third argument adds the hit after a TAB. The folder has no hit, so its line is just the
    // path with no TAB. "Sub" sorts before "sum.rtf" because case is ignored and 'b' comes before
    // 'm'.
    WriteTextExport(text, rows, true);
    EXPECT_EQ(text.str(), Bom + Bytes(u"C:\\D\\notes.txt\tline 3: a <b> needle & \"x\"\r\n"
                                      u"C:\\D\\Sub\r\n"
                                      u"C:\\D\\sum.rtf\t=SUM(needle)\r\n"));
    std::ostringstream csv;
    // The hit becomes a fourth field; it is an empty quoted field for the folder, and the formula
    // rule adds the apostrophe to "=SUM".
    WriteCsvExport(csv, rows, true);
    EXPECT_EQ(csv.str(),
              Bom + Bytes(u"\"notes.txt\", \"C:\\D\\\", \"File\", \"line 3: a <b> needle & \"\"x\"\"\"\r\n"
                          u"\"Sub\", \"C:\\D\\\", \"Folder\", \"\"\r\n"
                          u"\"sum.rtf\", \"C:\\D\\\", \"File\", \"'=SUM(needle)\"\r\n"));
    std::ostringstream html;
    THtmlExportInfo info;
    // The hit column appears only with Hits set, and its caption is HTML-encoded in the header
    // cell.
    info.Hits = true;
    info.HitCaption = u"Treffer <1>";
    WriteHtmlExport(html, rows, info);
    const std::string page = html.str();
    EXPECT_NE(
        page.find(
            "<thead><tr><th>Name</th><th>Path</th><th>Type</th><th>Treffer&nbsp;&lt;1&gt;</th></tr></thead>"),
        std::string::npos)
        << page;
    EXPECT_NE(page.find("<td>line&nbsp;3:&nbsp;a&nbsp;&lt;b&gt;&nbsp;<mark>needle</"
                        "mark>&nbsp;&amp;&nbsp;&quot;x&quot;</td>"),
              std::string::npos)
        << page;
    // In HTML the formula text gets no apostrophe, only the mark.
    EXPECT_NE(page.find("<td>=SUM(<mark>needle</mark>)</td>"), std::string::npos) << page;
    // A row without a hit still gets an empty cell, so every row has four columns.
    EXPECT_NE(page.find("<td>Folder</td><td></td>"), std::string::npos) << page;

    // Without hits nothing changes.
    std::ostringstream plain;
    // The default call has no hits argument, so no fourth field and no hit text appear.
    WriteCsvExport(plain, rows);
    EXPECT_EQ(plain.str().find("needle"), std::string::npos);
}

// For an empty list, text and CSV consist of the byte order mark alone, and the HTML keeps an
// empty table body.
TEST(ResultExport, EmptyListsStillMakeValidFiles) {
    std::ostringstream text, csv, html;
    WriteTextExport(text, {});
    WriteCsvExport(csv, {});
    WriteHtmlExport(html, {}, THtmlExportInfo{});
    EXPECT_EQ(text.str(), Bom);
    EXPECT_EQ(csv.str(), Bom);
    EXPECT_NE(html.str().find("<tbody>\r\n</tbody>"), std::string::npos);
}

// Each listed character maps to a named entity, except the apostrophe, which becomes &#39;; a
// space becomes &nbsp;.
TEST(ResultExport, HtmlEncodeTable) {
    EXPECT_EQ(HtmlEncode(u"a&b'c\u00B4d`e\"f<g>h i"),
              u"a&amp;b&#39;c&acute;d&grave;e&quot;f&lt;g&gt;h&nbsp;i");
    // Typographic quotes, currency signs and similar symbols also get named entities.
    EXPECT_EQ(HtmlEncode(u"\u02C6\u00A9\u00AE\u2019\u2018\u201C\u201D\u20AC\u00A2\u00A3\u00A5\u00A7"),
              u"&circ;&copy;&reg;&rsquo;&lsquo;&ldquo;&rdquo;&euro;&cent;&pound;&yen;&sect;");
    // Entities are never escaped again; other characters pass unchanged.
    EXPECT_EQ(HtmlEncode(u"&amp; \u00FC\u4E2D"), u"&amp;amp;&nbsp;\u00FC\u4E2D");
}

// ExportFileNameFor appends the format's extension unless the name already ends with it, ignoring
// case. Any other extension is kept and the new one is added after it, and a dot in a folder name
// does not count as an extension.
TEST(ResultExport, FileNamesAndFormats) {
    EXPECT_EQ(ExportFileNameFor(u"results", efHtml), u"results.html");
    EXPECT_EQ(ExportFileNameFor(u"results.HTML", efHtml), u"results.HTML");
    EXPECT_EQ(ExportFileNameFor(u"list.csv", efText), u"list.csv.txt");
    EXPECT_EQ(ExportFileNameFor(u"C:\\a.b\\list", efCsv), u"C:\\a.b\\list.csv");
    // The format is read from the extension with case ignored; both .htm and .html mean HTML, and
    // an unknown extension gives nullopt.
    EXPECT_EQ(ExportFormatOfFile(u"x.CSV"), efCsv);
    EXPECT_EQ(ExportFormatOfFile(u"x.htm"), efHtml);
    EXPECT_EQ(ExportFormatOfFile(u"x.txt"), efText);
    EXPECT_EQ(ExportFormatOfFile(u"x.pdf"), std::nullopt);
    // A '/' also ends the extension, so "x" has none.
    EXPECT_EQ(ExportFormatOfFile(u"dir.txt/x"), std::nullopt);
}

// Each test writes into its own folder under the temp directory, named by gtest's random seed and
// the test name, so runs and tests do not share files; TearDown removes the folder with everything
// in it.
class ResultExportFile : public ::testing::Test {
protected:
    void SetUp() override {
        FDir = std::filesystem::temp_directory_path() /
               ("kw_results_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(FDir);
    }
    void TearDown() override { std::filesystem::remove_all(FDir); }
    // Read in binary so the CRLF line ends and the byte order mark are compared exactly.
    std::string Read(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::filesystem::path FDir;
};

// The old content is longer than the new, so a file written over in place would keep a tail; the
// equal bytes show it was replaced whole.
TEST_F(ResultExportFile, ReplacesAnExistingFileWholeAndLeavesNoTemporaryFile) {
    const auto target = FDir / "list.csv";
    std::ofstream(target) << "old content that is longer than the new one\n";
    const TExportResult r = ExportResultsToFile(target.u16string(), efCsv, Rows(), {});
    ASSERT_TRUE(r.Ok) << Utf16ToUtf8(r.Error);
    std::ostringstream expected;
    WriteCsvExport(expected, Rows());
    EXPECT_EQ(Read(target), expected.str());
    // A single entry left in the folder shows that no temporary file remains beside the target.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FDir), {}), 1);
}

TEST_F(ResultExportFile, AFailedWriteKeepsTheOldFile) {
    // The target is a folder that holds a file, so it cannot be replaced.
    const auto target = FDir / "taken.txt";
    std::filesystem::create_directories(target);
    std::ofstream(target / "inside") << "x";
    const TExportResult r = ExportResultsToFile(target.u16string(), efText, Rows(), {});
    EXPECT_FALSE(r.Ok);
    EXPECT_FALSE(r.Error.empty());
    // The folder is left standing and nothing else is added to the directory.
    EXPECT_TRUE(std::filesystem::is_directory(target));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FDir), {}), 1);
}

// A refusal names the file the user asked for and why, never the temporary file beside it.
TEST_F(ResultExportFile, RefusalsNameTheChosenFileAndWhy) {
    // A folder with the target's name sets up the second refusal case.
    std::filesystem::create_directories(FDir / "taken.csv");
    const struct {
        const char* Label;
        std::filesystem::path Target;
        std::string Message;
    } cases[] = {
        {"missing folder", FDir / "no" / "o.csv",
         "Cannot save " + (FDir / "no" / "o.csv").string() + ": the folder " + (FDir / "no").string() +
             " does not exist."},
        {"a folder's name", FDir / "taken.csv",
         "Cannot save " + (FDir / "taken.csv").string() + ": a folder has this name."},
    };
    for (const auto& c : cases) {
        const TExportResult r = ExportResultsToFile(c.Target.u16string(), efCsv, Rows(), {});
        EXPECT_FALSE(r.Ok) << c.Label;
        EXPECT_EQ(Utf16ToUtf8(r.Error), c.Message) << c.Label;
        // The message never names the temporary file written beside the target.
        EXPECT_EQ(Utf16ToUtf8(r.Error).find("kw_candelete"), std::string::npos) << c.Label;
    }
    // The export does not create a missing folder; only the folder made for the test remains.
    EXPECT_FALSE(std::filesystem::exists(FDir / "no"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FDir), {}), 1);
}

// Writing to the null device is a way to discard the list: it succeeds and leaves nothing behind.
TEST_F(ResultExportFile, TheNullDeviceTakesTheList) {
    // Each of these names counts as the null device, with or without an extension and with a blank
    // before the dot.
    for (const char* name : {"NUL", "nul.csv", "NUL .txt"}) {
        const auto target = FDir / name;
        const TExportResult r = ExportResultsToFile(target.u16string(), efCsv, Rows(), {});
        EXPECT_TRUE(r.Ok) << name << ": " << Utf16ToUtf8(r.Error);
    }
    // The folder stays empty: neither a target nor a temporary file was created.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FDir), {}), 0);
    EXPECT_TRUE(IsNullDevice(u"\\\\.\\NUL"));
    EXPECT_TRUE(IsNullDevice(u"C:\\out\\nul.html"));
    // Only the exact device name counts: "null", "nulx", a folder named nul and a name that merely
    // ends in "nul" are ordinary files.
    for (const char16_t* name : {u"null", u"NULL.txt", u"nulx.csv", u"C:\\nul\\x.csv", u"annul.txt"})
        EXPECT_FALSE(IsNullDevice(name)) << Utf16ToUtf8(name);
}

} // namespace
} // namespace kw
