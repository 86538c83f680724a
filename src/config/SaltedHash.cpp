// SHA-1 as FIPS 180-4 defines it, over a byte span, and the salted digest built on it.
#include "config/SaltedHash.h"

#include "core/CaseFolding.h"

#include <algorithm>

namespace kw {

namespace {

// Rotates x left by n bits. Every caller passes 1, 5 or 30, so neither shift reaches 32.
constexpr std::uint32_t Rotl(std::uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

// Folds one 64-byte block into the running state H. The block is read as sixteen big-endian words
// and stretched to eighty. The five working words then go through four rounds of twenty steps,
// each round with its own mixing function and constant. The results are added into H word by word,
// so blocks must be fed in order.
void Block(std::uint32_t (&H)[5], const std::uint8_t* p) {
    std::uint32_t w[80];
    for (int t = 0; t < 16; ++t)
        w[t] = std::uint32_t(p[4 * t]) << 24 | std::uint32_t(p[4 * t + 1]) << 16 |
               std::uint32_t(p[4 * t + 2]) << 8 | std::uint32_t(p[4 * t + 3]);
    for (int t = 16; t < 80; ++t)
        w[t] = Rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    std::uint32_t a = H[0], b = H[1], c = H[2], d = H[3], e = H[4];
    for (int t = 0; t < 80; ++t) {
        std::uint32_t f, k;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (t < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        const std::uint32_t tmp = Rotl(a, 5) + f + e + k + w[t];
        e = d;
        d = c;
        c = Rotl(b, 30);
        b = a;
        a = tmp;
    }
    H[0] += a;
    H[1] += b;
    H[2] += c;
    H[3] += d;
    H[4] += e;
}

} // namespace

TSha1Digest Sha1(std::span<const std::uint8_t> Data) {
    std::uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    std::size_t i = 0;
    // Whole 64-byte blocks are hashed straight from Data; only the remainder is copied.
    for (; Data.size() - i >= 64; i += 64)
        Block(h, Data.data() + i);
    // The tail, the 0x80 marker and the 64-bit bit length fill one or two final blocks.
    std::uint8_t tail[128] = {};
    const std::size_t rest = Data.size() - i;
    for (std::size_t j = 0; j < rest; ++j)
        tail[j] = Data[i + j];
    tail[rest] = 0x80;
    // The 9 bytes are the 0x80 marker plus the 8-byte length. A rest of 55 still fits one block
    // (55 + 9 = 64). A rest of 60 needs two: the marker goes at byte 60 and the length fills bytes
    // 120 to 127.
    const std::size_t total = rest + 9 <= 64 ? 64 : 128;
    const std::uint64_t bits = std::uint64_t(Data.size()) * 8;
    for (int j = 0; j < 8; ++j)
        tail[total - 1 - j] = std::uint8_t(bits >> (8 * j));
    Block(h, tail);
    if (total == 128) Block(h, tail + 64);
    TSha1Digest out;
    for (int j = 0; j < 20; ++j)
        out[j] = std::uint8_t(h[j / 4] >> (24 - 8 * (j % 4)));
    return out;
}

std::string Sha1Hex(std::span<const std::uint8_t> Data) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : Sha1(Data)) {
        out += Digits[b >> 4];
        out += Digits[b & 15];
    }
    return out;
}

// The salt goes after the UTF-8 bytes of Text. A MaxLength above 40 returns all 40 digits.
std::u16string SaltedHash(std::u16string_view Text, std::size_t MaxLength) {
    std::string bytes = Utf16ToUtf8(Text);
    bytes.append(SaltedHashSalt);
    const std::string hex =
        Sha1Hex(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    return std::u16string(hex.begin(), hex.begin() + std::min(MaxLength, hex.size()));
}

} // namespace kw
