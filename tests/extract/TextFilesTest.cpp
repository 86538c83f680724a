// Text files searched piece by piece: the same answer as reading the file whole, terms and
// characters that cross a piece border, the per-file limit inside one file, the block decoders
// against the reference decoder, and the quick pass against the plain one over random files.
#include <gtest/gtest.h>

#include "ExtractTestSupport.h"
#include "core/CaseFolding.h"
#include "extract/TextDecode.h"
#include "extract/TextFiles.h"
#include "extract/ZipDocuments.h"
#include "matching/SearchEngine.h"

#include <random>

using namespace kw;
using namespace kw::test;
namespace fs = std::filesystem;

namespace {

// Every look at it costs Step milliseconds: work that looks at the clock often runs out of time.
class TTickingClock final : public IClock {
public:
    explicit TTickingClock(std::uint64_t Step) : FStep(Step) {}
    // Each reading first adds Step, so a clock with Step 1000 reads 1001000, then 1002000, and so
    // on.
    std::uint64_t TickCount() const override { return FNow += FStep; }

private:
    std::uint64_t FStep;
    // Mutable because TickCount is const.
    mutable std::uint64_t FNow = 1000000;
};

TExtractBudget PerFileBudget(const IClock& Clock, int PerFileLimit) {
    // Static so it outlives every budget built here.
    static const TStopToken never;
    TSearchLimits l;
    // The whole-search limit is the largest int, so only the per-file limit can stop the work.
    l.MaxSearchSeconds = 0x7fffffff;
    l.MaxSecondsPerFile = PerFileLimit;
    // Taking the start time is itself one reading, so it moves the clock forward by one step.
    return TExtractBudget(never, l, Clock, Clock.TickCount());
}

// Repeats "lorem ipsum " and cuts it to exactly n bytes: Filler(61) is five repeats plus "l", so "
// needle" starts at byte 61 and "needle" covers bytes 62 to 67, across the border at 64.
std::string Filler(size_t n) {
    std::string s;
    while (s.size() < n)
        s += "lorem ipsum ";
    s.resize(n);
    return s;
}

// Small enough that every case below crosses several piece borders.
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
    // Each ASCII character is followed by a zero byte after the FF FE mark, which makes
    // little-endian UTF-16; "needle" lands on bytes 126 to 137, across the border at 128.
    const std::string utf16 = [] {
        std::string s = "\xFF\xFE";
        for (char c : Filler(61) + " needle ")
            s += std::string{c, '\0'};
        return s;
    }();
    // In the cut-character case "caf" takes bytes 60 to 62, so C3 is byte 63 and A9 is byte 64, on
    // either side of the border. In the bad-byte case the last E9 makes the file invalid UTF-8, so
    // C3 A9 reads as two Windows-1252 characters. With proximity 1, one word between the terms
    // matches and two words do not.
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
        // The same answer must also come from reading the whole file at once, and from
        // SearchTextFile at its own default piece size.
        EXPECT_EQ(whole.Query(ReadTextFile(p.u16string())) == Match_Search, c.Match);
        EXPECT_EQ(SearchTextFile(p.u16string(), whole, TExtractBudget::NoLimits()).Match, c.Match);
    }
}

TEST(TextFiles, MissingOrEmptyFiles) {
    TTempFolder tmp;
    TSearchEngine engine({u"needle"}, {}, TMatchOptions{});
    // A missing file is unreadable, while an empty file reads fine and simply does not match.
    EXPECT_EQ(SearchTextFile(tmp.U16("missing.txt"), engine, TExtractBudget::NoLimits()).Status,
              esUnreadable);
    WriteFile(tmp.Path() / "empty.txt", "");
    const TTextFileMatch m = SearchTextFile(tmp.U16("empty.txt"), engine, TExtractBudget::NoLimits());
    EXPECT_FALSE(m.Match);
    EXPECT_EQ(m.Status, esOk);
}

TEST(TextFiles, PerFileLimitEndsTheWorkInsideOneFile) {
    TTempFolder tmp;
    // The term sits after 100 pieces of filler, so stopping early misses it.
    WriteFile(tmp.Path() / "long.txt", Filler(100 * Piece) + " needle");
    WriteFile(tmp.Path() / "long.zip", [] {
        std::vector<TTestZipEntry> entries;
        for (int i = 0; i < 1000; ++i)
            entries.push_back({"entry" + std::to_string(i) + ".txt", ""});
        return BuildZip(entries);
    }());
    // Only a positive limit cuts: -1 and 0 must behave as no limit. With a second passing at every
    // reading, a limit of 1 or 9 runs out long before 100 pieces or 1000 entries are done.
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

// The parts mix valid two-, three- and four-byte sequences with cut ones, stray continuation
// bytes, an overlong form, an encoded surrogate, a value past U+10FFFF, FF and a byte-order mark.
TEST(TextFiles, BlockDecodingEqualsTheReferenceDecoder) {
    // Runs of ASCII longer and shorter than a block, sequences valid, cut, overlong and stray.
    const std::vector<std::string> parts = {
        "a",
        "plain ascii text, longer than one block of sixteen",
        "\xC3\xA9",
        "\xE2\x82\xAC",
        "\xF0\x9F\x98\x80",
        "\xC3",
        "\xE2\x82",
        "\x80",
        "\xBF",
        "\xC0\xAF",
        "\xED\xA0\x80",
        "\xF4\x90\x80\x80",
        "\xFF",
        "\xEF\xBB\xBF",
        "\n",
    };
    // A fixed seed makes any failing round reproducible.
    std::mt19937 rng(7);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes;
        // Up to 11 parts, and sometimes none, so the empty input is tested too.
        const int count = rng() % 12;
        for (int i = 0; i < count; ++i)
            bytes += parts[rng() % parts.size()];
        SCOPED_TRACE(round);
        // AppendUtf8 has to keep what the string already holds and add exactly what Utf8ToUtf16
        // gives.
        std::u16string appended = u"kept";
        AppendUtf8(bytes, appended);
        EXPECT_EQ(appended, u"kept" + Utf8ToUtf16(bytes));
        // Valid UTF-8 is exactly what survives the round trip unchanged.
        EXPECT_EQ(IsValidUtf8(bytes), Utf16ToUtf8(Utf8ToUtf16(bytes)) == bytes);
        std::u16string cp1252;
        AppendWindows1252(bytes, cp1252);
        // Windows-1252 gives one character per byte.
        ASSERT_EQ(cp1252.size(), bytes.size());
        for (size_t i = 0; i < bytes.size(); ++i) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            // Only bytes outside 0x80 to 0x9F map to the same code, since Windows-1252 puts other
            // characters in that range.
            if (b < 0x80 || b >= 0xA0) {
                EXPECT_EQ(cp1252[i], b);
            }
        }
    }
}

