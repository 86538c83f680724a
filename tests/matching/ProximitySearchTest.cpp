// The proximity matcher: word distances between terms, word boundaries, case folding, and a
// seeded comparison with a checker that measures the distances directly.
#include "matching/ProximitySearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "core/CaseFolding.h"

namespace kw {
namespace {

// Converts a UTF-8 literal to UTF-16 through Utf8ToUtf16, so non-ASCII cases such as "Łódź" can be
// written as ordinary source literals.
std::u16string U(const char* s) {
    return Utf8ToUtf16(s);
}

// Builds a term list from literals in order; an empty brace list gives an empty vector, which the
// "no terms" case relies on.
std::vector<std::u16string> List(std::initializer_list<const char*> items) {
    std::vector<std::u16string> r;
    for (const char* s : items)
        r.push_back(U(s));
    return r;
}

// Distance counts the words strictly between the words holding two terms, so a maximum of 1
// accepts "cat big dog" (one between) and rejects "cat big brown dog" (two between); with a
// maximum of 0 only adjacent words pass.
TEST(ProximitySearch, Cases) {
    struct Case {
        const char* Label;
        std::vector<std::u16string> Terms;
        // The "huge distance" row uses 2147483646, one below the int maximum, so any value derived
        // by adding one still fits in an int.
        int MaxDist;
        const char* Text;
        bool Expected;
    } cases[] = {
        {"adjacent", List({"cat", "dog"}), 1, "cat dog", true},
        {"one word between", List({"cat", "dog"}), 1, "cat big dog", true},
        {"two words between", List({"cat", "dog"}), 1, "cat big brown dog", false},
        {"order does not matter", List({"dog", "cat"}), 1, "dog x cat", true},
        {"same word never pairs", List({"cat", "dog"}), 1, "catdog", false},
        {"underscore belongs to the word", List({"cat", "dog"}), 1, "cat_dog", false},
        {"hyphen belongs to the word", List({"cat", "dog"}), 1, "cat-dog", false},
        {"run of blanks is one separator", List({"cat", "dog"}), 1, "cat    dog", true},
        {"line break separates words", List({"cat", "dog"}), 1, "cat\r\ndog", true},
        {"tab separates words", List({"cat", "dog"}), 1, "cat\tbig\tdog", true},
        {"leading and trailing blanks", List({"cat", "dog"}), 1, "  cat dog  ", true},
        {"terms inside words", List({"cat", "dog"}), 1, "concatenate hotdogs", true},
        {"three terms too far", List({"a1", "b2", "c3"}), 1, "a1 b2 zz c3", false},
        {"three terms within two", List({"a1", "b2", "c3"}), 2, "a1 b2 zz c3", true},
        {"distance zero adjacent", List({"cat", "dog"}), 0, "cat dog", true},
        {"distance zero one between", List({"cat", "dog"}), 0, "cat x dog", false},
        {"distance five at limit", List({"cat", "dog"}), 5, "cat 1 2 3 4 5 dog", true},
        {"distance five beyond", List({"cat", "dog"}), 5, "cat 1 2 3 4 5 6 dog", false},
        {"huge distance", List({"cat", "dog"}), 2147483646, "cat 1 2 3 4 5 6 7 8 9 dog", true},
        {"later repeat is close", List({"cat", "dog"}), 1, "cat a b c d cat dog", true},
        {"earlier repeat is close", List({"cat", "dog"}), 1, "cat dog a b c d cat", true},
        {"repeats never close", List({"cat", "dog"}), 1, "cat a b dog c d cat e f dog", false},
        {"only one term repeated", List({"cat", "dog"}), 1, "cat cat cat", false},
        {"duplicate terms are one", List({"cat", "Cat", "dog"}), 1, "cat dog", true},
        {"single term occurs", List({"cat"}), 1, "concatenate", true},
        {"single term absent", List({"cat"}), 1, "dog", false},
        {"empty term is no constraint", List({"", "cat"}), 1, "a cat", true},
        {"no terms", List({}), 1, "cat dog", false},
        {"empty text", List({"cat"}), 1, "", false},
        {"case folded", List({"Cat", "DOG"}), 1, "CAT dOg", true},
        {"non-ascii terms", List({"Łódź", "Zürich"}), 1, "ŁÓDŹ via ZÜRICH", true},
        {"after a wide character", List({"report", "final"}), 1, "★ Report final", true},
        {"low byte collision is verified", List({"š", "b"}), 1, "a b", false},
        {"low byte collision real hit", List({"š", "b"}), 1, "Š b", true},
        {"both colliding terms", List({"a", "š"}), 1, "a š", true},
        {"term spanning words", List({"cute cat", "dog"}), 1, "cute cat dog", true},
        {"term ending in a blank", List({"cat ", "dog"}), 0, "cat dog", true},
        {"overlapping terms", List({"she", "he", "hers"}), 1, "ushers he hers", true},
        {"overlapping terms same word only", List({"she", "hers"}), 1, "ushers", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        // The middle argument is the minimum distance; 0 means adjacent words already qualify.
        TProximitySearch p(c.Terms, 0, c.MaxDist);
        EXPECT_EQ(p.HasMatch(U(c.Text)), c.Expected);
    }
}

// With a minimum of 1 and a maximum of 2, the pair needs one or two words between them: "cat dog"
// has zero and "cat x y z dog" has three, so both fail, and the order of the two terms does not
// matter.
TEST(ProximitySearch, MinimumDistance) {
    TProximitySearch p(List({"cat", "dog"}), 1, 2);
    EXPECT_FALSE(p.HasMatch(u"cat dog"));
    EXPECT_TRUE(p.HasMatch(u"cat x dog"));
    EXPECT_TRUE(p.HasMatch(u"dog x y cat"));
    EXPECT_FALSE(p.HasMatch(u"cat x y z dog"));
    // The nearest earlier "cat" is too close, an older one is in range.
    EXPECT_TRUE(p.HasMatch(u"cat x cat dog"));

    // A minimum of 3 above a maximum of 1 leaves no allowed distance, so text holding both terms
    // still fails.
    TProximitySearch impossible(List({"cat", "dog"}), 3, 1);
    EXPECT_FALSE(impossible.HasMatch(u"cat x y dog"));
}

// One matcher serves several texts; what the first call saw must not let "emu" alone or "dog emu"
// match afterwards. In "dog emu cat" every pair has at most one word between (dog and cat have
// emu), so it matches.
TEST(ProximitySearch, CallsDoNotLeakState) {
    TProximitySearch p(List({"cat", "dog", "emu"}), 0, 1);
    EXPECT_TRUE(p.HasMatch(u"cat dog emu"));
    EXPECT_FALSE(p.HasMatch(u"emu"));
    EXPECT_FALSE(p.HasMatch(u"cat dog"));
    EXPECT_FALSE(p.HasMatch(u"dog emu"));
    EXPECT_TRUE(p.HasMatch(u"dog emu cat"));
}

// More terms than the small pair table holds, and a trie far beyond 16-bit node indices.
TEST(ProximitySearch, LargeTermLists) {
    // The terms w0x to w1099x each occur once, in order and separated by one blank; the w and x
    // around the number stop "w1x" from being found inside "w10x".
    std::vector<std::u16string> terms;
    std::u16string text;
    for (int i = 0; i < 1100; ++i) {
        terms.push_back(Utf8ToUtf16(std::to_string(i)));
        terms.back().insert(terms.back().begin(), u'w');
        terms.back().push_back(u'x');
        text += terms.back() + u" ";
    }
    // The first and last terms have 1098 words between them, which a maximum of 1100 allows; with
    // a maximum of 1 that pair, among many others, is too far apart.
    TProximitySearch far(terms, 0, 1100);
    EXPECT_TRUE(far.HasMatch(text));
    TProximitySearch near(terms, 0, 1);
    EXPECT_FALSE(near.HasMatch(text));

    // A fixed seed makes the 70 terms of 1000 random letters the same on every run; together they
    // give up to 70,000 trie nodes.
    std::mt19937 rng(7);
    std::vector<std::u16string> longTerms;
    for (int i = 0; i < 70; ++i) {
        std::u16string t;
        for (int k = 0; k < 1000; ++k)
            t.push_back(static_cast<char16_t>(u'a' + rng() % 26));
        longTerms.push_back(t);
    }
    std::u16string all;
    for (const std::u16string& t : longTerms)
        all += t + u" ";
    TProximitySearch big(longTerms, 0, 70);
    EXPECT_TRUE(big.HasMatch(all));
    // Cutting 1001 characters removes the last term and its blank (1000 + 1), so that term is
    // absent and the text cannot contain every term.
    EXPECT_FALSE(big.HasMatch(all.substr(0, all.size() - 1001)));
}

// The reference: word numbers of every occurrence, then every pair of terms compared directly.
bool NaiveMatch(const std::vector<std::u16string>& rawTerms, int minDist, int maxDist,
                std::u16string_view s) {
    // Separators are the blank, tab, CR, LF, the no-break space and the ideographic space; hyphen
    // and underscore count as word characters.
    auto isSep = [](char16_t c) {
        return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\u00A0' || c == u'\u3000';
    };
    // wordAt[i] is the 1-based number of the word that position i belongs to; a separator carries
    // the number of the word before it, and leading separators carry 0.
    std::vector<long> wordAt(s.size());
    long word = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A word starts at a non-separator that is first in the text or follows a separator; for
        // example "  cat dog" gives 0,0,1,1,1,1,2,2,2.
        if (!isSep(s[i]) && (i == 0 || isSep(s[i - 1]))) ++word;
        wordAt[i] = word;
    }
    // Terms are lower-cased and deduplicated, and empty ones are dropped, so {"", "cat"} leaves
    // one term and {"cat", "Cat", "dog"} leaves two.
    std::vector<std::u16string> terms;
    for (const std::u16string& t : rawTerms) {
        const std::u16string l = LowerCase(t);
        if (!l.empty() && std::find(terms.begin(), terms.end(), l) == terms.end()) terms.push_back(l);
    }
    // Empty text, or no term left after that filtering, never matches; a list made only of empty
    // terms therefore gives false.
    if (s.empty() || terms.empty()) return false;
    std::vector<std::set<long>> words(terms.size());
    for (std::size_t t = 0; t < terms.size(); ++t)
        for (std::size_t end = terms[t].size(); end <= s.size(); ++end) {
            bool eq = true;
            for (std::size_t k = 0; k < terms[t].size() && eq; ++k)
                eq = LowerCaseTable[s[end - terms[t].size() + k]] == terms[t][k];
            // An occurrence is credited to the word of its last character, so "cute cat" in "cute
            // cat dog" counts as word 2, next to "dog" in word 3.
            if (eq) words[t].insert(wordAt[end - 1]);
        }
    // A lone term only has to occur, because distance applies only to pairs.
    if (terms.size() == 1) return !words[0].empty();
    // Every pair of distinct terms needs some occurrences whose word numbers differ by d, with
    // minDist+1 <= d <= maxDist+1. Both occurrences in one word give d = 0, which never qualifies,
    // and the long cast keeps maxDist+1 from overflowing int.
    for (std::size_t a = 0; a < terms.size(); ++a)
        for (std::size_t b = a + 1; b < terms.size(); ++b) {
            bool near = false;
            for (long wa : words[a])
                for (long wb : words[b]) {
                    const long d = wa > wb ? wa - wb : wb - wa;
                    near = near || (d >= minDist + 1 && d <= static_cast<long>(maxDist) + 1);
                }
            if (!near) return false;
        }
    return true;
}

TEST(ProximitySearch, MatchesNaiveChecker) {
    std::mt19937 rng(20261216);
    // The alphabet mixes cases, accented letters, š/Š and a hyphen, so random words exercise case
    // folding and hyphens that stay inside words.
    const std::u16string alphabet = u"abcAB\u00E9\u00C9\u0161\u0160-";
    const std::u16string separators[] = {u" ", u"  ", u"\t", u"\r\n", u"\u00A0", u"\u3000"};
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    auto randomWord = [&](std::size_t maxLen) {
        std::u16string w;
        for (std::size_t n = 1 + pick(maxLen); n > 0; --n)
            w.push_back(alphabet[pick(alphabet.size())]);
        return w;
    };
    int matches = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::u16string> terms;
        for (std::size_t n = pick(5); n > 0; --n)
            terms.push_back(pick(8) == 0 ? randomWord(2) + u" " + randomWord(2) : randomWord(3));
        // The minimum is nonzero in roughly a quarter of rounds (values 0 to 2); the maximum
        // ranges from 0 to 4.
        const int minDist = pick(4) == 0 ? static_cast<int>(pick(3)) : 0;
        const int maxDist = static_cast<int>(pick(5));
        std::u16string text;
        if (pick(4) == 0) text += u" ";
        for (std::size_t n = pick(30); n > 0; --n) {
            text += randomWord(5);
            text += separators[pick(6)];
        }
        // pop_back removes only the last character, so a trailing "\r\n" becomes "\r" and "  "
        // becomes " "; the text can still end in a separator.
        if (pick(2) == 0 && !text.empty()) text.pop_back();
        const bool expected = NaiveMatch(terms, minDist, maxDist, text);
        matches += expected;
        TProximitySearch p(terms, minDist, maxDist);
        ASSERT_EQ(p.HasMatch(text), expected) << "round " << round << " text '" << Utf16ToUtf8(text)
                                              << "' min " << minDist << " max " << maxDist;
        // A second call on the same matcher must give the same answer, which shows the first call
        // left no state behind.
        ASSERT_EQ(p.HasMatch(text), expected) << "second call, round " << round;
    }
    // Both answers must be well represented for the comparison to mean anything.
    EXPECT_GT(matches, 300);
    EXPECT_LT(matches, 2700);
}

} // namespace
} // namespace kw
