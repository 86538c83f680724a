// One meaning of the per-file time limit for every reader: zero or negative, no per-file limit;
// N > 0, the work ends once more than N whole seconds have passed since the file's analysis
// began. Driven by a manual clock that has already moved on when the reader first looks at it.
#include <gtest/gtest.h>

#include "BinaryOfficeTestWriter.h"
#include "ExtractTestSupport.h"
#include "PdfTestWriter.h"
#include "core/CaseFolding.h"
#include "extract/ContentSearch.h"
#include "extract/TextFiles.h"
#include "matching/SearchEngine.h"

using namespace kw;
using namespace kw::test;
namespace fs = std::filesystem;

namespace {

// A worker whose every file has already taken Elapsed milliseconds when its reader starts. It
// looks for "needle" (the documents) and "readme" (the name in the rar fixture).
class TElapsedHost : public IContentSearchHost {
public:
    TElapsedHost(int PerFileLimit, std::uint64_t Elapsed)
        : FEngine({u"needle", u"readme", u"report"}, {}, TMatchOptions{}), FElapsed(Elapsed),
          FWorkerStart(FClock.TickCount()) {
        FLimits.MaxSecondsPerFile = PerFileLimit;
        FLimits.MaxSearchSeconds = 0x7fffffff;
    }
    TSearchEngine& SearchEngine() override { return FEngine; }
    TSearchInsideFiles SearchInsideFiles() const override {
        return {sifZip, sifRar, sif7z, sifDoc, sifPdf, sifOdt, sifEpub, sifText, sifMail};
    }
    const std::vector<std::u16string>& SearchInsideFilesExts() const override { return FExts; }
    std::vector<std::u16string>& NoHitSearchContent() override { return FNoHit; }
    TExtractBudget FileBudget() override {
        TExtractBudget b(FStop, FLimits, FClock, FWorkerStart);
        FClock.Advance(FElapsed);
        return b;
    }
    std::uint64_t FileSize(const std::u16string& Path) override {
        std::error_code ec;
        const auto s = fs::file_size(fs::path(Path), ec);
        return ec ? 0 : s;
    }
    void PostResult(const TFoundItem&) override { ++Posted; }
    void FlushProgress() override {}

    int Posted = 0;

private:
    TSearchEngine FEngine;
    TManualClock FClock;
    TStopToken FStop;
    TSearchLimits FLimits;
    std::uint64_t FElapsed;
    std::uint64_t FWorkerStart;
    std::vector<std::u16string> FExts{u"txt"};
    std::vector<std::u16string> FNoHit;
};

struct TKind {
    const char* Label;
    const char* File;
    std::string Bytes;
    bool Archive; // a hit is a posted inner name, not a matching file
};

std::vector<TKind> Kinds() {
    std::vector<TKind> k;
    k.push_back({"zip names", "names.zip", BuildZip({{"a/needle.txt", "x"}, {"b/other.txt", "y"}}), true});
    k.push_back({"rar names", "names.rar", ReadFile(FixturePath("rar4_basic.rar")), true});
    k.push_back({"7z names", "names.7z", ReadFile(FixturePath("sevenzip_packed.7z")), true});
    k.push_back({"docx", "text.docx", BuildZip({{"word/document.xml", "<w:t>a needle here</w:t>"}}), false});
    k.push_back({"doc", "text.doc", BuildDoc({{u"a needle here\r", false}}).Bytes, false});
    k.push_back({"pdf", "text.pdf", SimplePdf({"BT /F1 12 Tf 72 700 Td (a needle here) Tj ET"}), false});
    k.push_back(
        {"xlsx", "text.xlsx", BuildZip({{"xl/workbook.xml", "<sheet name=\"a needle here\"/>"}}), false});
    k.push_back({"pptx", "text.pptx",
                 BuildZip({{"ppt/presentation.xml", "<p:sldId r:id=\"r1\"/>"},
                           {"ppt/_rels/presentation.xml.rels",
                            "<Relationship Id=\"r1\" Type=\"x/slide\" Target=\"slides/s1.xml\"/>"},
                           {"ppt/slides/s1.xml", "<a:t>a needle here</a:t>"}}),
                 false});
    k.push_back({"ods", "text.ods", BuildZip({{"content.xml", "<text:p>a needle here</text:p>"}}), false});
    k.push_back({"rtf", "text.rtf", "{\\rtf1 a needle here}", false});
    k.push_back({"eml", "text.eml", "Subject: mail\r\n\r\na needle here", false});
    k.push_back({"xls", "text.xls", XlsFile(XlsWorkbook("", XlsLabel(0, 0, "a needle here"))), false});
    k.push_back({"ppt", "text.ppt", PptFile({{u"a needle here", u"shape"}}), false});
    std::string subject;
    for (char c : std::string("a needle here"))
        subject += std::string{c, '\0'};
    k.push_back({"msg", "text.msg", BuildCfb({{"__substg1.0_0037001F", subject}}).Bytes, false});
    k.push_back({"text", "text.txt", "a needle here", false});
    return k;
}

} // namespace

TEST(FileTimeLimit, OneMeaningInEveryReader) {
    struct TRow {
        int Limit;
        std::uint64_t Elapsed; // ms since the file's analysis began
        bool Cut;
    };
    const TRow rows[] = {
        {-1, 3600000, false}, // negative: no per-file limit
        {0, 3600000, false},  // zero: no per-file limit
        {1, 1999, false},     // one whole second is not more than 1
        {1, 2000, true},      {9, 9999, false}, {9, 10000, true},
    };
    TTempFolder tmp;
    for (const TKind& kind : Kinds()) {
        const fs::path path = tmp.Path() / kind.File;
        WriteFile(path, kind.Bytes);
        for (const TRow& row : rows) {
            SCOPED_TRACE(std::string(kind.Label) + ", limit " + std::to_string(row.Limit) + ", " +
                         std::to_string(row.Elapsed) + " ms");
            TElapsedHost host(row.Limit, row.Elapsed);
            const std::u16string ext = path.extension().u16string().substr(1);
            TExtractStatus status = esDamaged;
            const bool hit = SearchFileContent(host, path.u16string(), ext, &status);
            EXPECT_EQ(status, row.Cut ? esTimeLimit : esOk);
            if (kind.Archive)
                EXPECT_EQ(host.Posted, row.Cut ? 0 : 1);
            else
                EXPECT_EQ(hit, !row.Cut);
        }
    }
}
