// The search engine and its mask and regular-expression patterns.
#include "matching/SearchEngine.h"

#include "core/CaseFolding.h"
#include "matching/HitLocator.h"
#include "matching/Lemmatizer.h"
#include "matching/Mask.h"
#include "matching/NaturalSearch.h"
#include "matching/ProximitySearch.h"
#include "matching/TextPrefilter.h"

#include <boost/regex.hpp>

#include <algorithm>

namespace kw {
namespace {

std::u16string_view TrimControl(std::u16string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] <= 32)
        ++b;
    while (e > b && s[e - 1] <= 32)
        --e;
    return s.substr(b, e - b);
}

// Case-insensitive for every character through the program's own case tables, so a regex term
// folds case exactly as word terms do and the same way on every machine.
struct TRegExTraits : boost::cpp_regex_traits<wchar_t> {
    // Characters beyond the case tables (UTF-32 wchar_t outside Windows) have no case here.
    static wchar_t Fold(wchar_t c, const TCaseTable& table) {
        const std::uint32_t code = static_cast<std::uint32_t>(c);
        return (code >> 16) ? c : static_cast<wchar_t>(table[static_cast<char16_t>(code)]);
    }
    wchar_t translate(wchar_t c) const { return c; }
    wchar_t translate(wchar_t c, bool icase) const { return icase ? Fold(c, LowerCaseTable) : c; }
    wchar_t translate_nocase(wchar_t c) const { return Fold(c, LowerCaseTable); }
    wchar_t tolower(wchar_t c) const { return Fold(c, LowerCaseTable); }
    wchar_t toupper(wchar_t c) const { return Fold(c, UpperCaseTable); }
};

using TRegExImpl = boost::basic_regex<wchar_t, TRegExTraits>;

// wchar_t is UTF-16 on Windows, where the text is used as it is; elsewhere it is UTF-32.
constexpr bool WideIsUtf16 = sizeof(wchar_t) == sizeof(char16_t);

std::wstring ToWide(std::u16string_view s) {
    std::wstring w;
    w.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (!WideIsUtf16 && c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        w.push_back(static_cast<wchar_t>(c));
    }
    return w;
}

// Sorted, case-insensitive, without entries that equal one already present ignoring case. The
// order only decides the order in which matchers see the terms.
class TTermList {
public:
    void Add(std::u16string t) {
        std::u16string key = LowerCase(t);
        auto it = std::lower_bound(FKeys.begin(), FKeys.end(), key);
        if (it != FKeys.end() && *it == key) return;
        const auto at = it - FKeys.begin();
        FKeys.insert(it, std::move(key));
        FItems.insert(FItems.begin() + at, std::move(t));
    }
    const std::vector<std::u16string>& Items() const { return FItems; }
    bool Empty() const { return FItems.empty(); }

private:
    std::vector<std::u16string> FKeys, FItems;
};

} // namespace

// ---- TPattern -----------------------------------------------------------------------------------

struct TPattern::TRegEx {
    TRegExImpl Re;
};

TPattern::TPattern(std::u16string_view APattern) : FPattern(LowerCase(APattern)), FLen(FPattern.size()) {
    FIsRegEx = IsRegExTerm(APattern);
    if (FIsRegEx) {
        const std::u16string_view expr = TrimControl(APattern.substr(1, APattern.size() - 2));
        const std::wstring wexpr = ToWide(expr);
        try {
            FRegEx = std::make_unique<TRegEx>();
            // perl syntax, no case, "." matches line breaks, whitespace and # comments ignored;
            // "^" and "$" anchor at the ends of the text only, as in a PCRE search without the
            // multi-line option.
            FRegEx->Re.assign(wexpr.data(), wexpr.data() + wexpr.size(),
                              boost::regex::perl | boost::regex::icase | boost::regex::mod_s |
                                  boost::regex::mod_x | boost::regex::no_mod_m);
        } catch (const std::exception& e) {
            throw EPatternError(std::u16string(APattern), e.what());
        }
        return;
    }
    if (!IsMaskTerm(APattern)) return;

    std::u16string text = FPattern;
    std::replace(text.begin(), text.end(), u';', u'|');
    for (std::size_t p = text.find(u"||"); p != std::u16string::npos; p = text.find(u"||", p + 1))
        text.erase(p, 1);
    std::vector<std::u16string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = text.find(u'|', start);
        const std::u16string_view piece = TrimControl(
            std::u16string_view(text).substr(start, bar == std::u16string::npos ? bar : bar - start));
        if (!piece.empty()) pieces.push_back(LowerCase(piece));
        if (bar == std::u16string::npos) break;
        start = bar + 1;
    }
    if (pieces.size() > 1) {
        std::sort(pieces.begin(), pieces.end());
        pieces.erase(std::unique(pieces.begin(), pieces.end()), pieces.end());
        // '*.txt|*.txt.bak' keeps only '*.txt': a piece that holds another adds nothing.
        std::vector<std::u16string> kept;
        for (const std::u16string& p : pieces) {
            const bool holdsOther = std::any_of(pieces.begin(), pieces.end(), [&](const std::u16string& q) {
                return &q != &p && p.find(q) != std::u16string::npos;
            });
            if (!holdsOther) kept.push_back(p);
        }
        pieces = std::move(kept);
    }
    try {
        for (const std::u16string& p : pieces)
            FMaskList.push_back(std::make_unique<TMask>(p));
    } catch (const EMaskError& e) {
        throw EPatternError(std::u16string(APattern), e.what());
    }
    if (FMaskList.size() == 1) {
        FMaskSingle = std::move(FMaskList.front());
        FMaskList.clear();
        FIsMaskSingle = true;
    } else if (FMaskList.size() > 1) {
        FIsMaskList = true;
    }
}

