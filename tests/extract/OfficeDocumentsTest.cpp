// Text of Office Open XML workbooks and presentations: order, layout, what is left out, and
// damaged packages.
#include <gtest/gtest.h>

#include "ExtractTestSupport.h"
#include "extract/ZipReader.h"
#include "extract/office/PresentationText.h"
#include "extract/office/SpreadsheetText.h"

using namespace kw;
using namespace kw::test;
namespace fs = std::filesystem;

namespace {

using TReader = TExtractText (*)(TZipReader&, const TExtractBudget&);

// Opens Bytes as a package in memory and runs Reader on it. Both the package and the reader get
// the same Budget, so a stop or size limit applies to both. When the bytes do not open as a zip,
// the result is empty text with esNotThisFormat and Reader is never called; the "not a zip" case
// depends on this.
TExtractText FromBytes(TReader Reader, const std::string& Bytes,
                       const TExtractBudget& Budget = TExtractBudget::NoLimits()) {
    TZipReader zip(Budget);
    // The reader takes unsigned bytes, so the string's chars are viewed as std::uint8_t over the
    // same length.
    const std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t*>(Bytes.data()),
                                             Bytes.size());
    if (!zip.OpenMemory(span)) return {{}, esNotThisFormat};
    return Reader(zip, Budget);
}

// Wraps Relationship elements into the body of a relationships part.
std::string Rels(const std::string& Items) {
    return "<Relationships>" + Items + "</Relationships>";
}

// Kind ends the Type URI after a made-up prefix. Target is relative to the owning part's folder:
// "worksheets/sheet1.xml" for xl/workbook.xml resolves to the xl/worksheets/sheet1.xml entry.
std::string Rel(const char* Id, const char* Kind, const char* Target) {
    return std::string("<Relationship Id=\"") + Id + "\" Type=\"http://x/relationships/" + Kind +
           "\" Target=\"" + Target + "\"/>";
}

// A workbook of one sheet named "S" whose rows are Rows (the inside of <sheetData>).
std::string Workbook(const std::string& Rows, const std::string& Shared = "") {
    // The shared-strings relationship r2 and its part exist only when Shared is not empty. An
    // empty Shared gives a package with no string table at all, not an empty one.
    std::vector<TTestZipEntry> e = {
        {"xl/workbook.xml", "<workbook><sheets><sheet name=\"S\" r:id=\"r1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         Rels(Rel("r1", "worksheet", "worksheets/sheet1.xml") +
              (Shared.empty() ? "" : Rel("r2", "sharedStrings", "sharedStrings.xml")))},
        {"xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + Rows + "</sheetData></worksheet>"},
    };
    if (!Shared.empty()) e.push_back({"xl/sharedStrings.xml", "<sst>" + Shared + "</sst>"});
    return BuildZip(e);
}

} // namespace

TEST(SpreadsheetText, SheetsInWorkbookOrderRowsOnLinesCellsByTab) {
    // Sheet order from the workbook (Budget before Notes, against the part names); shared,
    // rich and inline strings; numbers, cached formula results and booleans as stored; a
    // phonetic run, a formula and the comment's author left out; a bad string index skipped;
    // a tab inside a cell made a blank; the chart sheet only named.
    const TExtractText r = XlsxText(FixturePath("office_sheet.xlsx").u16string(), TExtractBudget::NoLimits());
    EXPECT_EQ(r.Status, esOk);
    // Each sheet name takes its own line before that sheet's rows. Each row ends with a newline
    // and cells are joined by tabs, so the chart sheet adds only "Chart\n".
    EXPECT_EQ(r.Text,
              u"Budget\nItem\tCost\nApples\t1.5\t3\t1\tcached text\nCheck price\nNotes\nTab here\nChart\n");
}

