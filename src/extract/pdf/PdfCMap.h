// Character maps: the code space ranges that cut a string into codes, and the code-to-Unicode
// entries of a ToUnicode map.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kw::pdf {

struct TCodeSpace {
    int Len;
    std::uint32_t Lo, Hi;
};

struct TCMap {
    std::vector<TCodeSpace> Spaces; // empty when the map declares none
    std::unordered_map<std::uint32_t, std::u16string> ToUni;
};

// Reads the bfchar, bfrange and codespacerange sections of the map in d into Map. Overlapping
// ranges are bounded, so a hostile map costs a bounded time.
void ParseCMap(std::string_view d, TCMap& Map);

} // namespace kw::pdf
