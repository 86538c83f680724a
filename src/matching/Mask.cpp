// File-name mask compilation and matching.
#include "matching/Mask.h"

#include <cstdint>
#include <string>

namespace kw {
namespace {

constexpr bool IsAsciiUpper(char16_t c) {
    return c >= u'A' && c <= u'Z';
}
constexpr bool IsAsciiLower(char16_t c) {
    return c >= u'a' && c <= u'z';
}
// Only A-Z are folded. Other letters must match exactly as written.
constexpr char16_t AsciiLower(char16_t c) {
    return IsAsciiUpper(c) ? char16_t(c + 32) : c;
}

} // namespace

TMask::TMask(std::u16string_view Mask) {
    int stars = 0;
    std::size_t i = 0;
    const std::size_t n = Mask.size();
    while (i < n) {
        const char16_t c = Mask[i];
        if (c == u'*') {
            // Every star counts toward the limit, including the ones merged into a run.
            if (++stars > MaxMaskStars) throw EMaskError("more than 30 \"*\" in a mask");
            // A run of stars matches what one star matches.
            if (FTokens.empty() || FTokens.back().Kind != tkStar) FTokens.push_back({tkStar});
            ++i;
        } else if (c == u'?') {
            FTokens.push_back({tkAny});
            ++i;
        } else if (c == u'[') {
            TToken t{tkSet};
            ++i;
            // A "!" right after "[" negates the set.
            if (i < n && Mask[i] == u'!') {
                t.Negated = true;
                ++i;
            }
            if (i >= n) throw EMaskError("unclosed \"[\" in a mask");
            if (Mask[i] == u']') throw EMaskError("empty set \"[]\" in a mask");
            // First is the set's index into the lo/hi pairs in FRanges, and Count is how many
            // pairs it has.
            t.First = FRanges.size() / 2;
            while (i < n && Mask[i] != u']') {
                const char16_t lo = Mask[i];
                // A "-" that is not right before "]" cannot start a range. "[-a]" throws, while in
                // "[a-]" the final "-" is a literal.
                if (lo == u'-' && i + 1 < n && Mask[i + 1] != u']')
                    throw EMaskError("range without a first character in a mask");
                char16_t hi = lo;
                // "x-y" is stored as one pair. If y is below x, the pair can never match.
                if (i + 2 < n && Mask[i + 1] == u'-' && Mask[i + 2] != u']') {
                    hi = Mask[i + 2];
                    i += 3;
                } else {
                    ++i;
                }
                FRanges.push_back(lo);
                FRanges.push_back(hi);
                ++t.Count;
            }
            if (i >= n) throw EMaskError("unclosed \"[\" in a mask");
            ++i; // the closing bracket
            FTokens.push_back(t);
        } else {
            TToken t{tkChar};
            // Literal characters are stored lower-cased and compared against the subject
            // lower-cased.
            t.Ch = AsciiLower(c);
            FTokens.push_back(t);
            ++i;
        }
    }
}

bool TMask::InSet(const TToken& t, char16_t c) const {
    for (std::size_t k = 0; k < t.Count; ++k) {
        const char16_t lo = FRanges[2 * (t.First + k)], hi = FRanges[2 * (t.First + k) + 1];
        if (c >= lo && c <= hi) return true;
    }
    return false;
}

bool TMask::TokenMatches(const TToken& t, char16_t c) const {
    switch (t.Kind) {
    case tkChar:
        return t.Ch == AsciiLower(c);
    case tkAny:
        return true;
    case tkSet: {
        // A set tries the character as given and then its other ASCII case, so "[A-C]" matches
        // "b". Negated flips the result.
        bool in = InSet(t, c);
        if (!in && IsAsciiUpper(c))
            in = InSet(t, char16_t(c + 32));
        else if (!in && IsAsciiLower(c))
            in = InSet(t, char16_t(c - 32));
        return in != t.Negated;
    }
    case tkStar:
        // Stars never match a character here; Matches handles them itself.
        break;
    }
    return false;
}

// Greedy scan that backtracks only to the most recent star: enough for masks without nested
// repetition, and linear in practice instead of exponential.
bool TMask::Matches(std::u16string_view Subject) const {
    const std::size_t nt = FTokens.size(), ns = Subject.size();
    std::size_t t = 0, s = 0;
    // starT == SIZE_MAX means no star has been seen yet.
    std::size_t starT = SIZE_MAX, starS = 0;
    while (s < ns) {
        if (t < nt && FTokens[t].Kind == tkStar) {
            starT = t++;
            starS = s;
        } else if (t < nt && TokenMatches(FTokens[t], Subject[s])) {
            ++t;
            ++s;
        } else if (starT != SIZE_MAX) {
            // On a mismatch after a star, matching restarts just after the star, and the star
            // takes one more character. For "*b" against "ab", the star takes "a" and then "b"
            // matches.
            t = starT + 1;
            s = ++starS;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest of the subject.
    while (t < nt && FTokens[t].Kind == tkStar)
        ++t;
    return t == nt;
}

bool MatchesMask(std::u16string_view Subject, std::u16string_view Mask) {
    try {
        // The mask is compiled on each call. An invalid mask matches nothing.
        return TMask(Mask).Matches(Subject);
    } catch (const EMaskError&) {
        return false;
    }
}

} // namespace kw
