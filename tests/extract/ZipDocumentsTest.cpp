// Text of .docx, .odt and .epub files and the entry list of .zip archives.
#include <gtest/gtest.h>

#include "ExtractTestSupport.h"
#include "core/CaseFolding.h"
#include "core/SearchTypes.h"
#include "extract/ZipDocuments.h"

using namespace kw;
using namespace kw::test;
namespace fs = std::filesystem;

namespace {

// "Hello" is split across two runs, as Word writes a word with one letter formatted differently.
const char* DocxXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document><w:body><w:p><w:r><w:t>Hel</w:t>"
    "</w:r><w:proofErr w:type=\"spellStart\"/><w:r><w:rPr><w:b/></w:rPr><w:t>lo</w:t></w:r></w:p>"
    "<w:p><w:r><w:t>world</w:t></w:r></w:p></w:body></w:document>";

// Builds META-INF/container.xml naming opf as the package path, so each epub case can point the
// reader at a different package location.
std::string Container(const std::string& opf) {
    return "<?xml version=\"1.0\"?><container><rootfiles><rootfile full-path=\"" + opf +
           "\" media-type=\"application/oebps-package+xml\"/></rootfiles></container>";
}

// Wraps text in a minimal XHTML page with a head title; the expected texts hold only the
// paragraph, so the title "t" must not appear in the result.
std::string Chapter(const std::string& text) {
    return "<?xml version=\"1.0\"?><html "
           "xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title></head><body>"
           "<p>" +
           text + "</p></body></html>";
}

// Encodes each UTF-16 code unit low byte first, so U+FEFF becomes the bytes FF FE and U+00E9
// becomes E9 00.
std::string Utf16Le(std::u16string_view s) {
    std::string r;
    for (char16_t c : s) {
        r += static_cast<char>(c & 0xFF);
        r += static_cast<char>(c >> 8);
    }
    return r;
}

} // namespace