TEST(SpreadsheetText, CellsAndStringTables) {
    struct TCase {
        const char* Label;
        std::string Zip;
        const char16_t* Text;
    };
    // Every package here holds one sheet named "S", so non-empty text starts with "S\n". Example:
    // shared string 0 ("two\nlines") and the number 2 become "two lines\t2\n"; the newline is
    // blanked so it cannot start a new row. Odd inputs such as a non-numeric index or cells
    // outside rows still report esOk.
    const TCase cases[] = {
        {"entities and character references",
         Workbook("<row><c t=\"inlineStr\"><is><t>Fish &amp; Chips &#233;t&#xE9;</t></is></c></row>"),
         u"S\nFish & Chips \u00E9t\u00E9\n"},
        {"line breaks inside a shared string stay on the row",
         Workbook("<row><c t=\"s\"><v>0</v></c><c><v>2</v></c></row>", "<si><t>two\nlines</t></si>"),
         u"S\ntwo lines\t2\n"},
        {"empty rows make no lines", Workbook("<row/><row><c/></row><row><c><v>7</v></c></row>"), u"S\n7\n"},
        {"shared index that is no number",
         Workbook("<row><c t=\"s\"><v>x1</v></c></row>", "<si><t>a</t></si>"), u"S\n"},
        {"cells without rows", Workbook("<c><v>5</v></c><c><v>6</v></c>"), u"S\n5\t6\n"},
        {"a workbook without sheets", BuildZip({{"xl/workbook.xml", "<workbook/>"}}), u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        const TExtractText r = FromBytes(&XlsxTextFromZip, c.Zip);
        EXPECT_EQ(r.Text, c.Text);
        // None of these cases counts as damage, including a workbook with no sheets and empty
        // text.
        EXPECT_EQ(r.Status, esOk);
    }
}

TEST(PresentationText, SlidesInPresentationOrderWithNotesAndDiagrams) {
    // slide2.xml is listed first; its title, a line break inside a paragraph and its notes; then
    // slide1.xml with a table (each cell a paragraph) and a diagram's text. The slide master is
    // not a slide.
    const TExtractText r =
        PptxText(FixturePath("office_slides.pptx").u16string(), TExtractBudget::NoLimits());
    EXPECT_EQ(r.Status, esOk);
    EXPECT_EQ(r.Text,
              u"Quarterly results\nRevenue grew\nand costs fell\nMention the weather\n\nNorth\nSouth\nPlan "
              u"step\n\n");
}

TEST(OfficeDocuments, DamagedPackages) {
    struct TCase {
        const char* Label;
        TReader Reader;
        std::string Zip;
        const char16_t* Text;
        TExtractStatus Status;
    };
    // One relationships part per format, shared by the cases that need a resolvable r1.
    const std::string sheetRels = Rels(Rel("r1", "worksheet", "worksheets/sheet1.xml"));
    const std::string slideRels = Rels(Rel("r1", "slide", "slides/slide1.xml"));
    // A missing part keeps what was read before it (the sheet name "Lost") but reports esDamaged.
    // A part cut mid-tag keeps its complete cells and stays esOk. A relationship that points back
    // at the workbook adds only the name. A slide id absent from the relationships gives no text
    // and no damage. An unclosed run still ends its slide with the blank line that follows each
    // slide.
    const TCase cases[] = {
        {"not a zip", &XlsxTextFromZip, "plain text, not a package", u"", esNotThisFormat},
        {"workbook missing", &XlsxTextFromZip, BuildZip({{"xl/other.xml", "<a/>"}}), u"", esDamaged},
        {"sheet part missing: names kept", &XlsxTextFromZip,
         BuildZip({{"xl/workbook.xml", "<sheets><sheet name=\"Lost\" r:id=\"r1\"/></sheets>"},
                   {"xl/_rels/workbook.xml.rels", sheetRels}}),
         u"Lost\n", esDamaged},
        {"sheet cut inside a tag", &XlsxTextFromZip,
         BuildZip({{"xl/workbook.xml", "<sheets><sheet name=\"A\" r:id=\"r1\"/></sheets>"},
                   {"xl/_rels/workbook.xml.rels", sheetRels},
                   {"xl/worksheets/sheet1.xml", "<row><c><v>41</v></c><c><v>42</v></c><row><c><v"}}),
         u"A\n41\t42\n", esOk},
        {"relationship loop to itself", &XlsxTextFromZip,
         BuildZip({{"xl/workbook.xml", "<sheets><sheet name=\"A\" r:id=\"r1\"/></sheets>"},
                   {"xl/_rels/workbook.xml.rels", Rels(Rel("r1", "worksheet", "workbook.xml"))}}),
         u"A\n", esOk},
        {"presentation missing", &PptxTextFromZip, BuildZip({{"ppt/slides/slide1.xml", "<a:t>x</a:t>"}}), u"",
         esDamaged},
        {"slide part missing", &PptxTextFromZip,
         BuildZip({{"ppt/presentation.xml", "<p:sldId r:id=\"r1\"/>"},
                   {"ppt/_rels/presentation.xml.rels", slideRels}}),
         u"", esDamaged},
        {"slide list naming no slide", &PptxTextFromZip,
         BuildZip({{"ppt/presentation.xml", "<p:sldId r:id=\"r9\"/>"},
                   {"ppt/_rels/presentation.xml.rels", slideRels},
                   {"ppt/slides/slide1.xml", "<a:p><a:t>orphan</a:t></a:p>"}}),
         u"", esOk},
        {"text run never closed", &PptxTextFromZip,
         BuildZip({{"ppt/presentation.xml", "<p:sldId r:id=\"r1\"/>"},
                   {"ppt/_rels/presentation.xml.rels", slideRels},
                   {"ppt/slides/slide1.xml", "<a:p><a:t>open run"}}),
         u"open run\n\n", esOk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        // Each case picks its reader, so one table covers workbooks and presentations.
        const TExtractText r = FromBytes(c.Reader, c.Zip);
        EXPECT_EQ(r.Text, c.Text);
        EXPECT_EQ(r.Status, c.Status);
    }
}

TEST(OfficeDocuments, TruncatedAndStopped) {
    for (const char* name : {"office_sheet.xlsx", "office_slides.pptx"}) {
        SCOPED_TRACE(name);
        const bool sheet = std::string(name).ends_with(".xlsx");
        const TReader reader = sheet ? &XlsxTextFromZip : &PptxTextFromZip;
        const std::string bytes = ReadFile(FixturePath(name));
        // Every cut must return; a cut package never gives more than the whole one.
        const size_t whole = FromBytes(reader, bytes).Text.size();
        // Cuts fall every 7 bytes from 0, short of the full length, so no cut is the whole file.
        // Each cut must report a status other than esOk, whether it fails to open as a zip or is
        // read as damaged.
        for (size_t len = 0; len < bytes.size(); len += 7) {
            const TExtractText r = FromBytes(reader, bytes.substr(0, len));
            EXPECT_LE(r.Text.size(), whole);
            EXPECT_NE(r.Status, esOk) << len;
        }
        // The same whole package is expected to give esStopped under a stopped budget, and
        // esTooLarge under a document-size limit of 8.
        EXPECT_EQ(FromBytes(reader, bytes, StoppedBudget()).Status, esStopped);
        EXPECT_EQ(FromBytes(reader, bytes, DocSizeBudget(8)).Status, esTooLarge);
    }
}
