// The list model: row keys, capacity, sorting in every order, focus and keyboard steps.
#include "ResultsTestRows.h"

#include "core/CaseFolding.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace kw {
namespace {

using test::Result;

// Rows numbered 1..10 in arrival order; the sort tests name rows by these numbers.
std::vector<TSearchResult> SortTable() {
    return {
        Result(itFile, u"file10.txt", u"C:\\A\\", 2147483648ull), // 1: 2 GB
        Result(itFile, u"File9.txt", u"C:\\A\\", 1024),           // 2: 1 KB
        Result(itFile, u"file10.txt", u"C:\\B\\", 0),             // 3
        Result(itFolder, u"docs", u"C:\\"),                       // 4
        Result(itKey, u"Docs", u"HKEY_CURRENT_USER\\Software\\"), // 5
        Result(itEntry, u"docs", u"HKEY_CURRENT_USER\\Env\\"),    // 6
        Result(itEntry, u"alpha", u"HKEY_CURRENT_USER\\Env\\"),   // 7
        Result(itFile, u"a.txt", u"C:\\A\\", 0),                  // 8
        Result(itKey, u"Env", u"HKEY_CURRENT_USER\\"),            // 9: same name and path as 10
        Result(itEntry, u"Env", u"HKEY_CURRENT_USER\\"),          // 10
    };
}

std::vector<int> Order(TResultsModel& M, const std::vector<std::u16string>& Ids) {
    std::vector<int> out;
    for (const std::u16string& id : M.List().GetItemsRowIDs(true))
        out.push_back(static_cast<int>(std::find(Ids.begin(), Ids.end(), id) - Ids.begin()) + 1);
    return out;
}

TEST(KwensaList, EverySortOrder) {
    struct TCase {
        TSortOption Option;
        std::vector<int> Expected;
    } cases[] = {
        {sortNone, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {sortAge1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {sortName1, {8, 7, 4, 6, 5, 9, 10, 2, 1, 3}},
        // Equal keys keep arrival order in both directions: the sort is stable.
        {sortName2, {3, 1, 2, 9, 10, 5, 6, 4, 7, 8}},
        {sortPath1, {4, 8, 2, 1, 3, 9, 10, 7, 6, 5}},
        {sortPath2, {5, 6, 7, 9, 10, 3, 1, 2, 8, 4}},
        // 2 GB before 1 KB; equal sizes by name, ascending here and descending when negated.
        {sortSize1, {1, 2, 8, 7, 4, 6, 5, 9, 10, 3}},
        {sortSize2, {3, 9, 10, 5, 6, 4, 7, 8, 2, 1}},
        // Entries, keys, folders, files, each by name; then the exact reverse.
        {sortType1, {7, 6, 10, 5, 9, 4, 8, 2, 1, 3}},
        {sortType2, {3, 1, 2, 8, 4, 9, 5, 10, 6, 7}},
    };
    for (const auto& c : cases) {
        TResultsModel m;
        test::AddAll(m, SortTable());
        const std::vector<std::u16string> ids = m.List().GetItemsRowIDs(true);
        m.SetSortOption(c.Option);
        m.UI_ApplySearchFilters();
        EXPECT_EQ(Order(m, ids), c.Expected) << "option " << int(c.Option);
        // Sorting again (a later batch) changes nothing.
        m.UI_ApplySearchFilters();
        EXPECT_EQ(Order(m, ids), c.Expected) << "option " << int(c.Option) << ", again";
        for (int i = 0; i < m.Count(); ++i)
            EXPECT_EQ(m.List().Row(i).ItemIdx, i);
    }
}

TEST(KwensaList, RowsArrivingLaterJoinTheChosenOrder) {
    TResultsModel m;
    m.SetSortOption(sortName1);
    test::AddAll(m, {Result(itFile, u"b", u"C:\\"), Result(itFile, u"d", u"C:\\")});
    test::AddAll(m, {Result(itFile, u"c", u"C:\\"), Result(itFile, u"a", u"C:\\")});
    EXPECT_EQ(test::VisibleNames(m), (std::vector<std::string>{"a", "b", "c", "d"}));
    // A new search starts unsorted even though an option was chosen before.
    m.Clear();
    m.ResetSortMode();
    test::AddAll(m, {Result(itFile, u"z", u"C:\\"), Result(itFile, u"y", u"C:\\")});
    EXPECT_EQ(test::VisibleNames(m), (std::vector<std::string>{"z", "y"}));
}

TEST(KwensaList, SortSurvivesAComparatorThatIsNoOrder) {
    TKwensaList list;
    for (int i = 0; i < 300; ++i)
        list.Add(test::Item(u"r" + Utf8ToUtf16(std::to_string(i)), u"n", u"p\\", itFile), false, false);
    int calls = 0;
    list.OnCompare = [&calls](const TKwensaListItem&, const TKwensaListItem&, int& Compare) {
        Compare = (++calls % 3) - 1; // answers at random, inconsistently
    };
    list.Sort();
    std::set<std::u16string> ids;
    for (const std::u16string& id : list.GetItemsRowIDs(true))
        ids.insert(id);
    EXPECT_EQ(ids.size(), 300u); // every row still there exactly once
}

// The model sorts by keys made once per row and compares most rows by the first units alone;
// whatever it does, the order must be the one the comparison of two rows gives, row by row, also
// for rows merged in batch by batch and after a change of order. Names mix what the rules meet:
// digit runs with and without leading zeros and across the key's first units, case, letters
// ranked apart from their code, the separator, equal names in other folders and exact repeats.
TEST(KwensaList, KeyedSortGivesThePairwiseOrder) {
    const std::u16string pieces[] = {u"a",  u"A", u"b",       u"0",       u"00", u"1",      u"9",
                                     u"10", u"-", u" ",       u".",       u":",  u"\u00E4", u"\u00DF",
                                     u"_",  u"Z", u"Report ", u"0000012", u"12"};
    const std::u16string paths[] = {u"C:\\",      u"C:\\A\\",   u"c:\\a\\",
                                    u"C:\\A 2\\", u"C:\\A10\\", u"HKEY_CURRENT_USER\\"};
    const std::uint64_t sizes[] = {0, 1024, 1024, 2147483648ull};
    std::mt19937 rng(1712);
    const auto pick = [&rng](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    std::vector<TSearchResult> rows;
    for (int i = 0; i < 600; ++i) {
        if (i % 25 == 24) {
            rows.push_back(rows[pick(rows.size())]); // an exact repeat
            continue;
        }
        std::u16string name;
        for (std::size_t n = 1 + pick(5); n > 0; --n)
            name += pieces[pick(std::size(pieces))];
        const auto type = static_cast<TListItemType>(itFile + pick(4));
        rows.push_back(Result(type, name, paths[pick(std::size(paths))], sizes[pick(std::size(sizes))]));
    }
    const TSortOption options[] = {sortName1, sortName2, sortPath1, sortPath2,
                                   sortSize1, sortSize2, sortType1, sortType2};
    const auto same = [](const TKwensaList& A, const TKwensaList& B) -> testing::AssertionResult {
        const auto text = [](const TKwensaListItem& d) {
            return "\"" + Utf16ToUtf8(d.Name) + "\" in \"" + Utf16ToUtf8(d.Path) + "\" (" +
                   Utf16ToUtf8(d.RowID) + ")";
        };
        for (int i = 0; i < A.CountAll(); ++i)
            if (A.Row(i).RefData.RowID != B.Row(i).RefData.RowID)
                return testing::AssertionFailure() << "at " << i << ": " << text(A.Row(i).RefData)
                                                   << " instead of " << text(B.Row(i).RefData);
        return testing::AssertionSuccess();
    };
    for (std::size_t o = 0; o < std::size(options); ++o) {
        const TSortOption first = options[o], then = options[(o + 3) % std::size(options)];
        TResultsModel m;
        m.SetSortOption(first);
        for (std::size_t from = 0, batch = 1; from < rows.size(); from += batch, batch *= 3)
            test::AddAll(m, std::vector<TSearchResult>(rows.begin() + static_cast<std::ptrdiff_t>(from),
                                                       rows.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                          rows.size(), from + batch))));
        TKwensaList ref;
        for (int i = 0; i < m.Count(); ++i)
            ref.Add(m.List().ArrivedRow(i).RefData, false, false);
        TSortOption option = first;
        ref.OnCompare = [&option](const TKwensaListItem& a, const TKwensaListItem& b, int& Compare) {
            Compare = ResultListCompare(a, b, option);
        };
        ref.Sort();
        ASSERT_TRUE(same(m.List(), ref)) << "option " << int(first);
        m.SetSortOption(then);
        m.UI_SortResultsList();
        option = then;
        ref.Sort();
        ASSERT_TRUE(same(m.List(), ref)) << "option " << int(first) << " then " << int(then);
    }
}

TEST(KwensaList, RowKeysAreUniqueAndFoundByIndex) {
    TResultsModel m;
    std::vector<TSearchResult> rows;
    for (int i = 0; i < 2000; ++i)
        rows.push_back(Result(itFile, u"f" + Utf8ToUtf16(std::to_string(i)), u"C:\\"));
    test::AddAll(m, rows);
    std::set<std::u16string> ids;
    for (const std::u16string& id : m.List().GetItemsRowIDs(true)) {
        EXPECT_EQ(id.size(), 10u);
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 2000u);
    EXPECT_EQ(m.List().IndexOf(m.List().Row(1234).RefData.RowID), 1234);
    // Keys go on counting after Clear, so a focused key of the last search never names a new row.
    const std::u16string last = m.List().Row(1999).RefData.RowID;
    m.Clear();
    test::AddAll(m, {Result(itFile, u"x", u"C:\\")});
    EXPECT_GT(m.List().Row(0).RefData.RowID, last);
}

TEST(KwensaList, AddRefusesRowsPastCapacityWithALogLine) {
    TKwensaList list;
    std::vector<std::u16string> log;
    list.OnLog = [&log](const std::u16string& l) { log.push_back(l); };
    for (int i = 0; i < TKwensaList::Capacity; ++i)
        ASSERT_TRUE(
            list.Add(test::Item(u"k" + Utf8ToUtf16(std::to_string(i)), u"n", u"p\\", itFile), false, false));
    EXPECT_FALSE(list.Add(test::Item(u"over", u"last.txt", u"p\\", itFile), false, false));
    EXPECT_FALSE(list.Add(test::Item(u"k5", u"again", u"p\\", itFile), false, false));
    EXPECT_EQ(list.CountAll(), TKwensaList::Capacity);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].find(u"last.txt"), std::u16string::npos);
    EXPECT_EQ(list.Row(TKwensaList::Capacity - 1).ListPanelIdx, 98);
    // Both were refused for want of room: they count towards the search's one log line. A clear
    // starts the count afresh, and a repeated key in a list with room is not a want of room.
    EXPECT_EQ(list.CountRefused(), 2);
    list.Clear();
    EXPECT_EQ(list.CountRefused(), 0);
    ASSERT_TRUE(list.Add(test::Item(u"k1", u"n", u"p\\", itFile), false, false));
    EXPECT_FALSE(list.Add(test::Item(u"k1", u"n", u"p\\", itFile), false, false));
    EXPECT_EQ(list.CountRefused(), 0);
}

