// PDF text extraction: text operators, strings and their escapes, fonts and character maps,
// document structure, and damaged or hostile files.
#include "extract/pdf/PdfText.h"
#include "core/CaseFolding.h"
#include "extract/ExtractBudget.h"
#include "extract/pdf/PdfDocument.h"

#include "PdfTestWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

namespace kw {
namespace {

using test::SimplePdf;
using test::TPdfWriter;

// A non-owning view over pdf's bytes; it is valid only while pdf is alive and unchanged.
std::span<const std::uint8_t> Bytes(const std::string& pdf) {
    return {reinterpret_cast<const std::uint8_t*>(pdf.data()), pdf.size()};
}

// Text under the default limits of a search, which nothing stops.
std::string Text(const std::string& pdf) {
    // One token that nothing ever requests, shared by every call to Text.
    static const TStopToken never;
    // The start tick is read now, so time limits are measured from this extraction.
    TExtractBudget budget(never, TSearchLimits{}, SteadyClock(), SteadyClock().TickCount());
    return Utf16ToUtf8(PdfTextFromBytes(Bytes(pdf), budget).Text);
}

// One content stream, the text it must yield, and a label that SCOPED_TRACE prints on failure.
struct TContentCase {
    const char* Label;
    const char* Content;
    const char* Expected;
};

TEST(PdfText, TextOperatorsAndStrings) {
    // SimplePdf's /F1 gives every code a width of 500, so at 10 pt each glyph is 5 units wide:
    // "Hel" spans 15 units, a 15 0 Td puts "lo" right after it and they join, while 20 0 Td leaves
    // a 5-unit gap and they split. TJ numbers move by n/1000 of the size: -400 at 12 pt is a
    // 4.8-unit gap, a word break; -20 is 0.24 units, kerning. The odd hex digit 4 is read as 40,
    // giving "@".
    const TContentCase cases[] = {
        {"literal Tj", "BT /F1 12 Tf 72 700 Td (Hello) Tj ET", "Hello"},
        {"TJ with kerning inside a word", "BT /F1 12 Tf 72 700 Td [(Hel) -20 (lo)] TJ ET", "Hello"},
        {"TJ with a word gap", "BT /F1 12 Tf 72 700 Td [(Hello) -400 (world)] TJ ET", "Hello world"},
        {"quote operator moves to the next line", "BT /F1 12 Tf 14 TL 72 700 Td (Hello) Tj (world) ' ET",
         "Hello world"},
        {"double quote operator", "BT /F1 12 Tf 14 TL 72 700 Td (Hello) Tj 1 0 (world) \" ET", "Hello world"},
        {"escapes", R"(BT /F1 12 Tf 72 700 Td (a\(b\)c\\d) Tj ET)", "a(b)c\\d"},
        {"octal escapes", R"(BT /F1 12 Tf 72 700 Td (\101\102\60) Tj ET)", "AB0"},
        {"line continuation", "BT /F1 12 Tf 72 700 Td (line\\\ncontinued) Tj ET", "linecontinued"},
        {"tab and newline escapes are blanks", R"(BT /F1 12 Tf 72 700 Td (tab\there\nnext) Tj ET)",
         "tab here next"},
        {"balanced parentheses need no escape", "BT /F1 12 Tf 72 700 Td (f(x)) Tj ET", "f(x)"},
        {"hexadecimal string", "BT /F1 12 Tf 72 700 Td <48656C6C6F> Tj ET", "Hello"},
        {"hexadecimal string with white space", "BT /F1 12 Tf 72 700 Td <48 65 6C\n6C\t6F> Tj ET", "Hello"},
        {"odd hexadecimal digit count", "BT /F1 12 Tf 72 700 Td <4142434> Tj ET", "ABC@"},
        {"Windows-1252 bytes", "BT /F1 12 Tf 72 700 Td (caf\\351 \\223q\\224) Tj ET", "caf\xC3\xA9 \"q\""},
        {"next line by Td is a word break", "BT /F1 12 Tf 72 700 Td (Hello) Tj 0 -14 Td (world) Tj ET",
         "Hello world"},
        {"pieces placed side by side join", "BT /F1 10 Tf 72 700 Td (Hel) Tj 15 0 Td (lo) Tj ET", "Hello"},
        {"pieces placed apart split", "BT /F1 10 Tf 72 700 Td (Hel) Tj 20 0 Td (lo) Tj ET", "Hel lo"},
        {"Tm positions each word", "BT /F1 10 Tf 1 0 0 1 72 700 Tm (one) Tj 1 0 0 1 100 700 Tm (two) Tj ET",
         "one two"},
        {"cm positions each word",
         "q 1 0 0 1 72 700 cm BT /F1 10 Tf (one) Tj ET Q q 1 0 0 1 100 700 cm BT /F1 10 Tf (two) Tj ET Q",
         "one two"},
        {"a word hyphenated at a line end joins", "BT /F1 10 Tf 72 700 Td (accu-) Tj 0 -12 Td (rately) Tj ET",
         "accurately"},
        {"a capital after a line-end hyphen does not join",
         "BT /F1 10 Tf 72 700 Td (Well-) Tj 0 -12 Td (Known) Tj ET", "Well- Known"},
        {"an accent drawn over the next letter composes",
         "BT /F1 10 Tf 72 700 Td (m) Tj 5 0 Td (\\264) Tj 0 0 Td (etro) Tj ET", "m\xC3\xA9tro"},
        {"a gap before an accent centred over the letter is no word break",
         "BT /F1 10 Tf 72 700 Td (m) Tj 7 0 Td (\\264) Tj -1 0 Td (etro) Tj ET", "m\xC3\xA9tro"},
        {"an accent over a letter without a composed form adds the combining mark",
         "BT /F1 10 Tf 72 700 Td (\\264) Tj 0 0 Td (\\376) Tj ET", "\xC3\xBE\xCC\x81"},
        {"a letter after a tilde in program code stays as it is",
         "BT /F1 10 Tf 72 700 Td [(is~) 20 (NOT)] TJ ET", "is~NOT"},
        {"explicit spaces are kept once", "BT /F1 12 Tf 72 700 Td (a   b) Tj ET", "a b"},
        {"inline image data is skipped",
         "BI /W 2 /H 2 /BPC 8 /CS /G ID \x01(\xFF) Tj ET\x02 EI BT /F1 12 Tf 72 700 Td (after) Tj ET",
         "after"},
        {"text outside BT still shows", "/F1 12 Tf (loose) Tj", "loose"},
        {"unknown font falls back to Windows-1252", "BT /F9 12 Tf 72 700 Td (plain) Tj ET", "plain"},
    };
    // Each case is its own one-page document, so the case's text is the whole output.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        EXPECT_EQ(Text(SimplePdf({c.Content})), c.Expected);
    }
}

TEST(PdfText, FontsAndCharacterMaps) {
    TPdfWriter w;
    int catalog = w.Reserve(), pages = w.Reserve();
    // The bfchar entries give H and i; the first bfrange counts up from a, so 0010 to 0012 give a,
    // b, c; the second takes one destination per code from its array, so 0020 gives the two
    // letters "fi" and 0021 gives alpha. The map is stored compressed so that Flate decoding is on
    // the path.
    int cmap = w.AddStream("/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                           "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                           "2 beginbfchar\n<0001> <0048>\n<0002> <0069>\nendbfchar\n"
                           "1 beginbfrange\n<0010> <0012> <0061>\nendbfrange\n"
                           "1 beginbfrange\n<0020> <0021> [<00660069> <03B1>]\nendbfrange\n"
                           "endcmap CMapName currentdict /CMap defineresource pop end end",
                           "", true);
    // W gives width 500 to codes 1 and 2 and to 16 through 18, the codes the first page draws;
    // other codes take DW.
    int desc =
        w.Add("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /X /DW 1000 /W [1 [500 500] 16 18 500] >>");
    // Identity-H reads two bytes per code, so <00010002> is two glyphs and the blank inside <0020
    // 0021> is ignored.
    int type0 = w.Add("<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H /DescendantFonts [" +
                      std::to_string(desc) + " 0 R] /ToUnicode " + std::to_string(cmap) + " 0 R >>");
    // Differences from 65 rename the codes of "ABCDEF": é, "fi", the uniXXXX name for Omega, the
    // underscored "ffl", A.sc read as A with its suffix dropped, and alpha.
    int diffs =
        w.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Y /Encoding << /BaseEncoding /WinAnsiEncoding "
              "/Differences [65 /eacute /fi /uni03A9 /f_f_l /A.sc /alpha] >> " +
              test::Widths500() + " >>");
    int res = w.Add("<< /Font << /T0 " + std::to_string(type0) + " 0 R /D1 " + std::to_string(diffs) +
                    " 0 R >> >>");
    // Each 0 -20 Td starts a new line, so the three strings come out as three words.
    int c1 = w.AddStream(
        "BT /T0 12 Tf 72 700 Td <00010002> Tj 0 -20 Td <001000110012> Tj 0 -20 Td <0020 0021> Tj ET", "",
        true);
    int c2 = w.AddStream("BT /D1 12 Tf 72 700 Td (ABCDEF) Tj ET");
    int p1 = w.Add("<< /Type /Page /Parent " + std::to_string(pages) + " 0 R /Resources " +
                   std::to_string(res) + " 0 R /Contents " + std::to_string(c1) + " 0 R >>");
    // This page gives /Contents as an array holding one reference, the other allowed form.
    int p2 = w.Add("<< /Type /Page /Parent " + std::to_string(pages) + " 0 R /Resources " +
                   std::to_string(res) + " 0 R /Contents [" + std::to_string(c2) + " 0 R] >>");
    w.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
    w.Set(pages, "<< /Type /Pages /Kids [" + std::to_string(p1) + " 0 R " + std::to_string(p2) +
                     " 0 R] /Count 2 >>");
    // Page one yields "Hi abc fiα" and page two "éfiΩfflAα"; pages are joined with a blank.
    EXPECT_EQ(Text(w.Build(catalog)), "Hi abc fi\xCE\xB1 \xC3\xA9"
                                      "fi\xCE\xA9"
                                      "fflA\xCE\xB1");
}

