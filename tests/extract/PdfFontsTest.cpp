// Fonts whose text needs more than a ToUnicode map: the built-in encoding of an embedded Type 1
// or compact (Type 1C) font, glyph names from the glyph list, CID fonts whose programs name their
// glyphs or map them through a TrueType cmap, and UTF-16 coded CID fonts. Each font program is
// built here, as small as the readers allow.
#include "core/CaseFolding.h"
#include "extract/ExtractBudget.h"
#include "extract/pdf/PdfEncodings.h"
#include "extract/pdf/PdfFontPrograms.h"
#include "extract/pdf/PdfText.h"

#include "PdfTestWriter.h"

#include <gtest/gtest.h>

#include <random>

namespace kw {
namespace {

using namespace pdf;
using test::TPdfWriter;

// Runs the whole PDF text path on the bytes with no budget limits. It converts the UTF-16 result
// to UTF-8 so expectations can be written as byte escapes; the status is not checked.
std::string Text(const std::string& pdf) {
    return Utf16ToUtf8(PdfTextFromBytes({reinterpret_cast<const std::uint8_t*>(pdf.data()), pdf.size()},
                                        TExtractBudget::Unlimited())
                           .Text);
}

// Writes the low Bytes bytes of v, most significant first, and drops any higher bits. Example:
// Be(0x1234, 2) gives the bytes 0x12 0x34; Be(0, 6) gives six zero bytes.
std::string Be(std::uint64_t v, int bytes) {
    std::string s;
    for (int i = bytes - 1; i >= 0; --i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// A CFF INDEX with one-byte offsets.
std::string Index(const std::vector<std::string>& items) {
    // An empty INDEX is only its two-byte zero count, with no offset size or offsets.
    if (items.empty()) return Be(0, 2);
    // Count, then offset size 1, then count + 1 offsets starting at 1. The items' total size must
    // stay under 255 or the char casts wrap.
    std::string s = Be(static_cast<std::uint32_t>(items.size()), 2) + "\x01";
    std::uint32_t off = 1;
    s += static_cast<char>(off);
    for (const auto& i : items)
        s += static_cast<char>(off += static_cast<std::uint32_t>(i.size()));
    for (const auto& i : items)
        s += i;
    return s;
}

// A compact font whose glyphs 1.. are named Names (standard strings by SID, or custom strings),
// with a built-in encoding giving code Codes[i] to glyph i + 1 when Codes is not empty.
std::string Cff(const std::vector<std::string>& names, const std::vector<std::uint8_t>& codes) {
    std::vector<std::string> custom;
    std::string charset(1, '\0'); // format 0: one SID per glyph after .notdef
    for (const auto& n : names) {
        // "A" and "B" use standard-string SIDs 34 and 35. Every other name gets the next SID from
        // 391 and goes into the font's own String INDEX, even when repeated. Example:
        // {"afii10017", "uni0431", "A"} gives SIDs 391, 392, 34 and two custom strings.
        std::uint32_t sid = n == "A" ? 34 : n == "B" ? 35 : 391 + static_cast<std::uint32_t>(custom.size());
        if (sid >= 391) custom.push_back(n);
        charset += Be(sid, 2);
    }
    std::string encoding;
    if (!codes.empty()) {
        // Encoding format 0: the format byte, the code count, then one code per glyph from glyph 1
        // on. Codes must be fewer than 256.
        encoding = std::string(1, '\0') + static_cast<char>(codes.size());
        for (auto c : codes)
            encoding += static_cast<char>(c);
    }
    // Every glyph, .notdef included, is a lone endchar, so the program has names but no outlines.
    std::vector<std::string> glyphs(names.size() + 1, "\x0E"); // endchar
    std::string charStrings = Index(glyphs);
    // Offsets as 5-byte integers (operator 29), so the top dictionary's size is known in advance.
    auto i29 = [](std::uint32_t v) { return "\x1D" + Be(v, 4); };
    // CFF header: major version 1, minor 0, header size 4, absolute offset size 1.
    const std::string header = std::string("\x01\x00\x04\x01", 4);
    const std::string nameIndex = Index({"F"});
    const std::string strings = Index(custom), gsubrs = Index({});
    // Three 6-byte entries (charset, encoding, CharStrings), or two when there is no encoding: 18
    // or 12 bytes.
    const std::size_t topSize = 3 * 6 - (codes.empty() ? 6 : 0);
    // A one-item INDEX: count (2), offset size (1), two one-byte offsets (2), then the top
    // dictionary.
    const std::size_t topIndexSize = 2 + 1 + 2 + topSize;
    // Offsets are sums of the parts that precede them in the concatenation at the return.
    // Reordering those parts means changing these sums too.
    std::size_t at = header.size() + nameIndex.size() + topIndexSize + strings.size() + gsubrs.size();
    // Chained: charset starts at the current position, encoding follows it, and CharStrings
    // follows the encoding. With no codes the encoding is empty, so encodingAt equals
    // charStringsAt.
    const std::size_t charsetAt = at, encodingAt = at += charset.size(),
                      charStringsAt = at += encoding.size();
    // Top dictionary operators 15, 16 and 17 name the charset, encoding and CharStrings offsets.
    std::string top = i29(static_cast<std::uint32_t>(charsetAt)) + "\x0F";
    if (!codes.empty()) top += i29(static_cast<std::uint32_t>(encodingAt)) + "\x10";
    top += i29(static_cast<std::uint32_t>(charStringsAt)) + "\x11";
    return header + nameIndex + Index({top}) + strings + gsubrs + charset + encoding + charStrings;
}

// A TrueType font holding only a cmap table (3,1) of format 4: one segment per glyph.
// A TrueType font holding a cmap table with one subtable (format 4, for the platform and encoding
// given) and, when names are given, a post table of format 2 whose entries are standard Macintosh
// name indexes (numbers) or names of its own.
std::string TrueTypeFont(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& codeGlyph,
                         std::uint16_t platform, std::uint16_t encoding,
                         const std::vector<std::string>& postNames = {}) {
    // One segment per pair, plus the 0xFFFF segment that must close a format 4 table.
    const auto segs = static_cast<std::uint16_t>(codeGlyph.size() + 1);
    std::string ends, starts, deltas, ranges;
    for (auto [code, glyph] : codeGlyph) {
        ends += Be(code, 2);
        starts += Be(code, 2);
        // idDelta is glyph minus code modulo 65536. Example: code 0x4E2D, glyph 5 gives 0xB1D8,
        // and 0x4E2D + 0xB1D8 wraps back to 5.
        deltas += Be(static_cast<std::uint16_t>(glyph - code), 2);
        // A zero range offset makes the glyph code + delta, with no glyph array.
        ranges += Be(0, 2);
    }
    ends += Be(0xFFFF, 2);
    starts += Be(0xFFFF, 2);
    // Delta 1 maps code 0xFFFF to glyph 0.
    deltas += Be(1, 2);
    ranges += Be(0, 2);
    // Format, a length placeholder, language, segCount×2, and three zero search fields. Then end
    // codes, the reserved pad, start codes, deltas and range offsets.
    std::string sub = Be(4, 2) + Be(0, 2) + Be(0, 2) + Be(segs * 2u, 2) + Be(0, 6) + ends + Be(0, 2) +
                      starts + deltas + ranges;
    // The length field is patched once the whole subtable size is known.
    sub.replace(2, 2, Be(static_cast<std::uint32_t>(sub.size()), 2));
    std::vector<std::pair<std::string, std::string>> tables = {
        {"cmap", Be(0, 2) + Be(1, 2) + Be(platform, 2) + Be(encoding, 2) + Be(12, 4) + sub}};
    if (!postNames.empty()) {
        // post version 2.0, the 28 remaining header bytes as zeros, then the glyph count, which
        // equals the number of names.
        std::string post =
            Be(0x00020000, 4) + std::string(28, '\0') + Be(static_cast<std::uint32_t>(postNames.size()), 2);
        std::string strings;
        std::uint32_t own = 258;
        for (const auto& n : postNames) {
            // A name starting with a digit is a standard Macintosh index. Any other name takes the
            // next index from 258 and is stored as a Pascal string. Example: {"0", "36",
            // "afii10017", "uni0416", "g4"} gives 0, 36, 258, 259, 260.
            if (!n.empty() && n[0] >= '0' && n[0] <= '9') {
                post += Be(static_cast<std::uint32_t>(std::stoi(n)), 2);
            } else {
                post += Be(own++, 2);
                strings += static_cast<char>(n.size()) + n;
            }
        }
        tables.emplace_back("post", post + strings);
    }
    // sfnt version 1.0, the table count, and zero search fields.
    std::string head = Be(0x00010000, 4) + Be(static_cast<std::uint32_t>(tables.size()), 2) + Be(0, 6);
    std::string body;
    // Table data starts after the 12-byte offset table and one 16-byte record per table.
    std::size_t at = 12 + 16 * tables.size();
    for (const auto& [tag, data] : tables) {
        // Each record holds the tag, a zero checksum, the offset and the length. Tables follow
        // each other unpadded.
        head += tag + Be(0, 4) + Be(static_cast<std::uint32_t>(at + body.size()), 4) +
                Be(static_cast<std::uint32_t>(data.size()), 4);
        body += data;
    }
    return head + body;
}

// Windows Unicode cmap (platform 3, encoding 1), with no post table.
std::string TrueTypeCmap(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& codeGlyph) {
    return TrueTypeFont(codeGlyph, 3, 1);
}

// One page showing Content with font /F1 = the font dictionary FontDict, whose "%FONTFILE%" is
// replaced by a reference to a stream holding Program.
std::string OneFontPdf(std::string fontDict, const std::string& program, const std::string& content,
                       const std::string& programDict = "") {
    TPdfWriter w;
    // Catalog and page tree are reserved first so the page can name its parent before either is
    // filled in at the end.
    int catalog = w.Reserve(), pages = w.Reserve();
    int prog = w.AddStream(program, programDict, true);
    const std::string ref = std::to_string(prog) + " 0 R";
    // Replaces every "%FONTFILE%" (10 characters) with the program's reference. A dictionary
    // without the marker leaves the stream unreferenced, as the tests that pass an empty program
    // do.
    for (std::size_t at; (at = fontDict.find("%FONTFILE%")) != std::string::npos;)
        fontDict.replace(at, 10, ref);
    int font = w.Add(fontDict);
    int c = w.AddStream(content);
    // The page's resources bind /F1 to the font, which every content stream here selects.
    int p = w.Add("<< /Type /Page /Parent " + std::to_string(pages) + " 0 R /Resources << /Font << /F1 " +
                  std::to_string(font) + " 0 R >> >> /Contents " + std::to_string(c) + " 0 R >>");
    w.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
    w.Set(pages, "<< /Type /Pages /Kids [" + std::to_string(p) + " 0 R] /Count 1 >>");
    return w.Build(catalog);
}

TEST(PdfFonts, EmbeddedSimpleFontEncodings) {
    {
        SCOPED_TRACE("Type 1 program with its own encoding and glyph-list names (groff, TeX Cyrillic)");
        const std::string prog =
            "%!PS-AdobeFont-1.0: X\n/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n"
            "dup 65 /afii10017 put\ndup 66 /afii10066 put\ndup 67 /uni0432 put\n"
            "dup 68 /Zcaron put\ndup 69 /germandbls put\nreadonly def\ncurrentfile eexec\n"
            "\x8F\x01\x02 binary part";
        const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /X /FontDescriptor << /Type "
                                 "/FontDescriptor /FontName /X /Flags 4 /FontFile %FONTFILE% >> >>";
        // The bytes A to E hit codes 65 to 69, and the space between them stays a space.
        EXPECT_EQ(Text(OneFontPdf(font, prog, "BT /F1 12 Tf 72 700 Td (ABC DE) Tj ET")),
                  "\xD0\x90\xD0\xB1\xD0\xB2 \xC5\xBD\xC3\x9F");
    }
    {
        SCOPED_TRACE("Type 1C program: built-in encoding through the charset's names");
        const std::string cff = Cff({"afii10017", "uni0431", "A"}, {0x21, 0x22, 0x23});
        TCffInfo info;
        // Parsing the built program checks the builder: glyph 0 is .notdef, and the others take
        // their charset names, "A" through SID 34.
        ASSERT_TRUE(ReadCff(cff, info));
        EXPECT_EQ(info.GlyphNames, (std::vector<std::string>{".notdef", "afii10017", "uni0431", "A"}));
        const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Y /FontDescriptor << /Type "
                                 "/FontDescriptor /FontName /Y /Flags 4 /FontFile3 %FONTFILE% >> >>";
        // The bytes 0x21 to 0x23 reach glyphs 1 to 3 through the built-in encoding, then
        // characters through the glyph names; the third is "A".
        EXPECT_EQ(Text(OneFontPdf(font, cff, "BT /F1 12 Tf 72 700 Td (!\"#) Tj ET", "/Subtype /Type1C")),
                  "\xD0\x90\xD0\xB1"
                  "A");
        SCOPED_TRACE("Differences still override the built-in encoding");
        // Differences at 35 (0x23) rename only the third code; codes 0x21 and 0x22 still use the
        // program's encoding.
        const std::string withDiffs =
            "<< /Type /Font /Subtype /Type1 /BaseFont /Y /Encoding << /Differences [35 "
            "/afii10018] >> /FontDescriptor << /FontFile3 %FONTFILE% >> >>";
        EXPECT_EQ(Text(OneFontPdf(withDiffs, cff, "BT /F1 12 Tf 72 700 Td (!\"#) Tj ET", "/Subtype /Type1C")),
                  "\xD0\x90\xD0\xB1\xD0\x91");
    }
    {
        SCOPED_TRACE(
            "TrueType without an encoding: symbol cmap to glyphs, then post names or the Unicode cmap");
        // Flags 4 marks the font symbolic, and no /Encoding is given.
        const std::string font = "<< /Type /Font /Subtype /TrueType /BaseFont /T " + kw::test::Widths500() +
                                 " /FontDescriptor << /Flags 4 /FontFile2 %FONTFILE% >> >>";
        // Glyph 1 has the standard name "A" (index 36), glyphs 2 and 3 names of their own, glyph 4
        // a name that says nothing.
        const std::string symbol = TrueTypeFont({{0xF041, 1}, {0xF042, 2}, {0xF043, 3}, {0xF044, 4}}, 3, 0,
                                                {"0", "36", "afii10017", "uni0416", "g4"});
        EXPECT_EQ(Text(OneFontPdf(font, symbol, "BT /F1 12 Tf 72 700 Td (ABC) Tj ET")), "A\xD0\x90\xD0\x96");
        SCOPED_TRACE("a Macintosh cmap with codes taken as they are");
        const std::string mac =
            TrueTypeFont({{0x61, 2}, {0x62, 3}}, 1, 0, {"0", "1", "afii10017", "uni0416"});
        EXPECT_EQ(Text(OneFontPdf(font, mac, "BT /F1 12 Tf 72 700 Td (ab) Tj ET")), "\xD0\x90\xD0\x96");
    }
}

TEST(PdfFonts, SimpleFontCodesAreSingleBytesWhateverTheMapDeclares) {
    // groff's PDF writer gives its 8-bit fonts ToUnicode maps with a two-byte code space.
    const std::string cmap =
        "begincmap 1 begincodespacerange <0000> <FFFF> endcodespacerange 1 beginbfrange "
        "<008b> <008c> [<00660066> <00660069>] endbfrange 1 beginbfchar <00ad> <002d> endbfchar "
        "endcmap";
    const std::string font =
        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding "
        "/ToUnicode %FONTFILE% >>";
    // The octal escapes are the single-byte codes 0x8B, 0x8C and 0xAD, which the map turns into
    // "ff", "fi" and "-". The map's two-byte code space would otherwise pair neighbouring bytes
    // into one code.
    EXPECT_EQ(Text(OneFontPdf(font, cmap, "BT /F1 12 Tf 72 700 Td (tro\\213 ef\\214cient\\255x) Tj ET")),
              "troff efficient-x");
}

TEST(PdfFonts, Type3GlyphNames) {
    // dvips and Distiller bitmap fonts: names from the glyph list, or the character code in the name.
    const std::string font =
        "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 1 1] "
        "/CharProcs << >> /Encoding << /Differences [65 /a97 /g98 /Cc1 /ccedilla /x /ab12345] "
        ">> >>";
    // Codes 65 to 70 get the six names in order. a97 and g98 give characters by their numbers,
    // ccedilla comes from the glyph list, and x is itself. Cc1 and ab12345 add nothing.
    EXPECT_EQ(Text(OneFontPdf(font, "", "BT /F1 12 Tf 72 700 Td (ABCDEF) Tj ET")), "ab\xC3\xA7x");
    // The digits after the prefix are the character code: 65 gives "A". A two-letter prefix as in
    // cc233 is accepted, while abc65, a13 and a1 give nothing.
    EXPECT_EQ(Utf16ToUtf8(NumericGlyphName("a65")), "A");
    EXPECT_EQ(Utf16ToUtf8(NumericGlyphName("cc233")), "\xC3\xA9");
    EXPECT_EQ(NumericGlyphName("a13"), u"");
    EXPECT_EQ(NumericGlyphName("abc65"), u"");
    EXPECT_EQ(NumericGlyphName("a1"), u"");
}

TEST(PdfFonts, CidFontsWithoutToUnicode) {
    // %SUB% and %FILE% are filled by the lambda below; %FONTFILE% is left for OneFontPdf. With
    // Identity-H, each two-byte code is a CID.
    const std::string type0 =
        "<< /Type /Font /Subtype /Type0 /BaseFont /Z /Encoding /Identity-H "
        "/DescendantFonts [<< /Type /Font /Subtype %SUB% /BaseFont /Z /CIDSystemInfo << "
        "/Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor << "
        "/FontName /Z /Flags 4 %FILE% %FONTFILE% >> >>] >>";
    // Replaces the first occurrence of each marker; 5 and 6 are the markers' lengths.
    auto font = [&](const char* sub, const char* file) {
        std::string f = type0;
        f.replace(f.find("%SUB%"), 5, sub);
        f.replace(f.find("%FILE%"), 6, file);
        return f;
    };
    {
        SCOPED_TRACE("CID font over a name-keyed compact font: CIDs are glyph indexes (xdvipdfmx)");
        // No built-in encoding: CIDs 1 and 2 are glyph indexes, and their names uni4E2D and
        // uni6587 give the characters.
        const std::string cff = Cff({"uni4E2D", "uni6587", "space"}, {});
        EXPECT_EQ(Text(OneFontPdf(font("/CIDFontType0", "/FontFile3"), cff,
                                  "BT /F1 12 Tf 72 700 Td <00010002> Tj ET", "/Subtype /CIDFontType0C")),
                  "\xE4\xB8\xAD\xE6\x96\x87");
    }
    {
        SCOPED_TRACE("TrueType CID font: the font's cmap gives each glyph its character");
        // The cmap is read backwards, from glyph to code. Example: CIDs 5, 9 and 3 give 0x4E2D,
        // 0x6587 and 0x41.
        const std::string ttf = TrueTypeCmap({{0x4E2D, 5}, {0x6587, 9}, {0x41, 3}});
        EXPECT_EQ(Text(OneFontPdf(font("/CIDFontType2", "/FontFile2"), ttf,
                                  "BT /F1 12 Tf 72 700 Td <000500090003> Tj ET")),
                  "\xE4\xB8\xAD\xE6\x96\x87"
                  "A");
    }
    {
        SCOPED_TRACE("CID-keyed fonts of the Adobe collections (dvipdfmx, xdvipdfmx with Adobe fonts)");
        // No font program or descriptor is given. Each CID is looked up in the table of its
        // collection's ordering, and an unknown ordering gives no text.
        const struct {
            const char* Ordering;
            const char* Cid;
            const char* Expected;
        } collections[] = {
            {"GB1", "11CF", "\xE4\xB8\xAD"},
            {"CNS1", "0295", "\xE4\xB8\xAD"},
            {"Japan1", "0CD4", "\xE6\x97\xA5"},
            {"Korea1", "043E", "\xEA\xB0\x80"},
            {"Unknown", "0022", ""},
        };
        for (const auto& c : collections) {
            SCOPED_TRACE(c.Ordering);
            const std::string f =
                std::string("<< /Type /Font /Subtype /Type0 /BaseFont /V /Encoding /Identity-H "
                            "/DescendantFonts [<< /Type /Font /Subtype /CIDFontType0 /BaseFont /V "
                            "/CIDSystemInfo << /Registry (Adobe) /Ordering (") +
                c.Ordering + ") /Supplement 5 >> >>] >>";
            EXPECT_EQ(Text(OneFontPdf(f, "", std::string("BT /F1 12 Tf 72 700 Td <") + c.Cid + "> Tj ET")),
                      c.Expected);
        }
    }
    {
        SCOPED_TRACE("predefined maps of legacy encodings: one- and two-byte codes to CIDs, then characters");
        const struct {
            const char* Map;
            const char* Ordering;
            const char* Codes;
            const char* Expected;
        } maps[] = {
            {"90ms-RKSJ-H", "Japan1", "93FA967B8CEA204142", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E AB"},
            {"90ms-RKSJ-V", "Japan1", "93FA967B", "\xE6\x97\xA5\xE6\x9C\xAC"},
            {"GBK-EUC-H", "GB1", "D6D0CEC4", "\xE4\xB8\xAD\xE6\x96\x87"},
            {"ETen-B5-H", "CNS1", "A4A4A4E5204142", "\xE4\xB8\xAD\xE6\x96\x87 AB"},
            {"KSCms-UHC-H", "Korea1", "C7D1B1B9BEEE204142", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 AB"},
        };
        for (const auto& m : maps) {
            SCOPED_TRACE(m.Map);
            const std::string f = std::string("<< /Type /Font /Subtype /Type0 /BaseFont /K /Encoding /") +
                                  m.Map +
                                  " /DescendantFonts [<< /Type /Font /Subtype /CIDFontType0 /BaseFont /K "
                                  "/CIDSystemInfo << /Registry (Adobe) /Ordering (" +
                                  m.Ordering + ") /Supplement 2 >> >>] >>";
            EXPECT_EQ(Text(OneFontPdf(f, "", std::string("BT /F1 12 Tf 72 700 Td <") + m.Codes + "> Tj ET")),
                      m.Expected);
        }
    }
    {
        // The descendant has no CIDSystemInfo: the two-byte codes are read as UTF-16 units.
        SCOPED_TRACE("a predefined UTF-16 map: the codes are the characters");
        std::string f =
            "<< /Type /Font /Subtype /Type0 /BaseFont /W /Encoding /UniGB-UCS2-H /DescendantFonts [<< "
            "/Type /Font /Subtype /CIDFontType0 /BaseFont /W >>] >>";
        EXPECT_EQ(Text(OneFontPdf(f, "", "BT /F1 12 Tf 72 700 Td <4E2D6587> Tj ET")),
                  "\xE4\xB8\xAD\xE6\x96\x87");
    }
}

// The content shows CID 5, then CIDs 9, 3 and 5. 5 gives X from the map, 9 takes its character
// from the cmap, and 3 gives B from the map rather than the cmap's A.
TEST(PdfFonts, CidFontProgramFillsWhatTheToUnicodeMapLeavesOut) {
    // The map names code 5 only; code 9 comes from the TrueType program's cmap, code 3 from both,
    // where the map wins.
    TPdfWriter w;
    int catalog = w.Reserve(), pages = w.Reserve();
    int prog = w.AddStream(TrueTypeCmap({{0x4E2D, 5}, {0x6587, 9}, {0x41, 3}}), "", true);
    int toUnicode = w.AddStream("/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                                "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                                "2 beginbfchar <0005> <0058> <0003> <0042> endbfchar\n"
                                "endcmap CMapName currentdict /CMap defineresource pop end end");
    int font = w.Add("<< /Type /Font /Subtype /Type0 /BaseFont /Z /Encoding /Identity-H /ToUnicode " +
                     std::to_string(toUnicode) +
                     " 0 R /DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Z "
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
                     "/FontDescriptor << /FontName /Z /Flags 4 /FontFile2 " +
                     std::to_string(prog) + " 0 R >> >>] >>");
    int c = w.AddStream("BT /F1 12 Tf 72 700 Td <0005> Tj <000900030005> Tj ET");
    int p = w.Add("<< /Type /Page /Parent " + std::to_string(pages) + " 0 R /Resources << /Font << /F1 " +
                  std::to_string(font) + " 0 R >> >> /Contents " + std::to_string(c) + " 0 R >>");
    w.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
    w.Set(pages, "<< /Type /Pages /Kids [" + std::to_string(p) + " 0 R] /Count 1 >>");
    EXPECT_EQ(Text(w.Build(catalog)), "X\xE6\x96\x87"
                                      "BX");
}

// Every prefix of both programs, from empty to whole, and 2000 variants with four random bytes
// overwritten, go to both readers whatever their format. The results are ignored: returning is all
// that is checked, and seed 7 makes each run repeat.
TEST(PdfFonts, DamagedFontProgramsReturn) {
    const std::string cff = Cff({"afii10017", "uni0431", "A"}, {0x21, 0x22, 0x23});
    const std::string ttf = TrueTypeCmap({{0x4E2D, 5}, {0x6587, 9}});
    std::mt19937 rng(7);
    for (const std::string* good : {&cff, &ttf}) {
        for (std::size_t n = 0; n <= good->size(); ++n) {
            TCffInfo info;
            ReadCff(good->substr(0, n), info);
            TrueTypeGlyphUnicodes(good->substr(0, n));
        }
        for (int round = 0; round < 2000; ++round) {
            std::string s = *good;
            for (int k = 0; k < 4; ++k)
                s[rng() % s.size()] = static_cast<char>(rng());
            TCffInfo info;
            ReadCff(s, info);
            TrueTypeGlyphUnicodes(s);
        }
    }
}

} // namespace
} // namespace kw
