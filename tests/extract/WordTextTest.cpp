// Word 97-2003 text: 8- and 16-bit pieces, marks, sub-documents, table stream choice, the files
// LibreOffice writes, and damaged documents.
#include "extract/WordText.h"

#include "core/CaseFolding.h"
#include "core/SearchTypes.h"

#include "CfbTestWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace kw {
namespace {

using test::BuildDoc;
using test::TDocOptions;
using test::TDocPiece;

// Runs the in-memory extractor with no limits on the bytes of a std::string, reinterpreted as
// unsigned bytes without copying, and keeps only the text, so each case compares one u16string.
std::u16string Text(const std::string& b) {
    return DocTextFromBytes(
               std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(b.data()), b.size()),
               TExtractBudget::NoLimits())
        .Text;
}

TEST(DocText, PiecesAndMarks) {
    struct TCase {
        const char* Label;
        std::vector<TDocPiece> Pieces;
        TDocOptions Options;
        std::u16string Expected;
    };
    // 600 copies of the 8-character word plus "end\r" make 4804 characters, 9608 bytes once stored
    // as 16-bit text, by far the largest stream any case builds.
    const std::u16string longText = [] {
        std::u16string s;
        for (int i = 0; i < 600; ++i)
            s += u"lantern ";
        return s + u"end\r";
    }();
    const TCase cases[] = {
        {"16-bit text", {{u"Hello world\r", false}}, {}, u"Hello world\r"},
        {"8-bit text through Windows-1252",
         {{u"caf\u00E9 \u0093q\u0094\r", true}},
         {},
         u"caf\u00E9 \u201Cq\u201D\r"},
        {"8-bit and 16-bit give the same Latin text",
         {{u"Same ", true}, {u"words\r", false}},
         {},
         u"Same words\r"},
        {"paragraph, cell and field marks end words, other controls vanish",
         {{u"a\rb\u0007c\u0013d\u0014\u000Ce\u0001f\u0015g", false}},
         {},
         u"a\rb\rc\refg"},
        {"a field shows its result, not its instruction",
         {{u"See \u0013 HYPERLINK \"http://x.org\" \u0014the site\u0015 now\r", false}},
         {},
         u"See \rthe site now\r"},
        {"a field without a separator is all instruction",
         {{u"Page\u0013 PAGEREF _Toc123 \\h \u0015 end\r", false}},
         {},
         u"Page\r end\r"},
        {"a field nested in an instruction is hidden with it",
         {{u"\u0013 IF \u0013 MERGEFIELD a \u0014A\u0015 = 1 \u0014yes\u0015!\r", false}},
         {},
         u"\ryes!\r"},
        {"unbalanced field marks", {{u"x\u0015y\u0014z\u0013 END", false}}, {}, u"xyz\r"},
        {"Greek and CJK",
         {{u"\u03B3\u03C1\u03AE\u03B3\u03BF\u03C1\u03B7 \u6771\u4EAC\r", false}},
         {},
         u"\u03B3\u03C1\u03AE\u03B3\u03BF\u03C1\u03B7 \u6771\u4EAC\r"},
        {"footnote text follows the main text",
         {{u"Main\r", false}, {u"Note\r", false}, {u"\r", false}},
         {.CcpFtn = 5},
         u"Main\rNote\r\r"},
        {"0Table selected by the flags",
         {{u"zero table\r", false}},
         {.Table1 = false, .TableName = "0Table"},
         u"zero table\r"},
        {"flags select 1Table, file has only 0Table", {{u"lost\r", false}}, {.TableName = "0Table"}, u""},
        {"encrypted document", {{u"secret\r", false}}, {.ExtraFlags = 0x0100}, u""},
        {"text stream in regular sectors", {{longText, false}}, {}, longText},
    };
    for (const auto& c : cases) {
        // Names the failing case, since every case shares one EXPECT line.
        SCOPED_TRACE(c.Label);
        EXPECT_EQ(Text(BuildDoc(c.Pieces, c.Options).Bytes), c.Expected);
    }
}

// Only the table built for the larger stream is stored, under 1Table, and the 100 zero bytes make
// that stream strictly larger, so reading the smaller stream cannot give the expected text.
TEST(DocText, LargerOfTwoWordDocumentStreamsIsRead) {
    std::string table1, table2;
    std::string small = test::WordStreams({{u"small\r", false}}, table1);
    std::string big = test::WordStreams({{u"the larger document\r", false}}, table2);
    auto f = test::BuildCfb(
        {{"WordDocument", small}, {"WordDocument2", big + std::string(100, '\0')}, {"1Table", table2}});
    EXPECT_EQ(Text(f.Bytes), u"the larger document\r");
}

