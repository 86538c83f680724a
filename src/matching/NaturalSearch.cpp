// The natural-search transforms, driven by tables generated from the Unicode character database
// so that both platforms fold text identically.
#include "matching/NaturalSearch.h"

#include <cstdint>

namespace kw {
namespace {

struct TCodeRange {
    char16_t First;
    char16_t Last;
};

struct TAccentFold {
    char16_t From;
    char To;
};

#include "matching/NaturalSearchTables.inc"

struct TWordCharSet {
    std::uint64_t Bits[65536 / 64];
    constexpr bool Has(char16_t c) const { return (Bits[c >> 6] >> (c & 63)) & 1; }
};

constexpr TWordCharSet BuildWordCharSet() {
    TWordCharSet set{};
    for (const TCodeRange& r : kWordCharRanges)
        for (std::uint32_t c = r.First; c <= r.Last; ++c)
            set.Bits[c >> 6] |= std::uint64_t{1} << (c & 63);
    return set;
}

struct TFoldTable {
    char Map[65536];
};

constexpr TFoldTable BuildFoldTable() {
    TFoldTable t{};
    for (std::uint32_t c = 0; c < 65536; ++c)
        t.Map[c] = c < 0x80 ? static_cast<char>(c) : '?';
    for (const TAccentFold& f : kAccentFolds)
        t.Map[f.From] = f.To;
    return t;
}

constinit const TWordCharSet WordChars = BuildWordCharSet();
constinit const TFoldTable FoldTable = BuildFoldTable();

} // namespace

bool IsWordChar(char16_t c) {
    return WordChars.Has(c);
}

std::u16string StripSpecialChars(std::u16string_view s) {
    std::u16string r;
    r.reserve(s.size());
    for (char16_t c : s) {
        if (c > 32 && WordChars.Has(c))
            r.push_back(c);
        else if (r.empty() || r.back() != u' ')
            r.push_back(u' ');
    }
    return r;
}

// One code unit in, one out, as the US-ASCII best-fit round trip on Windows gives: each half of a
// surrogate pair and each combining mark becomes "?". The table folds every Latin letter that
// decomposes to an ASCII base (Vietnamese, Romanian comma-below letters...), more than the Windows
// best fit, and leaves punctuation such as dashes and curly quotes at "?", which the best fit maps.
std::u16string FoldAccents(std::u16string_view s) {
    std::u16string r(s.size(), u'\0');
    for (std::size_t i = 0; i < s.size(); ++i)
        r[i] = static_cast<char16_t>(static_cast<unsigned char>(FoldTable.Map[s[i]]));
    return r;
}

} // namespace kw
