// The generated predefined CMaps and lookups in them. A map that builds on another ("usecmap")
// is searched first, then its parent: a child's entries override its parent's.
#include "extract/pdf/PdfPredefinedCMaps.h"

#include <algorithm>
#include <span>

namespace kw::pdf {

namespace {
#include "extract/pdf/PdfPredefinedCMaps.inc"

// Chains are at most two or three maps long; the bound only guards against a loop.
constexpr int MaxChain = 8;

const TPredefinedCMap* Parent(const TPredefinedCMap& Map) {
    return *Map.UseCMap ? FindPredefinedCMap(Map.UseCMap) : nullptr;
}

} // namespace

const TPredefinedCMap* FindPredefinedCMap(std::string_view Name) {
    for (const auto& m : PredefinedCMaps)
        if (Name == m.Name) return &m;
    return nullptr;
}

int PredefinedCodeLength(const TPredefinedCMap& Map, std::string_view s, std::size_t i) {
    const TPredefinedCMap* m = &Map;
    for (int depth = 0; m && depth < MaxChain; ++depth, m = Parent(*m)) {
        if (!m->SpaceCount) continue; // a vertical map takes its parent's code spaces
        const std::span<const TCMapSpace> spaces(PredefinedSpaces + m->FirstSpace, m->SpaceCount);
        std::uint32_t c = 0;
        for (std::size_t l = 1; l <= 4 && i + l <= s.size(); ++l) {
            c = c << 8 | static_cast<unsigned char>(s[i + l - 1]);
            for (const auto& sp : spaces)
                if (static_cast<std::size_t>(sp.Len) == l && c >= sp.Lo && c <= sp.Hi)
                    return static_cast<int>(l);
        }
        return 0;
    }
    return 0;
}

std::uint32_t PredefinedCid(const TPredefinedCMap& Map, std::uint32_t Code) {
    const TPredefinedCMap* m = &Map;
    for (int depth = 0; m && depth < MaxChain; ++depth, m = Parent(*m)) {
        const std::span<const TCMapRange> ranges(PredefinedRanges + m->FirstRange, m->RangeCount);
        // The last range starting at or before the code.
        auto it = std::upper_bound(ranges.begin(), ranges.end(), Code,
                                   [](std::uint32_t c, const TCMapRange& r) { return c < r.Lo; });
        if (it != ranges.begin()) {
            --it;
            if (Code - it->Lo <= it->Span) return it->Cid + (Code - it->Lo);
        }
    }
    return 0;
}

} // namespace kw::pdf
