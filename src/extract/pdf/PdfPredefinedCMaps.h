// The predefined CMaps of the Adobe CJK collections that encode text in a legacy multi-byte
// encoding (Shift-JIS, EUC, GBK, Big Five, Unified Hangul): how a shown string splits into codes
// and which CID each code selects, for CID fonts that name such a map as their encoding.
#pragma once

#include <cstdint>
#include <string_view>

namespace kw::pdf {

struct TCMapSpace {
    std::uint8_t Len;
    std::uint32_t Lo, Hi;
};
struct TCMapRange {
    std::uint32_t Lo;
    std::uint16_t Span; // the range covers Lo .. Lo + Span
    std::uint16_t Cid;  // CID of Lo
};
struct TPredefinedCMap {
    const char* Name;
    const char* Ordering; // the collection: "GB1", "CNS1", "Japan1" or "Korea1"
    const char* UseCMap;  // the map this one builds on, or ""
    std::uint16_t FirstSpace, SpaceCount;
    std::uint32_t FirstRange, RangeCount;
};

// The map of this name, or null when it is not one of these.
const TPredefinedCMap* FindPredefinedCMap(std::string_view Name);

// The length in bytes of the code starting at s[i] (1 to 4), by the map's code spaces; 0 when no
// code space matches.
int PredefinedCodeLength(const TPredefinedCMap& Map, std::string_view s, std::size_t i);

// The CID a code selects; 0 when the map gives it none.
std::uint32_t PredefinedCid(const TPredefinedCMap& Map, std::uint32_t Code);

} // namespace kw::pdf
