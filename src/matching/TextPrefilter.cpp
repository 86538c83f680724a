// The quick pass over a text for the word terms.
#include "matching/TextPrefilter.h"

#include "core/CaseFolding.h"
#include "matching/NaturalSearch.h"

#include <algorithm>
#include <array>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kw {
namespace {

// More block compares than this cost more than the matcher itself.
constexpr std::size_t kMaxCompares = 8;
// Needles expected this often (per mille of the text) make checking them dearer than matching.
constexpr double kMaxNeedleRate = 120;
// A term whose rarest character is expected more often than this (per mille) is looked for as
// a pair of characters, up to kMaxPairs terms.
constexpr double kPairAbove = 3;
constexpr std::size_t kMaxPairs = 8;

// How often a code unit turns up in what people search (prose, source code, logs), roughly per
// mille. Only the order matters: it picks the character of a term that is looked for.
double Frequency(char16_t u) {
    static constexpr char kLetters[] = "etaoinsrhldcumfpgwybvkxjqz";
    static constexpr double kLetterRate[] = {90, 65, 55, 55, 55, 55, 50, 50, 35, 30, 30, 28, 22,
                                             20, 18, 17, 15, 13, 12, 11, 8,  5,  3,  1,  1,  1};
    if (u >= 0x80) return 0.05;
    if (u >= 'a' && u <= 'z') {
        for (std::size_t k = 0; k < 26; ++k)
            if (kLetters[k] == u) return kLetterRate[k];
    }
    // Capitals are frequent in code (macros, types), far less in prose.
    if (u >= 'A' && u <= 'Z') return Frequency(static_cast<char16_t>(u + 32)) / 4 + 1;
    if (u >= '0' && u <= '9') return 6;
    switch (u) {
    case ' ':
        return 150;
    case '\n':
    case '_':
        return 25;
    case '\t':
    case '(':
    case ')':
    case ',':
    case '.':
    case ';':
        return 10;
    case '*':
    case '/':
    case '-':
    case '=':
        return 7;
    case '\r':
    case '#':
    case '"':
    case '{':
    case '}':
    case ':':
        return 4;
    default:
        return u < 32 ? 0.1 : 2;
    }
}

struct TImageTable {
    std::vector<char16_t> Map;
    bool Sound = true;
    // Per ASCII image: whether every unit with that image is ASCII and one block compare finds
    // exactly them (one unit, or a letter in both cases), and that compare.
    struct TSimple {
        bool Simple = false;
        char16_t Value = 0, Or = 0;
    };
    std::array<TSimple, 0x80> Simple{};
};

// What each code unit becomes on its way to the matcher: the natural-search transforms, then the
// case table. With separators stripped, every unit that is not part of a word becomes one blank
// together with its neighbours; such units map to Separator. Built once for each of the four
// combinations of the switches, read-only afterwards.
const TImageTable& ImageTable(bool Strip, bool Accents, char16_t Separator) {
    static const std::array<TImageTable, 4> tables = [Separator] {
        std::u16string plain(65536, u'\0');
        for (std::uint32_t u = 0; u < 65536; ++u)
            plain[u] = static_cast<char16_t>(u);
        const std::u16string folded = FoldAccents(plain);
        std::array<TImageTable, 4> t;
        for (int k = 0; k < 4; ++k) {
            const bool strip = k & 1, accents = k & 2;
            t[k].Map.resize(65536);
            for (std::uint32_t u = 0; u < 65536; ++u) {
                const bool separator = strip && !(u > 32 && IsWordChar(static_cast<char16_t>(u)));
                const char16_t image = LowerChar(accents ? folded[u] : plain[u]);
                t[k].Map[u] = separator ? Separator : image;
                // A word character that looked like a separator would break the walk over runs.
                if (strip && !separator && (image == u' ' || image == Separator)) t[k].Sound = false;
            }
            std::array<std::vector<char16_t>, 0x80> units;
            std::array<bool, 0x80> high{};
            for (std::uint32_t u = 0; u < 65536; ++u) {
                const char16_t image = t[k].Map[u];
                if (image >= 0x80 || (strip && image == Separator)) continue;
                if (u >= 0x80)
                    high[image] = true;
                else
                    units[image].push_back(static_cast<char16_t>(u));
            }
            for (std::size_t c = 0; c < 0x80; ++c) {
                const auto& v = units[c];
                auto& simple = t[k].Simple[c];
                if (high[c] || v.empty() || v.size() > 2) continue;
                if (v.size() == 1)
                    simple = {true, v[0], 0};
                else if ((v[0] ^ v[1]) == 0x20)
                    simple = {true, static_cast<char16_t>(v[0] | 0x20), 0x20};
            }
        }
        return t;
    }();
    return tables[(Strip ? 1 : 0) | (Accents ? 2 : 0)];
}

} // namespace

