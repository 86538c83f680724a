// The quick pass that QueryText takes over long texts: the answers where folding, accents and
// separator runs could hide a term from a naive look, and a seeded differential test of QueryText
// against Query over random texts and requests.
#include "matching/SearchEngine.h"

#include "MatchKindPrint.h"
#include "core/CaseFolding.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace kw {
namespace {

using TList = std::vector<std::u16string>;

// One row of the table: the positive and negative terms, whether they combine by OR, the text, the
// kind that both engines must return, then the strip, accent and proximity switches, which default
// to off and zero so that short rows can leave them out.
struct TCase {
    const char* Label;
    TList Pos, Neg;
    bool Or;
    std::u16string Text;
    TMatchKind Expected;
    bool Strip = false, Accents = false;
    int Proximity = 0;
};

// Each row goes through both engines. The plain engine's Query checks that the expected kind is
// right, and the default engine's QueryText checks that the quick pass reaches the same answer. In
// "term in the last, partial block", the hit ZQ comes after sixteen other units, so the pass must
// still look at a tail shorter than those sixteen.
TEST(TextPrefilter, AnswersWhereAPlainLookWouldMissTheTerm) {
    const TCase cases[] = {
        {"Kelvin sign folds to k", {u"kelvin"}, {}, true, u"xx \u212Aelvin", Match_Search},
        {"accented capital with accents ignored",
         {u"cafe"},
         {},
         true,
         u"le CAF\u00C9 ",
         Match_Search,
         false,
         true},
        {"accent kept without the switch", {u"cafe"}, {}, true, u"le CAF\u00C9 ", Match_None},
        {"separator run inside the term", {u"cat dog"}, {}, true, u"cat-_-\t\n..dog", Match_Search, true},
        {"separator run at the term's start", {u" report"}, {}, true, u"x--report", Match_Search, true},
        {"no separator before the term", {u" report"}, {}, true, u"xreport", Match_None, true},
        {"separator run at the text's start", {u" report"}, {}, true, u"--report", Match_Search, true},
        {"term made of a separator run", {u"c-d"}, {}, true, u"c d", Match_Search, true},
        {"term at the very start", {u"alpha"}, {}, true, u"ALPHA and more", Match_Search},
        {"term at the very end", {u"omega"}, {}, true, u"and more OMEGA", Match_Search},
        {"term in the last, partial block", {u"zq"}, {}, true, u"0123456789abcdefZQ", Match_Search},
        {"term cut by the text's end", {u"omegas"}, {}, true, u"and more omega", Match_None},
        {"term behind a high unit", {u"report"}, {}, true, u"\u2605\U0001F600report", Match_Search},
        {"AND: the term looked for is absent", {u"alpha", u"quartz"}, {}, false, u"alpha beta", Match_None},
        {"AND: every term present", {u"alpha", u"quartz"}, {}, false, u"quartz, alpha", Match_Search},
        {"ignore term only", {}, {u"draft"}, true, u"a DRAFT", Match_Ignore},
        {"ignore term after the hit", {u"alpha"}, {u"draft"}, true, u"alpha draft", Match_Ignore},
        {"proximity too far", {u"cat", u"dog"}, {}, false, u"cat big brown dog", Match_None, false, false, 1},
        {"proximity near", {u"cat", u"dog"}, {}, false, u"cat big dog", Match_Search, false, false, 1},
        {"more terms than quick compares",
         {u"q1", u"w2", u"e3", u"r4", u"t5", u"y6", u"u7", u"i8", u"o9"},
         {},
         true,
         u"nothing but o9",
         Match_Search},
    };
    // The rows share one loop, so the trace label is what tells a failing row apart in the output.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Label);
        // The options are built by position: OR, proximity, strip separators, ignore accents, and
        // a fifth flag (printed as lemma in the differential test), which is kept off here.
        const TMatchOptions options{c.Or, c.Proximity, c.Strip, c.Accents, false};
        TSearchEngine fast(c.Pos, c.Neg, options);
        // The engine built with tmPlain has no quick pass (see the next test), so its Query serves
        // as the reference.
        TSearchEngine plain(c.Pos, c.Neg, options, tmPlain);
        EXPECT_EQ(plain.Query(c.Text), c.Expected);
        EXPECT_EQ(fast.QueryText(c.Text), c.Expected);
    }
}

