// Finding a hit again in the original text, and the line shown for it.
#include "matching/HitLocator.h"

#include <algorithm>
#include <cstdint>

#include "core/CaseFolding.h"
#include "matching/LemmaData.h"
#include "matching/NaturalSearch.h"
#include "matching/ProximitySearch.h"

namespace kw {
namespace {

// The text as the engine's matchers compare it, with the way back. Folding punctuation shortens
// runs of separators to one blank, so the offset between the two texts changes only there: a
// jump is kept where it changes, not an offset per character.
struct TFoldedText {
    std::u16string Text;
    // The starting {0, 0} means upper_bound in Original never returns begin(), so the decrement
    // there is always valid. Jumps are appended in scan order, so both columns ascend.
    std::vector<std::pair<std::size_t, std::size_t>> Jumps{{0, 0}}; // folded index, original index

    // Finds the last jump at or before f and adds f's distance from it. For example, "a,, b" folds
    // to "a b" with jumps {0,0},{2,4}, so Original(2) = 4 and Original(1) = 1.
    std::size_t Original(std::size_t f) const {
        auto it = std::upper_bound(Jumps.begin(), Jumps.end(), f,
                                   [](std::size_t v, const auto& j) { return v < j.first; });
        // upper_bound returns the first jump past f, so the entry before it is the jump that
        // covers f.
        --it;
        return it->second + (f - it->first);
    }
};

// StripSpecialChars, FoldAccents and the matchers' case folding, one code unit at a time.
TFoldedText Fold(std::u16string_view s, bool Strip, bool Accents) {
    TFoldedText r;
    // Without stripping no jump is added, so Original adds nothing to an index.
    if (!Strip) {
        r.Text = s;
    } else {
        r.Text.reserve(s.size());
        // Adds a jump only when original index i is not where the last jump's offset would put the
        // next folded unit. That happens only after separators were dropped; in "a,, b" it happens
        // at 'b' (folded 2, original 4).
        auto mark = [&](std::size_t i) {
            if (r.Jumps.back().second + (r.Text.size() - r.Jumps.back().first) != i)
                r.Jumps.emplace_back(r.Text.size(), i);
        };
        for (std::size_t i = 0; i < s.size(); ++i) {
            const char16_t c = s[i];
            // Word characters above the blank are kept. Any other character becomes one blank, and
            // those that follow a blank are dropped, so a run of separators collapses to one
            // blank.
            if (c > 32 && IsWordChar(c)) {
                mark(i);
                r.Text.push_back(c);
            } else if (r.Text.empty() || r.Text.back() != u' ') {
                mark(i);
                r.Text.push_back(u' ');
            }
        }
    }
    if (Accents) r.Text = FoldAccents(r.Text);
    // The table maps one code unit to one code unit, so case folding never shifts the jumps.
    for (char16_t& c : r.Text)
        c = LowerCaseTable[c];
    return r;
}

// The lemmatizer's text of a folded text, with the folded range of each word.
struct TLemmaText {
    struct TWord {
        std::size_t LemStart, LemEnd; // the lemma, without its blank
        std::size_t Start, End;       // the word in the folded text
    };
    std::u16string Text;
    std::vector<TWord> Words;

