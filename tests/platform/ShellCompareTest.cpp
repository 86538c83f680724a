// The shell's StrCmpLogicalW on the table the portable logical comparison is tested on, and the
// results list sorted both ways.
#include "platform/win32/ShellCompare.h"
#include "results/LogicalCompare.h"
#include "results/ResultFilters.h"
#include "results/ResultsModel.h"

#include "../results/LogicalCompareCases.h"

#include <gtest/gtest.h>

namespace kw {
namespace {

// Brings any comparison result down to -1, 0 or 1, since the portable comparison may return other
// magnitudes.
int Sign(int v) {
    return (v > 0) - (v < 0);
}

// Each case is run in both orders. The shell result is compared without Sign, so it must itself be
// exactly -1, 0 or 1 and change sign when the arguments are swapped.
TEST(ShellCompare, ShellAgreesWithTheSharedTable) {
    for (const auto& c : test::LogicalCases) {
        EXPECT_EQ(ShellLogicalCompare(c.A, c.B), c.Expected) << c.Label;
        EXPECT_EQ(ShellLogicalCompare(c.B, c.A), -c.Expected) << c.Label << " (swapped)";
        EXPECT_EQ(Sign(LogicalCompare(c.A, c.B)), c.Expected) << c.Label << " (portable)";
    }
}

TEST(ShellCompare, EveryCharacterPairOfTheTableRanges) {
    // Single characters cover the portable rank table exactly as the shell orders them.
    std::vector<char16_t> chars;
    // 560 characters from U+0020 to U+024F, then every third from U+2010 (54 characters), and two
    // more. That makes 616 characters, or 379,456 ordered pairs.
    for (char16_t c = 0x20; c < 0x250; ++c)
        chars.push_back(c);
    for (char16_t c = 0x2010; c < 0x20B0; c += 3)
        chars.push_back(c);
    chars.push_back(u'\u0430');
    chars.push_back(u'\u4E2D');
    int mismatches = 0;
    for (char16_t a : chars)
        for (char16_t b : chars) {
            const std::u16string sa(1, a), sb(1, b);
            // ++mismatches runs only on a mismatch, so every disagreement is counted but only the
            // first ten are reported one by one.
            if (ShellLogicalCompare(sa, sb) != Sign(LogicalCompare(sa, sb)) && ++mismatches <= 10)
                ADD_FAILURE() << "U+" << std::hex << int(a) << " vs U+" << int(b);
        }
    EXPECT_EQ(mismatches, 0);
}

TEST(ShellCompare, ResultRowsSortTheSameWithEitherComparison) {
    // Each pair is compared as a file row against a folder row, under three sort options, with the
    // default comparison and with the shell one passed in.
    const char16_t* names[] = {u"file10.txt", u"File9.txt", u"a.txt", u"\u00C4rger",
                               u"b-c",        u"b c",       u"007",   u"7"};
    for (const char16_t* n1 : names)
        for (const char16_t* n2 : names) {
            TKwensaListItem a;
            a.RowID = u"1";
            a.Name = n1;
            a.Path = u"C:\\A\\";
            a.ItemTypeInt = itFile;
            TKwensaListItem b = a;
            b.RowID = u"2";
            b.Name = n2;
            b.ItemTypeInt = itFolder;
            for (TSortOption o : {sortName1, sortPath2, sortType1})
                EXPECT_EQ(Sign(ResultListCompare(a, b, o)),
                          Sign(ResultListCompare(a, b, o, &ShellLogicalCompare)));
        }
}

TEST(ShellCompare, ModelSortsAsThePortableOrderDoes) {
    // The model hands the shell texts it joined once per sort and decides sizes and type places
    // itself; the order must be the portable one, also for rows merged in a later batch.
    const char16_t* names[] = {u"file10.txt", u"File9.txt", u"a.txt", u"\u00C4rger", u"b-c",
                               u"b c",        u"007",       u"7",     u"docs",       u"Docs"};
    std::vector<TSearchResult> rows;
    // Because 7 and 10 share no factor, (i * 7) % 10 runs through all ten names every ten rows.
    // For example, i = 4 gives "docs", a registry path (4 % 3 = 1), itFile (4 % 4 = 0) and size
    // 4096.
    for (int i = 0; i < 40; ++i) {
        TSearchResult r;
        r.Name = names[(i * 7) % 10];
        r.Path = i % 3 == 0 ? u"C:\\A\\" : u"HKEY_CURRENT_USER\\";
        r.ItemType = static_cast<TListItemType>(itFile + i % 4);
        r.FileSize = r.ItemType == itFile ? static_cast<std::uint64_t>(i % 5) * 1024 : 0;
        rows.push_back(r);
    }
    for (TSortOption o :
         {sortName1, sortName2, sortPath1, sortPath2, sortSize1, sortSize2, sortType1, sortType2}) {
        TResultsModel shell, portable;
        shell.SetLogicalCompare(&ShellLogicalCompare);
        for (TResultsModel* m : {&shell, &portable}) {
            m->SetSortOption(o);
            // Rows 0 to 24 come in one batch and rows 25 to 39 in a second, so the second batch is
            // merged into a list that is already sorted.
            for (std::size_t from : {0, 25}) {
                m->BeginUpdate("test");
                for (std::size_t i = from; i < (from == 0 ? 25 : rows.size()); ++i)
                    m->Add(rows[i], false, true);
                m->EndUpdate("test");
            }
        }
        // Both models were fed the same rows in the same order, so equal row ID sequences mean
        // equal orders.
        EXPECT_EQ(shell.List().GetItemsRowIDs(true), portable.List().GetItemsRowIDs(true))
            << "option " << int(o);
    }
}

} // namespace
} // namespace kw
