// The filter pass: type boxes, ignore terms, excluded paths and the list's two text filters.
#include "ResultsTestRows.h"

#include "core/CaseFolding.h"

#include <gtest/gtest.h>

namespace kw {
namespace {

using test::Result;
using test::VisibleNames;
using Names = std::vector<std::string>;

// Eight rows, one or more for every item type. report.txt alone carries a content hit, Sub and
// Subway share a name prefix, and the entry has a value. Each filter source below therefore has a
// row it can hide and a near miss it must leave visible.
std::vector<TSearchResult> Tree() {
    TSearchResult report = Result(itFile, u"report.txt", u"C:\\Docs\\", 1536);
    // The hit text is a third text of the row, searched by both text filters apart from the name
    // and path. The BUDGET and quarterly cases depend on it.
    report.Hit.Text = u"Quarterly Budget";
    report.Hit.Place = hpLine;
    report.Hit.Number = 2;
    return {
        report,
        Result(itFile, u"Tom & Jerry.txt", u"C:\\Docs\\Sub\\", 10),
        Result(itFolder, u"Sub", u"C:\\Docs\\"),
        Result(itFolder, u"Subway", u"C:\\Docs\\"),
        Result(itFile, u"inner.doc", u"C:\\Docs\\Subway\\", 5),
        Result(itFile, u"notes.TMP", u"C:\\Temp\\", 3),
        Result(itKey, u"Software", u"HKEY_CURRENT_USER\\"),
        Result(itEntry, u"Path", u"HKEY_CURRENT_USER\\Environment\\", 0, u"C:\\Tools"),
    };
}

// Expected names follow the insertion order of Tree(), since no case in the table sorts, and
// VisibleNames reports rows in display order.
const Names All = {"report.txt", "Tom & Jerry.txt", "Sub",      "Subway",
                   "inner.doc",  "notes.TMP",       "Software", "Path"};

TEST(ResultFilters, PassHidesWhatEachSourceSays) {
    struct TCase {
        const char* Label;
        // A captureless lambda converts to this function pointer, so none of the case lambdas may
        // capture anything.
        void (*Set)(TResultsModel&);
        Names Visible;
    } cases[] = {
        {"nothing set", [](TResultsModel&) {}, All},
        {"files unchecked",
         [](TResultsModel& m) { m.Filters.chkFilterShowFiles = false; },
         {"Sub", "Subway", "Software", "Path"}},
        {"only keys",
         [](TResultsModel& m) {
             // The chained assignment clears three of the four type boxes, leaving only the
             // registry key visible.
             m.Filters.chkFilterShowFiles = m.Filters.chkFilterShowFolders = m.Filters.chkFilterShowEntries =
                 false;
         },
         {"Software"}},
        {"ignore mask covers the full path",
         [](TResultsModel& m) { m.Filters.IgnoreLines = {u"*.tmp"}; },
         {"report.txt", "Tom & Jerry.txt", "Sub", "Subway", "inner.doc", "Software", "Path"}},
        {"ignore mask must cover all of it", [](TResultsModel& m) { m.Filters.IgnoreLines = {u"*.tm"}; },
         All},
        {"ignore mask with stars and any case",
         [](TResultsModel& m) { m.Filters.IgnoreLines = {u"**.TXT"}; },
         {"Sub", "Subway", "inner.doc", "notes.TMP", "Software", "Path"}},
        {"ignore mask of a star alone hides everything",
         [](TResultsModel& m) { m.Filters.IgnoreLines = {u"*"}; },
         {}},
        {"ignore mask with a set after the star",
         [](TResultsModel& m) { m.Filters.IgnoreLines = {u"*.[dt]*"}; },
         {"Sub", "Subway", "Software", "Path"}},
        {"ignore word is a substring in any case",
         [](TResultsModel& m) { m.Filters.IgnoreLines = {u"SUB"}; },
         {"report.txt", "notes.TMP", "Software", "Path"}},
        {"blank ignore line hides nothing",
         [](TResultsModel& m) {
             // A whitespace-only line and an empty line are both skipped rather than matching
             // every row. The next case keeps a non-blank line with its leading space, so " docs"
             // matches nothing, since the paths hold "\Docs", not " docs".
             m.Filters.IgnoreLines = {u"   ", u""};
         },
         All},
        {"ignore line is used as typed", [](TResultsModel& m) { m.Filters.IgnoreLines = {u" docs"}; }, All},
        {"invalid mask hides nothing", [](TResultsModel& m) { m.Filters.IgnoreLines = {u"*[.txt"}; }, All},
        {"excluded folder hides what is below, not itself, and prefixes siblings",
         [](TResultsModel& m) { m.Filters.ExcludeLines = {u"c:\\docs\\sub"}; },
         {"report.txt", "Sub", "Subway", "notes.TMP", "Software", "Path"}},
        {"excluded file path hides that file",
         [](TResultsModel& m) { m.Filters.ExcludeLines = {u"C:\\DOCS\\REPORT.TXT"}; },
         {"Tom & Jerry.txt", "Sub", "Subway", "inner.doc", "notes.TMP", "Software", "Path"}},
        {"excluded entry path hides that entry",
         [](TResultsModel& m) { m.Filters.ExcludeLines = {u"HKEY_CURRENT_USER\\Environment\\ : Path"}; },
         {"report.txt", "Tom & Jerry.txt", "Sub", "Subway", "inner.doc", "notes.TMP", "Software"}},
        {"positive text filter with two terms",
         [](TResultsModel& m) { m.FilterInclude = u"REPORT;tools"; },
         {"report.txt", "Path"}},
        {"positive filter reads the content hit",
         [](TResultsModel& m) { m.FilterInclude = u"BUDGET"; },
         {"report.txt"}},
        {"negative filter reads the content hit",
         [](TResultsModel& m) { m.FilterExclude = u"quarterly"; },
         {"Tom & Jerry.txt", "Sub", "Subway", "inner.doc", "notes.TMP", "Software", "Path"}},
        {"positive filter reads the type text",
         [](TResultsModel& m) { m.FilterInclude = u"registry"; },
         {"Software"}},
        // Each of a row's texts is searched on its own: path and name, the entry's " : ", name and
        // value, value and type never join into one text.
        {"text filter terms never span two texts",
         [](TResultsModel& m) {
             // Each term would match only if two texts were joined. docs\report spans path and
             // name, pathc: spans the entry's name and value, and toolsreg spans value and REG_SZ.
             // sub\tom spans Tom & Jerry's path and name, and filequarterly spans the type text
             // and the hit, so no row passes.
             m.FilterInclude = u"docs\\report;\\ : path;pathc:;toolsreg;sub\\tom;filequarterly";
         },
         {}},
        {"negative terms spanning two texts hide nothing",
         [](TResultsModel& m) { m.FilterExclude = u"docs\\report;\\ : path;pathc:;toolsreg"; }, All},
        {"a term of one character", [](TResultsModel& m) { m.FilterInclude = u"&"; }, {"Tom & Jerry.txt"}},
        {"negative filter wins over positive",
         [](TResultsModel& m) {
             // Traced: docs keeps report.txt, Tom & Jerry.txt, Sub, Subway and inner.doc. The |
             // makes jerry and subway two negative terms. These drop Tom & Jerry, Subway, and
             // inner.doc, whose path holds Subway, leaving report.txt and Sub.
             m.FilterInclude = u"docs";
             m.FilterExclude = u"jerry|subway";
         },
         {"report.txt", "Sub"}},
        {"negative filter off while its box is hidden",
         [](TResultsModel& m) {
             m.FilterExclude = u"docs";
             // With its box hidden the exclude text is kept but not applied, so all eight rows
             // stay visible.
             m.FilterExcludeShown = false;
         },
         All},
    };
    for (const auto& c : cases) {
        TResultsModel m;
        test::AddAll(m, Tree());
        c.Set(m);
        m.UI_ApplySearchFilters();
        EXPECT_EQ(VisibleNames(m), c.Visible) << c.Label;
        EXPECT_EQ(m.VisibleCount(), static_cast<int>(c.Visible.size())) << c.Label;
        // Filtering only hides rows: the model still holds all eight whatever a case hides.
        EXPECT_EQ(m.Count(), 8) << c.Label;
    }
}

TEST(ResultFilters, FilterActiveWhenAnySourceCanHide) {
    TResultsModel m;
    EXPECT_FALSE(m.FilterActive());
    // A whitespace-only ignore line cannot hide anything, and neither can an exclude text whose
    // box is hidden, so neither makes the filter active.
    m.Filters.IgnoreLines = {u"  "};
    m.FilterExclude = u"x";
    m.FilterExcludeShown = false;
    EXPECT_FALSE(m.FilterActive());
    m.FilterExcludeShown = true;
    EXPECT_TRUE(m.FilterActive());
    m.FilterExclude.clear();
    // An unchecked type box alone is enough to make the filter active.
    m.Filters.chkFilterShowEntries = false;
    EXPECT_TRUE(m.FilterActive());
}

TEST(ResultFilters, ClearingFiltersShowsRowsAgain) {
    TResultsModel m;
    test::AddAll(m, Tree());
    // abc matches none of the eight rows, and the key box is off as well, so nothing is visible.
    m.FilterInclude = u"abc";
    m.Filters.chkFilterShowKeys = false;
    m.UI_ApplySearchFilters();
    EXPECT_EQ(m.VisibleCount(), 0);
    // Changing the filter to another text of the same length must not reuse the cached answer.
    m.FilterInclude = u"sub";
    m.UI_ApplySearchFilters();
    // sub matches Sub and Subway by name and Tom & Jerry.txt and inner.doc by path. Software holds
    // no sub, and its key box is still off.
    EXPECT_EQ(VisibleNames(m), (Names{"Tom & Jerry.txt", "Sub", "Subway", "inner.doc"}));
    m.FilterInclude.clear();
    m.Filters.chkFilterShowKeys = true;
    m.UI_ApplySearchFilters();
    EXPECT_EQ(VisibleNames(m), All);
}

TEST(ResultFilters, HostHiddenRowsStayHiddenThroughTextFiltersAndSorts) {
    TResultsModel m;
    test::AddAll(m, Tree());
    TKwensaList& list = m.List();
    const std::u16string id = list.Row(0).RefData.RowID; // report.txt
    // SetFilteredStatus hides the row apart from the model's own filters. The list's FilterPos
    // text matches only report.txt, so nothing is visible.
    list.SetFilteredStatus(id, true);
    list.FilterPos = u"report";
    list.Rebuild();
    EXPECT_EQ(list.CountVisible(), 0);
    list.FilterPos.clear();
    m.SetSortOption(sortName1);
    // Sorting moves the host-hidden row to index 3 but keeps it hidden, while clearing FilterPos
    // makes the other seven visible again.
    list.Sort();
    EXPECT_EQ(list.CountVisible(), 7);
    EXPECT_EQ(list.IndexOf(id), 3); // sorted (Path, inner.doc, notes.TMP, report.txt ...), still hidden
    EXPECT_FALSE(list.Row(3).Visible());
    // Only clearing the host status and rebuilding brings the row back.
    list.SetFilteredStatus(id, false);
    list.Rebuild();
    EXPECT_EQ(list.CountVisible(), 8);
}

TEST(ResultFilters, SplitFilterText) {
    using T = std::vector<std::u16string>;
    struct TCase {
        std::u16string_view Text;
        T Terms;
    } cases[] = {
        {u"", {}},
        {u"x", {u"x"}},
        {u";", {u";"}},
        {u"abc def", {u"abc def"}},
        {u"a;b", {u"a", u"b"}},
        {u"a, b", {u"a", u"b"}},
        {u"a|b;c", {u"a", u"b;c"}},
        {u"x|", {u"x"}},
        {u" b ; a ;; a ;\u00A0", {u"a", u"b"}},
        {u"A;a", {u"A", u"a"}},
    };
    // Expected splits: ; and , separate terms, but once a | appears only | splits, so b;c stays
    // whole. A lone ; is kept as a term. Pieces are trimmed, a no-break space included, and empty
    // pieces are dropped. Duplicates go and the terms come back reordered (b then a gives a, b),
    // while A and a differ by case and both stay.
    for (const auto& c : cases)
        EXPECT_EQ(SplitFilterText(c.Text), c.Terms) << Utf16ToUtf8(c.Text);
}

TEST(ResultFilters, IgnoreCommandsHideAtOnce) {
    TResultsModel m;
    test::AddAll(m, Tree());
    TKwensaList& list = m.List();
    // With no focused row IgnoreItem returns an empty path and records no excluded path.
    EXPECT_EQ(m.IgnoreItem(), u""); // no focused row: nothing happens
    EXPECT_TRUE(m.Filters.ExcludeLines.empty());

    ASSERT_TRUE(list.FocusRow(list.Row(0).RefData.RowID)); // report.txt
    EXPECT_EQ(m.IgnoreItemTypeCaption(), u".TXT");
    // IgnoreItem returns the row's full path and hides the row at once, so the visible count drops
    // from eight to seven.
    EXPECT_EQ(m.IgnoreItem(), u"C:\\Docs\\report.txt");
    EXPECT_EQ(list.ItemFocused().RowID, u""); // the hidden row lost the focus
    EXPECT_EQ(list.CountVisible(), 7);

    // Row indices follow model order, which hiding does not change, so index 2 is still the folder
    // Sub.
    ASSERT_TRUE(list.FocusRow(list.Row(2).RefData.RowID)); // folder Sub
    EXPECT_EQ(m.IgnoreItemTypeCaption(), u"");
    EXPECT_EQ(m.IgnoreItemType(), u"");
    EXPECT_EQ(m.IgnoreItem(), u"C:\\Docs\\Sub");
    // As with an excluded folder, Sub itself stays while Tom & Jerry.txt below it and inner.doc
    // under Subway go. report.txt remains hidden from before.
    EXPECT_EQ(VisibleNames(m), (Names{"Sub", "Subway", "notes.TMP", "Software", "Path"}));

    ASSERT_TRUE(list.FocusRow(list.Row(5).RefData.RowID)); // notes.TMP
    // IgnoreItemType turns the focused row's extension into a mask and stores it as the only
    // ignore line.
    EXPECT_EQ(m.IgnoreItemType(), u"*.TMP");
    EXPECT_EQ(m.Filters.IgnoreLines, std::vector<std::u16string>{u"*.TMP"});

    ASSERT_TRUE(list.FocusRow(list.Row(7).RefData.RowID)); // entry Path
    EXPECT_EQ(m.IgnoreItemPath(), u"HKEY_CURRENT_USER\\Environment\\");
    // IgnoreItemPath on the entry takes its main path, which hides the entry, while notes.TMP
    // stays hidden by the earlier mask.
    EXPECT_EQ(VisibleNames(m), (Names{"Sub", "Subway", "Software"}));
}

TEST(ResultFilters, PathHelpers) {
    TResultsModel m;
    const TKwensaListItem entry =
        m.MakeListItem(Result(itEntry, u"Path", u"HKEY_CURRENT_USER\\Env\\", 0, u"v"));
    // An entry's full path is its main path, " : " and its name, the same text the excluded-entry
    // case matches.
    EXPECT_EQ(UI_Helper_GetItemFullPath(entry), u"HKEY_CURRENT_USER\\Env\\ : Path");
    EXPECT_EQ(UI_Helper_GetItemMainPath(entry), u"HKEY_CURRENT_USER\\Env\\");
    EXPECT_EQ(entry.IconID, u"new_entry");
    EXPECT_EQ(entry.EntryValue, u"v");
    const TKwensaListItem file = m.MakeListItem(Result(itFile, u"b.txt", u"C:\\a\\", 2560));
    EXPECT_EQ(file.SizeStr, u"2 KB");
    EXPECT_EQ(file.SizeInt, 2560u);
    EXPECT_NE(file.RowID, entry.RowID);
    TKwensaListItem none = file;
    // With no RowID both path helpers return an empty string.
    none.RowID.clear();
    EXPECT_EQ(UI_Helper_GetItemFullPath(none), u"");
    EXPECT_EQ(UI_Helper_GetItemMainPath(none), u"");
    EXPECT_EQ(ExtractTypeExt(u"C:\\a\\b.txt"), u".txt");
    // The extension stops at the first blank, and a dot in a folder name is not taken for one.
    EXPECT_EQ(ExtractTypeExt(u"C:\\a\\b.tar x"), u".tar");
    EXPECT_EQ(ExtractTypeExt(u"C:\\a.d\\noext"), u"");
}

// Sizes stay in bytes up to 1023, negatives included. A unit is used only above 1024 of the
// smaller one, so 1048576 is still 1024 KB. Values round half to even: 1536 and 3584 go up to 2
// and 4, while 2560 goes down to 2. GB is the largest unit, so INT64_MAX, just under 2^33 GB,
// rounds to 8589934592 GB.
TEST(ResultFilters, FormatFilesizeAtItsBorders) {
    struct TCase {
        std::int64_t Size;
        std::u16string_view Text;
    } cases[] = {
        {-5, u"-5 B"},
        {0, u"0 B"},
        {1023, u"1023 B"},
        {1024, u"1 KB"},
        {1536, u"2 KB"},
        {2560, u"2 KB"}, // ties to even
        {3584, u"4 KB"},
        {1048576, u"1024 KB"},
        {1048577, u"1 MB"},
        {1073741824, u"1024 MB"},
        {1073741825, u"1 GB"},
        {2147483648, u"2 GB"},
        {INT64_MAX, u"8589934592 GB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UI_Helper_FormatFilesize(c.Size), c.Text) << c.Size;
}

} // namespace
} // namespace kw
