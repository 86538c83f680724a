// SHA-1 and the salted digest that names stored path counts and tags the version check. The salt
// only has to stay the same across runs and programs, so that keys written by one run are found by
// the next.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kw {

using TSha1Digest = std::array<std::uint8_t, 20>;

TSha1Digest Sha1(std::span<const std::uint8_t> Data);
std::string Sha1Hex(std::span<const std::uint8_t> Data); // 40 lower-case hexadecimal digits

// Exactly 29 ASCII characters; changing it orphans every stored path count.
inline constexpr std::string_view SaltedHashSalt = "kwensa/4c1e9-salted-paths-v16";
static_assert(SaltedHashSalt.size() == 29);

// Lower-case hexadecimal SHA-1 of the UTF-8 bytes of Text followed by the salt, cut to MaxLength.
std::u16string SaltedHash(std::u16string_view Text, std::size_t MaxLength);

} // namespace kw