// Each file is written under its own name in one temp folder and passed to both DocxText and
// OdtText with the same expected text, so the two entry points must agree on every package here,
// including the .ods, .odp and .OTG files and the inputs that must give nothing.
TEST(ZipDocuments, OfficeDocuments) {
    TTempFolder tmp;
    struct TCase {
        const char* Label;
        const char* File;
        std::string Zip;
        const char16_t* Text;
    };
    // The docx part splits "Hello" across two runs with a proofing mark between them; runs join
    // without a space while paragraphs join with one, giving "Hello world". The spreadsheet row
    // repeated 1048570 times holds one empty cell and adds nothing, and the first slide's notes
    // come before the second slide. A .zip name gives empty text even with a valid document part.
    const TCase cases[] = {
        {"docx", "a.docx", BuildZip({{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", DocxXml}}),
         u"Hello world"},
        {"odt", "a.odt",
         BuildZip({{"mimetype", "application/vnd.oasis.opendocument.text", false},
                   {"content.xml", "<office:text><text:p>Open document text</text:p></office:text>"}}),
         u"Open document text"},
        {"upper-case extension and part name", "B.DOCX", BuildZip({{"WORD/DOCUMENT.XML", DocxXml}}),
         u"Hello world"},
        {"backslash part name", "c.docx", BuildZip({{"word\\document.xml", DocxXml}}), u"Hello world"},
        {"part with UTF-16 mark", "d.docx",
         BuildZip({{"word/document.xml", Utf16Le(u"\uFEFF<p>\u00E9t\u00E9 \u0141\u00F3d\u017A</p>")}}),
         u"\u00E9t\u00E9 \u0141\u00F3d\u017A"},
        {"spreadsheet cells in order", "a.ods",
         BuildZip(
             {{"content.xml",
               "<office:spreadsheet><table:table table:name=\"Sheet1\"><table:table-row><table:table-cell "
               "office:value-type=\"float\" office:value=\"42\"><text:p>42</text:p></table:table-cell>"
               "<table:table-cell><text:p>Pears</text:p></table:table-cell></table:table-row>"
               "<table:table-row table:number-rows-repeated=\"1048570\"><table:table-cell/></table:table-row>"
               "</table:table></office:spreadsheet>"}}),
         u"42 Pears"},
        {"presentation slides with their notes", "a.odp",
         BuildZip(
             {{"content.xml",
               "<draw:page draw:name=\"p1\"><draw:frame><draw:text-box><text:p>Slide one</text:p>"
               "</draw:text-box></draw:frame><presentation:notes><draw:frame><draw:text-box><text:p>Speaker "
               "note</text:p></draw:text-box></draw:frame></presentation:notes></"
               "draw:page><draw:page><draw:frame>"
               "<draw:text-box><text:p>Slide two</text:p></draw:text-box></draw:frame></draw:page>"}}),
         u"Slide one Speaker note Slide two"},
        {"drawing template", "a.OTG",
         BuildZip(
             {{"content.xml", "<draw:page><draw:custom-shape><text:p>Shape label</text:p></draw:custom-shape>"
                              "</draw:page>"}}),
         u"Shape label"},
        {"not a zip", "report.docx", "this is plain text pretending", u""},
        {"no document part", "e.docx", BuildZip({{"other.xml", "<a>text here</a>"}}), u""},
        {"wrong extension", "f.zip", BuildZip({{"word/document.xml", DocxXml}}), u""},
        {"a document without text gives no text, not its markup", "g.docx",
         BuildZip(
             {{"word/document.xml", "<?xml version=\"1.0\"?><w:document xmlns:w=\"http://schemas.example/"
                                    "main\"><w:body><w:p/><w:sectPr/></w:body></w:document>"}}),
         u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        const fs::path p = tmp.Path() / c.File;
        WriteFile(p, c.Zip);
        EXPECT_EQ(DocxText(p.u16string(), TExtractBudget::NoLimits()).Text, c.Text);
        EXPECT_EQ(OdtText(p.u16string(), TExtractBudget::NoLimits()).Text, c.Text);
    }
}

// The manifest lists chapter two first, a stylesheet, and chapter one with an escaped space and a
// fragment; the expected order follows the spine, so %20 must be decoded, #top dropped and the
// stylesheet skipped.
TEST(ZipDocuments, Epub) {
    TTempFolder tmp;
    const std::string opf =
        "<?xml version=\"1.0\"?><package><manifest>"
        "<item id=\"c2\" href=\"text/two.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"css\" href=\"style.css\" media-type=\"text/css\"/>"
        "<item id=\"c1\" href=\"text/chapter%20one.xhtml#top\" media-type=\"application/xhtml+xml\"/>"
        "</manifest><spine><itemref idref=\"c1\"/><itemref idref=\"c2\"/></spine></package>";
    struct TCase {
        const char* Label;
        std::string Zip;
        const char16_t* Text;
    };
    // Without a container every .htm or .xhtml entry is read whatever the case of its extension,
    // in archive order, and the .css entry is skipped; a container naming a missing package falls
    // back to the same scan. The ../ reference resolves against pkg/, reaching x/a.html at the
    // archive root.
    const TCase cases[] = {
        {"OEBPS",
         BuildZip({{"mimetype", "application/epub+zip", false},
                   {"META-INF/container.xml", Container("OEBPS/content.opf")},
                   {"OEBPS/content.opf", opf},
                   {"OEBPS/text/two.xhtml", Chapter("Second chapter")},
                   {"OEBPS/text/chapter one.xhtml", Chapter("First chapter")}}),
         u"First chapter Second chapter"},
        {"chapters under OPS",
         BuildZip({{"META-INF/container.xml", Container("OPS/book.opf")},
                   {"OPS/book.opf", opf},
                   {"OPS/text/two.xhtml", Chapter("Second")},
                   {"OPS/text/chapter one.xhtml", Chapter("First")}}),
         u"First Second"},
        {"package at the root with ../ references",
         BuildZip({{"META-INF/container.xml", Container("pkg/p.opf")},
                   {"pkg/p.opf", "<package><manifest><item id=\"a\" href=\"../x/a.html\" "
                                 "media-type=\"text/html\"/></manifest></package>"},
                   {"x/a.html", Chapter("Relative reference")}}),
         u"Relative reference"},
        {"no container: every html entry",
         BuildZip({{"a/one.htm", Chapter("Chapter one")},
                   {"b/two.XHTML", Chapter("Chapter two")},
                   {"c/skip.css", "p{}"}}),
         u"Chapter one Chapter two"},
        {"container names a missing package",
         BuildZip({{"META-INF/container.xml", Container("missing.opf")},
                   {"z/only.html", Chapter("Fallback text")}}),
         u"Fallback text"},
        {"a cover page that is only a picture adds nothing",
         BuildZip(
             {{"a/cover.xhtml", "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><body>"
                                "<div><svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 600 800\">"
                                "<image width=\"600\" height=\"800\" href=\"cover.jpg\"/></svg></div>"
                                "</body></html>"},
              {"b/text.xhtml", Chapter("Story")}}),
         u"Story"},
        {"not a zip", "plain", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        const fs::path p = tmp.Path() / "book.epub";
        WriteFile(p, c.Zip);
        EXPECT_EQ(EpubText(p.u16string(), TExtractBudget::NoLimits()).Text, c.Text);
    }
    // The same valid book under a .zip name gives empty text, so the extension decides whether
    // EpubText reads the file at all.
    const fs::path wrongExt = tmp.Path() / "book.zip";
    WriteFile(wrongExt, cases[0].Zip);
    EXPECT_EQ(EpubText(wrongExt.u16string(), TExtractBudget::NoLimits()).Text, u"");
}

// Real files from the fixture folder must each hold both phrases, with the ampersand that XML
// stores as an entity decoded, and no '<' anywhere, so no markup reaches the text.
TEST(ZipDocuments, DocumentsMadeByAnOfficeSuite) {
    const std::u16string docx =
        DocxText(FixturePath("office_real.docx").u16string(), TExtractBudget::NoLimits()).Text;
    const std::u16string odt =
        OdtText(FixturePath("office_real.odt").u16string(), TExtractBudget::NoLimits()).Text;
    const std::u16string epub =
        EpubText(FixturePath("office_real.epub").u16string(), TExtractBudget::NoLimits()).Text;
    for (const auto* t : {&docx, &odt, &epub}) {
        // Prints the whole extracted text on failure, so a missing phrase can be seen in context.
        SCOPED_TRACE(Utf16ToUtf8(*t));
        EXPECT_NE(t->find(u"lighthouse keeper"), std::u16string::npos);
        EXPECT_NE(t->find(u"Fish & Chips, caf\u00E9 cr\u00E8me"), std::u16string::npos);
        EXPECT_EQ(t->find(u"<"), std::u16string::npos);
    }
}

// The folder entry docs/ is listed like any file, in archive order; a missing file and a truncated
// archive both give an empty list rather than an error.
TEST(ZipDocuments, ZipEntryNames) {
    TTempFolder tmp;
    const fs::path p = tmp.Path() / "files.zip";
    WriteFile(p, BuildZip({{"docs/", "", false}, {"docs/a.txt", "a"}, {"b/notes.txt", "b"}}));
    EXPECT_EQ(ZipEntryNames(p.u16string(), TExtractBudget::NoLimits()).Names,
              (std::vector<std::u16string>{u"docs/", u"docs/a.txt", u"b/notes.txt"}));
    EXPECT_TRUE(
        ZipEntryNames((tmp.Path() / "missing.zip").u16string(), TExtractBudget::NoLimits()).Names.empty());
    WriteFile(tmp.Path() / "bad.zip", "PK\x03\x04 truncated");
    EXPECT_TRUE(
        ZipEntryNames((tmp.Path() / "bad.zip").u16string(), TExtractBudget::NoLimits()).Names.empty());
}

// 8 << 20 is 8388608 letters inside one text element, compressed into a small file; with a
// document budget of 1 << 20 the text must stop at 1048576 characters or fewer.
TEST(ZipDocuments, DocumentBombIsCutAtTheDocumentLimit) {
    TTempFolder tmp;
    const std::string body = "<w:t>" + std::string(8 << 20, 'a') + "</w:t>";
    const fs::path p = tmp.Path() / "bomb.docx";
    WriteFile(p, BuildZip({{"word/document.xml", body}}));
    const std::u16string t = DocxText(p.u16string(), DocSizeBudget(1 << 20)).Text;
    EXPECT_LE(t.size(), std::size_t{1} << 20);
}
