// Content search dispatch over a fake worker, and the text-file and extension-list services.
#include <gtest/gtest.h>

#include <algorithm>

#include "BinaryOfficeTestWriter.h"
#include "ExtractTestSupport.h"
#include "core/CaseFolding.h"
#include "core/ContentKinds.h"
#include "extract/ContentSearch.h"
#include "extract/ExtensionLists.h"
#include "extract/TempFiles.h"
#include "extract/TextFiles.h"
#include "matching/SearchEngine.h"

using namespace kw;
using namespace kw::test;
namespace fs = std::filesystem;

namespace {

// The worker side: results and flushes are recorded; the clock is manual, and every posted
// result costs PostCost milliseconds of it.
class TFakeHost : public IContentSearchHost {
public:
    // The worker start tick is read from Clock, which is declared earlier than FWorkerStart and so
    // is already constructed. The default list writes "LOG" in capitals so that case-insensitive
    // lookup of the list can be tested.
    TFakeHost(std::vector<std::u16string> Terms, std::vector<std::u16string> Ignore, TSearchInsideFiles Kinds,
              std::vector<std::u16string> TextExts = {u"txt", u"c", u"LOG"})
        : FEngine(Terms, Ignore, TMatchOptions{}), FKinds(Kinds), FExts(std::move(TextExts)),
          FWorkerStart(Clock.TickCount()) {}

    TSearchEngine& SearchEngine() override { return FEngine; }
    TSearchInsideFiles SearchInsideFiles() const override { return FKinds; }
    const std::vector<std::u16string>& SearchInsideFilesExts() const override { return FExts; }
    std::vector<std::u16string>& NoHitSearchContent() override { return NoHit; }
    // A new budget is built on every call from the current Stop, Limits, Clock and start tick. A
    // test can therefore change limits or request a stop between searches and have it apply to the
    // next one.
    TExtractBudget FileBudget() override { return TExtractBudget(Stop, Limits, Clock, FWorkerStart); }
    // The calls are counted so a test can prove that a stopped search never looked at the file. A
    // failed size lookup, such as for a missing file, reports 0 instead of throwing.
    std::uint64_t FileSize(const std::u16string& Path) override {
        ++SizeCalls;
        std::error_code ec;
        const auto s = fs::file_size(fs::path(Path), ec);
        return ec ? 0 : s;
    }
    // Each posted result must be a file item and is recorded as "path => inner name". Posting also
    // moves the manual clock by PostCost, so posts use up the per-file time limit. For example,
    // with PostCost 1000 and a 2-second limit, the clock passes the limit after two posts.
    void PostResult(const TFoundItem& Item) override {
        EXPECT_EQ(Item.Kind, soFile);
        Results.push_back(Item.Path + u" => " + Item.InnerName);
        Clock.Advance(PostCost);
    }
    void FlushProgress() override { ++Flushes; }

