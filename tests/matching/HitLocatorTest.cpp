// The first hit of a text that matched: where it is, the line shown, and the marked terms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CaseFolding.h"
#include "matching/HitLocator.h"
#include "matching/SearchEngine.h"

using namespace kw;

namespace {

// The hit line with its spans in brackets: "a [term] b".
std::u16string Marked(const TContentHit& Hit) {
    // Copies the text between spans and wraps each span in brackets, so spans must come in
    // increasing, non-overlapping order; text "a term b" with span {2, 4} gives "a [term] b".
    std::u16string out;
    std::size_t at = 0;
    for (const THitSpan& s : Hit.Spans) {
        out += Hit.Text.substr(at, s.Start - at) + u"[" + Hit.Text.substr(s.Start, s.Length) + u"]";
        at = s.Start + s.Length;
    }
    // min keeps the tail start inside the text; substr at the very end gives an empty tail.
    return out + Hit.Text.substr(std::min(at, Hit.Text.size()));
}

struct TLocated {
    bool Found = false;
    TContentHit Hit;
    std::size_t Offset = 0;
};

// Builds an engine with no ignore terms and first requires Query to report a match, since the
// cases locate hits only in texts that matched; Found, Hit and Offset come straight from
// LocateHit.
TLocated Locate(const std::vector<std::u16string>& Terms, const TMatchOptions& Options,
                std::u16string_view Text) {
    TSearchEngine engine(Terms, {}, Options);
    TLocated r;
    EXPECT_EQ(engine.Query(Text), Match_Search) << "the text must match before it is located";
    r.Found = engine.LocateHit(Text, r.Hit, r.Offset);
    return r;
}

// Default options serve as the OR search; And turns LogicOR off and sets the proximity, Natural
// switches the three text transforms.
TMatchOptions Or() {
    return TMatchOptions{};
}
TMatchOptions And(int Proximity = 0) {
    TMatchOptions o;
    o.LogicOR = false;
    o.ProximitySearch = Proximity;
    return o;
}
TMatchOptions Natural(bool Special, bool Accents, bool Lemmas) {
    TMatchOptions o;
    o.IgnoreSpecialChars = Special;
    o.IgnoreAccents = Accents;
    o.Lemmatize = Lemmas;
    return o;
}

} // namespace

TEST(HitLocator, WhereTheHitIsAndWhatIsMarked) {
    struct TCase {
        const char* Label;
        std::vector<std::u16string> Terms;
        TMatchOptions Options;
        std::u16string Text;
        std::u16string Marked;
    };
    const TCase cases[] = {
        {"first term found, others on the line marked too",
         {u"beta", u"alpha"},
         Or(),
         u"one\nzeta beta alpha beta\nalpha",
         u"zeta [beta] [alpha] [beta]"},
        {"case folded, original case kept",
         {u"RePort"},
         Or(),
         u"x\nthe REPORT is late",
         u"the [REPORT] is late"},
        {"hit on the first character", {u"abc"}, Or(), u"abc def", u"[abc] def"},
        {"hit on the last character", {u"def"}, Or(), u"abc\ndef", u"[def]"},
        {"AND: the line where the last term completes the condition starts at the nearest other term",
         {u"red", u"blue"},
         And(),
         u"red only\nblue and red here",
         u"[red] only"},
        {"AND on one line", {u"red", u"blue"}, And(), u"nothing\nblue then red\nred", u"[blue] then [red]"},
        {"proximity: the first window where the terms are near, not their first occurrences",
         {u"cat", u"dog"},
         And(1),
         u"cat a b c d e f g h\nnothing dog here\nthe cat and dog play",
         u"the [cat] and [dog] play"},
        {"accents folded: the mark covers the accented letters",
         {u"creme"},
         Natural(false, true, false),
         u"caf\u00E9 cr\u00E8me br\u00FBl\u00E9e",
         u"caf\u00E9 [cr\u00E8me] br\u00FBl\u00E9e"},
        {"punctuation folded: the mark covers the original punctuation",
         {u"e mail"},
         Natural(true, false, false),
         u"send an e-mail, or an e--mail",
         u"send an [e-mail], or an [e--mail]"},
        {"combining marks follow the marked letters",
         {u"cafe"},
         Natural(true, true, false),
         u"le cafe\u0301 noir",
         u"le [cafe\u0301] noir"},
        {"lemmas: the inflected word is marked",
         {u"run"},
         Natural(false, false, true),
         u"Yesterday she ran home.",
         u"Yesterday she [ran] home."},
        {"right-to-left text keeps its logical order",
         {u"\u05E9\u05DC\u05D5\u05DD"},
         Or(),
         u"\u05D0\u05DE\u05E8 \u05E9\u05DC\u05D5\u05DD \u05DC\u05DB\u05DD",
         u"\u05D0\u05DE\u05E8 [\u05E9\u05DC\u05D5\u05DD] \u05DC\u05DB\u05DD"},
        {"control characters and tabs become blanks",
         {u"key"},
         Or(),
         u"a\tkey\x01value\x7F end",
         u"a [key] value  end"},
    };
    // SCOPED_TRACE names the failing case; a failed ASSERT_TRUE ends the whole test, so later
    // cases do not run.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Label);
        const TLocated r = Locate(c.Terms, c.Options, c.Text);
        ASSERT_TRUE(r.Found);
        EXPECT_EQ(Utf16ToUtf8(Marked(r.Hit)), Utf16ToUtf8(c.Marked));
    }
}

