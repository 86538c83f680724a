// PowerPoint 97-2003 presentations: slides in the presentation's order through the current
// edit's persist directory, notes after their slide, masters left out, the scan of the record
// tree when the directory cannot be followed, password protection and damaged files.
#include <gtest/gtest.h>

#include <random>

#include "BinaryOfficeTestWriter.h"
#include "ExtractTestSupport.h"
#include "extract/PowerPointText.h"

using namespace kw;
using namespace kw::test;

namespace {

TExtractText Ppt(const std::string& File, const TExtractBudget& Budget = TExtractBudget::NoLimits()) {
    return PptTextFromBytes(Bytes(File), Budget);
}

} // namespace

TEST(PptText, SlidesInPresentationOrderWithTheirNotes) {
    // The slide list names the second slide in the stream first; an earlier save left an older
    // copy of a slide ("stale words") that the current directory no longer points at; the
    // master's prompt is not the document's text.
    const TExtractText r = PptText(FixturePath("ppt_slides.ppt").u16string(), TExtractBudget::NoLimits());
    EXPECT_EQ(r.Status, esOk);
    EXPECT_EQ(r.Text, u"Quarterly results\nRevenue grew\nCosts fell\nShape text\nSpeaker notes here\n"
                      u"Second slide title\nbox on two\n");
}

TEST(PptText, WhereTheDirectoryLeads) {
    struct TCase {
        const char* Label;
        std::string File;
        TExtractStatus Status;
        std::u16string Text;
    };
    const std::vector<std::pair<std::u16string, std::u16string>> two{{u"Title one", u"shape one"},
                                                                     {u"Title two", u"shape two"}};
    const std::u16string both = u"Title one\nshape one\nTitle two\nshape two\n";
    TPptOptions noUser;
    noUser.CurrentUser = false;
    TPptOptions looping;
    looping.LoopingEdits = true;
    TPptOptions locked;
    locked.Token = 0xF3D1C4DF;
    const TCase cases[] = {
        {"built presentation", PptFile(two), esOk, both},
        {"an edit chain that names itself ends", PptFile(two, looping), esOk, both},
        // Without the current user stream the atoms come in stream order: each slide's shapes
        // first, the slide list (placeholders) last.
        {"no current user: the record tree in stream order", PptFile(two, noUser), esDamaged,
         u"shape one\nshape two\nTitle one\nTitle two\n"},
        {"password protected", PptFile(two, locked), esEncrypted, u""},
        {"no presentation stream", BuildCfb({{"WordDocument", "x"}}).Bytes, esNotThisFormat, u""},
        {"not a compound file", "hello", esNotThisFormat, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        const TExtractText r = Ppt(c.File);
        EXPECT_EQ(r.Status, c.Status);
        EXPECT_EQ(r.Text, c.Text);
    }
}

TEST(PptText, TextAtoms) {
    // 8-bit atoms are the low bytes of Unicode; paragraph and line breaks become lines.
    const std::string stream =
        PptContainer(0x03E8, PptBytes("caf\xE9\rnext") + PptChars(u"\u0394\u03b5\u000Bline"));
    const TExtractText r = Ppt(BuildCfb({{"PowerPoint Document", stream}}).Bytes);
    EXPECT_EQ(r.Text, u"caf\u00E9\nnext\n\u0394\u03b5\nline\n");
}

TEST(PptText, DamagedAndHostilePresentationsReturn) {
    const std::string whole = ReadFile(FixturePath("ppt_slides.ppt"));
    for (std::size_t n = 0; n < whole.size(); n += 5)
        Ppt(whole.substr(0, n));
    std::mt19937 rng(29);
    for (int round = 0; round < 300; ++round) {
        std::string b = whole;
        for (int k = 0; k < 6; ++k)
            b[512 + rng() % (b.size() - 512)] = static_cast<char>(rng());
        Ppt(b);
    }
    // Containers nested far deeper than any slide; a record that claims more than the stream.
    std::string deep = PptChars(u"deep");
    for (int i = 0; i < 5000; ++i)
        deep = PptContainer(0xF003, deep);
    const TExtractText r = Ppt(BuildCfb({{"PowerPoint Document", PptChars(u"top") + deep}}).Bytes);
    EXPECT_EQ(r.Text, u"top\n");
    std::string cut = PptChars(u"kept") + PptBytes("ab");
    PutU32(cut, cut.size() - 6, 0x7FFFFFFF);
    EXPECT_EQ(Ppt(BuildCfb({{"PowerPoint Document", cut}}).Bytes).Text, u"kept\nab\n");
}

TEST(PptText, StoppedSearchGivesNothing) {
    const TExtractText r = Ppt(ReadFile(FixturePath("ppt_slides.ppt")), StoppedBudget());
    EXPECT_EQ(r.Status, esStopped);
    EXPECT_EQ(r.Text, u"");
    TTempFolder tmp;
    EXPECT_EQ(PptText(tmp.U16("missing.ppt"), TExtractBudget::NoLimits()).Status, esUnreadable);
}