    // These members are public so tests can read what was posted and flushed, and can set limits,
    // the stop state and the cost of a post directly.
    std::vector<std::u16string> Results, NoHit;
    int Flushes = 0, SizeCalls = 0;
    TManualClock Clock;
    TSearchLimits Limits;
    TStopToken Stop;
    std::uint64_t PostCost = 0;

private:
    TSearchEngine FEngine;
    TSearchInsideFiles FKinds;
    std::vector<std::u16string> FExts;
    std::uint64_t FWorkerStart;
};

// A count of zero or less gives an empty string. Repeat(u"ab,", 220) is 660 characters long.
std::u16string Repeat(std::u16string_view s, int n) {
    std::u16string r;
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

// The vector is taken by value, so the caller's vector is left unchanged.
std::vector<std::u16string> Append(std::vector<std::u16string> v, std::u16string s) {
    v.push_back(std::move(s));
    return v;
}

// This set switches on every content kind, so that a test can turn off exactly one kind by
// excluding it.
const TSearchInsideFiles AllKinds{sifZip, sifRar, sif7z, sifDoc, sifPdf, sifOdt, sifEpub, sifText, sifMail};

class ContentSearch : public ::testing::Test {
protected:
    // Missing subfolders in Name, such as "one/", are created. The returned full path is the form
    // SearchFileContent and NoHitKey receive.
    std::u16string Put(const std::string& Name, const std::string& Data) {
        WriteFile(FTmp.Path() / fs::path(Name), Data);
        return (FTmp.Path() / fs::path(Name)).u16string();
    }
    TTempFolder FTmp;
};

} // namespace

// Text files are searched by their content. The test expects a hit to be the return value of
// SearchFileContent, not a posted result. The document size limit bounds text files too.
TEST_F(ContentSearch, TextFilesBySizeLimitAndExtensionList) {
    TFakeHost host({u"needle"}, {}, AllKinds);
    // The limit is inclusive. The "at the size limit" case is exactly 20 bytes and is searched,
    // while the next case is 21 bytes and is skipped unread.
    host.Limits.MaxSizeDoc = 20;
    struct TCase {
        const char* Label;
        const char* File;
        std::string Data;
        const char16_t* Ext;
        bool Hit;
    };
    const TCase cases[] = {
        {"at the size limit", "limit.txt", "needle..............", u"txt", true},
        {"one byte over", "over.txt", "needle...............", u"txt", false},
        {"empty file", "empty.txt", "", u"txt", false},
        {"one-letter extension from the list", "main.c", "int needle;", u"c", true},
        {"list compares without case", "app.log", "needle", u"log", true},
        {"extension not in the list", "data.csv", "needle", u"csv", false},
        {"no match", "other.txt", "haystack", u"txt", false},
    };
    // SCOPED_TRACE puts the case label into any failure message from the loop body.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        EXPECT_EQ(SearchFileContent(host, Put(c.File, c.Data), c.Ext), c.Hit);
    }
    // Plain text hits are reported only through the return value, so nothing may have been posted.
    EXPECT_TRUE(host.Results.empty());

    // With the text kind off, even an extension that is in the list is not read.
    TFakeHost textOff({u"needle"}, {}, {sifDoc});
    EXPECT_FALSE(SearchFileContent(textOff, Put("x.txt", "needle"), u"txt"));
}

// The ignore term is checked against the content. A file containing both "report" and "draft" is
// rejected although the search term matches.
TEST_F(ContentSearch, IgnoreTermInTheContentIsNoMatch) {
    TFakeHost host({u"report"}, {u"draft"}, AllKinds);
    EXPECT_TRUE(SearchFileContent(host, Put("a.txt", "the final report"), u"txt"));
    EXPECT_FALSE(SearchFileContent(host, Put("b.txt", "the draft report"), u"txt"));
}

// The first file is valid UTF-8. The second has the single byte E9, which is not valid UTF-8 and
// is decoded as Windows-1252. Both must yield "café".
TEST_F(ContentSearch, Utf8WithoutMarkIsReadAsUtf8) {
    TFakeHost host({u"caf\u00E9"}, {}, AllKinds);
    EXPECT_TRUE(SearchFileContent(host, Put("utf8.txt", "menu: caf\xC3\xA9 noir"), u"txt"));
    EXPECT_TRUE(SearchFileContent(host, Put("ansi.txt", "menu: caf\xE9 noir"), u"txt"));
}

