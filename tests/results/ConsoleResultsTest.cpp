// The console program's use of the model: switches, streamed rows, the after-search pass.
#include "ResultsTestRows.h"

#include "results/ConsoleResults.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kw {
namespace {

using test::Result;

struct TOutput {
    std::u16string Text;
    int Flushes = 0;
};

// Text is appended and flushes are counted through captures by reference, so Out must outlive the
// returned list.
TConsoleResults Make(TConsoleResultOptions Options, TOutput& Out) {
    return TConsoleResults(
        std::move(Options), [&Out](std::u16string_view s) { Out.Text += s; }, [&Out] { ++Out.Flushes; });
}

void Feed(ISearchResultsList& L) {
    // One batch of four rows: two files of sizes 5 and 50, a folder, and a registry entry whose
    // data holds a tab.
    L.BeginUpdate("batch");
    for (const TSearchResult& r :
         {Result(itFile, u"b2.txt", u"C:\\D\\", 5), Result(itFile, u"b10.txt", u"C:\\D\\", 50),
          Result(itFolder, u"Sub", u"C:\\D\\"),
          Result(itEntry, u"Val", u"HKEY_CURRENT_USER\\K\\", 0, u"x\ty")})
        L.Add(r, r.ItemType == itEntry, r.ItemType == itFile);
    L.EndUpdate("batch");
}

TConsoleResultOptions
Parse(std::initializer_list<std::pair<std::u16string_view, std::u16string_view>> Switches) {
    // Every switch must be taken, or the test fails and names the switch; the error text is not
    // looked at.
    TConsoleResultOptions o;
    std::u16string error;
    for (const auto& [name, value] : Switches)
        EXPECT_EQ(TakeConsoleResultSwitch(name, value, o, error), swTaken) << Utf16ToUtf8(name);
    return o;
}

TEST(ConsoleResults, WithoutSwitchesRowsStreamAsFound) {
    TOutput out;
    TConsoleResults list = Make({}, out);
    Feed(list);
    // Rows come out in the order they were added (b2 before b10). The entry row is written as path
    // " : " name, then a tab, with the tab inside its data turned into a space. The single batch
    // gave one flush.
    EXPECT_EQ(out.Text, u"C:\\D\\b2.txt\nC:\\D\\b10.txt\nC:\\D\\Sub\nHKEY_CURRENT_USER\\K\\ : Val\tx y\n");
    EXPECT_EQ(out.Flushes, 1);
    const std::u16string streamed = out.Text;
    std::u16string error;
    EXPECT_TRUE(list.Finish({}, error));
    EXPECT_EQ(out.Text, streamed); // nothing printed twice
}

TEST(ConsoleResults, SortFilterAndShowRunAfterTheSearch) {
    TOutput out;
    TConsoleResults list =
        Make(Parse({{u"sort", u"name-desc"}, {u"show", u"files, entries"}, {u"hide", u"val"}}), out);
    Feed(list);
    EXPECT_EQ(out.Text, u""); // rows wait for the end of the search
    std::u16string error;
    ASSERT_TRUE(list.Finish({}, error));
    EXPECT_EQ(out.Text, u"C:\\D\\b10.txt\nC:\\D\\b2.txt\n");
    EXPECT_EQ(list.VisibleCount(), 2);
    EXPECT_EQ(list.Count(), 4);
}

TEST(ConsoleResults, TsvRowsCarryTheSize) {
    TOutput out;
    // The filter keeps b2, b10 and Sub but not the entry. Columns are type, name, path, an empty
    // fourth column, size and hit.
    TConsoleResults list = Make(Parse({{u"tsv", u""}, {u"sort", u"size-desc"}, {u"filter", u"b"}}), out);
    Feed(list);
    std::u16string error;
    ASSERT_TRUE(list.Finish({}, error));
    // "b" is also in "Sub"; size 0 sorts last; rows without a hit end with an empty column.
    EXPECT_EQ(out.Text,
              u"File\tb10.txt\tC:\\D\\\t\t50\t\nFile\tb2.txt\tC:\\D\\\t\t5\t\nFolder\tSub\tC:\\D\\\t\t0\t\n");
}

TEST(ConsoleResults, HitsFollowTheirRowsOnOneLine) {
    TSearchResult found = Result(itFile, u"notes.txt", u"C:\\D\\", 9);
    found.Hit.Text = u"the needle here";
    found.Hit.Place = hpLine;
    found.Hit.Number = 12;
    TSearchResult sheet = Result(itFile, u"book.xlsx", u"C:\\D\\", 9);
    sheet.Hit.Text = u"Tab\there";
    sheet.Hit.Place = hpSheet;
    sheet.Hit.PlaceName = u"Budget";
    TSearchResult noPlace = Result(itFile, u"a.docx", u"C:\\D\\", 9);
    noPlace.Hit.Text = u"plain";
    struct TCase {
        const char* Label;
        std::initializer_list<std::pair<std::u16string_view, std::u16string_view>> Switches;
        std::u16string Expected;
    };
    // A line hit is written as "line N: text" and a sheet hit as "sheet Name: text", with tabs in
    // the hit made into spaces. A hit without a place is written as its bare text. The folder
    // without a hit gets no hit line.
    const TCase cases[] = {
        {"rows only", {}, u"C:\\D\\notes.txt\nC:\\D\\book.xlsx\nC:\\D\\a.docx\nC:\\D\\Sub\n"},
        {"--hits",
         {{u"hits", u""}},
         u"C:\\D\\notes.txt\n  line 12: the needle here\nC:\\D\\book.xlsx\n  sheet Budget: Tab here\n"
         u"C:\\D\\a.docx\n  plain\nC:\\D\\Sub\n"},
        {"--tsv --hits: the hit stays in its column",
         {{u"tsv", u""}, {u"hits", u""}},
         u"File\tnotes.txt\tC:\\D\\\t\t9\tline 12: the needle here\nFile\tbook.xlsx\tC:\\D\\\t\t9\tsheet "
         u"Budget: Tab here\n"
         u"File\ta.docx\tC:\\D\\\t\t9\tplain\nFolder\tSub\tC:\\D\\\t\t0\t\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Label);
        TOutput out;
        // Finish is never called, so these switches leave rows streaming as they are added.
        TConsoleResults list = Make(Parse(c.Switches), out);
        list.BeginUpdate("batch");
        for (const TSearchResult& r : {found, sheet, noPlace, Result(itFolder, u"Sub", u"C:\\D\\")})
            list.Add(r, false, true);
        list.EndUpdate("batch");
        // Compared as UTF-8 so that a failure prints readable text.
        EXPECT_EQ(Utf16ToUtf8(out.Text), Utf16ToUtf8(c.Expected));
    }
}

TEST(ConsoleResults, ExportWritesTheShownRowsAndQuietPrintsNothing) {
    const auto dir = std::filesystem::temp_directory_path() / "kw_console_results_export";
    std::filesystem::create_directories(dir);
    const auto file = dir / "rows.csv";
    TOutput out;
    TConsoleResults list =
        Make(Parse({{u"export", file.u16string()}, {u"quiet", u""}, {u"show", u"folders"}}), out);
    Feed(list);
    std::u16string error;
    ASSERT_TRUE(list.Finish({}, error)) << Utf16ToUtf8(error);
    EXPECT_EQ(out.Text, u"");
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              "\xEF\xBB\xBF\"Sub\", \"C:\\D\\\", \"Folder\"\r\n");
    in.close();
    std::filesystem::remove_all(dir);
}

TEST(ConsoleResults, BadSwitchValuesAreRefusedWithTheSwitchNamed) {
    struct TCase {
        std::u16string_view Name, Value;
        TSwitchAnswer Answer;
    } cases[] = {
        {u"sort", u"age", swBadValue},         {u"sort", u"NAME", swTaken},
        {u"show", u"files,disks", swBadValue}, {u"show", u"", swBadValue},
        {u"export", u"x.pdf", swBadValue},     {u"export", u"out.HTML", swTaken},
        {u"depth", u"3", swNotMine},
    };
    for (const auto& c : cases) {
        TConsoleResultOptions o;
        std::u16string error;
        EXPECT_EQ(TakeConsoleResultSwitch(c.Name, c.Value, o, error), c.Answer) << Utf16ToUtf8(c.Value);
        if (c.Answer == swBadValue) {
            // A refused value must name its switch with the leading "--" in the error.
            EXPECT_NE(error.find(u"--" + std::u16string(c.Name)), std::u16string::npos);
        }
    }
}

} // namespace
} // namespace kw
