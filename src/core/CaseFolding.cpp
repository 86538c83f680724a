// Builds the case tables at compile time from the committed mapping list.
#include "core/CaseFolding.h"

namespace kw {
namespace {

struct CasePair {
    char16_t From;
    char16_t To;
};

#include "core/CaseTablesData.inc"

// Every code unit starts mapped to itself, then each listed pair overrides its entry, so units not
// in the list fold to themselves. If a unit appeared twice, the later pair would win.
template <std::size_t N> constexpr TCaseTable BuildTable(const CasePair (&pairs)[N]) {
    TCaseTable t{};
    for (std::size_t i = 0; i < 65536; ++i)
        t.Map[i] = static_cast<char16_t>(i);
    for (const CasePair& p : pairs)
        t.Map[p.From] = p.To;
    return t;
}

} // namespace

// constinit requires these tables to be built at compile time, so they are complete before any
// dynamic initializer that might fold text runs.
constinit const TCaseTable LowerCaseTable = BuildTable(kLowerCasePairs);
constinit const TCaseTable UpperCaseTable = BuildTable(kUpperCasePairs);

// Text is folded unit by unit through the table, so the result always has the input's length, and
// surrogate units are mapped one at a time as they stand.
std::u16string LowerCase(std::u16string_view s) {
    std::u16string r(s);
    for (char16_t& c : r)
        c = LowerCaseTable[c];
    return r;
}

std::u16string UpperCase(std::u16string_view s) {
    std::u16string r(s);
    for (char16_t& c : r)
        c = UpperCaseTable[c];
    return r;
}

std::u16string Utf8ToUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        unsigned char b = p[i];
        char32_t cp;
        std::size_t len;
        if (b < 0x80) {
            cp = b;
            len = 1;
        } else if (b >= 0xC2 && b < 0xE0) {
            cp = b & 0x1F;
            len = 2;
        } else if (b >= 0xE0 && b < 0xF0) {
            cp = b & 0x0F;
            len = 3;
        } else if (b >= 0xF0 && b < 0xF5) {
            cp = b & 0x07;
            len = 4;
        } else {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        // A truncated sequence or a missing continuation byte yields one U+FFFD and advances a
        // single byte, so the following bytes are read again as leads; e.g. E2 28 A1 gives U+FFFD,
        // "(" and U+FFFD.
        bool ok = i + len <= n;
        for (std::size_t k = 1; ok && k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8.
        if (ok && ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
                   (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (!ok) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        // Code points beyond U+FFFF become a surrogate pair; e.g. U+1F600 leaves 0xF600 after the
        // subtraction, giving high D83D and low DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        // A high surrogate followed by a low one is combined into one code point, and both units
        // are consumed.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        // E.g. U+00E9 encodes as C3 A9, and a lone surrogate, turned into U+FFFD above, encodes as
        // EF BF BD.
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

} // namespace kw
