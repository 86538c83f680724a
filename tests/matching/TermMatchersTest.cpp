// The multi-term matchers: the contract cases through both machines, the cases where folding
// and shared link slots used to go wrong, a term list beyond 65,535 automaton nodes, and a
// seeded differential test of both machines against a naive reference.
#include "matching/TermMatchers.h"

#include "MatchKindPrint.h"
#include "core/CaseFolding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace kw {
namespace {

using TList = std::vector<std::u16string>;

// The contract written as plainly as possible.
TMatchKind NaiveMatch(const TList& pos, const TList& neg, bool orMode, std::u16string_view str) {
    if (str.empty()) return Match_None;
    const std::u16string s = LowerCase(str);
    auto has = [&](const std::u16string& t) { return s.find(LowerCase(t)) != std::u16string::npos; };
    for (const auto& t : neg)
        if (has(t)) return Match_Ignore;
    if (pos.empty()) return Match_None;
    if (orMode || pos.empty()) {
        for (const auto& t : pos)
            if (has(t)) return Match_Search;
        return Match_None;
    }
    for (const auto& t : pos)
        if (!has(t)) return Match_None;
    return Match_Search;
}

struct TMachines {
    TQuickPosSearch Small;
    TSearchStateMachine Automaton;
    TMachines(const TList& pos, const TList& neg, bool orMode)
        : Small(pos, neg, orMode), Automaton(pos, neg, orMode) {}
};

TEST(StringSearch, ContractCasesThroughBothMachines) {
    struct Case {
        const char* Label;
        TList Pos, Neg;
        bool Or;
        std::u16string Str;
        TMatchKind Expected;
    } cases[] = {
        {"empty string", {u"cat"}, {}, true, u"", Match_None},
        {"or one of two", {u"cat", u"dog"}, {}, true, u"my dog.txt", Match_Search},
        {"and needs both", {u"cat", u"dog"}, {}, false, u"cat.txt", Match_None},
        {"and with both", {u"cat", u"dog"}, {}, false, u"cat-dog.txt", Match_Search},
        {"and overlapping terms", {u"cat", u"cats"}, {}, false, u"cats.txt", Match_Search},
        {"ignore longer term wins", {u"cat"}, {u"cats"}, true, u"cats.txt", Match_Ignore},
        {"ignore longer term absent", {u"cat"}, {u"cats"}, true, u"cat.txt", Match_Search},
        {"ignore after a hit", {u"cat"}, {u"old"}, true, u"cat old.txt", Match_Ignore},
        {"ignore before a hit", {u"cat"}, {u"old"}, true, u"old cat.txt", Match_Ignore},
        {"suffix term inside longer term", {u"she", u"he"}, {}, false, u"she.txt", Match_Search},
        {"inner term", {u"abcd", u"bc"}, {}, false, u"abcd", Match_Search},
        {"latin-1 case", {u"Z\u00fcrich"}, {}, true, u"Z\u00dcRICH.doc", Match_Search},
        {"latin extended lower",
         {u"\u0141\u00f3d\u017a"},
         {},
         true,
         u"\u0142\u00f3d\u017a.txt",
         Match_Search},
        {"latin extended upper",
         {u"\u0141\u00f3d\u017a"},
         {},
         true,
         u"\u0141\u00d3D\u0179.txt",
         Match_Search},
        {"shared low byte is not a hit", {u"a", u"x\u0161y"}, {}, true, u"\u0161.txt", Match_None},
        {"shared low byte both present", {u"a", u"\u0161"}, {}, false, u"\u0161a", Match_Search},
        {"shared low byte only one present", {u"a", u"\u0161"}, {}, false, u"\u0161\u0161", Match_None},
        {"capital l-stroke next to capital a", {u"ab", u"\u0142x"}, {}, false, u"AB \u0141X", Match_Search},
        {"wide character before the term", {u"Report"}, {}, true, u"\u2605 my report.txt", Match_Search},
        {"same text in both lists", {u"cat"}, {u"cat"}, true, u"a cat", Match_Ignore},
        {"and with only ignore terms, hit", {}, {u"tmp"}, false, u"x.tmp", Match_Ignore},
        {"and with only ignore terms, none", {}, {u"tmp"}, false, u"x.txt", Match_None},
        {"first letter outside latin-1 in other case",
         {u"\u00e9mile"},
         {},
         true,
         u"\u00c9mile.txt",
         Match_Search},
        {"greek final sigma folds as itself", {u"\u03c3"}, {}, true, u"\u03c2", Match_None},
        {"kelvin sign folds to k", {u"kb"}, {}, true, u"\u212aB", Match_Search},
        {"y diaeresis capital", {u"\u00ffx"}, {}, true, u"\u0178X", Match_Search},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        TMachines m(c.Pos, c.Neg, c.Or);
        EXPECT_EQ(NaiveMatch(c.Pos, c.Neg, c.Or, c.Str), c.Expected);
        EXPECT_EQ(m.Small.Match(c.Str), c.Expected) << "small matcher";
        EXPECT_EQ(m.Automaton.Match(c.Str), c.Expected) << "automaton";
    }
}

// 'émile' found 'Émile' with eight terms but not with seven; the choice of matcher must never
// change an answer.
TEST(StringSearch, SevenAndEightTermsGiveTheSameAnswer) {
    TList seven = {u"\u00e9mile", u"b1", u"b2", u"b3", u"b4", u"b5", u"b6"};
    TList eight = seven;
    eight.push_back(u"b7");
    const std::u16string strings[] = {u"\u00c9mile.txt", u"\u00c9MILE", u"\u00e9mile", u"emile",
                                      u"\u00c9mil"};
    for (const auto& s : strings) {
        SCOPED_TRACE(Utf16ToUtf8(s));
        TStringSearchEngine small(seven, {}, true), big(eight, {}, true);
        EXPECT_EQ(small.HasMatch(s), big.HasMatch(s));
        EXPECT_EQ(small.HasMatch(s), NaiveMatch(seven, {}, true, s));
    }
}

TEST(StringSearch, MatchStrNamesTheTermFound) {
    TMachines m({u"Cat", u"dog"}, {u"Old"}, true);
    EXPECT_EQ(m.Small.Match(u"a DOG"), Match_Search);
    EXPECT_EQ(m.Small.MatchStr(), u"dog");
    EXPECT_EQ(m.Automaton.Match(u"an OLD cat"), Match_Ignore);
    EXPECT_EQ(m.Automaton.MatchStr(), u"old");
}

// 16-bit node and table indices wrapped past 65,535; the last terms inserted landed on nodes that
// could not be addressed.
TEST(StringSearch, AutomatonBeyondSixteenBitNodeIndices) {
    std::mt19937 rng(1234);
    TList terms;
    for (int i = 0; i < 9000; ++i) {
        std::u16string t;
        for (int k = 0; k < 10; ++k)
            t.push_back(static_cast<char16_t>(u'a' + rng() % 26));
        terms.push_back(t);
    }
    TSearchStateMachine or_(terms, {}, true);
    ASSERT_GT(or_.NodeCount(), 70000u);
    for (std::size_t i : {std::size_t{0}, std::size_t{4500}, terms.size() - 2, terms.size() - 1}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(or_.Match(u"x " + UpperCase(terms[i]) + u" y"), Match_Search);
        EXPECT_EQ(or_.MatchStr(), terms[i]);
    }
    EXPECT_EQ(or_.Match(u"0123456789 no letters here 0123456789"), Match_None);
    for (int trial = 0; trial < 200; ++trial) {
        std::u16string s;
        for (int k = 0; k < 30; ++k)
            s.push_back(static_cast<char16_t>(u'a' + rng() % 26));
        ASSERT_EQ(or_.Match(s), NaiveMatch(terms, {}, true, s)) << Utf16ToUtf8(s);
    }

    // The same list as ignore terms, with two search terms in AND mode.
    TSearchStateMachine and_({u"start", u"end"}, terms, false);
    EXPECT_EQ(and_.Match(u"start-end"), Match_Search);
    EXPECT_EQ(and_.Match(u"start " + terms.back() + u" end"), Match_Ignore);
    EXPECT_EQ(and_.Match(u"start 0000 end"), Match_Search);
}

// ---- differential test ------------------------------------------------------------------------

// Letters of several scripts in both cases, characters that share a low byte with ASCII letters
// (a/š, A/Ł, x/Ÿ), characters whose lower case lies in another slot (Kelvin sign, dotted İ),
// CJK, digits and separators.
const std::u16string Pool = u"abcxyzABCXYZ019 .-_"
                            u"\u00e9\u00c9\u00fc\u00dc\u00df\u00ff\u00b5"
                            u"\u0161\u0160\u0142\u0141\u0151\u0150\u017e\u0178"
                            u"\u03c3\u03a3\u03c2\u03b1\u0391"
                            u"\u4e2d\u6587\u212a\u0130\u2605";

class TRandom {
public:
    explicit TRandom(std::uint32_t seed) : FRng(seed) {}
    // Modulo of the raw engine rather than a distribution, so every library draws the same values.
    std::uint32_t Below(std::uint32_t n) { return FRng() % n; }
    char16_t PoolChar() { return Pool[Below(static_cast<std::uint32_t>(Pool.size()))]; }
    std::u16string Text(std::uint32_t minLen, std::uint32_t maxLen) {
        std::u16string s;
        const std::uint32_t n = minLen + Below(maxLen - minLen + 1);
        for (std::uint32_t i = 0; i < n; ++i)
            s.push_back(PoolChar());
        return s;
    }
    // A term as it might appear in a name: any case, sometimes one character swapped for one that
    // shares its low byte.
    std::u16string Disguise(const std::u16string& t) {
        std::u16string s;
        for (char16_t c : t) {
            switch (Below(4)) {
            case 0:
                s.push_back(UpperCaseTable[c]);
                break;
            case 1:
                s.push_back(LowerCaseTable[c]);
                break;
            default:
                s.push_back(c);
                break;
            }
        }
        if (!s.empty() && Below(6) == 0) {
            const std::size_t at = Below(static_cast<std::uint32_t>(s.size()));
            s[at] = static_cast<char16_t>(s[at] ^ 0x100);
        }
        return s;
    }

private:
    std::mt19937 FRng;
};

TEST(StringSearch, DifferentialAgainstNaiveReference) {
    TRandom rnd(20261216);
    for (int round = 0; round < 1500; ++round) {
        const std::uint32_t total = 1 + rnd.Below(50);
        TList pos, neg;
        for (std::uint32_t i = 0; i < total; ++i) {
            std::u16string t = rnd.Text(1, 5);
            (rnd.Below(4) == 0 ? neg : pos).push_back(std::move(t));
        }
        const bool orMode = rnd.Below(2) == 0;
        TMachines m(pos, neg, orMode);
        TStringSearchEngine facade(pos, neg, orMode);
        for (int k = 0; k < 25; ++k) {
            std::u16string s;
            switch (rnd.Below(3)) {
            case 0:
                s = rnd.Text(0, 24);
                break;
            case 1: {
                // Several disguised terms glued with random text: most strings then hit something.
                const TList& from = (rnd.Below(3) == 0 && !neg.empty()) || pos.empty() ? neg : pos;
                for (std::uint32_t j = 1 + rnd.Below(4); j > 0; --j)
                    s += rnd.Text(0, 3) +
                         rnd.Disguise(from[rnd.Below(static_cast<std::uint32_t>(from.size()))]);
                break;
            }
            default:
                // Every search term, so that AND mode is exercised, plus maybe an ignore term.
                for (const auto& t : pos)
                    s += rnd.Disguise(t) + rnd.Text(0, 2);
                if (!neg.empty() && rnd.Below(3) == 0)
                    s += rnd.Disguise(neg[rnd.Below(static_cast<std::uint32_t>(neg.size()))]);
                break;
            }
            const TMatchKind expected = NaiveMatch(pos, neg, orMode, s);
            const TMatchKind automaton = m.Automaton.Match(s);
            const TMatchKind facadeKind = facade.HasMatch(s);
            // The small matcher is only chosen for up to seven terms but must be right for any number.
            const bool ok = automaton == expected && facadeKind == expected && m.Small.Match(s) == expected;
            if (!ok) {
                std::string terms;
                for (const auto& t : pos)
                    terms += " +" + Utf16ToUtf8(t);
                for (const auto& t : neg)
                    terms += " -" + Utf16ToUtf8(t);
                FAIL() << "round " << round << (orMode ? " OR" : " AND") << terms << "\nstring '"
                       << Utf16ToUtf8(s) << "' expected " << KindName(expected) << ", automaton "
                       << KindName(automaton) << ", small " << KindName(m.Small.Match(s)) << ", facade "
                       << KindName(facadeKind);
            }
            if (expected != Match_None) {
                // The reported term is one that really occurs.
                const std::u16string found(m.Automaton.MatchStr());
                ASSERT_NE(LowerCase(s).find(found), std::u16string::npos);
            }
        }
    }
}

} // namespace
} // namespace kw