namespace {

// Words where folding, accents and separators matter, and a hit may fall on any piece border.
const std::vector<std::u16string> kWords = {
    u"alpha",      u"Beta",        u"GAMMA",
    u"caf\u00E9",  u"CAF\u00C9",   u"\u212Aelvin",
    u"na\u00EFve", u"stra\u00DFe", u"\u0436\u0443\u043A",
    u"\U0001F600", u"x-ray",       u"x_ray",
    u"don't",      u"e.g.",        u"running",
    u"ran",        u"lorem",       u"ipsum",
    u"  ",         u"\t",          u"\n",
    u"--",         u"...",         u"\u00A0",
};

// Two times in three a space follows a word; otherwise words run together, as in "alphaBeta".
std::u16string RandomWords(std::mt19937& rng, size_t count) {
    std::u16string s;
    for (size_t i = 0; i < count; ++i) {
        s += kWords[rng() % kWords.size()];
        if (rng() % 3) s += u' ';
    }
    return s;
}

// how selects 0 to 4; 3 is little-endian UTF-16 and 4 is big-endian.
std::string Encode(const std::u16string& text, int how) {
    std::string bytes;
    switch (how) {
    case 0: // UTF-8 without a mark
        return Utf16ToUtf8(text);
    case 1: // UTF-8 with its mark
        return "\xEF\xBB\xBF" + Utf16ToUtf8(text);
    case 2: // one stray byte: the whole file is Windows-1252
        bytes = Utf16ToUtf8(text);
        bytes.insert(bytes.size() / 2, "\xE9");
        return bytes;
    default: // UTF-16, little- or big-endian, with its mark
        const bool big = how == 4;
        bytes = big ? "\xFE\xFF" : "\xFF\xFE";
        // Each UTF-16 unit is written in turn, so U+1F600 goes out as its two surrogate units.
        for (char16_t c : text) {
            const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
            bytes += big ? std::string{hi, lo} : std::string{lo, hi};
        }
        return bytes;
    }
}

} // namespace

TEST(TextFiles, QuickPassGivesThePlainAnswerAcrossPieces) {
    std::mt19937 rng(1217);
    TTempFolder tmp;
    const fs::path p = tmp.Path() / "t.txt";
    // Terms written in other forms, added to roughly one round in eight.
    const std::vector<std::u16string> extras = {u"*ipsum*", u"/alpha\\s+beta/", u"/^lorem/"};
    int prefiltered = 0, matched = 0;
    for (int round = 0; round < 400; ++round) {
        const int how = rng() % 5;
        WriteFile(p, Encode(RandomWords(rng, 5 + rng() % 300), how));
        std::vector<std::u16string> pos, neg;
        for (size_t i = 0, n = 1 + rng() % 9; i < n; ++i) {
            std::u16string t = kWords[rng() % kWords.size()];
            // A lower-cased term checks that case folding agrees between the two passes.
            if (rng() % 3 == 0) t = LowerCase(t);
            // Sometimes a two-word term.
            if (rng() % 4 == 0) t += u' ' + kWords[rng() % kWords.size()];
            pos.push_back(t);
        }
        if (rng() % 4 == 0) neg.push_back(kWords[rng() % kWords.size()]);
        if (rng() % 8 == 0) pos.push_back(extras[rng() % extras.size()]);
        const TMatchOptions options{rng() % 2 == 0, rng() % 4 == 0 ? 1 + int(rng() % 3) : 0, rng() % 3 == 0,
                                    rng() % 3 == 0, rng() % 8 == 0};
        // Mostly many pieces; sometimes the whole file in one, where the bytes are looked at first.
        const size_t piece = rng() % 4 == 0 ? TextPieceBytes : 16 + rng() % 200;
        TSearchEngine fast(pos, neg, options);
        // The reference engine is built with tmPlain; the two must agree on match and status.
        TSearchEngine plain(pos, neg, options, tmPlain);
        const TTextFileMatch a = SearchTextFile(p.u16string(), fast, TExtractBudget::NoLimits(), piece);
        const TTextFileMatch b = SearchTextFile(p.u16string(), plain, TExtractBudget::NoLimits(), piece);
        SCOPED_TRACE(::testing::Message() << "round " << round << " encoding " << how << " piece " << piece);
        // ASSERT stops at the first round that differs, and the trace shows its round, encoding
        // and piece size.
        ASSERT_EQ(a.Match, b.Match);
        ASSERT_EQ(a.Status, b.Status);
        prefiltered += fast.HasTextPrefilter();
        matched += fast.HasTextPrefilter() && a.Match;
    }
    // Meaningful only when the quick pass ran, on files that match as well as on files that do not.
    EXPECT_GT(prefiltered, 150);
    EXPECT_GT(matched, 30);
}
