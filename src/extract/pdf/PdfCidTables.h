// The Unicode values of the CIDs of the Adobe CJK character collections, for CID fonts without a
// ToUnicode map.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kw::pdf {

// The table of the collection named by a CIDSystemInfo ordering ("GB1", "CNS1", "Japan1",
// "Korea1"), indexed by CID, 0 where a CID has no character; empty for any other ordering.
std::span<const std::uint16_t> CidToUnicodeTable(std::string_view Ordering);

} // namespace kw::pdf
