// The first hit of a file found by content, through the dispatch of every format and through the
// text reader's pieces.
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "ExtractTestSupport.h"
#include "PdfTestWriter.h"
#include "core/CaseFolding.h"
#include "extract/ByteSource.h"
#include "extract/ContentSearch.h"
#include "extract/TextFiles.h"
#include "matching/SearchEngine.h"

using namespace kw;
using namespace kw::test;
namespace fs = std::filesystem;

namespace {

// Runs SearchFileContent with every format switched on and only "txt" taken as a text extension.
// The budget runs on a manual clock, and results and progress are dropped.
class THitHost : public IContentSearchHost {
public:
    // FStart is declared after FClock, so the clock is already constructed when its tick count is
    // read here.
    explicit THitHost(std::vector<std::u16string> Terms, TMatchOptions Options = {})
        : FEngine(Terms, {}, Options), FStart(FClock.TickCount()) {}
    TSearchEngine& SearchEngine() override { return FEngine; }
    TSearchInsideFiles SearchInsideFiles() const override {
        return {sifZip, sifRar, sifDoc, sifPdf, sifOdt, sifEpub, sifText};
    }
    const std::vector<std::u16string>& SearchInsideFilesExts() const override { return FExts; }
    std::vector<std::u16string>& NoHitSearchContent() override { return FNoHit; }
    // A fresh budget on each call, sharing the same stop token, limits, clock and start tick.
    TExtractBudget FileBudget() override { return TExtractBudget(FStop, FLimits, FClock, FStart); }
    std::uint64_t FileSize(const std::u16string& Path) override {
        std::error_code ec;
        const auto s = fs::file_size(fs::path(Path), ec);
        // A size that cannot be read counts as 0.
        return ec ? 0 : s;
    }
    void PostResult(const TFoundItem&) override {}
    void FlushProgress() override {}

private:
    TSearchEngine FEngine;
    std::vector<std::u16string> FExts{u"txt"}, FNoHit;
    TManualClock FClock;
    TSearchLimits FLimits;
    TStopToken FStop;
    std::uint64_t FStart;
};

// A UTF-16LE byte order mark followed by each code unit, low byte first.
std::string Utf16Le(std::u16string_view s) {
    std::string out = "\xFF\xFE";
    for (char16_t c : s)
        out += static_cast<char>(c & 0xFF), out += static_cast<char>(c >> 8);
    return out;
}

std::string Utf8(std::u16string_view s) {
    return Utf16ToUtf8(s);
}

// "place: text" as the console writes it, the marked terms in brackets.
std::string Shown(const TContentHit& Hit) {
    std::string place;
    switch (Hit.Place) {
    case hpLine:
        place = "line " + std::to_string(Hit.Number) + ": ";
        break;
    case hpPage:
        place = "page " + std::to_string(Hit.Number) + ": ";
        break;
    case hpSlide:
        place = "slide " + std::to_string(Hit.Number) + ": ";
        break;
    case hpSheet:
        place = "sheet " + Utf16ToUtf8(Hit.PlaceName) + ": ";
        break;
    case hpNone:
        break;
    }
    std::u16string marked;
    std::size_t at = 0;
    // Copies the text between spans and wraps each span in brackets: "the needle page" with the
    // span {4, 6} gives "the [needle] page".
    for (const THitSpan& s : Hit.Spans) {
        marked += Hit.Text.substr(at, s.Start - at) + u"[" + Hit.Text.substr(s.Start, s.Length) + u"]";
        at = s.Start + s.Length;
    }
    // The min keeps the tail's substr within the text when the last span ends at or past its end.
    return place + Utf16ToUtf8(marked + Hit.Text.substr(std::min(at, Hit.Text.size())));
}

} // namespace

// Cases with an empty Shown come from fixtures whose hits have no place. For those, the hit must
// carry the term, in any case, inside a text of at most 160 characters.
TEST(ContentHit, EveryFormatTellsWhereItsFirstHitIs) {
    TTempFolder tmp;
    auto put = [&](const std::string& Name, const std::string& Data) {
        WriteFile(tmp.Path() / Name, Data);
        return (tmp.Path() / Name).u16string();
    };
    struct TCase {
        const char* Label;
        std::u16string Path;
        std::u16string Term;
        std::string Shown;
    };
    const TCase cases[] = {
        {"UTF-8, hit on the first character", put("first.txt", "needle at the start\nsecond"), u"needle",
         "line 1: [needle] at the start"},
        {"UTF-8, hit on the last character", put("last.txt", "one\r\ntwo\r\nends with needle"), u"needle",
         "line 3: ends with [needle]"},
        {"UTF-8 without a mark", put("utf8.txt", Utf8(u"a\nb\nc\u00E9 the needle here\n")), u"needle",
         Utf8(u"line 3: c\u00E9 the [needle] here")},
        {"UTF-16 with its mark", put("wide.txt", Utf16Le(u"alpha\nbeta\ngamma needle \u0416\n")), u"needle",
         Utf8(u"line 3: gamma [needle] \u0416")},
        {"Windows-1252", put("ansi.txt", "first\nsecond caf\xE9 needle\n"), u"needle",
         Utf8(u"line 2: second caf\u00E9 [needle]")},
        {".docx", FixturePath("office_real.docx").u16string(), u"lighthouse", ""},
        {".odt", FixturePath("office_real.odt").u16string(), u"lighthouse", ""},
        {".epub", FixturePath("office_real.epub").u16string(), u"lighthouse", ""},
        {".doc", FixturePath("doc_latin.doc").u16string(), u"juniper", ""},
        {"PDF, the page of the hit",
         put("pages.pdf", SimplePdf({"BT /F1 12 Tf 72 700 Td (first page) Tj ET",
                                     "BT /F1 12 Tf 72 700 Td (second page) Tj ET",
                                     "BT /F1 12 Tf 72 700 Td (the needle page) Tj ET"})),
         u"needle", "page 3: the [needle] page"},
        {".pptx, the slide of the hit", FixturePath("office_slides.pptx").u16string(), u"north",
         "slide 2: [North]"},
        {".xlsx, the sheet of the hit", FixturePath("office_sheet.xlsx").u16string(), u"tab here",
         "sheet Notes: [Tab here]"},
        {".xls, the sheet of the hit", FixturePath("xls_book.xls").u16string(), u"harvest",
         Utf8(u"sheet Notes: [Harvest] in the north \u0394\u03b5\u03bb\u03c4\u03af\u03bf report")},
        {".ppt, the slide of the hit", FixturePath("ppt_slides.ppt").u16string(), u"box",
         "slide 2: [box] on two"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Label);
        THitHost host({c.Term});
        const std::u16string path(c.Path);
        // The extension is whatever follows the last dot, passed without the dot.
        const std::u16string ext = path.substr(path.rfind(u'.') + 1);
        TContentHit hit;
        ASSERT_TRUE(SearchFileContent(host, path, ext, nullptr, &hit));
        ASSERT_FALSE(hit.Empty());
        if (!c.Shown.empty()) {
            EXPECT_EQ(Shown(hit), c.Shown);
            continue;
        }
        // Documents without lines or pages: no place, the term marked where it stands.
        EXPECT_EQ(hit.Place, hpNone);
        ASSERT_FALSE(hit.Spans.empty());
        EXPECT_EQ(LowerCase(hit.Text.substr(hit.Spans[0].Start, hit.Spans[0].Length)), c.Term);
        EXPECT_LE(hit.Text.size(), 160u);
    }
}

