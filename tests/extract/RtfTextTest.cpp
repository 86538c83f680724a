// Text of RTF documents: groups and destinations, Unicode and its fallback, code pages, fields,
// and damaged or hostile input.
#include <gtest/gtest.h>

#include "ExtractTestSupport.h"
#include "extract/RtfText.h"

using namespace kw;
using namespace kw::test;

namespace {

// Wraps the string's own bytes in a span, with no limits unless a budget is given.
TExtractText Rtf(const std::string& Bytes, const TExtractBudget& Budget = TExtractBudget::NoLimits()) {
    return RtfTextFromBytes(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size()),
        Budget);
}

} // namespace

// The expected text ends each table cell with a tab and each paragraph with a newline.
TEST(RtfText, DocumentsAsWordProcessorsWriteThem) {
    // Both fixtures come from tools/gen_rtf_fixtures.py: one as a word processor with a font table,
    // styles, a picture, a field and a table writes it, one as a small editor writes Cyrillic.
    struct TCase {
        const char* File;
        const char16_t* Text;
    };
    const TCase cases[] = {
        {"rtf_word.rtf", u"Caf\u00E9 \u201Cquoted\u201D \u2014 price\t12\u20AC\nSee the website here.\n"
                         u"North\tSouth\t\nSecond line\u2019s end\n\n\nA footnote text\n"},
        {"rtf_cyrillic.rtf", u"\u041F\u0440\u0438\u0432\u0435\u0442 world \u017D\u00E1\u010Dek\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const TExtractText r = RtfText(FixturePath(c.File).u16string(), TExtractBudget::NoLimits());
        EXPECT_EQ(r.Status, esOk);
        EXPECT_EQ(r.Text, c.Text);
    }
}

TEST(RtfText, ControlWordsAndDestinations) {
    struct TCase {
        const char* Label;
        std::string Rtf;
        const char16_t* Text;
    };
    const TCase cases[] = {
        {"unicode with one fallback character", R"({\rtf1 a\u8364?b})", u"a\u20ACb"},
        {"negative unicode value", R"({\rtf1 \u-3913?x})", u"\uF0B7x"},
        {"uc2 fallback of a hex byte and a letter", R"({\rtf1\uc2 \u1055\'cfP\u1088 pr.})", u"\u041F\u0440."},
        {"uc0 keeps what follows", R"({\rtf1\uc0 \u1055 P})", u"\u041FP"},
        {"fallback ends with the group", R"({\rtf1 {\u1055}x})", u"\u041Fx"},
        {"ignorable destination", R"({\rtf1 a{\*\generator Word;}b})", u"ab"},
        {"unknown ignorable destination with nested groups", R"({\rtf1 a{\*\x {b}{\y c}}d})", u"ad"},
        {"field instruction dropped, result kept",
         R"({\rtf1 {\field{\*\fldinst { HYPERLINK "http://x" }}{\fldrslt {link text}}}})", u"link text"},
        {"field instruction without the star", R"({\rtf1 {\field{\fldinst PAGE}{\fldrslt 3}}})", u"3"},
        {"picture and object data",
         R"({\rtf1 a{\pict\pngblip 89504e47}{\object{\objdata 0102}{\result b}}c})", u"abc"},
        {"binary data is jumped, braces in it included", "{\\rtf1 a{\\pict\\bin4 }{}\\}b}", u"ab"},
        {"escaped characters", R"({\rtf1 \{a\}\\b\~c\_d\-e})", u"{a}\\b c-de"},
        {"line ends of the file are not text", "{\\rtf1 one\r\ntwo\\\r\nthree}", u"onetwo\nthree"},
        {"control word delimiter", R"({\rtf1\b bold\b0  plain})", u"bold plain"},
        {"numbers that overflow", R"({\rtf1 \u99999999999999999 x\uc99999999999 y})", u"y"},
        {"mac code page", "{\\rtf1\\mac \\'8e}", u"\u00E9"},
        {"font charset beats the document code page",
         "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset238 Arial CE;}}\\f1 \\'e8\\f0 "
         "\\'e8}",
         u"\u010D\u00E8"},
        {"header kept apart from the body", R"({\rtf1 {\header head}body})", u"\nhead\nbody"},
    };
    // In the \bin4 case the four bytes after the delimiting space, }{}\, are skipped unread, so
    // the next brace closes the picture group; \~ gives a space, \_ a hyphen and \- nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        const TExtractText r = Rtf(c.Rtf);
        // \'8e is read in the Mac code page as é; \'e8 under the font with \fcharset238 is read in
        // the Central European code page as č, under font 0 in 1252 as è.
        EXPECT_EQ(r.Text, c.Text);
        // Every case here, the overflowing numbers included, is expected to finish as esOk.
        EXPECT_EQ(r.Status, esOk);
    }
}

TEST(RtfText, DamagedAndHostileInput) {
    struct TCase {
        const char* Label;
        std::string Rtf;
        const char16_t* Text;
        TExtractStatus Status;
    };
    // A cut keeps the text read before it and reports esDamaged, while anything after the outer
    // group closes is ignored with esOk; the deepest groups lose their x but a and b around them
    // are kept.
    const TCase cases[] = {
        {"not rtf", "plain text", u"", esNotThisFormat},
        {"empty", "", u"", esNotThisFormat},
        {"cut in the middle", "{\\rtf1 kept text{\\b more", u"kept textmore", esDamaged},
        {"cut inside a control word", "{\\rtf1 a\\pa", u"a", esDamaged},
        {"cut after a backslash", "{\\rtf1 a\\", u"a", esDamaged},
        {"cut inside a hex byte", "{\\rtf1 a\\'e", u"ae", esDamaged},
        {"binary longer than the file", "{\\rtf1 a\\bin999999 xyz}", u"a", esDamaged},
        {"text after the document ends", "{\\rtf1 in}out", u"in", esOk},
        {"too many closing braces", "{\\rtf1 a}}}b", u"a", esOk},
        {"nesting far too deep",
         "{\\rtf1 a" + std::string(100000, '{') + "x" + std::string(100000, '}') + "b}", u"ab", esDamaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        const TExtractText r = Rtf(c.Rtf);
        EXPECT_EQ(r.Text, c.Text);
        EXPECT_EQ(r.Status, c.Status);
    }
    // Every cut before the last brace of a real document returns as damaged, with no more text
    // than the whole one.
    const std::string whole = ReadFile(FixturePath("rtf_word.rtf"));
    // Length of the full text, the most any cut may return.
    const size_t all = Rtf(whole).Text.size();
    // Every prefix ends before the last brace closes the document, so none may finish as esOk; the
    // empty prefix is not RTF at all.
    for (size_t len = 0; len < whole.rfind('}'); ++len) {
        const TExtractText r = Rtf(whole.substr(0, len));
        EXPECT_LE(r.Text.size(), all);
        EXPECT_NE(r.Status, esOk) << len;
    }
}

TEST(RtfText, BudgetEndsTheRead) {
    // The document is complete, so the budget is the only reason for a status other than esOk.
    std::string big = "{\\rtf1 ";
    for (int i = 0; i < 20000; ++i)
        big += "word\\par ";
    big += "}";
    EXPECT_EQ(Rtf(big, StoppedBudget()).Status, esStopped);
    // A stopped budget leaves no partial text.
    EXPECT_TRUE(Rtf(big, StoppedBudget()).Text.empty());

    // The stop token is never signalled, so only the time limit can end this read.
    static const TStopToken never;
    TSearchLimits limits = TExtractBudget::NoLimits().Limits();
    limits.MaxSecondsPerFile = 1;
    TManualClock clock;
    const TExtractBudget budget(never, limits, clock, clock.TickCount());
    // The clock moves past the one-second limit before the read starts, so the budget ends it with
    // esTimeLimit rather than esStopped.
    clock.Advance(2000);
    const TExtractText r = Rtf(big, budget);
    EXPECT_EQ(r.Status, esTimeLimit);
}