// The rows show the pass being dropped by tmPlain, a wildcard term, a slash-delimited negative
// term, or the fifth option flag. Negative words, proximity, separator stripping and accent
// folding each keep it.
TEST(TextPrefilter, TakenOnlyWhereTheTermsBoundWhatCanMatch) {
    const TMatchOptions plainWords{true, 0, false, false, false};
    EXPECT_TRUE(TSearchEngine({u"report"}, {u"draft"}, plainWords).HasTextPrefilter());
    EXPECT_TRUE(
        TSearchEngine({u"report"}, {}, TMatchOptions{false, 2, true, true, false}).HasTextPrefilter());
    EXPECT_FALSE(TSearchEngine({u"report"}, {}, plainWords, tmPlain).HasTextPrefilter());
    EXPECT_FALSE(TSearchEngine({u"report", u"*.txt"}, {}, plainWords).HasTextPrefilter());
    EXPECT_FALSE(TSearchEngine({u"report"}, {u"/dr.ft/"}, plainWords).HasTextPrefilter());
    EXPECT_FALSE(
        TSearchEngine({u"running"}, {}, TMatchOptions{true, 0, false, false, true}).HasTextPrefilter());
    // A term of separators only could be any of thousands of characters.
    EXPECT_FALSE(TSearchEngine({u"--"}, {}, TMatchOptions{true, 0, true, false, false}).HasTextPrefilter());
}

// Characters chosen where folding is tricky: both cases, accented letters with and without an
// ASCII base, letters whose lower case is ASCII, separators of several kinds, surrogates.
const std::u16string kAlphabet = std::u16string(u"abcdekKsSiIoOzZ  \t\n-_.,'01\u00E9\u00C9\u00E0\u00DF\u212A"
                                                u"\u0130\u017F\u00A0\u2605\u0416\u0436\U0001F600\uFFFF") +
                                 char16_t(0xDC00) + char16_t(0xD800);

// Each unit is drawn on its own from kAlphabet. That alphabet holds lone surrogates and the two
// halves of a pair, so texts often contain split or unpaired surrogates as well as whole pairs.
std::u16string RandomText(std::mt19937& rng, std::size_t n) {
    std::u16string s;
    for (std::size_t i = 0; i < n; ++i)
        s.push_back(kAlphabet[rng() % kAlphabet.size()]);
    return s;
}

// A term taken from the text (so that hits happen), sometimes changed in case or one character,
// or made up.
std::u16string RandomTerm(std::mt19937& rng, const std::u16string& text) {
    // A quarter of the time, or whenever the text is shorter than 8 units, the term is 1 to 4
    // random units, which usually does not occur in the text.
    if (rng() % 4 == 0 || text.size() < 8) return RandomText(rng, 1 + rng() % 4);
    const std::size_t len = 1 + rng() % 6;
    // The length is 1 to 6 and the text has at least 8 units, so the modulus text.size() - len is
    // at least 2 and never zero.
    std::u16string t = text.substr(rng() % (text.size() - len), len);
    // A third of the time, ASCII lower-case letters are shifted up by 32 to upper case, so a hit
    // then depends on case folding. Every other unit is left as it was.
    if (rng() % 3 == 0)
        for (char16_t& c : t)
            if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    // A quarter of the time, one unit is overwritten with any alphabet character, which can make
    // the term absent or split a surrogate pair.
    if (rng() % 4 == 0) t[rng() % t.size()] = kAlphabet[rng() % kAlphabet.size()];
    return t;
}

