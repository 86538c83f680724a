// The case tables and the UTF conversions at the program's edges.
#include "core/CaseFolding.h"

#include <gtest/gtest.h>

namespace kw {
namespace {

// Each row gives one character and its expected entry in both tables, so lower and upper mapping
// are checked together. Some rows map only one way: ÿ has only an upper form (U+0178) and final
// sigma has only an upper form (Σ). Others must map to themselves: ß, CJK, digits and surrogate
// halves.
TEST(CaseTables, SimpleMappings) {
    struct Case {
        const char* Label;
        char16_t In, Lower, Upper;
    } cases[] = {
        {"ascii", u'A', u'a', u'A'},
        {"digit", u'7', u'7', u'7'},
        {"latin1 e acute", u'\u00C9', u'\u00E9', u'\u00C9'},
        {"y diaeresis capital above 255", u'\u00FF', u'\u00FF', u'\u0178'},
        {"sharp s has no simple capital", u'\u00DF', u'\u00DF', u'\u00DF'},
        {"greek sigma", u'\u03A3', u'\u03C3', u'\u03A3'},
        {"final sigma", u'\u03C2', u'\u03C2', u'\u03A3'},
        {"cyrillic", u'\u0416', u'\u0436', u'\u0416'},
        {"dotted capital I", u'\u0130', u'i', u'\u0130'},
        {"cjk has no case", u'\u4E2D', u'\u4E2D', u'\u4E2D'},
        {"high surrogate", u'\xD801', u'\xD801', u'\xD801'},
        {"low surrogate", u'\xDC00', u'\xDC00', u'\xDC00'},
        {"fullwidth A", u'\uFF21', u'\uFF41', u'\uFF21'},
    };
    for (const Case& c : cases) {
        // The loop reports every row from the same source line, so the row's label is attached to
        // any failure to tell the rows apart.
        SCOPED_TRACE(c.Label);
        EXPECT_EQ(LowerCaseTable[c.In], c.Lower);
        EXPECT_EQ(UpperCaseTable[c.In], c.Upper);
    }
}

TEST(CaseTables, EverySurrogateHalfMapsToItself) {
    // The tables are indexed by char16_t, hence the cast; all 2048 values from 0xD800 to 0xDFFF
    // are checked in both tables.
    for (char32_t c = 0xD800; c <= 0xDFFF; ++c) {
        EXPECT_EQ(LowerCaseTable[static_cast<char16_t>(c)], c);
        EXPECT_EQ(UpperCaseTable[static_cast<char16_t>(c)], c);
    }
}

TEST(Utf, RoundTripsAndReplacesInvalidBytes) {
    // U+1F600 takes a surrogate pair in UTF-16 and four bytes in UTF-8, so the round trip covers
    // both multi-unit forms.
    const std::u16string text = u"caf\u00E9 \u4E2D \U0001F600";
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
    // The expectations fix how many U+FFFD replacements are written: one for a truncated lead
    // byte, and one per byte for an overlong form or an encoded surrogate, e.g. three bytes give
    // three replacements.
    EXPECT_EQ(Utf8ToUtf16("a\xC3"), u"a\uFFFD");                   // truncated sequence
    EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");           // overlong
    EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD"); // encoded surrogate
    EXPECT_EQ(Utf16ToUtf8(u"\xD800x"), "\xEF\xBF\xBDx");           // unpaired surrogate
}

} // namespace
} // namespace kw