// Matches are made on entry names, not entry data: "a/report.txt" holds only "x". The archive
// itself returns false, and each matching entry is posted as its own result.
TEST_F(ContentSearch, ArchiveEntriesAreResultsOfTheirOwn) {
    TFakeHost host({u"report"}, {}, AllKinds);
    const std::u16string zip = Put("files.zip", BuildZip({{"a/report.txt", "x"}, {"b/notes.txt", "y"}}));
    EXPECT_FALSE(SearchFileContent(host, zip, u"zip"));
    EXPECT_EQ(host.Results, std::vector<std::u16string>{zip + u" => a/report.txt"});

    host.Results.clear();
    // RAR entry names are expected with backslash separators, as the posted "docs\\readme.txt"
    // shows.
    const std::u16string rar = (FixturePath("rar4_basic.rar")).u16string();
    TFakeHost rarHost({u"readme"}, {}, AllKinds);
    EXPECT_FALSE(SearchFileContent(rarHost, rar, u"rar"));
    EXPECT_EQ(rarHost.Results, std::vector<std::u16string>{rar + u" => docs\\readme.txt"});

    // 7z: files and folders alike; the folder shows as a folder.
    const std::u16string sevenZip = (FixturePath("sevenzip_packed.7z")).u16string();
    // The term "sub" matches both the folder and the file inside it. The folder's result keeps a
    // trailing backslash.
    TFakeHost sevenHost({u"sub"}, {}, AllKinds);
    EXPECT_FALSE(SearchFileContent(sevenHost, sevenZip, u"7z"));
    EXPECT_EQ(sevenHost.Results, (std::vector<std::u16string>{sevenZip + u" => docs\\sub\\",
                                                              sevenZip + u" => docs\\sub\\notes.txt"}));
    // With sif7z off, the 7z file is not opened even though other archive kinds are on.
    TFakeHost no7z({u"sub"}, {}, {sifZip, sifRar, sifDoc, sifText});
    EXPECT_FALSE(SearchFileContent(no7z, sevenZip, u"7z"));
    EXPECT_TRUE(no7z.Results.empty());

    // Kind not chosen, or archive over the limit: not listed.
    TFakeHost noZip({u"report"}, {}, {sifRar});
    EXPECT_FALSE(SearchFileContent(noZip, zip, u"zip"));
    EXPECT_TRUE(noZip.Results.empty());
    // MaxSizeZip equal to the file size still lists the archive. One byte less, set just below,
    // lists nothing.
    host.Limits.MaxSizeZip = fs::file_size(fs::path(zip));
    EXPECT_FALSE(SearchFileContent(host, zip, u"zip"));
    EXPECT_EQ(host.Results.size(), 1u);
    host.Limits.MaxSizeZip -= 1;
    host.Results.clear();
    EXPECT_FALSE(SearchFileContent(host, zip, u"zip"));
    EXPECT_TRUE(host.Results.empty());
}

// The listing is stopped by the manual clock, so no test here waits in real time.
TEST_F(ContentSearch, ArchiveListingStopsAtTheTimeLimits) {
    std::vector<TTestZipEntry> entries;
    for (int i = 0; i < 10; ++i)
        entries.push_back({"report" + std::to_string(i) + ".txt", "x"});
    const std::u16string zip = Put("many.zip", BuildZip(entries));

    TFakeHost perFile({u"report"}, {}, AllKinds);
    perFile.Limits.MaxSecondsPerFile = 2;
    // The second post makes 2 seconds pass, so listing stops after some but not all ten entries.
    // Status reports esTimeLimit, and progress is flushed at least once.
    perFile.PostCost = 1000; // every result posted costs a second
    TExtractStatus status = esOk;
    SearchFileContent(perFile, zip, u"zip", &status);
    EXPECT_GE(perFile.Results.size(), 1u);
    EXPECT_LT(perFile.Results.size(), 10u);
    EXPECT_EQ(status, esTimeLimit);
    EXPECT_GE(perFile.Flushes, 1);

    TFakeHost searchOver({u"report"}, {}, AllKinds);
    searchOver.Limits.MaxSecondsPerFile = 1000;
    // A negative whole-search limit means the search is already out of time before the archive is
    // opened, so nothing is listed.
    searchOver.Limits.MaxSearchSeconds = -1;
    SearchFileContent(searchOver, zip, u"zip");
    EXPECT_TRUE(searchOver.Results.empty());

    TFakeHost stopped({u"report"}, {}, AllKinds);
    // The stop is requested before the call. The expected outcome is no result, no file-size
    // lookup and the status esStopped. The status variable is reused from the first case and must
    // be overwritten.
    stopped.Stop.Request(scUser);
    EXPECT_FALSE(SearchFileContent(stopped, zip, u"zip", &status));
    EXPECT_TRUE(stopped.Results.empty());
    EXPECT_EQ(stopped.SizeCalls, 0);
    EXPECT_EQ(status, esStopped);
}

