// The natural-search transforms: separators collapsed to one blank, accents folded to ASCII.
#include "matching/NaturalSearch.h"

#include <gtest/gtest.h>

namespace kw {
namespace {

using namespace std::string_literals;

// One input and its expected output, shared by both transform tables.
struct TransformCase {
    const char* Label;
    std::u16string In, Expected;
};

TEST(StripSpecialChars, Cases) {
    // Each run of characters that are neither letters nor decimal digits becomes a single blank,
    // leading and trailing runs included; the transform works on UTF-16 code units, so both halves
    // of any surrogate pair, even of a supplementary letter, and combining marks count as
    // separators.
    const TransformCase cases[] = {
        {"dash and dot", u"cute-cat.txt", u"cute cat txt"},
        {"leading run", u"--a", u" a"},
        {"inner run", u"a  b", u"a b"},
        {"trailing run", u"c++", u"c "},
        {"empty", u"", u""},
        {"only separators", u"-_ .", u" "},
        {"digits kept", u"v1.2_3", u"v1 2 3"},
        {"accented and other scripts kept", u"r\u00E9sum\u00E9/\u4E2D\u6587_\u0416",
         u"r\u00E9sum\u00E9 \u4E2D\u6587 \u0416"},
        {"modifier letter and titlecase kept", u"\u02B0\u01C5", u"\u02B0\u01C5"},
        {"arabic-indic digit kept", u"\u0661x", u"\u0661x"},
        {"superscript two is not a decimal digit", u"m\u00B2", u"m "},
        {"controls and nul", u"a\0\tb"s, u"a b"},
        {"no-break and ideographic space", u"a\u00A0\u3000b", u"a b"},
        {"surrogate pair halves are separators", u"a\U0001F600b", u"a b"},
        {"supplementary letter is split too", u"x\U00020000y", u"x y"},
        {"combining accent is a separator", u"e\u0301t\u00E9", u"e t\u00E9"},
    };
    // The "s" literal suffix on the NUL case keeps the embedded \0 inside the string instead of
    // ending it there.
    for (const TransformCase& c : cases) {
        SCOPED_TRACE(c.Label);
        EXPECT_EQ(StripSpecialChars(c.In), c.Expected);
    }
}

TEST(FoldAccents, Cases) {
    // Folding keeps one output unit per input unit: ASCII stays, accented letters fold recursively
    // to their base, a few letters without a decomposition get a fixed ASCII letter, and
    // everything else, surrogate halves and combining marks included, becomes a question mark.
    const TransformCase cases[] = {
        {"resume", u"R\u00E9sum\u00E9", u"Resume"},
        {"empty", u"", u""},
        {"ascii unchanged, controls too", u"a-Z_0 \t~\x7F", u"a-Z_0 \t~\x7F"},
        {"latin-1 letters", u"\u00C0\u00C7\u00D1\u00D6\u00DD\u00E0\u00E7\u00F1\u00F6\u00FD\u00FF",
         u"ACNOYacnoyy"},
        {"latin extended-a", u"\u0100\u010D\u011B\u0150\u0161\u017E", u"AceOsz"},
        {"recursive decomposition", u"\u1EC7\u1E69\u01D5", u"esU"},
        {"letters without decomposition", u"\u00C6\u00E6\u00DF\u00F8\u0111\u0142\u0131", u"Aasodli"},
        {"non-latin scripts become question marks", u"\u0416\u0436 \u4E2D\u6587", u"?? ??"},
        {"symbols and punctuation become question marks", u"\u00A9\u2013\u20AC", u"???"},
        {"combining accent is not dropped", u"e\u0301", u"e?"},
        {"each surrogate half becomes a question mark", u"a\U0001F600b", u"a??b"},
        {"fullwidth letters and digits fold, other compatibility forms do not",
         u"\uFF21\uFF5A\uFF19\uFF0D\uFB01\u2460", u"Az9???"},
    };
    for (const TransformCase& c : cases) {
        SCOPED_TRACE(c.Label);
        EXPECT_EQ(FoldAccents(c.In), c.Expected);
    }
}

TEST(FoldAccents, SameLengthWordsInOtherScriptsFoldAlike) {
    EXPECT_EQ(FoldAccents(u"\u041A\u043E\u0442"), FoldAccents(u"\u0434\u043E\u043C"));
    EXPECT_NE(FoldAccents(u"\u041A\u043E\u0442"), FoldAccents(u"\u0434\u043E\u043C\u0430"));
}

} // namespace
} // namespace kw