TEST(KwensaList, FocusAndKeyboardStepsOverVisibleRows) {
    TResultsModel m;
    test::AddAll(m, {Result(itFile, u"a", u"C:\\"), Result(itFile, u"b", u"C:\\"),
                     Result(itFolder, u"c", u"C:\\"), Result(itFile, u"d", u"C:\\")});
    m.Filters.chkFilterShowFolders = false; // hides c
    m.UI_ApplySearchFilters();
    TKwensaList& list = m.List();
    EXPECT_TRUE(list.FocusStep(+1)); // nothing focused: Down takes the last visible row
    EXPECT_EQ(list.ItemFocused().Name, u"d");
    EXPECT_FALSE(list.FocusStep(+1)); // already the last
    EXPECT_TRUE(list.FocusStep(-1));
    EXPECT_EQ(list.ItemFocused().Name, u"b"); // c is hidden
    EXPECT_TRUE(list.FocusStep(-1));
    EXPECT_FALSE(list.FocusStep(-1));
    EXPECT_EQ(list.ItemFocused().Name, u"a");
    EXPECT_FALSE(list.FocusRow(list.Row(2).RefData.RowID)); // a hidden row cannot take the focus
    list.FocusNone();
    EXPECT_TRUE(list.ItemFocused().RowID.empty());
    EXPECT_TRUE(list.FocusStep(-1)); // nothing focused: Up takes the first visible row
    EXPECT_EQ(list.ItemFocused().Name, u"a");
    EXPECT_EQ(list.GetBottomItem().Name, u"d");
    EXPECT_EQ(list.FindListItem(u"C:\\").Name, u"a");
    EXPECT_EQ(list.FindListItem(u"B").Name, u"b");
    EXPECT_TRUE(list.FindListItem(u"c").RowID.empty());
    EXPECT_EQ(list.VisibleRow(2).RefData.Name, u"d");
    EXPECT_EQ(list.CountOfType(itFile), 3);
}

} // namespace
} // namespace kw