// A document with no hit is remembered by its size and name. A later document with the same size
// and name is then skipped without being extracted.
TEST_F(ContentSearch, DocumentsAndTheNoHitCache) {
    // Both entries are stored uncompressed and their texts have equal length. The two files
    // therefore have equal size, which the assertion below checks.
    const std::string miss = BuildZip({{"word/document.xml", "<w:t>nothing at all here</w:t>", false}});
    const std::string hit = BuildZip({{"word/document.xml", "<w:t>the report is here.</w:t>", false}});
    ASSERT_EQ(miss.size(), hit.size());
    TFakeHost host({u"report"}, {}, AllKinds);
    EXPECT_FALSE(SearchFileContent(host, Put("one/report.docx", miss), u"docx"));
    // The key is the file size, a colon and the lower-cased file name, without its folder.
    EXPECT_EQ(host.NoHit,
              std::vector<std::u16string>{Utf8ToUtf16(std::to_string(miss.size()) + ":report.docx")});
    // Same name and size elsewhere: taken for the same document and not extracted again.
    EXPECT_FALSE(SearchFileContent(host, Put("two/REPORT.docx", hit), u"docx"));
    // Another name is extracted.
    EXPECT_TRUE(SearchFileContent(host, Put("two/other.docx", hit), u"docx"));
    // This case checks that an OpenDocument text file is searched through its content.xml.
    EXPECT_TRUE(SearchFileContent(
        host, Put("x.odt", BuildZip({{"content.xml", "<text:p>a report</text:p>"}})), u"odt"));
    // A .docx belongs to sifDoc only, so with just sifOdt on it is not searched.
    TFakeHost docOff({u"report"}, {}, {sifOdt});
    EXPECT_FALSE(SearchFileContent(docOff, Put("y.docx", hit), u"docx"));
    // An empty file gives no hit rather than an error reported as a match.
    EXPECT_FALSE(SearchFileContent(host, Put("z.docx", ""), u"docx"));
}

// Each extension must be searched when its own kind is on, and not searched when every other kind
// is on.
TEST_F(ContentSearch, SpreadsheetsPresentationsRtfAndMailJoinTheirContentType) {
    const std::string sheet = BuildZip({{"xl/workbook.xml", "<sheet name=\"quarterly report\"/>"}});
    const std::string slides =
        BuildZip({{"ppt/presentation.xml", "<p:sldId r:id=\"r1\"/>"},
                  {"ppt/_rels/presentation.xml.rels",
                   "<Relationship Id=\"r1\" Type=\"x/slide\" Target=\"slides/s.xml\"/>"},
                  {"ppt/slides/s.xml", "<a:t>quarterly report</a:t>"}});
    const std::string open =
        BuildZip({{"content.xml", "<table:table-cell><text:p>report</text:p></table:table-cell>"}});
    const std::string rtf = "{\\rtf1 quarterly \\b report}";
    const std::string eml = "Subject: =?utf-8?q?quarterly_report?=\r\n\r\nbody";
    // The binary Excel and PowerPoint files are built by the test writer. The Outlook item comes
    // from a fixture.
    const std::string xls = XlsFile(XlsWorkbook("", XlsLabel(0, 0, "quarterly report")));
    const std::string ppt = PptFile({{u"quarterly report", u"shape"}});
    const std::string msg = ReadFile(FixturePath("msg_item.msg"));
    struct TCase {
        const char* Ext;
        const std::string& Bytes;
        TSearchInsideFile Kind;
    };
    // An RTF file counts as a document (sifDoc) and an .eml file as mail (sifMail). Every
    // OpenDocument variant counts as sifOdt.
    const TCase cases[] = {
        {"xlsx", sheet, sifDoc},  {"xlsm", sheet, sifDoc},  {"xltx", sheet, sifDoc}, {"pptx", slides, sifDoc},
        {"ppsx", slides, sifDoc}, {"potx", slides, sifDoc}, {"rtf", rtf, sifDoc},    {"eml", eml, sifMail},
        {"ods", open, sifOdt},    {"odp", open, sifOdt},    {"odg", open, sifOdt},   {"ots", open, sifOdt},
        {"otp", open, sifOdt},    {"otg", open, sifOdt},    {"ott", open, sifOdt},   {"xls", xls, sifDoc},
        {"xlt", xls, sifDoc},     {"ppt", ppt, sifDoc},     {"pps", ppt, sifDoc},    {"pot", ppt, sifDoc},
        {"msg", msg, sifMail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Ext);
        const std::u16string ext = Utf8ToUtf16(c.Ext);
        const std::u16string path = Put(std::string("a.") + c.Ext, c.Bytes);
        TFakeHost on({u"report"}, {}, {c.Kind});
        EXPECT_TRUE(SearchFileContent(on, path, ext));
        // Every other kind on: an extension belongs to its own kind only.
        TSearchInsideFiles others = AllKinds;
        // Excluding only the case's kind leaves all others on. A hit here would mean the extension
        // was served by a kind it does not belong to.
        others.Exclude(c.Kind);
        TFakeHost off({u"report"}, {}, others);
        EXPECT_FALSE(SearchFileContent(off, path, ext));
    }
}