TTextPrefilter::TTextPrefilter(const std::vector<std::u16string>& Positive,
                               const std::vector<std::u16string>& Negative, bool LogicOR, bool StripSpecial,
                               bool Accents)
    : FStrip(StripSpecial), FNeedleUnits(65536 / 64, 0) {
    const TImageTable& table = ImageTable(StripSpecial, Accents, kSeparator);
    FImage = table.Map.data();
    FUsable = table.Sound;
    std::vector<float> cost(65536, 0.0f);
    for (std::uint32_t u = 0; u < 65536; ++u)
        if (FImage[u] != kSeparator || !StripSpecial)
            cost[FImage[u]] += static_cast<float>(Frequency(static_cast<char16_t>(u)));

    auto makeTerm = [&](const std::u16string& t, bool negative, double& termCost) {
        TTerm term{LowerCase(t), 0, negative};
        termCost = std::numeric_limits<double>::infinity();
        for (std::size_t k = 0; k < term.Folded.size(); ++k) {
            const char16_t c = term.Folded[k];
            if (StripSpecial && c == u' ') continue; // a run of separators, any of thousands
            if (cost[c] < termCost) termCost = cost[c], term.Needle = k;
        }
        if (termCost == std::numeric_limits<double>::infinity()) FUsable = false;
        return term;
    };
    double rate = 0, termCost = 0;
    for (const std::u16string& t : Negative) {
        FTerms.push_back(makeTerm(t, true, termCost));
        rate += termCost;
    }
    if (!LogicOR && !Positive.empty()) {
        // Every search term must occur, so the absence of any one decides.
        double best = std::numeric_limits<double>::infinity();
        TTerm chosen{};
        for (const std::u16string& t : Positive) {
            TTerm term = makeTerm(t, false, termCost);
            if (termCost < best) best = termCost, chosen = std::move(term);
        }
        FTerms.push_back(std::move(chosen));
        rate += best;
    } else {
        for (const std::u16string& t : Positive) {
            FTerms.push_back(makeTerm(t, false, termCost));
            rate += termCost;
        }
    }
    if (!FUsable) return;

    // A term whose rarest character is still common is looked for as two of its characters at
    // their distance, when a block compare finds every unit that can stand for each of them
    // and nothing in between can stretch (a blank stands for a separator run of any length).
    rate = 0;
    for (TTerm& t : FTerms) {
        const auto simple = [&](std::size_t k) {
            const char16_t c = t.Folded[k];
            return c < 0x80 && table.Simple[c].Simple && !(StripSpecial && c == u' ');
        };
        double single = cost[t.Folded[t.Needle]], best = single;
        std::size_t first = 0, second = 0;
        if (single > kPairAbove) {
            for (std::size_t a = 0; a < t.Folded.size(); ++a) {
                if (!simple(a)) continue;
                for (std::size_t b = a + 1; b < t.Folded.size() && simple(b); ++b) {
                    const double pair = cost[t.Folded[a]] * cost[t.Folded[b]] / 1000;
                    if (pair < best) best = pair, first = a, second = b;
                }
            }
        }
        if (best < single && FPairs.size() < kMaxPairs) {
            t.Needle = first;
            const auto& ca = table.Simple[t.Folded[first]];
            const auto& cb = table.Simple[t.Folded[second]];
            FPairs.push_back({{ca.Value, ca.Or}, {cb.Value, cb.Or}, second - first});
            t.Paired = true;
        } else {
            best = single;
        }
        rate += best;
    }
    if (rate > kMaxNeedleRate) {
        FUsable = false;
        return;
    }

    std::vector<bool> needleImage(65536, false), unpairedImage(65536, false);
    for (const TTerm& t : FTerms) {
        needleImage[t.Folded[t.Needle]] = true;
        if (!t.Paired) unpairedImage[t.Folded[t.Needle]] = true;
    }
    for (std::uint32_t u = 0; u < 65536; ++u)
        if (needleImage[FImage[u]] && (FImage[u] != kSeparator || !StripSpecial))
            FNeedleUnits[u >> 6] |= std::uint64_t{1} << (u & 63);
    // ASCII needles of single terms are found by block compares, a letter in both cases by one
    // compare; the first of a pair by the pair's compares; any other needle by a look at every
    // unit at or above U+0080.
    const auto isUnpaired = [&](char16_t u) { return IsNeedleUnit(u) && unpairedImage[FImage[u]]; };
    for (char16_t u = 0; u < 0x80; ++u) {
        if (!isUnpaired(u)) continue;
        const char16_t other = u ^ 0x20;
        if (other < u && isUnpaired(other)) continue; // joined to the compare of the pair
        if (other > u && isUnpaired(other))
            FCompares.push_back({static_cast<char16_t>(u | 0x20), 0x20});
        else
            FCompares.push_back({u, 0});
    }
    for (std::uint32_t u = 0x80; u < 65536 && !FHighNeedles; ++u)
        FHighNeedles = IsNeedleUnit(static_cast<char16_t>(u));
    if (FCompares.size() > kMaxCompares) FUsable = false;

    // The bytes a needle unit can come from. In UTF-8 an ASCII unit is its own byte and any
    // other unit starts with a lead byte of its own (halves of a surrogate pair with F0-F4);
    // U+FFFD may come from any stray byte, so it makes the bytes useless.
    bool utf8[256] = {}, single[256] = {};
    for (std::uint32_t u = 0; u < 0x80; ++u)
        utf8[u] = single[u] = isUnpaired(static_cast<char16_t>(u));
    bool utf8Usable = !IsNeedleUnit(0xFFFD);
    for (std::uint32_t u = 0x80; u < 65536; ++u) {
        if (!IsNeedleUnit(static_cast<char16_t>(u))) continue;
        if (u >= 0xD800 && u < 0xE000)
            for (unsigned b = 0xF0; b <= 0xF4; ++b)
                utf8[b] = true;
        else
            utf8[u < 0x800 ? 0xC0 | (u >> 6) : 0xE0 | (u >> 12)] = true;
    }
    FUtf8Bytes = MakeByteCompares(utf8);
    FUtf8Bytes.Usable = FUtf8Bytes.Usable && utf8Usable;
    // Any code page maps some byte to every high needle: only ASCII needles are told by bytes.
    FSingleBytes = MakeByteCompares(single);
    FSingleBytes.Usable = FSingleBytes.Usable && !FHighNeedles;
    // Both characters of a pair, and all between them, are ASCII wherever the term occurs, so
    // in either reading they are as many bytes apart as units.
    FUtf8Bytes.Pairs = FSingleBytes.Pairs = FPairs;
}