TEST(HitLocator, OffsetPointsAtTheHitInTheOriginalText) {
    // With special characters ignored the term stands much earlier in the folded text than in this
    // one, where it starts at index 21; the offset must be that original index.
    const std::u16string text = u"a;;;b ;; --- c-d ... target!!";
    const TLocated r = Locate({u"target"}, Natural(true, false, false), text);
    ASSERT_TRUE(r.Found);
    EXPECT_EQ(r.Offset, text.find(u"target"));
}

TEST(HitLocator, LongLinesKeepOnlyAWindowCutAtBlanks) {
    std::u16string line;
    for (int i = 0; i < 40; ++i)
        line += u"word" + std::u16string(1, u'a' + i % 26) + u' ';
    const std::u16string text = line + u"needle " + line;
    const TLocated r = Locate({u"needle"}, Or(), text);
    ASSERT_TRUE(r.Found);
    EXPECT_LE(r.Hit.Text.size(), HitTextMax);
    // Cutting at blanks drops less than one six-unit word at each end, so the window stays within
    // 12 units of the maximum.
    EXPECT_GT(r.Hit.Text.size(), HitTextMax - 12);
    ASSERT_EQ(r.Hit.Spans.size(), 1u);
    // Cut at blanks: the line starts and ends with a whole word.
    EXPECT_EQ(r.Hit.Text.substr(0, 4), u"word");
    EXPECT_NE(r.Hit.Text.back(), u' ');
    // The hit stands roughly in the middle.
    EXPECT_GT(r.Hit.Spans[0].Start, 50u);
}

TEST(HitLocator, NeverSplitsASurrogatePair) {
    // Emoji (two code units each) all around, without blanks: every cut falls inside the run.
    std::u16string run;
    for (int i = 0; i < 200; ++i)
        run += u"\U0001F600";
    // Three layouts: the x between two runs of 200 emoji, a text that starts with a lone low
    // surrogate, and the x at the very start, so every window cut lands inside a surrogate run.
    for (const std::u16string& text : {run + u"x" + run, run.substr(1) + u"x" + run + u"y", u"x" + run}) {
        TSearchEngine engine({u"x"}, {}, TMatchOptions{});
        TContentHit hit;
        std::size_t at = 0;
        ASSERT_TRUE(engine.LocateHit(text, hit, at));
        ASSERT_FALSE(hit.Text.empty());
        for (std::size_t i = 0; i < hit.Text.size(); ++i) {
            const char16_t c = hit.Text[i];
            // A high surrogate (D800 to DBFF) must be followed by a low one (DC00 to DFFF), and a
            // low one preceded by a high one.
            if (c >= 0xD800 && c < 0xDC00) {
                ASSERT_LT(i + 1, hit.Text.size());
                EXPECT_TRUE(hit.Text[i + 1] >= 0xDC00 && hit.Text[i + 1] < 0xE000);
            } else if (c >= 0xDC00 && c < 0xE000) {
                ASSERT_GT(i, 0u);
                EXPECT_TRUE(hit.Text[i - 1] >= 0xD800 && hit.Text[i - 1] < 0xDC00);
            }
        }
    }
}

TEST(HitLocator, BadInputGivesASoundLine) {
    std::u16string junk;
    // 7919 is odd, so i * 7919 modulo 65536 gives 5000 distinct code units spread over the whole
    // range, controls and lone surrogates included.
    for (int i = 0; i < 5000; ++i)
        junk += static_cast<char16_t>((i * 7919) & 0xFFFF);
    // Junk around the needle, lone surrogates right beside it, three million letters with no blank
    // to cut at, and three million NULs before it; each must still give a short, control-free line
    // with one span on the needle.
    const std::u16string texts[] = {
        junk + u"needle" + junk,
        std::u16string(u"\xDC00needle\xD800"),
        std::u16string(u"needle") + std::u16string(3000000, u'a'),
        std::u16string(3000000, u'\0') + u"needle",
    };
    for (const std::u16string& text : texts) {
        TSearchEngine engine({u"needle"}, {}, TMatchOptions{});
        TContentHit hit;
        std::size_t at = 0;
        ASSERT_TRUE(engine.LocateHit(text, hit, at));
        EXPECT_LE(hit.Text.size(), HitTextMax);
        EXPECT_NE(hit.Text.find(u"needle"), std::u16string::npos);
        for (char16_t c : hit.Text)
            EXPECT_FALSE(c < 0x20 || (c >= 0x7F && c <= 0x9F)) << "control character " << int(c);
        ASSERT_EQ(hit.Spans.size(), 1u);
        EXPECT_EQ(hit.Text.substr(hit.Spans[0].Start, hit.Spans[0].Length), u"needle");
    }
}

TEST(HitLocator, RequestsWithoutWordTermsPlaceNothing) {
    // A mask term has no word to place, so LocateHit returns false and leaves the hit empty even
    // though the name fits the mask.
    TSearchEngine engine({u"*.txt"}, {}, TMatchOptions{});
    TContentHit hit;
    std::size_t at = 0;
    EXPECT_FALSE(engine.LocateHit(u"notes.txt", hit, at));
    EXPECT_TRUE(hit.Empty());
}

TEST(HitLocator, CountLineBreaks) {
    // CR LF, a lone LF and a lone CR each count once, giving three.
    EXPECT_EQ(CountLineBreaks(u"a\r\nb\nc\rd"), 3u);
    EXPECT_EQ(CountLineBreaks(u""), 0u);
    // A CR LF cut between two pieces counts once.
    EXPECT_EQ(CountLineBreaks(u"a\r") + CountLineBreaks(u"\nb", u'\r'), 1u);
}
