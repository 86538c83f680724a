// The search engine: decides for one item string whether it matches the user's search terms and
// ignore terms, with word terms, masks, regular expressions, AND/OR, proximity and the
// natural-search transforms. One engine per worker thread.
#pragma once

#include "core/SearchContext.h"
#include "core/SearchTypes.h"
#include "matching/TermMatchers.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kw {

class THitLocator;
class TLemmatizer;
class TProximitySearch;
class TMask;

// An invalid mask or regular expression. what() describes the fault in English (UTF-8);
// Term() is the term as the user typed it.
class EPatternError : public std::runtime_error {
public:
    EPatternError(std::u16string Term, const std::string& Reason)
        : std::runtime_error(Reason), FTerm(std::move(Term)) {}
    const std::u16string& Term() const { return FTerm; }

private:
    std::u16string FTerm;
};

// A mask term (possibly several masks joined by ";" or "|") or a '/regex/' term.
class TPattern {
public:
    explicit TPattern(std::u16string_view APattern); // throws EPatternError
    ~TPattern();
    TPattern(const TPattern&) = delete;
    TPattern& operator=(const TPattern&) = delete;

    // Str is the whole item string, StrNoPath its name part or empty. Masks see StrNoPath when it is
    // non-empty, regexes always Str. Never throws.
    bool Matches(std::u16string_view Str, std::u16string_view StrNoPath) const;

    bool IsRegEx() const { return FIsRegEx; }
    const std::u16string& Pattern() const { return FPattern; }

private:
    struct TRegEx;
    std::u16string FPattern;
    std::vector<std::unique_ptr<TMask>> FMaskList;
    std::unique_ptr<TMask> FMaskSingle;
    std::size_t FLen = 0;
    std::unique_ptr<TRegEx> FRegEx;
    bool FIsRegEx = false;
    bool FIsMaskSingle = false;
    bool FIsMaskList = false;
};

class TTextPrefilter;

// How QueryText reaches its answer: through a quick pass for the terms where the request allows
// one, or always by Query itself (the reference the quick pass is tested against).
enum TTextMatching : std::uint8_t { tmPrefiltered, tmPlain };

class TSearchEngine {
public:
    // Throws EPatternError when a mask or regular-expression term is invalid.
    TSearchEngine(const std::vector<std::u16string>& PosSearchTerms,
                  const std::vector<std::u16string>& NegSearchTerms, const TMatchOptions& Options,
                  TTextMatching TextMatching = tmPrefiltered);
    ~TSearchEngine();
    TSearchEngine(const TSearchEngine&) = delete;
    TSearchEngine& operator=(const TSearchEngine&) = delete;

    // Never throws.
    TMatchKind Query(std::u16string_view ItemStr);
    // The answer Query gives, for long texts such as a file's content: when the request has only
    // word terms, a text in which no term can occur is passed over without being transformed or
    // folded. Never throws.
    TMatchKind QueryText(std::u16string_view Text);
    // False when QueryText would surely give Match_None for the text decoded from Bytes, so that
    // they need not be decoded at all; Utf8 as TTextPrefilter::MayOccurInBytes takes it.
    bool TextMayMatch(std::string_view Bytes, bool Utf8);
    // For a text that matched: its first hit as it is shown, and in Offset where the hit starts
    // in Text. False when no word term places it (a request of masks and expressions only).
    // Never throws.
    bool LocateHit(std::u16string_view Text, TContentHit& Hit, std::size_t& Offset);
    // Whether QueryText takes the quick pass.
    bool HasTextPrefilter() { return TextPrefilter() != nullptr; }

    // Length of the longest search or ignore term as typed, and after the natural-search
    // transforms; content read in pieces overlaps them by at least this much.
    std::size_t LongestTermLength() const { return FLongestTerm; }
    // True when some ignore term exists: until the whole text has been seen, a hit is not final.
    bool HasIgnoreTerms() const { return FHasIgnoreTerms; }

private:
    TMatchKind MatchTermsAndPatterns(std::u16string_view s, std::u16string_view lem);
    bool MatchProximity(std::u16string_view s, std::u16string_view lem);
    // Built on the first text, so that engines which only ever see names do not pay for it.
    TTextPrefilter* TextPrefilter();

    std::unique_ptr<TStringSearchEngine> FStringSearchEngine;
    std::unique_ptr<TStringSearchEngine> FStringSearchEngine_LEM;
    std::vector<std::unique_ptr<TPattern>> FPatterns_Neg;
    std::vector<std::unique_ptr<TPattern>> FPatterns_Pos;
    std::unique_ptr<TLemmatizer> FLemmatizer;
    bool FLogicMode_OR;
    int FProximitySearchMode;
    std::unique_ptr<TProximitySearch> FProximitySearchEngine;
    std::unique_ptr<TProximitySearch> FProximitySearchEngine_LEM;
    std::unique_ptr<TTextPrefilter> FTextPrefilter;
    std::unique_ptr<THitLocator> FHitLocator;
    bool FTextPrefilterPending = false;
    std::vector<std::u16string> FTextTermsPos, FTextTermsNeg; // until the prefilter is built
    bool FIgnoreSpecialChars;
    bool FIgnoreAccents;
    bool FLemmatize;
    bool FHasPatterns = false;
    bool FHasPositiveWords = false;
    bool FHasIgnoreTerms = false;
    std::size_t FLongestTerm = 0;
};

} // namespace kw