TTextPrefilter::TByteCompares TTextPrefilter::MakeByteCompares(const bool (&Set)[256]) {
    TByteCompares c;
    for (unsigned b = 0; b < 256; ++b) {
        if (!Set[b]) continue;
        const unsigned other = b ^ 0x20;
        if (other < b && Set[other]) continue;
        if (other > b && Set[other])
            c.List.emplace_back(static_cast<unsigned char>(b | 0x20), 0x20);
        else
            c.List.emplace_back(static_cast<unsigned char>(b), 0);
    }
    c.Usable = c.List.size() <= kMaxCompares;
    return c;
}

bool TTextPrefilter::AnyByte(const TByteCompares& Compares, std::string_view Bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(Bytes.data());
    const std::size_t n = Bytes.size(), count = Compares.List.size();
    std::size_t i = 0;
#if defined(__SSE2__)
    __m128i values[kMaxCompares], ors[kMaxCompares];
    for (std::size_t c = 0; c < count; ++c) {
        values[c] = _mm_set1_epi8(static_cast<char>(Compares.List[c].first));
        ors[c] = _mm_set1_epi8(static_cast<char>(Compares.List[c].second));
    }
    const std::size_t pairCount = Compares.Pairs.size();
    struct TPairVectors {
        __m128i Value1, Or1, Value2, Or2;
        std::size_t Distance;
    } pairs[kMaxPairs];
    std::size_t reach = 0;
    for (std::size_t k = 0; k < pairCount; ++k) {
        const TPair& f = Compares.Pairs[k];
        pairs[k] = {_mm_set1_epi8(static_cast<char>(f.First.Value)),
                    _mm_set1_epi8(static_cast<char>(f.First.Or)),
                    _mm_set1_epi8(static_cast<char>(f.Second.Value)),
                    _mm_set1_epi8(static_cast<char>(f.Second.Or)), f.Distance};
        reach = std::max(reach, f.Distance);
    }
    for (; i + 16 + reach <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        __m128i hit = _mm_setzero_si128();
        for (std::size_t c = 0; c < count; ++c)
            hit = _mm_or_si128(hit, _mm_cmpeq_epi8(_mm_or_si128(a, ors[c]), values[c]));
        for (std::size_t k = 0; k < pairCount; ++k) {
            const TPairVectors& f = pairs[k];
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + f.Distance));
            hit = _mm_or_si128(hit, _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, f.Or1), f.Value1),
                                                  _mm_cmpeq_epi8(_mm_or_si128(b, f.Or2), f.Value2)));
        }
        if (_mm_movemask_epi8(hit) != 0) return true;
    }
