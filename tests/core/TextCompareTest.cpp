// The case-insensitive text utilities: positions, trimming, prefix/suffix tests, and the fast
// substring search checked against a plain reference on random text.
#include "core/TextCompare.h"
#include "core/CaseFolding.h"

#include <gtest/gtest.h>

#include <random>

namespace kw {
namespace {

using namespace std::string_literals;

// Every occurrence (overlapping) of sub in s, as 0-based offsets, by lower-casing both sides.
std::vector<std::size_t> NaiveHits(std::u16string_view sub, std::u16string_view s) {
    // Reference search: lower-cases both sides and uses std::u16string::find, restarting one past
    // each hit so overlaps are kept. For example "aa" in "aaa" gives offsets 0 and 1. An empty
    // pattern yields no hits.
    std::vector<std::size_t> hits;
    if (sub.empty()) return hits;
    const std::u16string ls = LowerCase(s);
    const std::u16string lsub = LowerCase(sub);
    for (std::size_t p = ls.find(lsub); p != std::u16string::npos; p = ls.find(lsub, p + 1))
        hits.push_back(p);
    return hits;
}

// Start is 1-based, and values below 1 act as 1. Skip is the number of hits at or after start to
// pass over, with negatives treated as 0. The result is 1-based, or 0 when there is no hit.
// Example: "ab" in "abab" with skip 1 has hits {0,2}; the first is passed over and 3 is returned.
std::ptrdiff_t NaivePos(std::u16string_view sub, std::u16string_view s, std::ptrdiff_t start,
                        std::ptrdiff_t skip) {
    const std::size_t from = start < 1 ? 0 : static_cast<std::size_t>(start - 1);
    std::ptrdiff_t left = skip < 0 ? 0 : skip;
    for (std::size_t h : NaiveHits(sub, s))
        if (h >= from && left-- == 0) return static_cast<std::ptrdiff_t>(h + 1);
    return 0;
}

// Same rules as NaivePos, counting from the last hit backwards. Example: "a" in "banana", start 5,
// skip 1 has hits {1,3,5} and from is 4. Offset 5 is skipped and offset 3 lies before start, so
// the result is 0.
std::ptrdiff_t NaiveLastPos(std::u16string_view sub, std::u16string_view s, std::ptrdiff_t start,
                            std::ptrdiff_t skip) {
    const std::size_t from = start < 1 ? 0 : static_cast<std::size_t>(start - 1);
    std::ptrdiff_t left = skip < 0 ? 0 : skip;
    const std::vector<std::size_t> hits = NaiveHits(sub, s);
    for (auto it = hits.rbegin(); it != hits.rend(); ++it)
        if (*it >= from && left-- == 0) return static_cast<std::ptrdiff_t>(*it + 1);
    return 0;
}

// The first hit at or after start whose distance from start is below count. A count of 0 or less
// finds nothing. Example: "b" in "aaab" with start 3 and count 2 gives from 2 and hit 3, so
// 3-2=1<2 and the result is 4; with count 1 the result is 0.
std::ptrdiff_t NaiveWithin(std::u16string_view sub, std::u16string_view s, std::ptrdiff_t count,
                           std::ptrdiff_t start) {
    const std::size_t from = start < 1 ? 0 : static_cast<std::size_t>(start - 1);
    for (std::size_t h : NaiveHits(sub, s))
        if (h >= from && count > 0 && h - from < static_cast<std::size_t>(count))
            return static_cast<std::ptrdiff_t>(h + 1);
    return 0;
}

// Shared by the PosText and LastPosText tables; Expected is 1-based, with 0 for no hit.
struct PosCase {
    const char* Label;
    std::u16string Sub, S;
    std::ptrdiff_t Start, Skip, Expected;
};

TEST(PosText, Cases) {
    const PosCase cases[] = {
        {"accented upper pattern in lower text", u"\u00C9T\u00C9", u"l'\u00E9t\u00E9", 1, 0, 3},
        {"empty text", u"x", u"", 1, 0, 0},
        {"empty pattern", u"", u"abc", 1, 0, 0},
        {"second of two", u"ab", u"abab", 1, 1, 3},
        {"third of two", u"ab", u"abab", 1, 2, 0},
        {"overlapping second", u"aa", u"aaa", 1, 1, 2},
        {"overlapping with table", u"aaaaaa", u"aaaaaaa", 1, 1, 2},
        {"start below one", u"b", u"abc", -5, 0, 2},
        {"start past the hit", u"ab", u"abab", 2, 0, 3},
        {"start past the end", u"a", u"aaa", 4, 0, 0},
        {"whole text equal", u"HeLLo", u"hello", 1, 0, 1},
        {"whole text equal, skip 1", u"hello", u"hello", 1, 1, 0},
        {"whole text differs", u"hellp", u"hello", 1, 0, 0},
        {"pattern longer than text", u"hello!", u"hello", 1, 0, 0},
        {"one char, no case", u".", u"a.b.c", 1, 1, 4},
        {"one char, cased", u"B", u"abAB", 1, 1, 4},
        {"one char, last position", u"z", u"abcZ", 1, 0, 4},
        {"sharp s found by its capital", u"\u00DF", u"\u1E9E", 1, 0, 1},
        {"sharp s inside text", u"\u00DF", u"x\u1E9Ex", 1, 0, 2},
        {"table: plain hit", u"needle", u"haystack with a NEEDLE in it", 1, 0, 17},
        {"table: jump must not pass a hit", u"abcabd", u"abcabcabd", 1, 0, 4},
        {"table: pattern with char >= 256", u"caf\u00E9\u0153s", u"xxCAF\u00C9\u0152Sxx", 1, 0, 3},
        {"table: subject char >= 256 at mismatch", u"report", u"rep\u4E2Drreport", 1, 0, 6},
        {"table: subject char >= 256 whose lower is ascii", u"kelvin", u"xx\u212AELVIN", 1, 0, 3},
        {"table: dotted capital I lowers to i", u"finder", u"xF\u0130NDER", 1, 0, 2},
        {"surrogate pair pattern", u"\U0001F600x", u"a\U0001F600X", 1, 0, 2},
        {"lone low surrogate", u"\xDC00", u"\U0001F600\xDC00", 1, 0, 3},
        {"low half found inside a pair", u"\xDE00", u"\U0001F600", 1, 0, 2},
        {"skip larger than text", u"a", u"aaa", 1, 1000, 0},
    };
    // Each case is checked against both PosText and the reference. This also vets NaivePos before
    // the randomized test relies on it.
    for (const PosCase& c : cases) {
        SCOPED_TRACE(c.Label);
        EXPECT_EQ(PosText(c.Sub, c.S, c.Start, c.Skip), c.Expected);
        EXPECT_EQ(NaivePos(c.Sub, c.S, c.Start, c.Skip), c.Expected) << "reference disagrees";
    }
}

// The six skips walk through the five hits and then one past them; the hit at 44 overlaps the one
// at 39 by sharing its 't'.
TEST(PosText, SkipTablePatternAbove255MatchesWithoutTable) {
    // The same text and pattern once with "l" (skip table in use) and once with U+0142 in its
    // place (no table) must give the same positions; the text also has characters above 255 at
    // mismatches of the table path.
    const std::u16string ascii = u"tabletabLe TABLET tablEx\u4E2Dtable\u0416tablet tabletablet";
    std::u16string high = ascii;
    for (char16_t& c : high)
        if (c == u'l' || c == u'L') c = c == u'l' ? u'\u0142' : u'\u0141';
    const std::ptrdiff_t expected[] = {1, 12, 32, 39, 44, 0};
    for (std::ptrdiff_t skip = 0; skip < 6; ++skip) {
        SCOPED_TRACE(skip);
        EXPECT_EQ(PosText(u"tablet", ascii, 1, skip), expected[skip]);
        EXPECT_EQ(PosText(u"tab\u0141et", high, 1, skip), expected[skip]);
        EXPECT_EQ(NaivePos(u"tablet", ascii, 1, skip), expected[skip]) << "reference disagrees";
    }
}

TEST(LastPosText, Cases) {
    const PosCase cases[] = {
        {"last a of banana", u"a", u"banana", 1, 0, 6},
        {"second last a", u"a", u"banana", 1, 1, 4},
        {"not before start", u"a", u"banana", 5, 1, 0},
        {"longer pattern, overlapping", u"ana", u"bANAna", 1, 0, 4},
        {"longer pattern, skip one", u"ana", u"banana", 1, 1, 2},
        {"start exactly at last hit", u"ana", u"banana", 4, 0, 4},
        {"start after last fit", u"ana", u"banana", 5, 0, 0},
        {"empty pattern", u"", u"banana", 1, 0, 0},
        {"empty text", u"a", u"", 1, 0, 0},
        {"pattern longer than text", u"bananas", u"banana", 1, 0, 0},
    };
    for (const PosCase& c : cases) {
        SCOPED_TRACE(c.Label);
        EXPECT_EQ(LastPosText(c.Sub, c.S, c.Start, c.Skip), c.Expected);
    }
}

TEST(PosTextWithin, Cases) {
    struct Case {
        const char* Label;
        std::u16string Sub, S;
        std::ptrdiff_t Count, Start, Expected;
    } cases[] = {
        {"pdf object reference", u" 7 ", u"/F1 7 0 R", 16, 2, 4},
        {"hit at the last allowed position", u"b", u"aaab", 2, 3, 4},
        {"hit one past the allowed positions", u"b", u"aaab", 1, 3, 0},
        {"hit before start", u"a", u"abbb", 5, 2, 0},
        {"zero count", u"a", u"a", 0, 1, 0},
        {"count beyond the text", u"B", u"aab", 1000, 1, 3},
        {"start past the end", u"a", u"aaa", 5, 9, 0},
        {"empty pattern", u"", u"aaa", 5, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        EXPECT_EQ(PosTextWithin(c.Sub, c.S, c.Count, c.Start), c.Expected);
    }
}

TEST(TextSearch, RandomizedAgainstReference) {
    // Small alphabets make hits, overlaps and near-misses frequent; the mix of cases, Latin-1 and
    // characters above 255 exercises both the table path and the plain path.
    const std::u16string alphabet = u"abAB\u00E9\u00C9\u0142\u0141\u4E2D \xD83D\xDE00";
    // A fixed seed makes any failure repeat on the next run.
    std::mt19937 rng(20261216);
    auto randomText = [&](std::size_t maxLen, std::size_t letters) {
        std::uniform_int_distribution<std::size_t> len(0, maxLen);
        std::uniform_int_distribution<std::size_t> pick(0, letters - 1);
        std::u16string r(len(rng), u' ');
        for (char16_t& c : r)
            c = alphabet[pick(rng)];
        return r;
    };
    for (int i = 0; i < 20000; ++i) {
        // The 4-letter texts use only "abAB", the 6-letter ones add é and É, and the rest draw
        // from all 12 units.
        const std::size_t letters = (i % 3 == 0) ? 4 : (i % 3 == 1) ? 6 : alphabet.size();
        const std::u16string s = randomText(40, letters);
        // Patterns may have length 0, which also exercises the empty-pattern rule of every
        // function.
        const std::u16string sub = randomText(i % 2 ? 3 : 8, letters);
        // Start runs from -1 to 42 and texts are at most 40 units, so starts below 1 and past the
        // end both occur.
        std::uniform_int_distribution<std::ptrdiff_t> startDist(-1, 42), skipDist(0, 3), countDist(0, 12);
        const std::ptrdiff_t start = startDist(rng), skip = skipDist(rng), count = countDist(rng);
        const std::string trace = Utf16ToUtf8(sub) + " | " + Utf16ToUtf8(s) + " | start " +
                                  std::to_string(start) + " skip " + std::to_string(skip);
        SCOPED_TRACE(trace);
        // ASSERT ends the test at the first mismatch, so the trace shows one failing input instead
        // of thousands.
        ASSERT_EQ(PosText(sub, s, start, skip), NaivePos(sub, s, start, skip));
        ASSERT_EQ(LastPosText(sub, s, start, skip), NaiveLastPos(sub, s, start, skip));
        ASSERT_EQ(PosTextWithin(sub, s, count, start), NaiveWithin(sub, s, count, start));
        ASSERT_EQ(ContainsText(sub, s, start), NaivePos(sub, s, start, 0) != 0);
    }
}

// SameText is checked both ways round. StartsText and EndsText take the affix first, and an empty
// affix never matches.
TEST(CompareText, Cases) {
    struct Case {
        const char* Label;
        std::u16string A, B;
        bool Same, AStartsB, AEndsB;
    } cases[] = {
        {"equal ignoring case", u"Hello.TXT", u"hello.txt", true, true, true},
        {"both empty", u"", u"", true, false, false},
        {"empty affix never matches", u"", u"abc", false, false, false},
        {"prefix", u"HEL", u"hello", false, true, false},
        {"suffix", u".Txt", u"a.txt", false, false, true},
        {"affix longer than text", u"hello!", u"hello", false, false, false},
        {"differs only in the middle", u"abXde", u"abYde", false, false, false},
        {"differs only at the start", u"xbcde", u"abcde", false, false, false},
        {"latin-1 and beyond", u"\u00C9T\u00C9\u0416", u"\u00E9t\u00E9\u0436", true, true, true},
        {"sharp s and its capital", u"\u1E9E", u"\u00DF", true, true, true},
        {"surrogate halves compared as they are", u"\U0001F600", u"\U0001F601", false, false, false},
        {"low half as suffix of a pair", u"\xDE00", u"\U0001F600", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        EXPECT_EQ(SameText(c.A, c.B), c.Same);
        EXPECT_EQ(SameText(c.B, c.A), c.Same);
        EXPECT_EQ(StartsText(c.A, c.B), c.AStartsB);
        EXPECT_EQ(EndsText(c.A, c.B), c.AEndsB);
    }
}

// The list holds an empty element. SameTextAny matches it against empty text, but StartsTextAny
// and ContainsAny ignore it. The list comes second for SameTextAny and first for the other three.
TEST(CompareText, ListVariants) {
    const std::vector<std::u16string> list = {u"", u"DOC", u".Txt"};
    const std::vector<std::u16string> empty;
    EXPECT_TRUE(SameTextAny(u"doc", list));
    EXPECT_TRUE(SameTextAny(u"", list));
    EXPECT_FALSE(SameTextAny(u"docx", list));
    EXPECT_FALSE(SameTextAny(u"doc", empty));
    EXPECT_TRUE(StartsTextAny(list, u"document"));
    EXPECT_FALSE(StartsTextAny(list, u"readme")) << "the empty element must not match";
    EXPECT_TRUE(EndsTextAny(list, u"README.TXT"));
    EXPECT_FALSE(EndsTextAny(list, u"readme.md"));
    EXPECT_TRUE(ContainsAny(list, u"my.txt.bak"));
    EXPECT_FALSE(ContainsAny(list, u"notes.md")) << "the empty element must not match";
    EXPECT_FALSE(ContainsAny(empty, u"anything"));
}

TEST(ContainsText, StartPosition) {
    // Start is 1-based: "ab" sits at position 3, so a start of 3 finds it, a start of 4 misses it,
    // and 0 searches from the beginning.
    EXPECT_TRUE(ContainsText(u"AB", u"xxab", 3));
    EXPECT_FALSE(ContainsText(u"AB", u"xxab", 4));
    EXPECT_TRUE(ContainsText(u"AB", u"abxx", 0));
    EXPECT_FALSE(ContainsText(u"", u"abxx"));
}

// N counts leading characters to change; 0, a negative N or an N past the end change the whole
// string.
TEST(CaseN, Cases) {
    struct Case {
        const char* Label;
        std::u16string In;
        std::ptrdiff_t N;
        std::u16string Lower, Upper;
    } cases[] = {
        {"first two", u"ABcd", 2, u"abcd", u"ABcd"},
        {"first two of lower text", u"abCD", 2, u"abCD", u"ABCD"},
        {"zero means all", u"AbCd", 0, u"abcd", u"ABCD"},
        {"negative means all", u"AbCd", -3, u"abcd", u"ABCD"},
        {"past the end means all", u"AbCd", 99, u"abcd", u"ABCD"},
        {"empty", u"", 2, u"", u""},
        {"beyond latin-1", u"\u0416\u0416", 1, u"\u0436\u0416", u"\u0416\u0416"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        EXPECT_EQ(LowerCaseN(c.In, c.N), c.Lower);
        EXPECT_EQ(UpperCaseN(c.In, c.N), c.Upper);
    }
}

TEST(CountCharText, Cases) {
    // The search ignores case, so 'A' counts all three a's; a surrogate half is counted as a
    // single code unit.
    EXPECT_EQ(CountCharText(u'A', u"banana"), 3);
    EXPECT_EQ(CountCharText(u'\\', u"c:\\a\\b\\"), 3);
    EXPECT_EQ(CountCharText(u'\u00C9', u"\u00E9t\u00C9"), 2);
    EXPECT_EQ(CountCharText(u'x', u""), 0);
    EXPECT_EQ(CountCharText(u'\xD83D', u"\U0001F600\U0001F601"), 2);
}

// Leading and trailing white space and control characters, NUL included, are removed before the
// case change; the zero width space is kept.
TEST(Trim, Cases) {
    struct Case {
        const char* Label;
        std::u16string In, Lower, Upper;
    } cases[] = {
        {"blanks, word and tab", u"  Hello\t", u"hello", u"HELLO"},
        {"only white space", u" \t ", u"", u""},
        {"empty", u"", u"", u""},
        {"inner blanks kept", u" a B ", u"a b", u"A B"},
        {"controls and nul", u"\x01\0x\x1F"s, u"x", u"X"},
        {"nel and no-break space", u"\u0085\u00A0\u00DCber\u00A0", u"\u00FCber", u"\u00DCBER"},
        {"unicode separators", u"\u3000\u2028x\u2003\u2029\u202F", u"x", u"X"},
        {"zero width space is not white space", u"\u200Bx", u"\u200Bx", u"\u200BX"},
        {"surrogate halves kept", u" \xD83D\xDE00 ", u"\xD83D\xDE00", u"\xD83D\xDE00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        EXPECT_EQ(TrimLower(c.In), c.Lower);
        EXPECT_EQ(TrimUpper(c.In), c.Upper);
    }
}

} // namespace
} // namespace kw