TEST(PdfText, DocumentStructure) {
    {
        SCOPED_TRACE("pages follow the page tree, not the object order");
        TPdfWriter w;
        // All three nodes are reserved so that pages can name a parent before the parent's body is
        // set.
        int catalog = w.Reserve(), root = w.Reserve(), inner = w.Reserve();
        int f = w.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
        // Contents are added in an order unlike the page order, so reading objects in file order
        // would give the wrong sequence.
        int cLast = w.AddStream("BT /F1 12 Tf (third) Tj ET");
        int cFirst = w.AddStream("BT /F1 12 Tf (first) Tj ET");
        int cMid = w.AddStream("BT /F1 12 Tf (second) Tj ET");
        std::string res = "/Resources << /Font << /F1 " + std::to_string(f) + " 0 R >> >>";
        // The pages carry no /Resources of their own, so /F1 is only found through the root; pLast
        // hangs from the root directly while pFirst and pMid sit under inner, which the root lists
        // first.
        int pLast = w.Add("<< /Type /Page /Parent " + std::to_string(root) + " 0 R /Contents " +
                          std::to_string(cLast) + " 0 R >>");
        int pFirst = w.Add("<< /Type /Page /Parent " + std::to_string(inner) + " 0 R /Contents " +
                           std::to_string(cFirst) + " 0 R >>");
        int pMid = w.Add("<< /Type /Page /Parent " + std::to_string(inner) + " 0 R /Contents " +
                         std::to_string(cMid) + " 0 R >>");
        w.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(root) + " 0 R >>");
        // Resources inherited from the root of the tree; the inner node loops back to the root.
        w.Set(root, "<< /Type /Pages " + res + " /Kids [" + std::to_string(inner) + " 0 R " +
                        std::to_string(pLast) + " 0 R] /Count 3 >>");
        // Inner lists the root among its kids; each word appears once in the expected text, so a
        // node already walked is not walked again.
        w.Set(inner, "<< /Type /Pages /Parent " + std::to_string(root) + " 0 R /Kids [" +
                         std::to_string(pFirst) + " 0 R " + std::to_string(pMid) + " 0 R " +
                         std::to_string(root) + " 0 R] /Count 2 >>");
        EXPECT_EQ(Text(w.Build(catalog)), "first second third");
    }
    {
        SCOPED_TRACE("form XObjects are read, a form that draws itself is read once");
        TPdfWriter w;
        // The form is reserved so the shared resource dictionary can name it before its stream
        // exists.
        int catalog = w.Reserve(), pages = w.Reserve(), form = w.Reserve();
        int f = w.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
        std::string res = "<< /Font << /F1 " + std::to_string(f) + " 0 R >> /XObject << /Fm " +
                          std::to_string(form) + " 0 R >> >>";
        // The form's own body ends by drawing /Fm, the form itself.
        std::string formBody = "BT /F1 12 Tf 0 0 Td (inside) Tj ET /Fm Do";
        // Set writes the whole stream object by hand because a reserved number cannot be filled
        // through AddStream.
        w.Set(form, "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources " + res + " /Length " +
                        std::to_string(formBody.size()) + " >>\nstream\n" + formBody + "\nendstream");
        // The page draws its own text, then the form under a shifted matrix; "inside" follows
        // "outside" once, despite the self-reference.
        int c = w.AddStream("BT /F1 12 Tf 72 700 Td (outside) Tj ET q 1 0 0 1 0 300 cm /Fm Do Q");
        int p = w.Add("<< /Type /Page /Parent " + std::to_string(pages) + " 0 R /Resources " + res +
                      " /Contents " + std::to_string(c) + " 0 R >>");
        w.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
        w.Set(pages, "<< /Type /Pages /Kids [" + std::to_string(p) + " 0 R] /Count 1 >>");
        EXPECT_EQ(Text(w.Build(catalog)), "outside inside");
    }
    {
        SCOPED_TRACE("objects inside a compressed object stream");
        TPdfWriter w;
        int catalog = w.Reserve(), pages = w.Reserve();
        // Objects 100 (font) and 101 (resources) live in the object stream.
        std::string objs =
            "<< /Type /Font /Subtype /Type1 /BaseFont /Y /Encoding << /Differences [65 /eacute] >> >> "
            "<< /Font << /F1 100 0 R >> >>";
        // The header lists object numbers with offsets counted from /First: object 100 at 0 and
        // object 101 where its dictionary starts in objs; /First is the header's length.
        std::string head = "100 0 101 " + std::to_string(objs.find("<< /Font")) + " ";
        std::string body = head + objs;
        w.AddStream(body, "/Type /ObjStm /N 2 /First " + std::to_string(head.size()), true);
        // With no move between the two strings they join, and the font's Differences turn code 65
        // into é, giving "café".
        int c = w.AddStream("BT /F1 12 Tf (caf) Tj (A) Tj ET", "", true);
        // Object 101 exists only inside the object stream, so the resources are found only if that
        // stream is read.
        int p = w.Add("<< /Type /Page /Parent " + std::to_string(pages) +
                      " 0 R /Resources 101 0 R /Contents " + std::to_string(c) + " 0 R >>");
        w.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
        w.Set(pages, "<< /Type /Pages /Kids [" + std::to_string(p) + " 0 R] /Count 1 >>");
        EXPECT_EQ(Text(w.Build(catalog)), "caf\xC3\xA9");
    }
    {
        SCOPED_TRACE("no page tree: content streams are still read");
        TPdfWriter w;
        w.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
        w.AddStream("BT /F1 12 Tf 72 700 Td (orphan) Tj ET");
        w.AddRawStream("/Type /XObject /Subtype /Image /Width 1 /Height 1", "BT (image) Tj ET");
        // Build(1) names the font as /Root, which is no catalog, so there is no page tree; the
        // content stream is still read, but the image's bytes are not taken as text although they
        // look like operators.
        EXPECT_EQ(Text(w.Build(1)), "orphan");
    }
    {
        SCOPED_TRACE("filters: ASCII85 and ASCIIHex decode, unknown filters carry no text");
        TPdfWriter w;
        // The trailing '>' ends the ASCIIHex data.
        w.AddRawStream("/Filter /ASCIIHexDecode", "425420286865782920546A204554>");
        // "BT (a85) Tj ET" in ASCII85.
        w.AddRawStream("/Filter /ASCII85Decode", "<~6<#'U@5p+n+B3(u78s~>");
        // Its bytes are plain operators, so "lzw" would show if an unsupported filter's data were
        // read undecoded.
        w.AddRawStream("/Filter /LZWDecode", "BT (lzw) Tj ET");
        EXPECT_EQ(Text(w.Build(1)), "hex a85");
    }
}