#endif
    for (; i < n; ++i) {
        for (std::size_t c = 0; c < count; ++c)
            if ((p[i] | Compares.List[c].second) == Compares.List[c].first) return true;
        for (const TPair& f : Compares.Pairs)
            if ((p[i] | f.First.Or) == f.First.Value && i + f.Distance < n &&
                (p[i + f.Distance] | f.Second.Or) == f.Second.Value)
                return true;
    }
    return false;
}

bool TTextPrefilter::MayOccurInBytes(std::string_view Bytes, bool Utf8) const {
    const TByteCompares& c = Utf8 ? FUtf8Bytes : FSingleBytes;
    return !c.Usable || AnyByte(c, Bytes);
}

// Whether Term, its needle at At, occurs there in the text as the matcher sees it. With
// separators stripped, a blank of the term stands for a whole run of separator units.
bool TTextPrefilter::Verify(const TTerm& Term, std::u16string_view Text, std::size_t At) const {
    const std::u16string& t = Term.Folded;
    const std::size_t j = Term.Needle, n = Text.size();
    if (!FStrip) {
        if (At < j || n - (At - j) < t.size()) return false;
        const char16_t* s = Text.data() + (At - j);
        for (std::size_t k = 0; k < t.size(); ++k)
            if (FImage[s[k]] != t[k]) return false;
        return true;
    }
    std::size_t p = At; // units before p are still to be looked at
    for (std::size_t k = j; k-- > 0;) {
        if (p == 0) return false;
        const char16_t image = FImage[Text[p - 1]];
        if (t[k] != u' ') {
            if (image != t[k]) return false;
            --p;
            continue;
        }
        if (image != kSeparator) return false;
        while (p > 0 && FImage[Text[p - 1]] == kSeparator)
            --p;
    }
    std::size_t q = At + 1; // units from q on are still to be looked at
    for (std::size_t k = j + 1; k < t.size(); ++k) {
        if (q >= n) return false;
        const char16_t image = FImage[Text[q]];
        if (t[k] != u' ') {
            if (image != t[k]) return false;
            ++q;
            continue;
        }
        if (image != kSeparator) return false;
        while (q < n && FImage[Text[q]] == kSeparator)
            ++q;
    }
    return true;
}

