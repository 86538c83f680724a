// Little-endian fields of the binary formats (compound files and the streams inside them): a field
// that lies outside its span reads as zero, so a parser never reads past what it was given and
// checks sizes before it trusts a value.
#pragma once

#include <cstdint>
#include <span>

namespace kw {

inline std::uint16_t LeU16(std::span<const std::uint8_t> B, std::uint64_t Off) {
    if (Off > B.size() || B.size() - Off < 2) return 0;
    return static_cast<std::uint16_t>(B[Off] | (B[Off + 1] << 8));
}

inline std::uint32_t LeU32(std::span<const std::uint8_t> B, std::uint64_t Off) {
    if (Off > B.size() || B.size() - Off < 4) return 0;
    return static_cast<std::uint32_t>(LeU16(B, Off) | (std::uint32_t{LeU16(B, Off + 2)} << 16));
}

} // namespace kw