// Whether the objects of pdf were found through its cross-reference sections (false: the bytes
// had to be scanned), after the page tree was read.
bool LocatedByXref(const std::string& pdf) {
    // Pages() runs before Scanned() so that a fall back to scanning caused while resolving the
    // page tree is counted.
    const TExtractBudget budget = TExtractBudget::Unlimited();
    pdf::TPdfDocument doc(pdf, budget);
    doc.Load();
    doc.Pages();
    return !doc.Scanned();
}

std::size_t StartXref(const std::string& pdf) {
    // rfind picks the last "startxref", the newest section of an updated file; the 10 skips the
    // keyword and the newline after it.
    return std::stoul(pdf.substr(pdf.rfind("startxref") + 10));
}

// pdf with an incremental update that (re)defines object Num; the update's trailer points back at
// the section before it, or at itself.
std::string Updated(const std::string& pdf, int Num, const std::string& Body, bool SelfPrev = false) {
    std::string s = pdf;
    const std::size_t objOff = s.size();
    // The new object goes at the current end, and its offset is recorded for the section below.
    s += std::to_string(Num) + " 0 obj\n" + Body + "\nendobj\n";
    const std::size_t xref = s.size();
    char line[32];
    // Each entry has the fixed form of a ten-digit offset, a five-digit generation and "n".
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", objOff);
    // Two subsections: entry 0 as the free head, then one entry for Num alone.
    s += "xref\n0 1\n0000000000 65535 f \n" + std::to_string(Num) + " 1\n" + line;
    // /Root 1 holds because SimplePdf reserves the catalog first; /Size 7 covers objects up to 6,
    // the highest the callers here define.
    s += "trailer\n<< /Size 7 /Root 1 0 R /Prev " + std::to_string(SelfPrev ? xref : StartXref(pdf)) +
         " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return s;
}

