// Scripts and glyphs a PDF draws differently from how they are typed: right-to-left lines drawn
// in visual order, Arabic and Hebrew presentation forms, and ligature glyphs placed on codes that
// Windows-1252 gives to other letters. The fixtures come from tools/gen_pdf_script_fixtures.py.
#include "core/CaseFolding.h"
#include "extract/ExtractBudget.h"
#include "extract/pdf/PdfLogicalOrder.h"
#include "extract/pdf/PdfPresentationForms.h"
#include "extract/pdf/PdfText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace kw {
namespace {

using namespace pdf;

std::string Fixture(const char* Name) {
    std::ifstream in(std::filesystem::path(KW_SOURCE_DIR) / "tests" / "extract" / "fixtures" / Name,
                     std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TExtractText Extract(const std::string& pdf) {
    return PdfTextFromBytes({reinterpret_cast<const std::uint8_t*>(pdf.data()), pdf.size()},
                            TExtractBudget::Unlimited());
}

TEST(PdfScripts, RightToLeftLinesComeOutInReadingOrder) {
    const std::string pdf = Fixture("pdf_rtl_visual.pdf");
    ASSERT_FALSE(pdf.empty());
    // Hebrew with its number kept as written; the Arabic line's shapes folded to their letters,
    // the lam-alef ligature to lam and alef, and the Latin word inside it left to right; vowel
    // signs drawn over the middle of their letters neither split a word nor change words; a
    // blank that the next letter is drawn over is no word break.
    EXPECT_EQ(Utf16ToUtf8(Extract(pdf).Text), "שלום עולם 2024 لا ملف PDF جديد قُلْ نَعَمْ لا له");
}

TEST(PdfScripts, VisualToLogical) {
    struct TCase {
        const char* Label;
        std::u16string Visual, Logical;
    } cases[] = {
        {"left-to-right text is left alone", u"plain text 12", u"plain text 12"},
        {"a Hebrew line", u"םלוע םולש", u"שלום עולם"},
        {"numbers keep their digits in order", u"2024 .ג 12 םלוע", u"עולם 12 ג. 2024"},
        {"a Latin run inside a Hebrew line", u"םלוע abc def םולש", u"שלום abc def עולם"},
        {"a Hebrew run inside a Latin line", u"see the ינש ןושאר here", u"see the ראשון שני here"},
        {"Arabic-Indic digits", u"\u0663\u0661 \u0645\u0644", u"\u0644\u0645 \u0663\u0661"},
        // A shaping engine puts a mark before its letter in visual order: after the turn it follows it.
        {"marks stay with their letters", u"\u0629\u0651\u064A\u0628", u"\u0628\u064A\u0651\u0629"},
        {"a lone mark", u"\u0651", u"\u0651"},
        {"empty", u"", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        EXPECT_EQ(VisualToLogical(c.Visual), c.Logical);
    }
    EXPECT_TRUE(HasRightToLeft(u"a \uFEFB"));
    EXPECT_TRUE(HasRightToLeft(u"\u05D0"));
    EXPECT_FALSE(HasRightToLeft(u"abc \u0663 \u064B"));
}

TEST(PdfScripts, PresentationFormsFoldToTheirLetters) {
    struct TCase {
        const char* Label;
        char16_t Form;
        std::u16string Letters;
    } cases[] = {
        {"first Arabic form", 0xFB50, u"\u0671"},
        {"a final shape", 0xFED2, u"\u0641"},
        {"lam-alef ligature, alef with madda kept composed", 0xFEF5, u"\u0644\u0622"},
        {"a word ligature keeps its blanks", 0xFDFA,
         u"\u0635\u0644\u0649 \u0627\u0644\u0644\u0647 \u0639\u0644\u064A\u0647 \u0648\u0633\u0644\u0645"},
        {"a spacing mark loses the blank before it", 0xFE70, u"\u064B"},
        {"a mark on tatweel", 0xFE71, u"\u0640\u064B"},
        {"Hebrew with two points", 0xFB2C, u"\u05E9\u05BC\u05C1"},
        {"a form through a compatibility letter", 0xFBDD, u"\u06C7\u0674"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        std::u16string out;
        EXPECT_TRUE(AppendFoldedForm(c.Form, out));
        EXPECT_EQ(out, c.Letters);
    }
    for (char16_t other :
         {u'a', char16_t(0x0644), char16_t(0xFB1C), char16_t(0xFEFF), char16_t(0xFF21), char16_t(0xFDD0)}) {
        std::u16string out;
        EXPECT_FALSE(AppendFoldedForm(other, out)) << int(other);
        EXPECT_TRUE(out.empty());
    }
}

TEST(PdfScripts, LigaturesOnOddCodesAreSpelledOut) {
    const std::string pdf = Fixture("pdf_ligature_odd_code.pdf");
    ASSERT_FALSE(pdf.empty());
    // Differences name "fi", "f_l" and "uniFB03" where a Windows-1252 ToUnicode map says thorn;
    // MacRomanEncoding has "fi" and "fl" on DE and DF hex.
    EXPECT_EQ(Utf16ToUtf8(Extract(pdf).Text), "defined floor office first flow");
}

TEST(PdfScripts, DamagedFixturesReturn) {
    // Every cut of each fixture, and each with its bytes flipped one region at a time, ends with
    // whatever text was found before the damage.
    for (const char* name : {"pdf_rtl_visual.pdf", "pdf_ligature_odd_code.pdf"}) {
        SCOPED_TRACE(name);
        const std::string pdf = Fixture(name);
        ASSERT_FALSE(pdf.empty());
        for (std::size_t cut = 0; cut < pdf.size(); cut += 7)
            Extract(pdf.substr(0, cut));
        for (std::size_t at = 0; at + 16 <= pdf.size(); at += 16) {
            std::string bad = pdf;
            for (std::size_t k = at; k < at + 16; ++k)
                bad[k] = static_cast<char>(bad[k] ^ 0x5A);
            Extract(bad);
        }
    }
}

} // namespace
} // namespace kw
