// The portable logical comparison on the table it shares with the Windows test, and on numbers
// too long for the shell's 32-bit reading of digit runs.
#include "results/LogicalCompare.h"

#include "LogicalCompareCases.h"
#include "core/CaseFolding.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace kw {
namespace {

int Sign(int v) {
    return (v > 0) - (v < 0);
}

TEST(LogicalCompare, AgreesWithTheShellTable) {
    for (const auto& c : test::LogicalCases) {
        EXPECT_EQ(Sign(LogicalCompare(c.A, c.B)), c.Expected) << c.Label;
        EXPECT_EQ(Sign(LogicalCompare(c.B, c.A)), -c.Expected) << c.Label << " (swapped)";
    }
}

TEST(LogicalCompare, LongDigitRunsCompareByValue) {
    // The shell reads a run into a 32-bit integer and wraps; the portable order stays numeric.
    EXPECT_LT(LogicalCompare(u"2147483647", u"2147483648"), 0);
    EXPECT_LT(LogicalCompare(u"99999999999", u"100000000000"), 0);
    EXPECT_GT(LogicalCompare(u"img18446744073709551617", u"img18446744073709551616"), 0);
    EXPECT_EQ(LogicalCompare(u"x0000000000000000000012", u"x12"), 0);
    // Sort keys store a run's length in one unit up to 65,534 digits and in five beyond.
    const auto key = [](std::u16string_view s) {
        std::u16string k;
        AppendLogicalSortKey(k, s);
        return k;
    };
    const std::u16string nines(70000, u'9'), power = u"1" + std::u16string(70000, u'0');
    const std::u16string shorter(65534, u'9'), limit = u"1" + std::u16string(65534, u'0');
    EXPECT_LT(CompareLogicalSortKeys(key(nines), key(power)), 0);
    EXPECT_LT(CompareLogicalSortKeys(key(shorter), key(limit)), 0);
    EXPECT_LT(CompareLogicalSortKeys(key(limit), key(nines)), 0);
    EXPECT_LT(CompareLogicalSortKeys(key(u"a" + shorter + u"b"), key(u"a" + nines + u"a")), 0);
    EXPECT_EQ(CompareLogicalSortKeys(key(u"x000" + nines + u"y"), key(u"x" + nines + u"y")), 0);
}

TEST(LogicalCompare, JoinedKeysCompareLikeTheJoinedText) {
    const std::u16string_view texts[] = {u"a", u"a1", u"a:b", u"", u"A2", u"b", u"10", u"9"};
    for (auto n1 : texts)
        for (auto p1 : texts)
            for (auto n2 : texts)
                for (auto p2 : texts) {
                    const std::u16string j1 = std::u16string(n1) + u":" + std::u16string(p1);
                    const std::u16string j2 = std::u16string(n2) + u":" + std::u16string(p2);
                    ASSERT_EQ(LogicalCompare(TLogicalKey{{n1, p1}, 2}, TLogicalKey{{n2, p2}, 2}),
                              LogicalCompare(j1, j2))
                        << "\"" << std::string(j1.begin(), j1.end()) << "\" vs \""
                        << std::string(j2.begin(), j2.end()) << "\"";
                }
}

TEST(LogicalCompare, IsATotalPreorderOnAMixedSet) {
    // The merge sort tolerates any comparator, but the orders it produces are only meaningful on a
    // consistent one: antisymmetric and transitive over names that mix every rule above.
    const std::u16string_view s[] = {u"",       u"a",     u"A1",     u"a01",    u"a10", u"a2b",
                                     u"a-b",    u"a b",   u"\u00E4", u"b",      u"1",   u"010",
                                     u"9",      u"_",     u"~",      u"\u20AC", u"ss",  u"\u00DF",
                                     u"\u0430", u"x.txt", u"x1.txt", u"x 1.txt"};
    for (auto a : s)
        for (auto b : s) {
            ASSERT_EQ(Sign(LogicalCompare(a, b)), -Sign(LogicalCompare(b, a)));
            for (auto c : s) {
                if (LogicalCompare(a, b) <= 0 && LogicalCompare(b, c) <= 0) {
                    ASSERT_LE(LogicalCompare(a, c), 0);
                }
            }
        }
}

TEST(LogicalCompare, SortKeysOrderLikeTheTexts) {
    const auto key = [](std::u16string_view s) {
        std::u16string k;
        AppendLogicalSortKey(k, s);
        return k;
    };
    for (const auto& c : test::LogicalCases)
        EXPECT_EQ(Sign(CompareLogicalSortKeys(key(c.A), key(c.B))), c.Expected) << c.Label;
    // Random texts over characters where the rules meet: zeros and other digits, case pairs,
    // letters the table ranks apart from their code order, characters past the table, the
    // separator of joined keys, the last code unit.
    const char16_t alphabet[] = {u'0',      u'0',      u'1',      u'2',      u'9',     u'a',      u'A',
                                 u'b',      u'-',      u' ',      u':',      u'.',     u'\u00E4', u'\u00DF',
                                 u'\u20AC', u'\u0430', u'\u4E2D', u'\uFF21', u'\uFFFF'};
    std::mt19937 rng(20261216);
    std::uniform_int_distribution<int> len(0, 7), pick(0, std::size(alphabet) - 1);
    const auto text = [&] {
        std::u16string s(static_cast<std::size_t>(len(rng)), u' ');
        for (char16_t& c : s)
            c = alphabet[pick(rng)];
        return s;
    };
    for (int n = 0; n < 20000; ++n) {
        const std::u16string a = text(), b = text();
        // Texts that share a beginning meet the rules at the difference, not at the first unit.
        const std::u16string shared = text();
        for (const auto& [x, y] : {std::pair{a, b}, std::pair{shared + a, shared + b}})
            ASSERT_EQ(Sign(CompareLogicalSortKeys(key(x), key(y))), Sign(LogicalCompare(x, y)))
                << Utf16ToUtf8(x) << " vs " << Utf16ToUtf8(y);
        const std::u16string c = text(), d = text();
        const TLogicalKey k1{{a, c}, 2}, k2{{b, d}, 2};
        ASSERT_EQ(Sign(CompareLogicalSortKeys(LogicalSortKey(k1), LogicalSortKey(k2))),
                  Sign(LogicalCompare(k1, k2)));
    }
}

} // namespace
} // namespace kw