// Bytes that the engine passes over undecoded hold no term once decoded.
TEST(TextPrefilter, BytesPassedOverHoldNoTerm) {
    // The fixed seed makes every round repeatable, and the trace names the round and its bytes.
    std::mt19937 rng(4711);
    // Whole multi-byte sequences are mixed with lone bytes such as 0xFF and a bare lead byte, so
    // the concatenated input is often malformed UTF-8.
    const std::vector<std::string> parts = {
        "kelvin", "KELVIN", "\xE2\x84\xAA", "caf\xC3\xA9", "CAF\xC3\x89",      "x",
        "-",      " ",      "\xFF",         "\xC3",        "\xF0\x9F\x98\x80", "s\xC3\x9F"};
    const std::vector<std::u16string> terms = {u"kelvin", u"cafe", u"caf\u00E9", u"lvi", u"\u00DF", u"x-x"};
    int passed = 0;
    for (int round = 0; round < 1000; ++round) {
        std::string bytes;
        for (int i = 0, n = int(rng() % 10); i < n; ++i)
            bytes += parts[rng() % parts.size()];
        const TMatchOptions options{true, 0, rng() % 2 == 0, rng() % 2 == 0, false};
        const TList term = {terms[rng() % terms.size()]};
        TSearchEngine fast(term, {}, options);
        TSearchEngine plain(term, {}, options, tmPlain);
        SCOPED_TRACE(::testing::Message() << "round " << round << ": " << bytes);
        // A true answer means the quick pass cannot rule the bytes out, so there is nothing to
        // check. Only a false answer obliges the plain engine, given the decoded text, to find no
        // term.
        if (fast.TextMayMatch(bytes, true)) continue;
        ++passed;
        ASSERT_EQ(plain.Query(Utf8ToUtf16(bytes)), Match_None);
    }
    // This proves the assertion was really reached in a good share of the 1000 rounds.
    EXPECT_GT(passed, 100);
}

TEST(TextPrefilter, DifferentialAgainstQuery) {
    std::mt19937 rng(20261217);
    // These terms are not plain words: a wildcard, a single-character pattern, two slash-delimited
    // patterns, and two words. They are added in about an eighth of rounds, so engines without the
    // quick pass are compared too.
    const TList extras = {u"*.txt", u"a?c", u"/k.s/", u"/^ab/", u"running", u"mice"};
    int prefiltered = 0, decided = 0;
    for (int round = 0; round < 3000; ++round) {
        // A third of the texts are 0 to 11 units long. The rest are 20 to 319 units.
        const std::u16string text = RandomText(rng, rng() % 3 == 0 ? rng() % 12 : 20 + rng() % 300);
        // Terms drawn from this source can come from the 200 random units in front, which are not
        // in the text, so misses happen as well as hits.
        const std::u16string source = RandomText(rng, 200) + text;
        TList pos, neg;
        // There are zero to nine positive terms. Negative terms appear in a quarter of rounds, one
        // or two of them.
        const std::size_t posCount = rng() % 10, negCount = rng() % 4 == 0 ? 1 + rng() % 2 : 0;
        for (std::size_t i = 0; i < posCount; ++i)
            pos.push_back(RandomTerm(rng, rng() % 2 ? text : source));
        for (std::size_t i = 0; i < negCount; ++i)
            neg.push_back(RandomTerm(rng, source));
        if (rng() % 8 == 0) (rng() % 2 ? pos : neg).push_back(extras[rng() % extras.size()]);
        // OR is on half the time. Proximity is 0 in four rounds of five and otherwise 0 to 2.
        // Stripping and accent folding are each on a third of the time, and the last flag a tenth
        // of the time.
        const TMatchOptions options{rng() % 2 == 0, rng() % 5 == 0 ? int(rng() % 3) : 0, rng() % 3 == 0,
                                    rng() % 3 == 0, rng() % 10 == 0};
        TSearchEngine fast(pos, neg, options);
        TSearchEngine plain(pos, neg, options, tmPlain);
        const TMatchKind expected = plain.Query(text);
        const TMatchKind got = fast.QueryText(text);
        // Only the options and the lengths of the positive terms are printed, and the loop stops
        // at the first difference, so one failure does not bury the log.
        if (got != expected) {
            std::string terms;
            for (const auto& t : pos)
                terms += " +" + std::to_string(t.size());
            ADD_FAILURE() << "round " << round << " or=" << options.LogicOR
                          << " prox=" << options.ProximitySearch << " strip=" << options.IgnoreSpecialChars
                          << " accents=" << options.IgnoreAccents << " lemma=" << options.Lemmatize << terms
                          << ": " << KindName(got) << " instead of " << KindName(expected);
            break;
        }
        // Rounds with the quick pass are counted, and among them the rounds where the reference
        // found something other than Match_None.
        prefiltered += fast.HasTextPrefilter();
        decided += fast.HasTextPrefilter() && expected != Match_None;
    }
    // The comparison means something only when the quick pass ran, and not only on texts it
    // could pass over.
    EXPECT_GT(prefiltered, 1000);
    EXPECT_GT(decided, 200);
}

} // namespace
} // namespace kw