    // The folded range of the words that [Begin, End) of the lemma text touches.
    std::optional<THitRange> Folded(std::size_t Begin, std::size_t End) const {
        // Finds the first word whose lemma, or the blank after it, reaches Begin, so a range that
        // starts on a separating blank belongs to the word before it.
        auto first =
            std::find_if(Words.begin(), Words.end(), [&](const TWord& w) { return w.LemEnd + 1 > Begin; });
        if (first == Words.end()) return std::nullopt;
        auto last = first;
        // Extends over each following word whose lemma starts before End. In "run fast " the range
        // [0, 8) covers both words, and the result spans from run's folded start to fast's folded
        // end.
        while (last + 1 != Words.end() && (last + 1)->LemStart < End)
            ++last;
        return THitRange{first->Start, last->End};
    }
};

// As TLemmatizer::Process, keeping where each word came from.
TLemmaText Lemmas(std::u16string_view s) {
    const TLemmaDictionary& dict = TLemmaDictionary::Shared();
    TLemmaText r;
    std::u16string word;
    std::size_t start = 0;
    // A word missing from the dictionary is kept as it is. A word whose lemma is empty (a stop
    // word) leaves no TWord, so no match can land on it.
    auto flush = [&](std::size_t end) {
        if (word.empty()) return;
        const std::optional<std::u16string_view> lemma = dict.Find(word);
        const std::u16string_view out = lemma ? *lemma : std::u16string_view(word);
        if (!out.empty()) {
            r.Words.push_back({r.Text.size(), r.Text.size() + out.size(), start, end});
            r.Text.append(out);
            r.Text.push_back(u' ');
        }
        word.clear();
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        // Words are split exactly as in TLemmatizer::Process, "-" included, so lemma positions
        // line up with the text the engine searched.
        if (c == u'-' || IsLemmaWordChar(c)) {
            if (word.empty()) start = i;
            word.push_back(LowerCaseTable[c]);
        } else {
            flush(i);
        }
    }
    flush(s.size());
    return r;
}

// OR: the earliest term. AND: every term must be there; the stretch ends where the last of them
// first ends and starts at the nearest occurrence of each before that. With proximity, End is
// where the search found every pair within reach.
std::optional<THitRange> FindIn(std::u16string_view Text, const std::vector<std::u16string>& Terms, bool Or,
                                std::optional<std::size_t> End) {
    // With no terms there is nothing to find.
    if (Terms.empty()) return std::nullopt;
    // OR without proximity finds the earliest start over all terms. When two terms start at the
    // same place, the longer one wins.
    if (Or && !End) {
        std::size_t best = std::u16string_view::npos, len = 0;
        for (const std::u16string& t : Terms) {
            // Once a candidate start best exists, a term is searched only in the prefix up to best
            // + its length, so only a start at or before best can turn up. With best 10 and term
            // "ab", the search covers [0, 12).
            const std::size_t limit = best == std::u16string_view::npos ? Text.size() : best + t.size();
            const std::size_t at = Text.substr(0, std::min(limit, Text.size())).find(t);
            if (at != std::u16string_view::npos && (at < best || (at == best && t.size() > len)))
                best = at, len = t.size();
        }
        if (best == std::u16string_view::npos) return std::nullopt;
        return THitRange{best, best + len};
    }
    std::size_t end = 0;
    if (End) {
        end = *End;
    } else {
        // AND: end is the largest end of each term's first occurrence, and any missing term means
        // no hit. In "cat dog cat" with terms cat and dog, end is 7.
        for (const std::u16string& t : Terms) {
            const std::size_t at = Text.find(t);
            if (at == std::u16string_view::npos) return std::nullopt;
            end = std::max(end, at + t.size());
        }
    }
    std::size_t begin = end;
    const std::u16string_view head = Text.substr(0, std::min(end, Text.size()));
    // rfind on the head finds each term's last occurrence that ends by end; the smallest start
    // among them is begin. In the example above this gives [0, 7).
    for (const std::u16string& t : Terms) {
        const std::size_t at = head.rfind(t);
        if (at != std::u16string_view::npos) begin = std::min(begin, at);
    }
    // Every found occurrence starts before end, so begin still equals end only when no term occurs
    // in the head.
    if (begin == end) return std::nullopt;
    return THitRange{begin, end};
}

// Only code units in these five ranges count as marks; a mark outside them does not widen a span.
bool IsCombiningMark(char16_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

bool IsLineBreak(char16_t c) {
    return c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool IsHigh(char16_t c) {
    return c >= 0xD800 && c < 0xDC00;
}
bool IsLow(char16_t c) {
    return c >= 0xDC00 && c < 0xE000;
}

// Lower-cases the terms and drops empty ones and repeats, keeping the first occurrence's order.
std::vector<std::u16string> LowerNonEmpty(const std::vector<std::u16string>& Terms) {
    std::vector<std::u16string> r;
    for (const std::u16string& t : Terms) {
        std::u16string l = LowerCase(t);
        if (!l.empty() && std::find(r.begin(), r.end(), l) == r.end()) r.push_back(std::move(l));
    }
    return r;
}

} // namespace

THitLocator::THitLocator(const std::vector<std::u16string>& Words, const std::vector<std::u16string>& Lemmas,
                         const TMatchOptions& Options)
    : FWords(LowerNonEmpty(Words)), FLemmas(LowerNonEmpty(Lemmas)), FOptions(Options) {
    // Proximity searchers exist only for AND with a positive reach and a non-empty list. A null
    // searcher makes endOf report nothing.
    if (!FOptions.LogicOR && FOptions.ProximitySearch > 0) {
        if (!FWords.empty())
            FProximity = std::make_unique<TProximitySearch>(FWords, 0, FOptions.ProximitySearch);
        if (!FLemmas.empty())
            FProximityLem = std::make_unique<TProximitySearch>(FLemmas, 0, FOptions.ProximitySearch);
    }
}

// Defined here because TProximitySearch is an incomplete type in the header, and unique_ptr needs
// the full type to destroy it.
THitLocator::~THitLocator() = default;

std::optional<THitRange> THitLocator::FirstHit(std::u16string_view Text) {
    try {
        // Without word terms there is no hit, even when lemma terms exist.
        if (FWords.empty() || Text.empty()) return std::nullopt;
        const TFoldedText folded = Fold(Text, FOptions.IgnoreSpecialChars, FOptions.IgnoreAccents);
        auto toOriginal = [&](THitRange f) {
            // Maps the last folded unit and adds one, so the end stays on the term. In "a,, b",
            // folded [0, 2) becomes [0, 2), whereas mapping End directly would give 4 and take in
            // ", ".
            return THitRange{folded.Original(f.Begin), folded.Original(f.End - 1) + 1};
        };
        // The engine's proximity search is an AND search; anything else follows the logic.
        const bool proximity = !FOptions.LogicOR && FOptions.ProximitySearch > 0;
        auto endOf = [&](TProximitySearch* p, std::u16string_view s) -> std::optional<std::size_t> {
            std::size_t end = 0;
            if (p && p->HasMatch(s, &end)) return end;
            return std::nullopt;
        };

        std::optional<THitRange> words;
        if (!proximity)
            words = FindIn(folded.Text, FWords, FOptions.LogicOR, std::nullopt);
        else if (const auto end = endOf(FProximity.get(), folded.Text))
            words = FindIn(folded.Text, FWords, false, end);
        // An AND word hit is final. An OR word hit is still compared with the lemma hit so that
        // the earlier of the two is returned.
        if (FLemmas.empty() || (words && !FOptions.LogicOR)) return words ? toOriginal(*words) : words;

        // Lemmas are taken from the folded text, so a lemma range goes back through Folded and
        // then Original.
        const TLemmaText lem = Lemmas(folded.Text);
        std::optional<THitRange> lemmas;
        if (!proximity)
            lemmas = FindIn(lem.Text, FLemmas, FOptions.LogicOR, std::nullopt);
        else if (const auto end = endOf(FProximityLem.get(), lem.Text))
            lemmas = FindIn(lem.Text, FLemmas, false, end);
        if (lemmas) lemmas = lem.Folded(lemmas->Begin, lemmas->End);
        // When both kinds of hit start at the same place, the word hit wins.
        if (words && (!lemmas || words->Begin <= lemmas->Begin)) return toOriginal(*words);
        return lemmas ? std::optional(toOriginal(*lemmas)) : std::nullopt;
    } catch (...) {
        // Any exception becomes "no hit", which keeps the promise never to throw.
        return std::nullopt;
    }
}

std::vector<THitSpan> THitLocator::TermSpans(std::u16string_view Text) const {
    std::vector<THitSpan> spans;
    try {
        if (Text.empty() || FWords.empty()) return spans;
        const TFoldedText folded = Fold(Text, FOptions.IgnoreSpecialChars, FOptions.IgnoreAccents);
        std::vector<THitRange> found;
        auto collect = [&](std::u16string_view s, const std::vector<std::u16string>& terms, auto toFolded) {
            // Searching again from at + 1 collects every occurrence, overlapping ones included.
            for (const std::u16string& t : terms)
                for (std::size_t at = s.find(t); at != std::u16string_view::npos; at = s.find(t, at + 1))
                    if (const std::optional<THitRange> f = toFolded(at, at + t.size()))
                        found.push_back({folded.Original(f->Begin), folded.Original(f->End - 1) + 1});
        };
        collect(folded.Text, FWords, [](std::size_t b, std::size_t e) {
            return std::optional(THitRange{b, e});
        });
        if (!FLemmas.empty()) {
            const TLemmaText lem = Lemmas(folded.Text);
            // Lemma occurrences become the folded ranges of their words. Folded returns nothing
            // past the last word, and such an occurrence is skipped.
            collect(lem.Text, FLemmas, [&](std::size_t b, std::size_t e) { return lem.Folded(b, e); });
        }
        // Sorting by start lets the loop below merge overlapping ranges in one pass.
        std::sort(found.begin(), found.end(),
                  [](const THitRange& a, const THitRange& b) { return a.Begin < b.Begin; });
        for (THitRange r : found) {
            // A folded blank stands for a run of separators: the mark starts and ends on the term.
            while (r.Begin < r.End && Text[r.Begin] <= u' ')
                ++r.Begin;
            while (r.End > r.Begin && Text[r.End - 1] <= u' ')
                --r.End;
            while (r.End < Text.size() && IsCombiningMark(Text[r.End]))
                ++r.End;
            if (r.Begin >= r.End) continue;
            // Overlapping or touching ranges merge. A span {2,3} (ending at 5) followed by [5, 8)
            // becomes {2,6}.
            if (!spans.empty() && r.Begin <= spans.back().Start + spans.back().Length) {
                const std::size_t end =
                    std::max<std::size_t>(spans.back().Start + spans.back().Length, r.End);
                spans.back().Length = static_cast<std::uint32_t>(end - spans.back().Start);
            } else {
                spans.push_back(
                    {static_cast<std::uint32_t>(r.Begin), static_cast<std::uint32_t>(r.End - r.Begin)});
            }
        }
    } catch (...) {
        // On any exception no spans are returned, rather than a partial list.
        spans.clear();
    }
    return spans;
}

TContentHit MakeHitLine(std::u16string_view Text, THitRange Hit, const THitLocator& Locator) {
    TContentHit hit;
    try {
        const std::size_t n = Text.size();
        // After clamping, a <= b <= n even when Hit lies past the text or is reversed.
        std::size_t a = std::min(Hit.Begin, n);
        std::size_t b = std::clamp(Hit.End, a, n);
        // Only the line the hit starts on, and never more than fits.
        for (std::size_t i = a; i < b; ++i)
            if (IsLineBreak(Text[i])) {
                b = i;
                break;
            }
        b = std::min(b, a + HitTextMax);
        std::size_t lineStart = a;
        // Looks back from a for the line start, going at most HitTextMax units, since more could
        // never be shown.
        while (lineStart > 0 && a - lineStart < HitTextMax && !IsLineBreak(Text[lineStart - 1]))
            --lineStart;
        std::size_t lineEnd = b;
        while (lineEnd < n && lineEnd - b < HitTextMax && !IsLineBreak(Text[lineEnd]))
            ++lineEnd;

        // Context on both sides: half the room to the left, what the left cannot use to the right.
        const std::size_t room = HitTextMax - (b - a);
        // With a hit of 10 units the room is 150. If 200 units lie to the left and 20 to the
        // right, left is first 75, right is 20, and left then takes the unused room to reach 130,
        // for a total of 160.
        std::size_t left = std::min(a - lineStart, room / 2);
        const std::size_t right = std::min(lineEnd - b, room - left);
        left = std::min(a - lineStart, room - right);
        std::size_t s = a - left, e = b + right;
        // When the cut falls inside the line, the start moves past the first blank in the left
        // context so that no partial word is shown. If there is no blank, the cut stays where it
        // is.
        if (s > lineStart) {
            for (std::size_t i = s; i < a; ++i)
                if (Text[i] <= u' ') {
                    s = i + 1;
                    break;
                }
        }
        if (e < lineEnd) {
            // Likewise, the end moves back to the last blank in the right context, which leaves
            // that blank out.
            for (std::size_t i = e; i > b; --i)
                if (Text[i - 1] <= u' ') {
                    e = i - 1;
                    break;
                }
        }
        // A cut must not leave half of a surrogate pair at either end.
        if (s < e && IsLow(Text[s]) && s > 0 && IsHigh(Text[s - 1])) ++s;
        if (e > s && IsHigh(Text[e - 1]) && e < n && IsLow(Text[e])) --e;

        std::u16string line(Text.substr(s, e - s));
        for (std::size_t i = 0; i < line.size(); ++i) {
            char16_t& c = line[i];
            // C0 and C1 controls and the line and paragraph separators become blanks. Surrogates
            // left unpaired become U+FFFD.
            if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029)
                c = u' ';
            else if (IsHigh(c) && !(i + 1 < line.size() && IsLow(line[i + 1])))
                c = 0xFFFD;
            else if (IsLow(c) && !(i > 0 && IsHigh(line[i - 1])))
                c = 0xFFFD;
        }
        std::size_t lead = 0;
        while (lead < line.size() && line[lead] == u' ')
            ++lead;
        std::size_t tail = line.size();
        while (tail > lead && line[tail - 1] == u' ')
            --tail;
        line = line.substr(lead, tail - lead);
        // Spans are computed on the final trimmed line, so their offsets are relative to hit.Text.
        for (const THitSpan& sp : Locator.TermSpans(line))
            hit.Spans.push_back(sp);
        hit.Text = std::move(line);
    } catch (...) {
        // On any exception the hit is empty: no text and no spans.
        hit = {};
    }
    return hit;
}

std::size_t CountLineBreaks(std::u16string_view Text, char16_t Prev) {
    std::size_t count = 0;
    for (const char16_t c : Text) {
        // Only CR and LF are counted. A CR always counts, and an LF counts unless a CR came just
        // before it, so "\r\n" counts once. Passing Prev = '\r' with a piece that begins "\n"
        // keeps a pair split across two pieces at one.
        if (c == u'\n' ? Prev != u'\r' : c == u'\r') ++count;
        Prev = c;
    }
    return count;
}

} // namespace kw
