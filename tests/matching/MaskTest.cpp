// File-name masks: wildcard and set semantics, ASCII-only case folding, and the invalid masks.
#include "matching/Mask.h"

#include <gtest/gtest.h>

#include <string>

namespace kw {
namespace {

// A mask matches the whole name: * any run including none, ? exactly one character, [..] a set or
// range, [!..] its complement; only ASCII letters fold case, inside sets too; a dash last in a set
// and a [ inside one are literal, and the 200-letter case holds no b, so no placement of its stars
// can succeed.
TEST(Mask, MatchesTable) {
    struct Case {
        const char* Label;
        std::u16string Mask, Subject;
        bool Expected;
    } cases[] = {
        {"star suffix", u"*.zip", u"archive.zip", true},
        {"star covers nothing", u"*.zip", u".zip", true},
        {"whole string required", u"*.zip", u"archive.zip.bak", false},
        {"question is exactly one", u"report?.doc", u"report1.doc", true},
        {"question is not zero", u"report?.doc", u"report.doc", false},
        {"question is not two", u"report?.doc", u"report12.doc", false},
        {"ascii case folds", u"*.ZIP", u"a.zip", true},
        {"ascii case folds the other way", u"a*", u"Apple", true},
        {"non-ascii letters compare exactly", u"\u00e9*", u"\u00c9mile", false},
        {"non-ascii same case", u"\u00e9*", u"\u00e9mile", true},
        {"set", u"[abc]x", u"bx", true},
        {"set miss", u"[abc]x", u"dx", false},
        {"range", u"file[0-9].txt", u"file7.txt", true},
        {"range miss", u"file[0-9].txt", u"filex.txt", false},
        {"negated set", u"[!0-9]*", u"a1", true},
        {"negated set miss", u"[!0-9]*", u"1a", false},
        {"set folds ascii", u"[a-c]*", u"Bob", true},
        {"negated set folds ascii", u"[!a-c]*", u"Bob", false},
        {"trailing dash is literal", u"[a-]*", u"-x", true},
        {"bracket inside set is literal", u"[[]x", u"[x", true},
        {"star in middle backtracks", u"a*b*c", u"axxbyybzc", true},
        {"star in middle fails cleanly", u"a*b*c", u"axxbyybz", false},
        {"only stars", u"***", u"", true},
        {"empty mask matches empty only", u"", u"", true},
        {"empty mask against text", u"", u"a", false},
        {"many stars against long text", u"*a*a*a*a*a*a*a*a*a*a*b", std::u16string(200, u'a'), false},
        {"thirty stars are allowed", std::u16string(30, u'*'), u"anything", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        // Each case runs through both the TMask object and the MatchesMask shortcut, which must
        // agree.
        EXPECT_EQ(TMask(c.Mask).Matches(c.Subject), c.Expected);
        EXPECT_EQ(MatchesMask(c.Subject, c.Mask), c.Expected);
    }
}

// A set needs at least one member and its closing bracket, a range needs a first character, and a
// mask may hold at most thirty stars wherever they stand.
TEST(Mask, InvalidMasksThrow) {
    struct Case {
        const char* Label;
        std::u16string Mask;
    } cases[] = {
        {"unclosed set", u"[abc"},
        {"unclosed negated set", u"x[!"},
        {"unclosed after open", u"abc["},
        {"empty set", u"[]x"},
        {"empty negated set", u"[!]x"},
        {"range without first character", u"[-z]"},
        {"range without first character after a range", u"[a-c-e]"},
        {"thirty-one stars", std::u16string(31, u'*')},
        {"thirty-one stars spread out", u"a*b*c*d*e*f*g*h*i*j*k*l*m*n*o*p*q*r*s*t*u*v*w*x*y*z*1*2*3*4*5*6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        // Building a TMask from such a mask throws EMaskError, while MatchesMask reports it as no
        // match instead of throwing.
        EXPECT_THROW(TMask{c.Mask}, EMaskError);
        EXPECT_FALSE(MatchesMask(u"abc", c.Mask));
    }
}

} // namespace
} // namespace kw
