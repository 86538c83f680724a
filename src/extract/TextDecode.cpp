// Byte-to-text decoding for the extractors.
#include "extract/TextDecode.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/CaseFolding.h"

namespace kw {

namespace {

// Code units for bytes 0x80 to 0xFF, indexed by the byte minus 0x80. Lower bytes are ASCII and map
// to themselves in DecodeCp437.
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

// Bytes before the first one at or above 0x80 among the first N, looked at a block at a time.
size_t AsciiPrefix(const unsigned char* P, size_t N) {
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= N; i += 16) {
        // Each 16-byte block's high bits become a 16-bit mask, and its lowest set bit marks the
        // first byte at or above 0x80, so a mask of 0x0004 returns i + 2. The plain loop below
        // handles the last fewer than 16 bytes, or everything when SSE2 is absent.
        const int high = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P + i)));
        if (high != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(high)));
    }
#endif
    while (i < N && P[i] < 0x80)
        ++i;
    return i;
}

// N ASCII bytes widened to code units.
void WidenAscii(const unsigned char* P, size_t N, char16_t* Out) {
    size_t i = 0;
#if defined(__SSE2__)
    // Unpacking against zero pairs each byte with a zero high byte. The low 8 bytes fill
    // Out[i..i+7] and the high 8 fill Out[i+8..i+15].
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= N; i += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + i), _mm_unpacklo_epi8(b, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + i + 8), _mm_unpackhi_epi8(b, zero));
    }
#endif
    for (; i < N; ++i)
        Out[i] = P[i];
}

// One UTF-8 sequence at P[0] (a byte at or above 0x80) decoded as Utf8ToUtf16 decodes it: the
// bytes it takes, the code units written to Out (one or two).
size_t DecodeSequence(const unsigned char* P, size_t N, char16_t* Out, size_t& Units) {
    const unsigned char b = P[0];
    char32_t cp;
    size_t len;
    // C2 to DF lead two bytes, E0 to EF three, F0 to F4 four. C0, C1, F5 to FF and stray
    // continuation bytes give len 0, and so U+FFFD.
    if (b >= 0xC2 && b < 0xE0) {
        cp = b & 0x1F;
        len = 2;
    } else if (b >= 0xE0 && b < 0xF0) {
        cp = b & 0x0F;
        len = 3;
    } else if (b >= 0xF0 && b < 0xF5) {
        cp = b & 0x07;
        len = 4;
    } else {
        len = 0;
        cp = 0;
    }
    // A sequence longer than what is left fails as a whole, and a bad continuation byte ends the
    // loop at once.
    bool ok = len != 0 && len <= N;
    for (size_t k = 1; ok && k < len; ++k) {
        if ((P[k] & 0xC0) != 0x80)
            ok = false;
        else
            cp = (cp << 6) | (P[k] & 0x3F);
    }
    // Overlong three- and four-byte forms, values past U+10FFFF and surrogate values fail.
    // Overlong two-byte forms cannot occur, since C0 and C1 were refused above. E0 80 80 gives cp
    // 0, below 0x800, and fails.
    if (ok && ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
               (cp >= 0xD800 && cp <= 0xDFFF)))
        ok = false;
    // Only the lead byte is consumed, and the bytes after it are read again. E2 82 41 gives
    // U+FFFD, then another U+FFFD for the lone 0x82, then "A".
    if (!ok) {
        Out[0] = u'\uFFFD';
        Units = 1;
        return 1;
    }
    // U+1F600 minus 0x10000 is 0xF600. Its top ten bits, 0x3D, give 0xD83D, and its low ten bits,
    // 0x200, give 0xDE00.
    if (cp >= 0x10000) {
        cp -= 0x10000;
        Out[0] = static_cast<char16_t>(0xD800 + (cp >> 10));
        Out[1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        Units = 2;
    } else {
        Out[0] = static_cast<char16_t>(cp);
        Units = 1;
    }
    return len;
}

} // namespace

std::u16string DecodeUtf8(std::string_view Bytes) {
    std::u16string r;
    AppendUtf8(Bytes, r);
    return r;
}