TPrefilterVerdict TTextPrefilter::Candidate(std::u16string_view Text, std::size_t At) const {
    const char16_t image = FImage[Text[At]];
    for (const TTerm& t : FTerms)
        if (t.Folded[t.Needle] == image && Verify(t, Text, At)) return t.Negative ? pvNegative : pvPositive;
    return pvAbsent;
}

TPrefilterVerdict TTextPrefilter::Scan(std::u16string_view Text) const {
    const char16_t* p = Text.data();
    const std::size_t n = Text.size();
    std::size_t i = 0;
#if defined(__SSE2__)
    __m128i values[kMaxCompares], ors[kMaxCompares];
    const std::size_t count = FCompares.size();
    for (std::size_t c = 0; c < count; ++c) {
        values[c] = _mm_set1_epi16(static_cast<short>(FCompares[c].Value));
        ors[c] = _mm_set1_epi16(static_cast<short>(FCompares[c].Or));
    }
    const __m128i zero = _mm_setzero_si128();
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
    struct TPairVectors {
        __m128i Value1, Or1, Value2, Or2;
        std::size_t Distance;
    } pairs[kMaxPairs];
    const std::size_t pairCount = FPairs.size();
    std::size_t reach = 0; // the farthest second character
    for (std::size_t k = 0; k < pairCount; ++k) {
        const TPair& f = FPairs[k];
        pairs[k] = {_mm_set1_epi16(static_cast<short>(f.First.Value)),
                    _mm_set1_epi16(static_cast<short>(f.First.Or)),
                    _mm_set1_epi16(static_cast<short>(f.Second.Value)),
                    _mm_set1_epi16(static_cast<short>(f.Second.Or)), f.Distance};
        reach = std::max(reach, f.Distance);
    }
    for (; i + 8 + reach <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        __m128i hit = zero;
        for (std::size_t c = 0; c < count; ++c)
            hit = _mm_or_si128(hit, _mm_cmpeq_epi16(_mm_or_si128(v, ors[c]), values[c]));
        for (std::size_t k = 0; k < pairCount; ++k) {
            const TPairVectors& f = pairs[k];
            const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + f.Distance));
            hit = _mm_or_si128(hit, _mm_and_si128(_mm_cmpeq_epi16(_mm_or_si128(v, f.Or1), f.Value1),
                                                  _mm_cmpeq_epi16(_mm_or_si128(w, f.Or2), f.Value2)));
        }
        int bits = _mm_movemask_epi8(hit);
        if (FHighNeedles) {
            const int ascii = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, high), zero));
            bits |= ~ascii & 0xFFFF;
        }
        while (bits != 0) {
            const std::size_t lane = static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(bits))) / 2;
            bits &= ~(3 << (2 * lane));
            if (!IsNeedleUnit(p[i + lane])) continue;
            if (const TPrefilterVerdict v = Candidate(Text, i + lane); v != pvAbsent) return v;
        }
    }
#endif
    for (; i < n; ++i)
        if (IsNeedleUnit(p[i]))
            if (const TPrefilterVerdict v = Candidate(Text, i); v != pvAbsent) return v;
    return pvAbsent;
}

} // namespace kw