// Every extension of every content kind must have a reader. Plain text has none, since it is read
// as text.
TEST(ContentServices, EveryExtensionOfAKindHasItsReader) {
    for (const TContentKind& k : ContentKinds())
        for (std::u16string_view e : k.Extensions)
            EXPECT_TRUE(HasContentReader(e)) << Utf16ToUtf8(std::u16string(e));
    EXPECT_FALSE(HasContentReader(u"txt"));
}

// An Outlook item is treated like an archive: attachment names are posted as results. A match in
// the item's own text is the return value.
TEST_F(ContentSearch, OutlookItemsListTheirAttachmentsLikeAnArchive) {
    // The item holds "report.pdf" and an attached message named "Forwarded note"; its own text
    // says "figures".
    const std::u16string path = Put("mail.msg", ReadFile(FixturePath("msg_item.msg")));
    // "report.pdf" matches only an attachment name, so the call returns false and posts one
    // result.
    TFakeHost names({u"report.pdf"}, {}, {sifMail});
    EXPECT_FALSE(SearchFileContent(names, path, u"msg"));
    EXPECT_EQ(names.Results, std::vector<std::u16string>{path + u" => report.pdf"});
    // "figures" is found in the item's text and "forwarded" in the attached message's name. The
    // item returns true and posts only the attachment.
    TFakeHost both({u"figures", u"forwarded"}, {}, {sifMail});
    EXPECT_TRUE(SearchFileContent(both, path, u"msg"));
    EXPECT_EQ(both.Results, std::vector<std::u16string>{path + u" => Forwarded note"});
    // With sifMail off, neither the text nor the attachments are searched, even with the archive
    // kinds on.
    TFakeHost off({u"report.pdf"}, {}, {sifZip, sifRar, sifText, sifDoc});
    EXPECT_FALSE(SearchFileContent(off, path, u"msg"));
    EXPECT_TRUE(off.Results.empty());
}

// The key is the size, a colon and the file name alone, lower-cased and trimmed of surrounding
// blanks. For example, "/x/ spaced.pdf " with size 0 gives "0:spaced.pdf".
TEST(ContentServices, NoHitKey) {
    EXPECT_EQ(NoHitKey(48213, u"C:\\Data\\Report.DOCX"), u"48213:report.docx");
    EXPECT_EQ(NoHitKey(0, u"/x/ spaced.pdf "), u"0:spaced.pdf");
    EXPECT_EQ(NoHitKey(7, u"bare.doc"), u"7:bare.doc");
}