std::string Stream(const std::string& Data, const std::string& Length) {
    // Length is passed as text so it can be a number or an indirect reference such as "6 0 R".
    return "<< /Length " + Length + " >>\nstream\n" + Data + "\nendstream";
}

// A file written as current writers do: the font and the page in an object stream, every object
// listed by a compressed cross-reference stream whose rows are PNG "up" predicted.
std::string XrefStreamPdf() {
    const std::string content = "BT /F1 12 Tf 72 700 Td (packed) Tj ET";
    const std::string packed[] = {
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 5 0 R >> >> /Contents 3 0 R >>"};
    // Header pairs for the object stream: object 5 at offset 0, object 6 just past the font and
    // the one blank that separates them.
    std::string head = "5 0 6 " + std::to_string(packed[0].size() + 1) + " ";
    std::string objs = head + packed[0] + " " + packed[1];
    std::string s = "%PDF-1.5\n";
    std::vector<std::size_t> offsets;
    auto add = [&](int num, const std::string& body) {
        offsets.push_back(s.size());
        s += std::to_string(num) + " 0 obj\n" + body + "\nendobj\n";
    };
    add(1, "<< /Type /Catalog /Pages 2 0 R >>");
    add(2, "<< /Type /Pages /Kids [6 0 R] /Count 1 >>");
    add(3, Stream(content, std::to_string(content.size())));
    const std::string objStm = test::Deflate(objs);
    add(4, "<< /Type /ObjStm /N 2 /First " + std::to_string(head.size()) + " /Filter /FlateDecode /Length " +
               std::to_string(objStm.size()) + " >>\nstream\n" + objStm + "\nendstream");
    // Object 7's offset is taken now, before its body is appended below.
    offsets.push_back(s.size()); // object 7, the cross-reference stream
    // Rows of W [1 4 2]: type, offset or object stream, generation or index.
    std::vector<std::string> rows;
    // A row is seven big-endian bytes: one for the type, four for the offset or the object stream
    // number, two for the generation or index; row(1, 0x1234, 0) gives 01 00 00 12 34 00 00.
    auto row = [&](int type, std::size_t a, int b) {
        std::string r(7, '\0');
        r[0] = static_cast<char>(type);
        for (int k = 0; k < 4; ++k)
            r[1 + static_cast<std::size_t>(k)] = static_cast<char>((a >> (8 * (3 - k))) & 0xFF);
        r[5] = static_cast<char>(b >> 8);
        r[6] = static_cast<char>(b & 0xFF);
        rows.push_back(r);
    };
    // Eight rows for /Size 8: the free entry 0, objects 1 to 4 at their offsets, 5 and 6 as
    // indexes 0 and 1 in object stream 4, and 7 at its offset.
    row(0, 0, 65535);
    for (int i = 0; i < 4; ++i)
        row(1, offsets[static_cast<std::size_t>(i)], 0);
    row(2, 4, 0);
    row(2, 4, 1);
    row(1, offsets[4], 0);
    // PNG Up prediction: each row is preceded by filter byte 2 and stores each byte minus the byte
    // above modulo 256; prev starts at zeros, so the first row is stored as it is.
    std::string predicted, prev(7, '\0');
    for (const auto& r : rows) {
        predicted += '\2';
        for (std::size_t i = 0; i < 7; ++i)
            predicted +=
                static_cast<char>(static_cast<unsigned char>(r[i]) - static_cast<unsigned char>(prev[i]));
        prev = r;
    }
    const std::string xref = test::Deflate(predicted);
    s += "7 0 obj\n<< /Type /XRef /Size 8 /W [1 4 2] /Root 1 0 R /Filter /FlateDecode /DecodeParms << "
         "/Predictor 12 /Columns 7 >> /Length " +
         std::to_string(xref.size()) + " >>\nstream\n" + xref + "\nendstream\nendobj\n";
    // There is no trailer keyword: startxref points at object 7, whose dictionary carries /Root.
    s += "startxref\n" + std::to_string(offsets[4]) + "\n%%EOF\n";
    return s;
}

TEST(PdfText, ObjectsAreFoundThroughTheCrossReferenceSections) {
    const std::string base = SimplePdf({"BT /F1 12 Tf 72 700 Td (original) Tj ET"});
    const std::string newer = "BT /F1 12 Tf 72 700 Td (revised) Tj ET";
    // In SimplePdf object 4 is the single page's content stream, so redefining it changes the
    // page's text.
    const std::string updated = Updated(base, 4, Stream(newer, std::to_string(newer.size())));
    struct TCase {
        const char* Label;
        std::string Pdf;
        const char* Expected;
        bool ByXref;
    };
    // Where ByXref is false the expected text must still come out, through scanning.
    const TCase cases[] = {
        {"classic table", base, "original", true},
        {"compressed cross-reference stream and object stream", XrefStreamPdf(), "packed", true},
        {"an incremental update replaces the object", updated, "revised", true},
        {"a section whose /Prev points at itself",
         Updated(base, 4, Stream(newer, std::to_string(newer.size())), true), "revised", false},
        // Offsets that miss their objects (bytes added in front of the file) are not trusted.
        {"offsets off by the junk in front", std::string(37, '\n') + base, "original", false},
        {"an offset past the end", base.substr(0, base.rfind("startxref")) + "startxref\n99999999\n%%EOF\n",
         "original", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        EXPECT_EQ(Text(c.Pdf), c.Expected);
        // Both the text and the way objects were located are checked, so a correct text reached by
        // scanning still fails a case that expects the cross-reference path.
        EXPECT_EQ(LocatedByXref(c.Pdf), c.ByXref);
    }
}

TEST(PdfText, IndirectStreamLengths) {
    // The length is looked up, so "endstream" inside the data does not end it early; a length that
    // refers to its own stream, or two that refer to each other, fall back to the end marker.
    const std::string withMarker = "BT /F1 12 Tf 72 700 Td (endstream) Tj ( after) Tj ET";
    const std::string base = SimplePdf({"BT /F1 12 Tf 72 700 Td (original) Tj ET"});
    struct TCase {
        const char* Label;
        std::string Pdf;
        const char* Expected;
    };
    const TCase cases[] = {
        {"length in another object",
         Updated(Updated(base, 6, std::to_string(withMarker.size())), 4, Stream(withMarker, "6 0 R")),
         "endstream after"},
        {"length refers to its own stream", Updated(base, 4, Stream("BT /F1 12 Tf (self) Tj ET", "4 0 R")),
         "self"},
        {"lengths refer to each other",
         Updated(Updated(base, 6, Stream("x", "4 0 R")), 4, Stream("BT /F1 12 Tf (cycle) Tj ET", "6 0 R")),
         "cycle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        EXPECT_EQ(Text(c.Pdf), c.Expected);
    }
}

TEST(PdfText, DamagedStreamsCostOnlyTheirOwnText) {
    std::string good = test::Deflate("BT /F1 12 Tf 72 700 Td (kept) Tj ET");
    std::string corrupt = good;
    // The first two bytes, the zlib header, are kept so inflating begins and fails inside the
    // data.
    for (std::size_t i = 2; i < corrupt.size(); ++i)
        corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5A);
    TPdfWriter w;
    int catalog = w.Reserve(), pages = w.Reserve();
    int f = w.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    std::string res = "<< /Font << /F1 " + std::to_string(f) + " 0 R >> >>";
    int bad = w.AddRawStream("/Filter /FlateDecode", corrupt);
    int ok1 = w.AddRawStream("/Filter /FlateDecode", good);
    int ok2 = w.AddStream("BT /F1 12 Tf 72 700 Td (also) Tj ET");
    std::string kids;
    // One page per stream, the damaged one first, so later pages show that reading goes on after
    // the failure.
    for (int c : {bad, ok1, ok2}) {
        int p = w.Add("<< /Type /Page /Parent " + std::to_string(pages) + " 0 R /Resources " + res +
                      " /Contents " + std::to_string(c) + " 0 R >>");
        kids += std::to_string(p) + " 0 R ";
    }
    w.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
    w.Set(pages, "<< /Type /Pages /Kids [" + kids + "] /Count 3 >>");
    const std::string pdf = w.Build(catalog);
    EXPECT_EQ(Text(pdf), "kept also");
    // Text still comes back, but the status records that part of the file was damaged.
    EXPECT_EQ(PdfTextFromBytes(Bytes(pdf), TExtractBudget::Unlimited()).Status, esDamaged);
}

// A clock that moves a second on every reading: any per-file limit runs out during the work.
class TRacingClock final : public IClock {
public:
    // TickCount is const, so FNow is mutable; each reading, including the one that sets the start
    // tick, adds 1000.
    std::uint64_t TickCount() const override { return FNow += 1000; }

private:
    mutable std::uint64_t FNow = 0;
};

TEST(PdfText, StatusSaysWhyTextEnded) {
    const TExtractBudget unlimited = TExtractBudget::Unlimited();
    // Input with no PDF objects, empty input included, is reported as not this format.
    EXPECT_EQ(PdfTextFromBytes(Bytes("plain text, no objects"), unlimited).Status, esNotThisFormat);
    EXPECT_EQ(PdfTextFromBytes(Bytes(""), unlimited).Status, esNotThisFormat);
    EXPECT_EQ(PdfTextFromBytes(Bytes(SimplePdf({"BT /F1 12 Tf (fine) Tj ET"})), unlimited).Status, esOk);

    std::vector<std::string> pages;
    // 2000 pages need far more clock readings than a 2-second limit allows.
    for (int i = 0; i < 2000; ++i)
        pages.push_back("BT /F1 12 Tf 72 700 Td (page" + std::to_string(i) + ") Tj ET");
    const std::string pdf = SimplePdf(pages);
    TRacingClock clock;
    TStopToken never;
    TSearchLimits limits;
    limits.MaxSecondsPerFile = 2;
    TExtractText r = PdfTextFromBytes(Bytes(pdf), TExtractBudget(never, limits, clock, clock.TickCount()));
    EXPECT_EQ(r.Status, esTimeLimit);
    // The text read before the limit is kept, and it is shorter than the whole.
    EXPECT_LT(r.Text.size(), Text(pdf).size());
    // No per-file limit: the same clock reads the whole file.
    limits.MaxSecondsPerFile = 0;
    // The whole-search limit is set to the largest int so that it cannot end the read either.
    limits.MaxSearchSeconds = 0x7fffffff;
    TRacingClock clock2;
    r = PdfTextFromBytes(Bytes(pdf), TExtractBudget(never, limits, clock2, clock2.TickCount()));
    EXPECT_EQ(r.Status, esOk);
    EXPECT_EQ(Utf16ToUtf8(r.Text), Text(pdf));
}

// A deflate stream that inflates to Gigabytes blocks of zeros: the same flushed block repeated.
std::string BombStream(std::size_t gigabytes) {
    // One MiB of zeros is deflated once without a zlib header (negative window bits) into a 64 KiB
    // buffer, which the compressed block easily fits.
    std::string zeros(1 << 20, '\0');
    z_stream zs{};
    deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    std::string block(1 << 16, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(zeros.data());
    zs.avail_in = static_cast<uInt>(zeros.size());
    zs.next_out = reinterpret_cast<Bytef*>(block.data());
    zs.avail_out = static_cast<uInt>(block.size());
    // A full flush ends the block on a byte boundary and clears the history, so copies can be
    // concatenated and each inflates to another MiB.
    deflate(&zs, Z_FULL_FLUSH);
    block.resize(block.size() - zs.avail_out);
    deflateEnd(&zs);
    std::string s = "\x78\xDA";
    // 1024 copies per gigabyte; BombStream(2) inflates to 2 GiB and never ends the stream.
    for (std::size_t i = 0; i < gigabytes * 1024; ++i)
        s += block;
    return s;
}

TEST(PdfText, BombStopsAtTheDocumentSizeLimit) {
    TStopToken never;
    TSearchLimits limits;
    // Four MiB for the whole document, against 2 GiB per bomb stream.
    limits.MaxSizeDoc = 4 << 20;
    TExtractBudget budget(never, limits, SteadyClock(), SteadyClock().TickCount());
    TPdfWriter w;
    int catalog = w.Reserve(), pages = w.Reserve();
    int f = w.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    std::string res = "<< /Font << /F1 " + std::to_string(f) + " 0 R >> >>";
    std::string bomb = BombStream(2);
    std::string kids;
    // Several bombs: the whole file, not only each stream, has an inflation budget.
    for (int i = 0; i < 6; ++i) {
        int c = w.AddRawStream("/Filter /FlateDecode", bomb);
        int p = w.Add("<< /Type /Page /Parent " + std::to_string(pages) + " 0 R /Resources " + res +
                      " /Contents " + std::to_string(c) + " 0 R >>");
        kids += std::to_string(p) + " 0 R ";
    }
    int c = w.AddStream("BT /F1 12 Tf 72 700 Td (survivor) Tj ET");
    int p = w.Add("<< /Type /Page /Parent " + std::to_string(pages) + " 0 R /Resources " + res +
                  " /Contents " + std::to_string(c) + " 0 R >>");
    kids += std::to_string(p) + " 0 R ";
    w.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
    w.Set(pages, "<< /Type /Pages /Kids [" + kids + "] /Count 7 >>");
    const std::string pdf = w.Build(catalog);
    // The last page is read although the limit ran out earlier, and the status says the document
    // was too large.
    TExtractText r = PdfTextFromBytes(Bytes(pdf), budget);
    EXPECT_EQ(Utf16ToUtf8(r.Text), "survivor");
    EXPECT_EQ(r.Status, esTooLarge);
}

TEST(PdfText, MalformedInputReturns) {
    std::string good = SimplePdf(
        {"BT /F1 12 Tf 72 700 Td (Hello ) Tj [(wor) -10 (ld)] TJ ET", "BT /F1 12 Tf 72 700 Td <48 69> Tj ET"},
        "", true);
    // The good file must read correctly, or the damage checks below prove nothing.
    ASSERT_EQ(Text(good), "Hello world Hi");
    {
        SCOPED_TRACE("every truncation");
        // Every third prefix length; these checks pass as long as each call returns.
        for (std::size_t n = 0; n < good.size(); n += 3)
            Text(good.substr(0, n));
    }
    {
        SCOPED_TRACE("random byte damage");
        // A fixed seed makes the damage the same on every run.
        std::mt19937 rng(42);
        for (int round = 0; round < 300; ++round) {
            std::string s = good;
            for (int k = 0; k < 8; ++k)
                s[rng() % s.size()] = static_cast<char>(rng());
            Text(s);
        }
    }
    const std::pair<const char*, std::string> hostile[] = {
        {"empty", ""},
        {"header only", "%PDF-1.7\n"},
        {"deep nesting", "1 0 obj " + std::string(200000, '[') + "\nendobj"},
        {"deep dictionaries", "1 0 obj " + std::string(100000, '<') + "\nendobj"},
        {"absurd length", "1 0 obj << /Length 999999999999 >>\nstream\nBT (x) Tj ET\nendstream\nendobj"},
        {"negative length", "1 0 obj << /Length -5 >>\nstream\nBT (y) Tj ET\nendstream\nendobj"},
        {"stream without end", "1 0 obj << /Length 10 >>\nstream\nBT (z) Tj ET"},
        {"unterminated string", "1 0 obj << >>\nstream\nBT (never closed Tj ET\nendstream endobj"},
        {"reference loop",
         "1 0 obj 2 0 R endobj 2 0 obj 1 0 R endobj 3 0 obj << /Type /Catalog /Pages 1 0 R >> endobj"},
        {"object stream with absurd counts",
         "1 0 obj << /Type /ObjStm /N 99999999 /First 999999999 /Length 3 >>\nstream\n1 0\nendstream endobj"},
        {"character map with endless overlapping ranges",
         [] {
             // 4000 ranges that each cover all 65536 codes would be 262,144,000 mappings if
             // expanded; each range maps a code to itself, so <0041> gives "A".
             std::string cmap =
                 "begincmap 1 begincodespacerange <0000> <FFFF> endcodespacerange 4000 beginbfrange\n";
             for (int i = 0; i < 4000; ++i)
                 cmap += "<0000> <FFFF> <0000>\n";
             cmap += "endbfrange endcmap";
             return "1 0 obj << /Font << /F1 2 0 R >> >> endobj 2 0 obj << /Type /Font /Subtype /Type0 "
                    "/ToUnicode 3 0 R "
                    ">> endobj 3 0 obj << /Length " +
                    std::to_string(cmap.size()) + " >>\nstream\n" + cmap +
                    "\nendstream endobj 4 0 obj << >>\nstream\nBT /F1 12 Tf <0041> Tj ET\nendstream endobj";
         }()},
        {"huge object number", "99999999999999999999 0 obj << /Type /Page >> endobj"},
        {"many q without Q", "1 0 obj << >>\nstream\n" +
                                 [] {
                                     // 20000 saves with no restore deepen the graphics-state stack
                                     // on every q.
                                     std::string s;
                                     for (int i = 0; i < 20000; ++i)
                                         s += "q ";
                                     return s + "BT (deep) Tj ET";
                                 }() +
                                 "\nendstream endobj"},
    };
    for (const auto& [label, pdf] : hostile) {
        SCOPED_TRACE(label);
        Text(pdf);
    }
    // The indexes name entries by their place in hostile: 4 is the absurd length, read up to the
    // end marker, and 10 is the character map.
    EXPECT_EQ(Text(hostile[4].second), "x");
    EXPECT_EQ(Text(hostile[10].second), "A");
}

TEST(PdfText, StopCodeEndsTheExtraction) {
    std::string pdf = SimplePdf({"BT /F1 12 Tf 72 700 Td (Hello) Tj ET"});
    TStopToken stop;
    // The stop is requested before the call, so no text is read at all.
    stop.Request(scUser);
    // A start tick of 0 is used because no time limit applies here.
    TExtractText r = PdfTextFromBytes(Bytes(pdf), TExtractBudget(stop, TSearchLimits{}, SteadyClock(), 0));
    EXPECT_EQ(r.Text, u"");
    EXPECT_EQ(r.Status, esStopped);
}

TEST(PdfText, ReadsFilesByWidePath) {
    // A random number in the directory name keeps runs apart.
    auto dir =
        std::filesystem::temp_directory_path() / ("kw_pdf_test_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    // Accented and CJK characters check that the UTF-16 path reaches the file system unchanged.
    auto path = dir / std::filesystem::path(u"r\u00E9sum\u00E9 \u6587\u66F8.pdf");
    {
        // The inner scope closes the stream, so the file is complete before it is read.
        std::ofstream f(path, std::ios::binary);
        f << SimplePdf({"BT /F1 12 Tf 72 700 Td (wide) Tj ET"});
    }
    const TExtractBudget budget = TExtractBudget::Unlimited();
    EXPECT_EQ(Utf16ToUtf8(PdfText(path.u16string(), budget).Text), "wide");
    TExtractText missing = PdfText((dir / "missing.pdf").u16string(), budget);
    EXPECT_EQ(missing.Text, u"");
    // A missing file yields empty text and esUnreadable rather than an error.
    EXPECT_EQ(missing.Status, esUnreadable);
    // EXPECT failures do not return early, so the directory is removed on every run.
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace kw
