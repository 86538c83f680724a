// Markup to text: tag stripping, element text, entity decoding and the fallbacks between them.
#include <gtest/gtest.h>

#include "core/CaseFolding.h"
#include "extract/ZipDocuments.h"

using namespace kw;

// Each row maps one input to its exact stripped text, with no budget limits. The short rows pin
// the edges: a one-character input comes back empty, two characters come back whole, and text
// after a tag that never closes is dropped.
TEST(Markup, StripTags) {
    struct TCase {
        const char* Label;
        const char16_t* In;
        const char16_t* Out;
    };
    const TCase cases[] = {
        {"last character is kept", u"<p>x</p>abcd", u"x abcd"},
        {"Word runs join, paragraphs, tabs and breaks separate, field instructions vanish",
         u"<w:body>\n <w:p><w:r><w:t>Fea</w:t></w:r><w:bookmarkStart w:id=\"0\"/><w:r><w:rPr><w:b/></w:rPr>"
         u"<w:t>tures</w:t></w:r></w:p><w:p><w:r><w:t>tab</w:t><w:tab/><w:t xml:space=\"preserve\">and </w:t>"
         u"</w:r><w:r><w:instrText> HYPERLINK </w:instrText></w:r><w:r><w:t>link</w:t><w:br/><w:t>x</w:t>"
         u"</w:r></w:p>\n</w:body>",
         u"Features tab and link x"},
        {"OpenDocument spans join, paragraphs, headings, tabs and spaces separate",
         u"<text:h>Head</text:h><text:p>Fea<text:span text:style-name=\"T1\">tu</text:span>res x<text:s/>y"
         u"<text:tab/>z<text:bookmark text:name=\"b\"/>z<text:line-break/>w</text:p>",
         u"Head Features x y zz w"},
        {"inline HTML elements join, block elements separate",
         u"<p>Fea<b>tu</b><I>res</I> and<br/>more</p><div>x</div><p>a <em>b</em></p><td>c</td><td>d</td>",
         u"Features and more x a b c d"},
        {"character references", u"<p>&#233;t&#xE9; &#x1F600; &#0; &#xD800; &#12 &#;</p>",
         u"\u00E9t\u00E9 \U0001F600 &#0; &#xD800; &#12 &#;"},
        {"white space collapses", u"<p>  a \t\r\n  b  </p>", u"a b"},
        {"entities decoded once", u"<p>Fish &amp; Chips &amp;lt;3</p>", u"Fish & Chips &lt;3"},
        {"lone < is text", u"a < b", u"a < b"},
        {"< at the very end is text", u"ab<", u"ab<"},
        {"> after a blank does not end the tag", u"<a href='x' >text", u""},
        {"declaration", u"<?xml version=\"1.0\"?><r>body</r>", u"body"},
        {"single character", u"x", u""},
        {"two characters", u"xy", u"xy"},
        {"unterminated tag", u"text<unterminated", u"text"},
    };
    // The label goes into the failure trace, so a broken row can be found inside the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        EXPECT_EQ(StripTags(c.In, TExtractBudget::NoLimits()), c.Out);
    }
}

// Entities are decoded in a single pass. So "&amp;lt;" ends as "&lt;". In "&am&amp;p;", the "&am"
// is no entity and stays, "&amp;" becomes "&", and "p;" stays, giving "&am&p;". Runs of tabs, line
// ends and blanks shrink to one space. The control byte 0x01 and the blanks at both ends vanish.
TEST(Markup, DecodeAndCollapse) {
    EXPECT_EQ(DecodeAndCollapse(u"Fish &amp; Chips &amp;lt;3"), u"Fish & Chips &lt;3");
    EXPECT_EQ(DecodeAndCollapse(u"&lt;&gt;&quot;&apos;&#233;"), u"<>\"'\u00E9");
    EXPECT_EQ(DecodeAndCollapse(u"\t a \r\n\r\n b \x01"), u"a b");
    EXPECT_EQ(DecodeAndCollapse(u"&am&amp;p;"), u"&am&p;");
    EXPECT_EQ(DecodeAndCollapse(u""), u"");
}

// Text inside the known element markers is joined with single blanks and its entities decoded.
// Markup with no known marker yields nothing, and an element that never closes still gives its
// text to the end.
TEST(Markup, ElementText) {
    EXPECT_EQ(ElementText(u"<text:p>one</text:p><text:span a=\"1\">two &amp; three</text:span>",
                          TExtractBudget::NoLimits()),
              u"one two & three");
    EXPECT_EQ(
        ElementText(u"<w:t>Hello</w:t><w:t xml:space=\"preserve\"> world </w:t>", TExtractBudget::NoLimits()),
        u"Hello world");
    EXPECT_EQ(ElementText(u"<p>no known marker</p>", TExtractBudget::NoLimits()), u"");
    EXPECT_EQ(ElementText(u"<w:t>unterminated", TExtractBudget::NoLimits()), u"unterminated");
}

// The length rule in numbers: "<p>x</p>abc" strips to "x abc", five characters, and is kept.
// "<p>x</p>a" strips to "x a", three characters, so the raw markup comes back instead. A blank
// before ">" hides the tag's text from stripping, and element text supplies it.
TEST(Markup, MarkupToTextFallsBackToElementTextThenToTheMarkup) {
    struct TCase {
        const char* Label;
        const char16_t* In;
        const char16_t* Out;
    };
    const TCase cases[] = {
        {"stripped text", u"<p>plenty of text</p>", u"plenty of text"},
        {"five characters are enough now that the last one counts", u"<p>x</p>abc", u"x abc"},
        {"too short: the markup itself", u"<p>x</p>a", u"<p>x</p>a"},
        {"head is dropped",
         u"<!DOCTYPE html><HTML><head><title>Title text</title></head><BODY>Body text</BODY>", u"Body text"},
        {"tags with blanks before > hide text; element text steps in", u"<w:t >Hidden words</w:t >",
         u"Hidden words"},
        {"text that begins with an escaped < is kept",
         u"<text:p>&lt;title&gt;</text:p><text:p>Agenda</text:p>", u"<title> Agenda"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        EXPECT_EQ(MarkupToText(c.In, TExtractBudget::NoLimits()), c.Out);
    }
}

// Twenty thousand copies of "<a>word</a><" put a lone "<" before each next tag, 240,000 characters
// in all. The only requirement is that the call returns with some text.
TEST(Markup, LongInputReturns) {
    std::u16string s;
    for (int i = 0; i < 20000; ++i)
        s += u"<a>word</a><";
    const std::u16string r = MarkupToText(s, TExtractBudget::NoLimits());
    EXPECT_FALSE(r.empty());
}
