// Derivation of translation IDs from key names.
#include "i18n/TranslationId.h"

#include "core/CaseFolding.h"

#include <array>

namespace kw {

namespace {

constexpr std::uint32_t HashMultiplier = 0x5BD1E995u;
constexpr std::uint32_t HashSeed = 0x9747B28Cu;

// Which characters of the 8-character seed make up each 8-character block, by selector.
constexpr std::array<std::array<int, 8>, 10> BlockPositions{{
    {6, 0, 5, 3, 1, 4, 2, 7},
    {7, 1, 6, 4, 2, 5, 3, 0},
    {0, 2, 7, 5, 3, 6, 4, 1},
    {1, 3, 0, 6, 4, 7, 5, 2},
    {2, 4, 1, 3, 5, 0, 6, 3},
    {3, 5, 2, 7, 6, 1, 7, 4},
    {4, 6, 3, 0, 7, 2, 0, 5},
    {5, 7, 4, 1, 0, 3, 1, 6},
    {6, 0, 5, 2, 1, 4, 2, 7},
    {7, 1, 6, 3, 2, 5, 3, 0},
}};

// Digits are prepended until the value is used up and MinDigits is reached: 0x1A with 4 gives
// "001A", and 0 with 1 gives "0".
std::u16string HexUpper(std::uint32_t Value, std::size_t MinDigits) {
    static constexpr char16_t Digits[] = u"0123456789ABCDEF";
    std::u16string out;
    while (Value != 0 || out.size() < MinDigits) {
        out.insert(out.begin(), Digits[Value & 0xF]);
        Value >>= 4;
    }
    return out;
}

char16_t AlphabetAt(unsigned Position) {
    // Counted from 1, with 0 also selecting the first character.
    return TranslationIdAlphabet[Position == 0 ? 0 : Position - 1];
}

} // namespace

// Characters from 256 up all hash as '?', so texts that differ only in such characters collide.
// After the loop, the first, second and last characters are mixed in again depending on the
// length.
std::uint32_t TranslationHash(std::u16string_view Text) {
    const std::uint32_t m = HashMultiplier;
    const auto byteAt = [&](std::size_t i) -> std::uint32_t {
        const char16_t c = Text[i];
        return c < 256 ? c : static_cast<std::uint32_t>('?');
    };
    const std::size_t n = Text.size();
    std::uint32_t h = static_cast<std::uint32_t>(n) ^ HashSeed;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t k = byteAt(i) * m;
        k ^= k >> 24;
        k *= m;
        h = (h * m) ^ k;
    }
    if (n == 3) h ^= byteAt(1) << 16;
    if (n >= 2) h ^= byteAt(0) << 8;
    if (n >= 1) {
        h ^= byteAt(n - 1);
        h *= m;
    }
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}

std::u16string TranslationIdPart(std::u16string_view Text) {
    if (Text.empty()) return u"x";
    // Running sums mod 1000 cover every character. Each of the four results, taken mod 56, picks
    // an alphabet character, and positions 0 and 1 both give the first. An empty text gives the
    // one-character "x".
    unsigned c = Text.front();
    unsigned d = Text.back();
    unsigned e = 123;
    unsigned f = 0;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        const unsigned g = Text[i];
        c = (c ^ g) % 1000;
        d = (d + g) % 1000;
        f = static_cast<unsigned>((i + c + d + 1) % 1000);
        e = (e + g + c + d + f) % 1000;
    }
    return {AlphabetAt(c % 56), AlphabetAt(d % 56), AlphabetAt(f % 56), AlphabetAt(e % 56)};
}

// Characters up to 32 are trimmed from both ends before lowering, so " Foo " and "foo" share one
// ID.
std::u16string NormaliseKeyName(std::u16string_view KeyName) {
    while (!KeyName.empty() && KeyName.front() <= 32)
        KeyName.remove_prefix(1);
    while (!KeyName.empty() && KeyName.back() <= 32)
        KeyName.remove_suffix(1);
    return LowerCase(KeyName);
}

std::u16string TranslationIdOf(std::u16string_view KeyName) {
    const std::u16string name = NormaliseKeyName(KeyName);
    const std::uint32_t h = TranslationHash(name);
    const std::u16string hex = HexUpper(h, 4);
    // The seed is always eight characters. Hex plus name is never empty, so it gives four; the
    // name's part gives four, or one for an empty name, which is then padded with the hash's
    // leading hex digit.
    std::u16string seed = TranslationIdPart(hex + name) + TranslationIdPart(name);
    while (seed.size() < 8)
        seed.push_back(HexUpper(h, 1).front());
    std::u16string id;
    // Two blocks of eight are built, with selectors from length plus hash plus 0 and then plus 8,
    // and the 16 characters are cut to 12.
    while (id.size() <= 11) {
        const std::uint64_t sel = (static_cast<std::uint64_t>(name.size()) + h + id.size()) % 10;
        for (int p : BlockPositions[sel])
            id.push_back(seed[static_cast<std::size_t>(p)]);
    }
    id.resize(12);
    return id;
}

std::u16string TTranslationIdCache::TranslationId(std::u16string_view KeyName) {
    // The cache is keyed by the normalised name, so keys that differ only in case or outer blanks
    // share one entry.
    std::u16string name = NormaliseKeyName(KeyName);
    if (auto it = FIds.find(name); it != FIds.end() && !it->second.empty()) return it->second;
    std::u16string id = TranslationIdOf(name);
    FIds[std::move(name)] = id;
    return id;
}

} // namespace kw