void AppendUtf8(std::string_view Bytes, std::u16string& Out) {
    // No sequence yields more code units than it has bytes, so the text fits in Bytes.size() units.
    const size_t start = Out.size();
    Out.resize(start + Bytes.size());
    char16_t* out = Out.data() + start;
    const auto* p = reinterpret_cast<const unsigned char*>(Bytes.data());
    const size_t n = Bytes.size();
    size_t i = 0, k = 0;
    while (i < n) {
        const size_t ascii = AsciiPrefix(p + i, n - i);
        WidenAscii(p + i, ascii, out + k);
        i += ascii;
        k += ascii;
        // A stretch of other bytes, sequence by sequence, until ASCII comes back.
        while (i < n && p[i] >= 0x80) {
            size_t units = 0;
            // Each step consumes at least one byte, so the loop advances even on invalid input.
            i += DecodeSequence(p + i, n - i, out + k, units);
            k += units;
        }
    }
    // Gives back the room not used: C3 A9 reserved two units and wrote one.
    Out.resize(start + k);
}

void AppendWindows1252(std::string_view Bytes, std::u16string& Out) {
    const size_t start = Out.size();
    Out.resize(start + Bytes.size());
    char16_t* out = Out.data() + start;
    const auto* p = reinterpret_cast<const unsigned char*>(Bytes.data());
    const size_t n = Bytes.size();
    size_t i = 0;
    while (i < n) {
        const size_t ascii = AsciiPrefix(p + i, n - i);
        // Each byte becomes exactly one unit, so input and output share the index i and nothing is
        // shrunk.
        WidenAscii(p + i, ascii, out + i);
        i += ascii;
        for (; i < n && p[i] >= 0x80; ++i)
            out[i] = p[i] < 0xA0 ? Cp1252Low[p[i] - 0x80] : static_cast<char16_t>(p[i]);
    }
}

void AppendUtf16(std::string_view Bytes, bool BigEndian, std::u16string& Out) {
    const size_t start = Out.size(), n = Bytes.size() / 2;
    Out.resize(start + n);
    char16_t* out = Out.data() + start;
    const auto* p = reinterpret_cast<const unsigned char*>(Bytes.data());
    if (n == 0) return;
    if (!BigEndian) {
        std::memcpy(out, p, 2 * n); // code units are little-endian on every target
        return;
    }
    // The first byte of each pair is the high byte: 00 41 gives U+0041.
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<char16_t>(p[2 * i] << 8 | p[2 * i + 1]);
}

bool IsValidUtf8(std::string_view Bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(Bytes.data());
    const size_t n = Bytes.size();
    size_t i = 0;
    while (i < n) {
        // Runs of ASCII are the common case: skip them a block at a time.
        i += AsciiPrefix(p + i, n - i);
        if (i >= n) break;
        unsigned c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        // lo and hi narrow only the second byte. After E0 it must be A0 to BF and after F0 90 to
        // BF, which rules out overlong forms, and after F4 80 to 8F, which keeps the value at or
        // below U+10FFFF.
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
        // A sequence cut off by the end makes the whole text invalid.
        if (i + len > n) return false;
        if (p[i + 1] < lo || p[i + 1] > hi) return false;
        for (size_t k = 2; k < len; ++k)
            if ((p[i + k] & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

std::u16string DecodeWindows1252(std::string_view Bytes) {
    std::u16string r;
    AppendWindows1252(Bytes, r);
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
    std::u16string r;
    // FF FE means little-endian and FE FF big-endian. The units after the mark are kept as they
    // are, with no check of their surrogates.
    if (Bytes.size() >= 2 && Bytes.substr(0, 2) == "\xFF\xFE") {
        AppendUtf16(Bytes.substr(2), false, r);
        return r;
    }
    if (Bytes.size() >= 2 && Bytes.substr(0, 2) == "\xFE\xFF") {
        AppendUtf16(Bytes.substr(2), true, r);
        return r;
    }
    // With DefaultUtf8 set, bad bytes become U+FFFD. Without it, one bad sequence anywhere sends
    // the whole text to Windows-1252: 63 61 66 E9 is cut off at E9, so it fails as UTF-8 and
    // becomes "café".
    if (DefaultUtf8 || IsValidUtf8(Bytes)) return Utf8ToUtf16(Bytes);
    return DecodeWindows1252(Bytes);
}

} // namespace kw
