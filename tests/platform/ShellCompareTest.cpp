// The shell's StrCmpLogicalW on the table the portable logical comparison is tested on, and the
// results list sorted both ways.
#include "platform/win32/ShellCompare.h"
#include "results/LogicalCompare.h"
#include "results/ResultFilters.h"

#include "../results/LogicalCompareCases.h"

#include <gtest/gtest.h>

namespace kw {
namespace {

int Sign(int v) {
    return (v > 0) - (v < 0);
}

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
            if (ShellLogicalCompare(sa, sb) != Sign(LogicalCompare(sa, sb)) && ++mismatches <= 10)
                ADD_FAILURE() << "U+" << std::hex << int(a) << " vs U+" << int(b);
        }
    EXPECT_EQ(mismatches, 0);
}

TEST(ShellCompare, ResultRowsSortTheSameWithEitherComparison) {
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

} // namespace
} // namespace kw
