// Excel 97-2003 workbooks: the shared strings across CONTINUE records, cells of every kind in
// row order, sheet names by position, Excel 5 text through its code page, password protection,
// and damaged workbooks.
#include <gtest/gtest.h>

#include <random>

#include "BinaryOfficeTestWriter.h"
#include "ExtractTestSupport.h"
#include "extract/ExcelText.h"

using namespace kw;
using namespace kw::test;

namespace {

// Reads a workbook from bytes in memory. With no budget given, it runs without limits.
TExtractText Xls(const std::string& File, const TExtractBudget& Budget = TExtractBudget::NoLimits()) {
    return XlsTextFromBytes(Bytes(File), Budget);
}

// A shared-string table of the given strings (8-bit, no formatting) in one SST record followed by
// the given CONTINUE records, and a sheet that shows each string in row 0.
std::string SstBook(const std::string& Sst, const std::vector<std::string>& Continues, std::uint32_t Count) {
    // The SST record (0x00FC) gives Count as both its total and unique string count. The CONTINUE
    // records (0x003C) follow it in the globals, in the order given.
    std::string global = XlsRecord(0x00FC, Le32(Count) + Le32(Count) + Sst);
    for (const auto& c : Continues)
        global += XlsRecord(0x003C, c);
    std::string cells;
    // Cell i in row 0 refers to shared string i, so the expected text is the strings joined by
    // tabs on one line.
    for (std::uint32_t i = 0; i < Count; ++i)
        cells += XlsLabelSst(0, static_cast<std::uint16_t>(i), i);
    return XlsFile(XlsWorkbook(global, cells));
}

} // namespace

TEST(XlsText, WorkbooksAsExcelWritesThem) {
    struct TCase {
        const char* File;
        std::u16string Text;
    };
    // These are real workbooks. Sheet names come before each sheet's rows, and every row ends in a
    // line break.
    const TCase cases[] = {
        // Names given out of order in the globals, a rich string, a string whose characters
        // continue 16 bits wide in the next record, numbers, RK and MULRK values, a formula's
        // cached text, a cell written after the rest of its row.
        {"xls_book.xls", u"Budget\nItem\tCost\nApples\t1.5\t3\t12.34\nPears\t7\t8\tcached text\nNotes\n"
                         u"Harvest in the north \u0394\u03b5\u03bb\u03c4\u03af\u03bf report\n"},
        // Excel 5: sheet name and label in Windows-1251 bytes.
        {"xls_biff5.xls", u"\u041b\u0438\u0441\u04421\n\u041f\u0440\u0438\u0432\u0435\u0442 world\t42\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const TExtractText r = XlsText(FixturePath(c.File).u16string(), TExtractBudget::NoLimits());
        EXPECT_EQ(r.Status, esOk);
        EXPECT_EQ(r.Text, c.Text);
    }
    // A password-protected workbook gives esEncrypted and no text.
    const TExtractText locked =
        XlsText(FixturePath("xls_encrypted.xls").u16string(), TExtractBudget::NoLimits());
    EXPECT_EQ(locked.Status, esEncrypted);
    EXPECT_EQ(locked.Text, u"");
}

TEST(XlsText, SharedStringsAcrossContinueRecords) {
    struct TCase {
        const char* Label;
        std::string Sst;
        std::vector<std::string> Continues;
        std::uint32_t Count;
        std::u16string Text;
    };
    // This continuation starts with the flag byte 1, switching to 16-bit characters, followed by
    // "ab" in UTF-16LE.
    const std::string wide = std::string("\x01", 1) + std::string("a\0b\0", 4);
    // A string split across records resumes with a new flag byte, which may change the character
    // width. A split between whole strings has no flag byte.
    const TCase cases[] = {
        {"split between two strings: no flags byte", XlsString("one"), {XlsString("two")}, 2, u"one\ttwo\n"},
        {"split before the first character: flags byte first",
         Le16(3) + std::string(1, '\0'),
         {std::string(1, '\0') + "abc"},
         1,
         u"abc\n"},
        {"8-bit characters go on 16 bits wide", Le16(4) + std::string(1, '\0') + "xy", {wide}, 1, u"xyab\n"},
        {"16-bit characters go on 8 bits wide",
         Le16(3) + std::string("\x01z\0", 3),
         {std::string(1, '\0') + "yz"},
         1,
         u"zyz\n"},
        {"formatting runs continue in the next record",
         Le16(2) + std::string("\x08", 1) + Le16(2) + "hi" + Le32(0),
         {Le32(0) + XlsString("next")},
         2,
         u"hi\tnext\n"},
        {"table cut short: the strings read so far",
         XlsString("kept") + Le16(10) + std::string(1, '\0') + "cut",
         {},
         3,
         u"kept\tcut\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        // Each case becomes a complete workbook with one sheet. The status stays esOk even when
        // the table is cut short.
        const TExtractText r = Xls(SstBook(c.Sst, c.Continues, c.Count));
        EXPECT_EQ(r.Status, esOk);
        EXPECT_EQ(r.Text, c.Text);
    }
}

TEST(XlsText, CellValues) {
    struct TCase {
        const char* Label;
        std::string Cells;
        std::u16string Text;
    };
    // The low two bits of an RK value are flags: bit 1 marks an integer and bit 0 divides by 100.
    // So (-7 << 2) | 2 gives -7, (250 << 2) | 3 gives 2.5, and 0x3FF80000 with no flags holds the
    // top bits of the double 1.5.
    const TCase cases[] = {
        {"numbers as their shortest text",
         XlsNumber(0, 0, -0.5) + XlsNumber(0, 1, 1e20) + XlsNumber(0, 2, 2.0), u"-0.5\t1e+20\t2\n"},
        {"RK: integer, hundredths, float",
         XlsRk(0, 0, (uint32_t(-7) << 2) | 2) + XlsRk(0, 1, (250u << 2) | 3) + XlsRk(0, 2, 0x3FF80000u),
         u"-7\t2.5\t1.5\n"},
        {"rows sorted, empty labels left out, no gap for missing columns",
         XlsLabel(2, 5, "c") + XlsLabel(0, 3, "a") + XlsLabel(0, 1, "") + XlsLabel(1, 0, "b"), u"a\nb\nc\n"},
        {"tabs and line breaks inside a cell keep the layout",
         XlsLabel(0, 0, "x\ty\nz") + XlsLabel(0, 1, "w"), u"x y z\tw\n"},
        {"shared string index out of range", XlsLabelSst(0, 0, 7) + XlsLabel(0, 1, "ok"), u"ok\n"},
        {"boolean formula result",
         XlsRecord(0x0006,
                   XlsCellHead(0, 0) + std::string("\x01\0\x01\0\0\0\xFF\xFF", 8) + std::string(6, '\0')),
         u"TRUE\n"},
        {"a STRING record without its formula is no cell", XlsRecord(0x0207, XlsString("orphan")), u""},
    };
    // The cells are wrapped in an empty globals block, so each case tests the sheet records alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        const TExtractText r = Xls(XlsFile(XlsWorkbook("", c.Cells)));
        EXPECT_EQ(r.Status, esOk);
        EXPECT_EQ(r.Text, c.Text);
    }
}

TEST(XlsText, OtherFilesAndBrokenRecordChains) {
    struct TCase {
        const char* Label;
        std::string File;
        TExtractStatus Status;
        std::u16string Text;
    };
    // The two labels sit in rows 0 and 1. The cuts below drop the EOF record (4 bytes) alone, or
    // that plus part of the second label.
    const std::string book = XlsWorkbook("", XlsLabel(0, 0, "first") + XlsLabel(1, 0, "second"));
    const TCase cases[] = {
        {"not a compound file", "plain text", esNotThisFormat, u""},
        {"no workbook stream", XlsFile(book, "WordDocument"), esNotThisFormat, u""},
        {"stream does not start with BOF", XlsFile(XlsEof() + book), esNotThisFormat, u""},
        {"record longer than the stream: the cells before it", XlsFile(book.substr(0, book.size() - 4 - 14)),
         esDamaged, u"first\n"},
        {"sheet without its EOF", XlsFile(book.substr(0, book.size() - 4)), esOk, u"first\nsecond\n"},
        {"a Book stream read as Excel 5",
         XlsFile(XlsBof(5, 0x0500) + XlsEof() + XlsBof(0x10, 0x0500) +
                     XlsRecord(0x0204, XlsCellHead(0, 0) + Le16(3) + "\xE9t\xE9") + XlsEof(),
                 "Book"),
         esOk, u"\u00E9t\u00E9\n"},
    };
    // Damage inside a record gives esDamaged with the text read so far. A missing final EOF still
    // counts as esOk.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        const TExtractText r = Xls(c.File);
        EXPECT_EQ(r.Status, c.Status);
        EXPECT_EQ(r.Text, c.Text);
    }
}

