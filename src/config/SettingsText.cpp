// Base64 and the small text conversions the settings catalogue and saved searches share.
#include "config/SettingsText.h"

#include "core/CaseFolding.h"
#include "core/TextCompare.h"

namespace kw {

namespace {
constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives the value of one base64 character, or -1 for anything outside the alphabet; the caller
// handles "=" before calling this.
int Sextet(char16_t c) {
    if (c >= u'A' && c <= u'Z') return c - u'A';
    if (c >= u'a' && c <= u'z') return c - u'a' + 26;
    if (c >= u'0' && c <= u'9') return c - u'0' + 52;
    if (c == u'+') return 62;
    if (c == u'/') return 63;
    return -1;
}
} // namespace

// The text first becomes UTF-8 bytes, then each three bytes become four characters; e.g. "Ma"
// (bytes 4D 61) gives "TWE=".
std::u16string Setting_EncodeText(std::u16string_view Text) {
    const std::string bytes = Utf16ToUtf8(Text);
    std::u16string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v = std::uint32_t(std::uint8_t(bytes[i])) << 16 |
                                std::uint32_t(std::uint8_t(bytes[i + 1])) << 8 | std::uint8_t(bytes[i + 2]);
        for (int s = 18; s >= 0; s -= 6)
            out += char16_t(Alphabet[(v >> s) & 63]);
    }
    // One or two leftover bytes are padded with zero bits. Two bytes give three characters and one
    // "=", one byte gives two characters and "==".
    if (const std::size_t rest = bytes.size() - i; rest > 0) {
        std::uint32_t v = std::uint32_t(std::uint8_t(bytes[i])) << 16;
        if (rest == 2) v |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
        out += char16_t(Alphabet[(v >> 18) & 63]);
        out += char16_t(Alphabet[(v >> 12) & 63]);
        out += rest == 2 ? char16_t(Alphabet[(v >> 6) & 63]) : u'=';
        out += u'=';
    }
    return out;
}

std::u16string Setting_DecodeText(std::u16string_view Text) {
    // Blanks and line breaks are skipped (a hand-edited file may wrap a long value); padding may
    // be missing, but nothing but padding may follow it.
    std::string bytes;
    std::uint32_t acc = 0;
    int bits = 0;
    bool padded = false;
    for (char16_t c : Text) {
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') continue;
        if (c == u'=') {
            padded = true;
            continue;
        }
        const int v = Sextet(c);
        if (v < 0 || padded) return {};
        // acc holds only the bits not yet emitted. After each character, bits cycles through 6, 4,
        // 2 and 0, so a byte is taken whenever eight bits are available and the used bits are
        // masked off.
        acc = (acc << 6) | std::uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += char(std::uint8_t(acc >> bits));
            acc &= (1u << bits) - 1;
        }
    }
    // E.g. "TWE" ends with bits 2 and decodes to "Ma", while "T" alone ends with bits 6 and yields
    // the empty text.
    if (bits >= 6) return {}; // a lone final character carries no whole byte
    return Utf8ToUtf16(bytes);
}

std::optional<std::int64_t> ParseSettingInteger(std::u16string_view Text) {
    const std::u16string_view t = TrimBlanks(Text);
    std::size_t i = 0;
    bool negative = false;
    // One leading sign is accepted; a lone sign or the empty text leaves no digits and returns
    // nothing.
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) negative = t[i++] == u'-';
    if (i == t.size()) return std::nullopt;
    std::uint64_t v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < u'0' || t[i] > u'9') return std::nullopt;
        v = v * 10 + std::uint64_t(t[i] - u'0');
        // The magnitude may reach INT64_MAX + 1 only for a negative value, so
        // "-9223372036854775808" is accepted while the same digits without the sign are not.
        if (v > std::uint64_t(INT64_MAX) + (negative ? 1 : 0)) return std::nullopt;
    }
    // Negating in unsigned arithmetic keeps the INT64_MIN case from overflowing a signed value.
    return negative ? std::int64_t(0 - v) : std::int64_t(v);
}

std::u16string JoinMemoLines(const std::vector<std::u16string>& Lines) {
    std::u16string out;
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        // Separators go only between lines, so no trailing CR LF is added and an empty list gives
        // the empty text.
        if (i) out += u"\r\n";
        out += Lines[i];
    }
    return out;
}

// CR LF counts as one break, and a trailing break adds no empty last line; e.g. "a\r\n\nb\n" gives
// "a", "" and "b".
std::vector<std::u16string> SplitLines(std::u16string_view Text) {
    std::vector<std::u16string> out;
    if (Text.empty()) return out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] != u'\r' && Text[i] != u'\n') continue;
        out.emplace_back(Text.substr(start, i - start));
        if (Text[i] == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    if (start < Text.size()) out.emplace_back(Text.substr(start));
    return out;
}

std::u16string TrimSetting(std::u16string_view Text) {
    return std::u16string(TrimBlanks(Text));
}

} // namespace kw
