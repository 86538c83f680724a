// Where a text that matched matched first, and the line shown for it: the word terms are found
// again in the text folded as the engine folds it (case, accents, punctuation, lemmas), and every
// place is mapped back to the text as it was read. Only files that matched come here, so a search
// that finds nothing pays nothing for it.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/SearchContext.h"
#include "core/SearchTypes.h"

namespace kw {

class TProximitySearch;

// The longest hit text shown, in UTF-16 code units.
inline constexpr std::size_t HitTextMax = 160;

// A range of the original text, [Begin, End).
struct THitRange {
    std::size_t Begin = 0;
    std::size_t End = 0;
};

class THitLocator {
public:
    // Words and Lemmas are the engine's search terms after its natural-search transforms (the
    // lemma forms of the words that have one); the options are the engine's.
    THitLocator(const std::vector<std::u16string>& Words, const std::vector<std::u16string>& Lemmas,
                const TMatchOptions& Options);
    ~THitLocator();
    THitLocator(const THitLocator&) = delete;
    THitLocator& operator=(const THitLocator&) = delete;

    // Where the condition first holds in Text: the first term found (OR), or the shortest stretch
    // ending where the last term or the last pair within reach first appears (AND, proximity).
    // Nothing when no word term is found. Never throws.
    std::optional<THitRange> FirstHit(std::u16string_view Text);

    // The terms found in a short text (a hit line), ascending and merged, each widened over the
    // combining marks that follow it. Never throws.
    std::vector<THitSpan> TermSpans(std::u16string_view Text) const;

private:
    std::vector<std::u16string> FWords, FLemmas; // lower-cased, non-empty
    TMatchOptions FOptions;
    std::unique_ptr<TProximitySearch> FProximity, FProximityLem;
};

// The shown line around Hit in Text: at most HitTextMax code units of the line that holds Hit's
// start, cut at blanks where it is cut, line breaks and control characters as blanks, no half of
// a surrogate pair, trimmed; spans from Locator. Place and number are left to the caller.
TContentHit MakeHitLine(std::u16string_view Text, THitRange Hit, const THitLocator& Locator);

// The line breaks in Text (CR LF, LF and CR alone each count once); Prev is the character before
// Text, if any, so that a CR LF cut between two pieces counts once.
std::size_t CountLineBreaks(std::u16string_view Text, char16_t Prev = 0);

} // namespace kw