// Commas, semicolons, bars and whitespace separate entries. Leading stars and dots are stripped,
// and the case of the entries is kept.
TEST(ContentServices, ParseExtensionList) {
    struct TCase {
        const char* Label;
        std::u16string In;
        std::vector<std::u16string> Out;
    };
    // In the last case the input is 660 characters plus "abcdefgh", 668 in total. Only the first
    // 666 are parsed, so the last entry is cut to "abcdef".
    const TCase cases[] = {
        {"mixed separators", u"txt, *.LOG;.nfo|csv", {u"txt", u"LOG", u"nfo", u"csv"}},
        {"blanks and tabs", u"  a\tb\n\nc  ", {u"a", u"b", u"c"}},
        {"only separators", u" ,;|*. ", {}},
        {"stars and dots in front only", u"**..x.y", {u"x.y"}},
        {"empty", u"", {}},
        {"cut after 666 characters", Repeat(u"ab,", 220) + u"abcdefgh",
         Append(std::vector<std::u16string>(220, u"ab"), u"abcdef")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        EXPECT_EQ(ParseExtensionList(c.In), c.Out);
    }
    // Lookup compares whole entries without regard to case. "log" finds "LOG", but "lo" finds
    // nothing.
    const auto list = ParseExtensionList(u"txt, *.LOG");
    EXPECT_TRUE(ListContainsText(list, u"log"));
    EXPECT_FALSE(ListContainsText(list, u"lo"));
}

// A byte-order mark chooses the encoding. Without one, the bytes are decoded as UTF-8 if valid,
// otherwise as Windows-1252.
TEST(ContentServices, ReadTextFile) {
    TTempFolder tmp;
    struct TCase {
        const char* Label;
        std::string Bytes;
        std::u16string Text;
    };
    // Overlong forms, encoded surrogates and a sequence cut at the end are not valid UTF-8. They
    // therefore fall back to Windows-1252, where for example 0x80 becomes the euro sign.
    const TCase cases[] = {
        {"UTF-8 mark",
         "\xEF\xBB\xBF"
         "caf\xC3\xA9",
         u"caf\u00E9"},
        {"UTF-16 LE mark",
         std::string("\xFF\xFE"
                     "c\0\xE9\0",
                     6),
         u"c\u00E9"},
        {"UTF-16 BE mark", std::string("\xFE\xFF\0c\0\xE9", 6), u"c\u00E9"},
        {"odd byte after UTF-16 is dropped",
         std::string("\xFF\xFE"
                     "a\0b",
                     5),
         u"a"},
        {"valid UTF-8 without mark", "caf\xC3\xA9 \xE2\x82\xAC", u"caf\u00E9 \u20AC"},
        {"Windows-1252", "caf\xE9 \x80 \x93", u"caf\u00E9 \u20AC \u201C"},
        {"overlong UTF-8 is not UTF-8", "\xC0\xAF", u"\u00C0\u00AF"},
        {"surrogate in UTF-8 is not UTF-8", "\xED\xA0\x80", u"\u00ED\u00A0\u20AC"},
        {"UTF-8 cut in a sequence", "ab\xC3", u"ab\u00C3"},
        {"empty", "", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        const fs::path p = tmp.Path() / "t.txt";
        WriteFile(p, c.Bytes);
        // The same file name is rewritten for every case, so each case reads only its own bytes.
        EXPECT_EQ(ReadTextFile(p.u16string()), c.Text);
    }
#ifdef _WIN32
    // Paths that do not start with a drive letter are read too (the \\?\ form stands in for
    // a network share, which the test machine does not have).
    WriteFile(tmp.Path() / "unc.txt", "via prefix");
    // The long-path prefix makes a path that does not start with a drive letter, standing in for a
    // network share.
    EXPECT_EQ(ReadTextFile(u"\\\\?\\" + fs::absolute(tmp.Path() / "unc.txt").u16string()), u"via prefix");
#endif
    // A missing file, an empty path and a folder all give an empty string rather than an error.
    EXPECT_EQ(ReadTextFile((tmp.Path() / "missing.txt").u16string()), u"");
    EXPECT_EQ(ReadTextFile(u""), u"");
    EXPECT_EQ(ReadTextFile(tmp.Path().u16string()), u""); // a folder
}