// The piece size is 64 bytes. In the first case, 60 x's and a space put "needle" at bytes 61 to
// 66, across the first border, and only the last 8 x's stay before it in the shown text.
TEST(ContentHit, TermAcrossAPieceBorderOfTheTextReader) {
    // Pieces of 64 bytes: the term crosses the first border, then the fourth, after lines that
    // the reader has already let go of; the line count goes on across the pieces.
    struct TCase {
        const char* Label;
        std::string Text;
        std::string Shown;
    };
    std::string lines;
    for (int i = 0; i < 20; ++i)
        lines += "line " + std::to_string(i) + "\n";
    const TCase cases[] = {
        {"across the first border", std::string(60, 'x') + " needle tail", "line 1: xxxxxxxx [needle] tail"},
        {"after many pieces", lines + "the needle\r\nz", "line 21: the [needle]"},
        {"CR LF cut where a piece is let go", std::string(57, 'a') + "\r\nb needle", "line 2: b [needle]"},
        {"the very last character", lines + "needle", "line 21: [needle]"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Label);
        TSearchEngine engine({u"needle"}, {}, TMatchOptions{});
        TMemorySource source(std::span(reinterpret_cast<const std::uint8_t*>(c.Text.data()), c.Text.size()));
        TContentHit hit;
        // No limits, so only the piece size shapes how the text is read.
        const TTextFileMatch m = SearchText(source, engine, TExtractBudget::NoLimits(), 64, &hit);
        ASSERT_TRUE(m.Match);
        EXPECT_EQ(Shown(hit), c.Shown);
    }
}

TEST(ContentHit, AndAndProximityAcrossTheFile) {
    TTempFolder tmp;
    const fs::path p = tmp.Path() / "notes.txt";
    WriteFile(p, "red alone here and there\nblue far away from it\n"
                 "filler words here\nblue and red together\n");
    TMatchOptions near;
    near.LogicOR = false;
    near.ProximitySearch = 1;
    THitHost host({u"red", u"blue"}, near);
    TContentHit hit;
    ASSERT_TRUE(SearchFileContent(host, p.u16string(), u"txt", nullptr, &hit));
    EXPECT_EQ(Shown(hit), "line 4: [blue] and [red] together");
}

TEST(ContentHit, FilesThatDoNotMatchGetNoHit) {
    TTempFolder tmp;
    const fs::path p = tmp.Path() / "other.txt";
    WriteFile(p, "nothing to see\n");
    THitHost host({u"needle"});
    TContentHit hit;
    // A file without the term returns false and leaves the hit empty.
    EXPECT_FALSE(SearchFileContent(host, p.u16string(), u"txt", nullptr, &hit));
    EXPECT_TRUE(hit.Empty());
}

TEST(ContentHit, FiftyMegabytesOnOneLineKeepOnlyTheWindow) {
    TTempFolder tmp;
    const fs::path p = tmp.Path() / "huge.txt";
    std::string text(25 * 1024 * 1024, 'a');
    text += " the needle ";
    text.append(25 * 1024 * 1024, 'b');
    WriteFile(p, text);
    // Releases the 50 MB buffer before the search, which reads the file from disk.
    text.clear();
    text.shrink_to_fit();
    TSearchEngine engine({u"needle"}, {}, TMatchOptions{});
    TContentHit hit;
    ASSERT_TRUE(
        SearchTextFile(p.u16string(), engine, TExtractBudget::NoLimits(), TextPieceBytes, &hit).Match);
    EXPECT_LE(hit.Text.size(), 160u);
    EXPECT_EQ(hit.Place, hpLine);
    EXPECT_EQ(hit.Number, 1u);
    ASSERT_EQ(hit.Spans.size(), 1u);
    EXPECT_EQ(hit.Text.substr(hit.Spans[0].Start, hit.Spans[0].Length), u"needle");
}