// Every seventh-byte prefix of a real workbook, and 300 copies with six random bytes changed, must
// only return. The fixed seed keeps the inputs the same on every run.
TEST(XlsText, DamagedAndHostileWorkbooksReturn) {
    const std::string whole = ReadFile(FixturePath("xls_book.xls"));
    for (std::size_t n = 0; n < whole.size(); n += 7)
        Xls(whole.substr(0, n));
    std::mt19937 rng(29);
    for (int round = 0; round < 300; ++round) {
        std::string b = whole;
        for (int k = 0; k < 6; ++k)
            b[rng() % b.size()] = static_cast<char>(rng());
        Xls(b);
    }
    // A table that claims four billion strings but holds none, and a MULRK cut short.
    const TExtractText huge =
        Xls(XlsFile(XlsWorkbook(XlsRecord(0x00FC, Le32(~0u) + Le32(~0u)), XlsLabelSst(0, 0, 0))));
    EXPECT_EQ(huge.Text, u"");
    // This MULRK record's payload is too short for its columns, so no cell is taken from it.
    const TExtractText mulrk = Xls(XlsFile(XlsWorkbook("", XlsRecord(0x00BD, Le16(0) + Le16(0) + Le16(15)))));
    EXPECT_EQ(mulrk.Text, u"");
}

// A search stopped beforehand gives esStopped and no text. A missing file gives esUnreadable.
TEST(XlsText, StoppedSearchGivesNothing) {
    const std::string file = ReadFile(FixturePath("xls_book.xls"));
    const TExtractText r = Xls(file, StoppedBudget());
    EXPECT_EQ(r.Status, esStopped);
    EXPECT_EQ(r.Text, u"");
    TTempFolder tmp;
    EXPECT_EQ(XlsText(tmp.U16("missing.xls"), TExtractBudget::NoLimits()).Status, esUnreadable);
}
