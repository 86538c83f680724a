// Byte-to-text decoding for the extractors.
#include "extract/TextDecode.h"

#include <algorithm>

#include "core/CaseFolding.h"

namespace kw {

namespace {

constexpr char16_t Cp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// 0x80-0x9F; the rest of Windows-1252 equals Latin-1. Unassigned bytes keep their own code.
constexpr char16_t Cp1252Low[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

std::u16string DecodeUtf16(std::string_view Bytes, bool BigEndian) {
    std::u16string r;
    r.resize(Bytes.size() / 2);
    for (size_t i = 0; i < r.size(); ++i) {
        auto a = static_cast<unsigned char>(Bytes[2 * i]), b = static_cast<unsigned char>(Bytes[2 * i + 1]);
        r[i] = static_cast<char16_t>(BigEndian ? (a << 8 | b) : (b << 8 | a));
    }
    return r;
}

} // namespace

std::u16string DecodeUtf8(std::string_view Bytes) {
    // ASCII is copied straight; each stretch of other bytes goes through the general decoder.
    // A multi-byte sequence never contains an ASCII byte, so cutting there changes nothing.
    std::u16string r;
    r.resize(Bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(Bytes.data());
    const size_t n = Bytes.size();
    size_t i = 0, k = 0;
    while (i < n) {
        if (p[i] < 0x80) {
            r[k++] = p[i++];
            continue;
        }
        size_t j = i;
        while (j < n && p[j] >= 0x80)
            ++j;
        const std::u16string part = Utf8ToUtf16(Bytes.substr(i, j - i));
        std::copy(part.begin(), part.end(), r.begin() + static_cast<std::ptrdiff_t>(k));
        k += part.size();
        i = j;
    }
    r.resize(k);
    return r;
}

bool IsValidUtf8(std::string_view Bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(Bytes.data());
    const size_t n = Bytes.size();
    size_t i = 0;
    while (i < n) {
        // Runs of ASCII are the common case: test eight bytes at a time.
        while (i + 8 <= n) {
            std::uint64_t w = 0;
            for (int k = 0; k < 8; ++k)
                w |= static_cast<std::uint64_t>(p[i + k]) << (8 * k);
            if (w & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i >= n) break;
        unsigned c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        unsigned lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF)
            len = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F; // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else
            return false;
        if (i + len > n) return false;
        if (p[i + 1] < lo || p[i + 1] > hi) return false;
        for (size_t k = 2; k < len; ++k)
            if ((p[i + k] & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

std::u16string DecodeWindows1252(std::string_view Bytes) {
    std::u16string r(Bytes.size(), u'\0');
    for (size_t i = 0; i < Bytes.size(); ++i) {
        auto c = static_cast<unsigned char>(Bytes[i]);
        r[i] = (c >= 0x80 && c < 0xA0) ? Cp1252Low[c - 0x80] : static_cast<char16_t>(c);
    }
    return r;
}

std::u16string DecodeCp437(std::string_view Bytes) {
    std::u16string r(Bytes.size(), u'\0');
    for (size_t i = 0; i < Bytes.size(); ++i) {
        auto c = static_cast<unsigned char>(Bytes[i]);
        r[i] = c < 0x80 ? static_cast<char16_t>(c) : Cp437High[c - 0x80];
    }
    return r;
}

std::u16string DecodeTextBytes(std::string_view Bytes, bool DefaultUtf8) {
    if (Bytes.size() >= 3 && Bytes.substr(0, 3) == "\xEF\xBB\xBF") return Utf8ToUtf16(Bytes.substr(3));
    if (Bytes.size() >= 2 && Bytes.substr(0, 2) == "\xFF\xFE") return DecodeUtf16(Bytes.substr(2), false);
    if (Bytes.size() >= 2 && Bytes.substr(0, 2) == "\xFE\xFF") return DecodeUtf16(Bytes.substr(2), true);
    if (DefaultUtf8 || IsValidUtf8(Bytes)) return Utf8ToUtf16(Bytes);
    return DecodeWindows1252(Bytes);
}

} // namespace kw
