// Pairs on which the portable logical comparison and the shell's StrCmpLogicalW must agree. The
// native tests check the portable one against them, the Windows tests in tests/platform check
// StrCmpLogicalW itself, so a difference shows on whichever side moved.
#pragma once

#include <string_view>

namespace kw::test {

// One pair checked in both directions: the tests expect the sign of the comparison of A with B to
// equal Expected, and the sign of B with A to be its negation, so each row also fixes the reverse
// order.
struct TLogicalCase {
    // Printed beside a failing assertion to name the row; never compared.
    const char* Label;
    // Views into string literals with static storage, which lets the table be constexpr without
    // owning any text; an empty view stands for the empty text.
    std::u16string_view A, B;
    // Only -1, 0 and 1 occur, so the tests reduce each result to its sign before comparing.
    int Expected; // sign
};

// The header can be included by several test files without duplicate definitions because the table
// is inline. Rows run from plain letters through digit runs and punctuation ranks to accented
// letters and scripts beyond Latin. Each expectation holds for the text comparison and for the
// sort keys built from the same texts.
inline constexpr TLogicalCase LogicalCases[] = {
    {"equal", u"abc", u"abc", 0},
    {"both empty", u"", u"", 0},
    {"empty first", u"", u"a", -1},
    {"prefix first", u"ab", u"abc", -1},
    {"case ignored", u"Readme", u"README", 0},
    {"letters", u"apple", u"Banana", -1},
    {"capital later letter", u"B", u"a", 1},
    {"numbers by value", u"2", u"10", -1},
    {"numbers inside names", u"file2.txt", u"file10.txt", -1},
    {"number before case", u"File9", u"file10", -1},
    {"leading zeros equal", u"01", u"1", 0},
    {"leading zeros go on", u"a01b", u"a1b", 0},
    {"after equal numbers", u"a1a", u"a01b", -1},
    {"run of zeros", u"track 007", u"Track 7", 0},
    {"nine digits", u"2147483647", u"999", 1},
    {"versions", u"v1.10", u"v1.9", 1},
    {"parenthesised counters", u"report (2).txt", u"report (10).txt", -1},
    {"number ends the text", u"a", u"a1", -1},
    {"digit before letter", u"1", u"a", -1},
    {"digit before punctuation", u"1", u"!", -1},
    {"digit before blank", u"x1.txt", u"x 1.txt", -1},
    {"blank before dot", u"x 1.txt", u"x.txt", -1},
    {"digit before dot", u"x1.txt", u"x.txt", -1},
    {"punctuation before letters", u"!", u"a", -1},
    {"underscore before letters", u"_a", u"a", -1},
    {"brace before letters", u"{", u"a", -1},
    {"tilde before letters", u"~x", u"ax", -1},
    {"hyphen before letters", u"co-op", u"coop", -1},
    {"hyphen before blank", u"a-b", u"a b", -1},
    {"apostrophe before hyphen", u"a'b", u"a-b", -1},
    {"dot before underscore", u"a.b", u"a_b", -1},
    {"backslash after blank", u"C:\\a\\b", u"C:\\a b", 1},
    {"hive names", u"HKEY_LOCAL_MACHINE\\A", u"HKEY_CURRENT_USER\\B", 1},
    {"colon before letters", u"a:b", u"ab", -1},
    {"euro after dollar", u"\u20AC", u"$", 1},
    {"euro before letters", u"\u20AC", u"a", -1},
    {"umlaut after its letter", u"\u00E4", u"a", 1},
    {"umlaut before next letter", u"\u00E4", u"b", -1},
    {"umlaut case", u"\u00C4rger", u"\u00E4rger", 0},
    {"acute after its letter", u"\u00E9t\u00E9", u"ete", 1},
    {"acute before next letter", u"\u00E9", u"f", -1},
    {"sharp s after ss", u"\u00DF", u"ss", 1},
    {"sharp s before t", u"\u00DF", u"t", -1},
    {"cyrillic after latin", u"\u0430", u"z", 1},
    {"cyrillic case", u"\u0410\u0411", u"\u0430\u0431", 0},
    {"cjk after cyrillic", u"\u4E2D", u"\u044F", 1},
};

} // namespace kw::test
