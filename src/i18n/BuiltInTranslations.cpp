// The generated language data and its base64 decoding.
#include "i18n/BuiltInTranslations.h"

#include <array>
#include <cstdint>

namespace kw {

namespace {
#include "i18n/BuiltInTranslationData.inc"

// Every byte maps to -1 except the 64 alphabet characters, which map to their 6-bit values; '='
// also stays -1 and is handled before the table is read.
constexpr std::array<std::int8_t, 256> MakeBase64Values() {
    std::array<std::int8_t, 256> v{};
    for (auto& x : v)
        x = -1;
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        v[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    return v;
}
constexpr std::array<std::int8_t, 256> Base64Values = MakeBase64Values();
} // namespace

std::string_view BuiltInTranslationBase64() {
    // sizeof counts the array's terminating null, which the view leaves out.
    return {BuiltInTranslationData, sizeof(BuiltInTranslationData) - 1};
}

std::optional<std::string> DecodeBase64(std::string_view Text) {
    std::string out;
    out.reserve(Text.size() / 4 * 3);
    std::uint32_t bits = 0;
    int count = 0;
    std::size_t padding = 0;
    // Four characters give 24 bits and three bytes: "TWFu" becomes "Man". Padding is only counted
    // here; a data character after any '=' is refused.
    for (char ch : Text) {
        if (ch == '\r' || ch == '\n') continue;
        if (ch == '=') {
            ++padding;
            continue;
        }
        const int v = Base64Values[static_cast<unsigned char>(ch)];
        if (v < 0 || padding > 0) return std::nullopt;
        bits = (bits << 6) | static_cast<std::uint32_t>(v);
        if (++count == 4) {
            out.push_back(static_cast<char>((bits >> 16) & 0xFF));
            out.push_back(static_cast<char>((bits >> 8) & 0xFF));
            out.push_back(static_cast<char>(bits & 0xFF));
            bits = 0;
            count = 0;
        }
    }
    // A lone leftover character carries only 6 bits. With padding, the data and the '=' must fill
    // one group: "TWE=" has three characters and one '=' and gives the two bytes "Ma".
    if (count == 1 || (padding > 0 && count + padding != 4)) return std::nullopt;
    if (count == 2) out.push_back(static_cast<char>((bits >> 4) & 0xFF));
    if (count == 3) {
        out.push_back(static_cast<char>((bits >> 10) & 0xFF));
        out.push_back(static_cast<char>((bits >> 2) & 0xFF));
    }
    return out;
}

} // namespace kw