TPattern::~TPattern() = default;

bool TPattern::Matches(std::u16string_view Str, std::u16string_view StrNoPath) const {
    if (Str.empty()) return false;
    try {
        const std::u16string_view subject = StrNoPath.empty() ? Str : StrNoPath;
        if (FIsMaskSingle) return FMaskSingle->Matches(subject);
        if (FIsMaskList)
            return std::any_of(FMaskList.begin(), FMaskList.end(),
                               [&](const std::unique_ptr<TMask>& m) { return m->Matches(subject); });
        if (FIsRegEx) {
            if constexpr (WideIsUtf16) {
                const wchar_t* b = reinterpret_cast<const wchar_t*>(Str.data());
                return boost::regex_search(b, b + Str.size(), FRegEx->Re);
            } else {
                const std::wstring w = ToWide(Str);
                return boost::regex_search(w.data(), w.data() + w.size(), FRegEx->Re);
            }
        }
    } catch (...) {
        // An expression too complex for this input, or memory: no match, never an error.
    }
    return false;
}

// ---- TSearchEngine ------------------------------------------------------------------------------

TSearchEngine::TSearchEngine(const std::vector<std::u16string>& PosSearchTerms,
                             const std::vector<std::u16string>& NegSearchTerms, const TMatchOptions& Options,
                             TTextMatching TextMatching)
    : FLogicMode_OR(Options.LogicOR), FProximitySearchMode(Options.ProximitySearch),
      FIgnoreSpecialChars(Options.IgnoreSpecialChars), FIgnoreAccents(Options.IgnoreAccents),
      FLemmatize(Options.Lemmatize) {
    if (FLemmatize) FLemmatizer = std::make_unique<TLemmatizer>();

    TTermList pos, neg, posLem, negLem;
    auto collect = [&](const std::vector<std::u16string>& lines,
                       std::vector<std::unique_ptr<TPattern>>& patterns, TTermList& words,
                       TTermList& lemmas) {
        for (const std::u16string& line : lines) {
            if (TrimControl(line).empty()) continue;
            FLongestTerm = std::max(FLongestTerm, line.size());
            if (IsMaskTerm(line) || IsRegExTerm(line)) {
                patterns.push_back(std::make_unique<TPattern>(line));
                continue;
            }
            // Word terms keep their blanks: " report" finds "report" only after a blank.
            std::u16string t = line;
            if (FIgnoreSpecialChars) t = StripSpecialChars(t);
            if (FIgnoreAccents) t = FoldAccents(t);
            if (FLemmatize) {
                std::u16string l = FLemmatizer->Process(t);
                if (!l.empty() && l != t) lemmas.Add(std::move(l));
            }
            FLongestTerm = std::max(FLongestTerm, t.size());
            words.Add(std::move(t));
        }
    };
    collect(PosSearchTerms, FPatterns_Pos, pos, posLem);
    collect(NegSearchTerms, FPatterns_Neg, neg, negLem);

    if (!pos.Empty() || !neg.Empty())
        FStringSearchEngine = std::make_unique<TStringSearchEngine>(pos.Items(), neg.Items(), FLogicMode_OR);
    if (!posLem.Empty() || !negLem.Empty())
        FStringSearchEngine_LEM =
            std::make_unique<TStringSearchEngine>(posLem.Items(), negLem.Items(), FLogicMode_OR);
    if (FProximitySearchMode > 0) {
        FProximitySearchEngine = std::make_unique<TProximitySearch>(pos.Items(), 0, FProximitySearchMode);
        if (!posLem.Empty())
            FProximitySearchEngine_LEM =
                std::make_unique<TProximitySearch>(posLem.Items(), 0, FProximitySearchMode);
    }
    if (!pos.Empty()) FHitLocator = std::make_unique<THitLocator>(pos.Items(), posLem.Items(), Options);
    FHasPatterns = !FPatterns_Pos.empty() || !FPatterns_Neg.empty();
    FHasPositiveWords = !pos.Empty();
    FHasIgnoreTerms = !neg.Empty() || !FPatterns_Neg.empty();

    // Masks and expressions can match text that holds none of their characters literally, and
    // lemma forms can stand for words spelt otherwise: those requests are always matched in full.
    if (TextMatching == tmPrefiltered && !FHasPatterns && !FStringSearchEngine_LEM &&
        !FProximitySearchEngine_LEM) {
        FTextPrefilterPending = true;
        FTextTermsPos = pos.Items();
        FTextTermsNeg = neg.Items();
    }
}

