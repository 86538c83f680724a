// Text files searched piece by piece: the same answer as reading the file whole, terms and
// characters that cross a piece border, and the per-file limit inside one file.
#include <gtest/gtest.h>

#include "ExtractTestSupport.h"
#include "core/CaseFolding.h"
#include "extract/TextFiles.h"
#include "extract/ZipDocuments.h"
#include "matching/SearchEngine.h"

using namespace kw;
using namespace kw::test;
namespace fs = std::filesystem;

namespace {

// Every look at it costs Step milliseconds: work that looks at the clock often runs out of time.
class TTickingClock final : public IClock {
public:
    explicit TTickingClock(std::uint64_t Step) : FStep(Step) {}
    std::uint64_t TickCount() const override { return FNow += FStep; }

private:
    std::uint64_t FStep;
    mutable std::uint64_t FNow = 1000000;
};

TExtractBudget PerFileBudget(const IClock& Clock, int PerFileLimit) {
    static const TStopToken never;
    TSearchLimits l;
    l.MaxSearchSeconds = 0x7fffffff;
    l.MaxSecondsPerFile = PerFileLimit;
    return TExtractBudget(never, l, Clock, Clock.TickCount());
}

std::string Filler(size_t n) {
    std::string s;
    while (s.size() < n)
        s += "lorem ipsum ";
    s.resize(n);
    return s;
}

constexpr size_t Piece = 64;

} // namespace

TEST(TextFiles, PiecesGiveTheAnswerOfTheWholeFile) {
    struct TCase {
        const char* Label;
        std::string Bytes;
        std::vector<std::u16string> Terms, Ignore;
        bool Or;
        int Proximity;
        bool Match;
    };
    const std::string utf16 = [] {
        std::string s = "\xFF\xFE";
        for (char c : Filler(61) + " needle ")
            s += std::string{c, '\0'};
        return s;
    }();
    const TCase cases[] = {
        {"term across the first border",
         Filler(61) + " needle " + Filler(200),
         {u"needle"},
         {},
         true,
         0,
         true},
        {"term in the tenth piece", Filler(600) + " needle", {u"needle"}, {}, true, 0, true},
        {"no term", Filler(1000), {u"needle"}, {}, true, 0, false},
        {"ignore term after the hit",
         "needle " + Filler(600) + " draft",
         {u"needle"},
         {u"draft"},
         true,
         0,
         false},
        {"ignore term before the hit",
         "draft " + Filler(600) + " needle",
         {u"needle"},
         {u"draft"},
         true,
         0,
         false},
        {"UTF-8 character cut by the border",
         Filler(60) + "caf\xC3\xA9 " + Filler(200),
         {u"caf\u00E9"},
         {},
         true,
         0,
         true},
        {"one bad byte at the end makes it all Windows-1252",
         Filler(60) + "caf\xC3\xA9 " + Filler(300) + "\xE9",
         {u"caf\u00C3\u00A9"},
         {},
         true,
         0,
         true},
        {"UTF-16 with its mark", utf16 + std::string(400, '\0'), {u"needle"}, {}, true, 0, true},
        {"AND terms across a border",
         Filler(58) + " alpha beta " + Filler(200),
         {u"alpha", u"beta"},
         {},
         false,
         0,
         true},
        {"proximity across a border",
         Filler(55) + " alpha gamma beta " + Filler(200),
         {u"alpha", u"beta"},
         {},
         false,
         1,
         true},
        {"proximity too far",
         Filler(55) + " alpha gamma delta beta " + Filler(200),
         {u"alpha", u"beta"},
         {},
         false,
         1,
         false},
    };
    TTempFolder tmp;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        const fs::path p = tmp.Path() / "t.txt";
        WriteFile(p, c.Bytes);
        TSearchEngine pieces(c.Terms, c.Ignore, TMatchOptions{c.Or, c.Proximity, false, false, false});
        const TTextFileMatch m = SearchTextFile(p.u16string(), pieces, TExtractBudget::NoLimits(), Piece);
        EXPECT_EQ(m.Match, c.Match);
        EXPECT_EQ(m.Status, esOk);
        TSearchEngine whole(c.Terms, c.Ignore, TMatchOptions{c.Or, c.Proximity, false, false, false});
        EXPECT_EQ(whole.Query(ReadTextFile(p.u16string())) == Match_Search, c.Match);
        EXPECT_EQ(SearchTextFile(p.u16string(), whole, TExtractBudget::NoLimits()).Match, c.Match);
    }
}

TEST(TextFiles, MissingOrEmptyFiles) {
    TTempFolder tmp;
    TSearchEngine engine({u"needle"}, {}, TMatchOptions{});
    EXPECT_EQ(SearchTextFile(tmp.U16("missing.txt"), engine, TExtractBudget::NoLimits()).Status,
              esUnreadable);
    WriteFile(tmp.Path() / "empty.txt", "");
    const TTextFileMatch m = SearchTextFile(tmp.U16("empty.txt"), engine, TExtractBudget::NoLimits());
    EXPECT_FALSE(m.Match);
    EXPECT_EQ(m.Status, esOk);
}

TEST(TextFiles, PerFileLimitEndsTheWorkInsideOneFile) {
    TTempFolder tmp;
    WriteFile(tmp.Path() / "long.txt", Filler(100 * Piece) + " needle");
    WriteFile(tmp.Path() / "long.zip", [] {
        std::vector<TTestZipEntry> entries;
        for (int i = 0; i < 1000; ++i)
            entries.push_back({"entry" + std::to_string(i) + ".txt", ""});
        return BuildZip(entries);
    }());
    for (int limit : {-1, 0, 1, 9}) {
        SCOPED_TRACE(limit);
        const bool cut = limit > 0;
        {
            TTickingClock clock(1000); // every look at the clock is a second later
            TSearchEngine engine({u"needle"}, {}, TMatchOptions{});
            const TTextFileMatch m =
                SearchTextFile(tmp.U16("long.txt"), engine, PerFileBudget(clock, limit), Piece);
            EXPECT_EQ(m.Match, !cut);
            EXPECT_EQ(m.Status, cut ? esTimeLimit : esOk);
        }
        {
            TTickingClock clock(1000);
            const TExtractNames names = ZipEntryNames(tmp.U16("long.zip"), PerFileBudget(clock, limit));
            EXPECT_EQ(names.Status, cut ? esTimeLimit : esOk);
            if (cut)
                EXPECT_LT(names.Names.size(), 1000u);
            else
                EXPECT_EQ(names.Names.size(), 1000u);
        }
    }
}