// Reads a whole fixture file as bytes; a missing file gives an empty string, which the callers
// turn into a failure with ASSERT_FALSE before extracting.
std::string Fixture(const char* name) {
    std::ifstream f(std::filesystem::path(KW_SOURCE_DIR) / "tests/extract/fixtures" / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Each text is searched for each word rather than compared whole, and a miss prints the word
// converted to UTF-8.
TEST(DocText, FilesWrittenByLibreOffice) {
    struct TCase {
        const char* File;
        std::vector<std::u16string> Words;
    };
    const TCase cases[] = {
        {"doc_mixed.doc",
         {u"Champs-\u00C9lys\u00E9es", u"cr\u00E8me br\u00FBl\u00E9e",
          u"\u03B3\u03C1\u03AE\u03B3\u03BF\u03C1\u03B7", u"\u6771\u4EAC\u306E\u56F3\u66F8\u9928",
          u"\uC11C\uC6B8", u"Sprocket", u"zeppelin archive", u"harbour ledger", u"lighthouse footer",
          u"\u201Ccurly quotes\u201D"}},
        {"doc_latin.doc", {u"\u00C5ngstr\u00F6m", u"Stra\u00DFe", u"juniper", u"\u00A9"}},
        {"doc_long.doc", {u"Long plain document", u"paragraph0.", u"paragraph39."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        std::string bytes = Fixture(c.File);
        ASSERT_FALSE(bytes.empty());
        std::u16string text = Text(bytes);
        for (const auto& w : c.Words)
            EXPECT_NE(text.find(w), std::u16string::npos) << Utf16ToUtf8(w);
    }
}

// Results of the damaged inputs are not checked, only that each call returns. Prefixes cut every
// 61 bytes and 300 rounds of 10 random byte overwrites from the fixed seed 11 make every run
// repeatable.
TEST(DocText, DamagedDocumentsReturn) {
    const std::string good = Fixture("doc_mixed.doc");
    ASSERT_FALSE(good.empty());
    for (std::size_t n = 0; n < good.size(); n += 61)
        Text(good.substr(0, n));
    std::mt19937 rng(11);
    for (int round = 0; round < 300; ++round) {
        std::string b = good;
        for (int k = 0; k < 10; ++k)
            b[rng() % b.size()] = static_cast<char>(rng());
        Text(b);
    }
    struct TCase {
        const char* Label;
        std::size_t Offset; // within the WordDocument stream's FIB
        std::uint32_t Value;
    };
    auto doc = BuildDoc({{u"Hello\r", false}});
    // The FIB sits at the start of the mini stream, so its fields are patched there.
    const std::size_t fib = (doc.MiniStreamStart + 1) * 512 + 64 * doc.Starts["WordDocument"];
    const TCase cases[] = {
        {"clx beyond the table stream", 418, 0x7FFFFFFF},
        {"absurd clx length", 422, 0xFFFFFFFF},
        {"absurd text count", 76, 0xFFFFFFFF},
    };
    // Each case patches one 32-bit value into a fresh copy of the good file, so the damage of one
    // case never carries into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        auto b = doc.Bytes;
        test::PutU32(b, fib + c.Offset, c.Value);
        Text(b);
    }
    // Empty input, the first three signature bytes alone and 4096 bytes of some other data all
    // give empty text.
    EXPECT_EQ(Text(""), u"");
    EXPECT_EQ(Text("\xD0\xCF\x11"), u"");
    EXPECT_EQ(Text(std::string(4096, 'x')), u"");
}

TEST(DocText, ReadsFilesByPathAndStopsWithTheSearch) {
    // A random suffix keeps concurrent runs from sharing a folder, and the non-ASCII file name
    // checks that the path reaches DocText intact as UTF-16.
    auto dir =
        std::filesystem::temp_directory_path() / ("kw_doc_test_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    auto path = dir / std::filesystem::path(u"\u00FCbersicht.doc");
    {
        std::ofstream f(path, std::ios::binary);
        f << BuildDoc({{u"on disk\r", false}}).Bytes;
    }
    EXPECT_EQ(DocText(path.u16string(), TExtractBudget::NoLimits()).Text, u"on disk\r");
    // A missing file gives empty text rather than an error.
    EXPECT_EQ(DocText((dir / "missing.doc").u16string(), TExtractBudget::NoLimits()).Text, u"");
    TStopToken stop;
    // The stop is requested before the call, so extraction must give empty text even though the
    // same file was just read in full.
    stop.Request(scUser);
    const TExtractBudget stopped(stop, TExtractBudget::NoLimits().Limits(), SteadyClock(),
                                 SteadyClock().TickCount());
    EXPECT_EQ(DocText(path.u16string(), stopped).Text, u"");
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace kw