TTextPrefilter* TSearchEngine::TextPrefilter() {
    if (FTextPrefilterPending) {
        FTextPrefilterPending = false;
        FTextPrefilter = std::make_unique<TTextPrefilter>(FTextTermsPos, FTextTermsNeg, FLogicMode_OR,
                                                          FIgnoreSpecialChars, FIgnoreAccents);
        if (!FTextPrefilter->Usable()) FTextPrefilter.reset();
        FTextTermsPos.clear();
        FTextTermsNeg.clear();
    }
    return FTextPrefilter.get();
}

TSearchEngine::~TSearchEngine() = default;

TMatchKind TSearchEngine::Query(std::u16string_view ItemStr) {
    try {
        std::u16string transformed;
        std::u16string_view s = ItemStr;
        if (FIgnoreSpecialChars) {
            transformed = StripSpecialChars(s);
            s = transformed;
        }
        if (FIgnoreAccents) {
            transformed = FoldAccents(s);
            s = transformed;
        }
        std::u16string lem;
        if (FLemmatize) lem = FLemmatizer->Process(s);
        TMatchKind r = MatchTermsAndPatterns(s, lem);
        if (r == Match_Search && FProximitySearchMode > 0)
            r = MatchProximity(s, lem) ? Match_Search : Match_None;
        return r;
    } catch (...) {
        return Match_None;
    }
}

bool TSearchEngine::TextMayMatch(std::string_view Bytes, bool Utf8) {
    try {
        const TTextPrefilter* prefilter = TextPrefilter();
        return !prefilter || prefilter->MayOccurInBytes(Bytes, Utf8);
    } catch (...) {
        return true;
    }
}

TMatchKind TSearchEngine::QueryText(std::u16string_view Text) {
    TTextPrefilter* prefilter = nullptr;
    try {
        prefilter = TextPrefilter();
    } catch (...) {
        // Out of memory for the tables: the plain path still answers.
    }
    if (!prefilter) return Query(Text);
    switch (prefilter->Scan(Text)) {
    case pvAbsent:
        // No ignore term and not every search term (AND) or none of them (OR): nothing matches.
        return Match_None;
    case pvNegative:
        return Match_Ignore;
    case pvPositive:
        // Without ignore terms or proximity one search term decides an OR search; anything else
        // needs the whole answer.
        if (FLogicMode_OR && !FHasIgnoreTerms && FProximitySearchMode <= 0) return Match_Search;
        break;
    }
    return Query(Text);
}

bool TSearchEngine::LocateHit(std::u16string_view Text, TContentHit& Hit, std::size_t& Offset) {
    if (!FHitLocator) return false;
    const std::optional<THitRange> at = FHitLocator->FirstHit(Text);
    if (!at) return false;
    Hit = MakeHitLine(Text, *at, *FHitLocator);
    Offset = at->Begin;
    return !Hit.Empty();
}

bool TSearchEngine::MatchProximity(std::u16string_view s, std::u16string_view lem) {
    if (FProximitySearchEngine_LEM)
        return FProximitySearchEngine->HasMatch(s) || FProximitySearchEngine_LEM->HasMatch(lem);
    return FProximitySearchEngine->HasMatch(s);
}

TMatchKind TSearchEngine::MatchTermsAndPatterns(std::u16string_view s, std::u16string_view lem) {
    // Empty text (an extractor that found nothing) never matches; any other name does, however
    // short: folders called "js" or "db" must be found by their own name.
    if (s.empty()) return Match_None;

    std::u16string_view nameOnly;
    if (FHasPatterns && (s[0] == u'\\' || (s.size() > 1 && s[1] == u':'))) {
        const std::size_t cut = s.find_last_of(u"\\:");
        nameOnly = s.substr(cut + 1);
    }
    for (const auto& p : FPatterns_Neg)
        if (p->Matches(s, nameOnly)) return Match_Ignore;

    TMatchKind r = Match_None;
    if (FStringSearchEngine) {
        r = FStringSearchEngine->HasMatch(s);
        if (r == Match_Ignore) return r;
    }
    if (r == Match_None && FStringSearchEngine_LEM) {
        r = FStringSearchEngine_LEM->HasMatch(lem);
        if (r == Match_Ignore) return r;
    }

    if (FLogicMode_OR) {
        if (r == Match_Search) return r;
        for (const auto& p : FPatterns_Pos)
            if (p->Matches(s, nameOnly)) return Match_Search;
        return Match_None;
    }
    if (FHasPositiveWords) {
        if (r != Match_Search) return Match_None;
    } else if (FPatterns_Pos.empty()) {
        return Match_None;
    }
    for (const auto& p : FPatterns_Pos)
        if (!p->Matches(s, nameOnly)) return Match_None;
    return Match_Search;
}

} // namespace kw
