// Byte and string helpers shared by the PDF and Word extractors.
#include "extract/ConvertTools.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <zlib.h>

namespace kw {

namespace {

// Windows-1252 upper half; the five undefined bytes map to themselves, as the system conversion does.
constexpr char16_t Cp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                     0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Returns -1 for any character that is not a hex digit; callers stop or fail on it.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

// Only bytes 80 to 9F go through the table. Every other byte keeps its own code point, which for
// A0 to FF is the same in Latin-1 and Windows-1252.
char16_t TConvertTools::AnsiChar(std::uint8_t b) {
    if (b >= 0x80 && b < 0xA0) return Cp1252High[b - 0x80];
    return b;
}

// One character per byte, so the result has the same length as Bytes.
std::u16string TConvertTools::BytesToStr(std::span<const std::uint8_t> Bytes) {
    std::u16string s;
    s.resize(Bytes.size());
    for (std::size_t i = 0; i < Bytes.size(); ++i)
        s[i] = AnsiChar(Bytes[i]);
    return s;
}

std::u16string TConvertTools::ltrim(std::u16string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] <= 32)
        ++i;
    return std::u16string(s.substr(i));
}

// An empty Delimiter returns s whole. Adjacent or trailing delimiters give empty pieces. Example:
// "a,,b," split on "," gives "a", "", "b", "".
std::vector<std::u16string> TConvertTools::Split(std::u16string_view Delimiter, std::u16string_view s) {
    std::vector<std::u16string> out;
    if (Delimiter.empty()) {
        out.emplace_back(s);
        return out;
    }
    std::size_t from = 0;
    for (;;) {
        std::size_t p = s.find(Delimiter, from);
        if (p == std::u16string_view::npos) {
            out.emplace_back(s.substr(from));
            return out;
        }
        out.emplace_back(s.substr(from, p - from));
        from = p + Delimiter.size();
    }
}

// Never shortens s: a string already at Count or longer comes back unchanged.
std::u16string TConvertTools::str_pad(std::u16string_view s, std::size_t Count, bool Right, char16_t Ch) {
    std::u16string r(s);
    if (r.size() >= Count) return r;
    if (Right)
        r.append(Count - r.size(), Ch);
    else
        r.insert(0, Count - r.size(), Ch);
    return r;
}

// Returns nothing when s is shorter than Size. The last piece may be shorter than Size. Example:
// "abcde" with Size 2 gives "ab", "cd", "e".
std::vector<std::u16string> TConvertTools::str_split(std::u16string_view s, std::size_t Size) {
    std::vector<std::u16string> out;
    if (Size == 0 || s.size() < Size) return out;
    for (std::size_t i = 0; i < s.size(); i += Size)
        out.emplace_back(s.substr(i, Size));
    return out;
}

// Returns false and leaves Value untouched for an empty string, more than 8 digits, or any non-hex
// character. Example: "1F" sets 31.
bool TConvertTools::hexdec(std::string_view s, std::uint32_t& Value) {
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s = s.substr(2, 4);
    if (s.empty() || s.size() > 8) return false;
    std::uint32_t v = 0;
    for (char c : s) {
        int d = HexDigit(c);
        if (d < 0) return false;
        v = v * 16 + static_cast<std::uint32_t>(d);
    }
    Value = v;
    return true;
}

// Characters outside 0 to 7 are skipped rather than ending the number. Example: "1x7" gives 15.
std::uint32_t TConvertTools::octdec(std::string_view s) {
    std::uint32_t v = 0;
    for (char c : s)
        if (c >= '0' && c <= '7') v = v * 8 + static_cast<std::uint32_t>(c - '0');
    return v;
}

// Maps the no-break space, dashes and curly quotes to plain ASCII. Code points above 0x10FFFF give
// an empty string, and those above 0xFFFF become a surrogate pair. Example: 0x1F600 minus 0x10000
// is 0xF600, giving 0xD800+0x3D = 0xD83D and 0xDC00+0x200 = 0xDE00.
std::u16string TConvertTools::aChar(std::uint32_t Code) {
    switch (Code) {
    case 160:
        return u" ";
    case 8211:
    case 8212:
        return u"-";
    case 8216:
    case 8217:
    case 8218:
        return u"'";
    case 8220:
    case 8221:
    case 8222:
        return u"\"";
    default:
        break;
    }
    if (Code < 0x10000) return std::u16string(1, static_cast<char16_t>(Code));
    if (Code > 0x10FFFF) return {};
    Code -= 0x10000;
    return {static_cast<char16_t>(0xD800 + (Code >> 10)), static_cast<char16_t>(0xDC00 + (Code & 0x3FF))};
}

// Out never grows beyond Limit bytes, however much the stream would inflate.
bool TConvertTools::gzuncompress(std::span<const std::uint8_t> Data, std::size_t Limit, std::string& Out) {
    Out.clear();
    if (Data.empty()) return false;
    z_stream zs{};
    // Some writers omit the zlib header; a raw deflate stream is then tried as well. A plain zlib
    // header is stepped over and the data inflated raw: the trailing checksum would only cost
    // time, and a wrong one must not cost the text.
    bool raw = (Data[0] & 0x0F) != 8;
    // A valid zlib header makes the first two bytes a multiple of 31 and has no preset-dictionary
    // flag (0x20). Example: 78 9C is 30876, which is 31 × 996.
    if (!raw && Data.size() >= 2 && ((Data[0] << 8) | Data[1]) % 31 == 0 && !(Data[1] & 0x20)) {
        Data = Data.subspan(2);
        raw = true;
    }
    // Negative window bits make zlib inflate raw deflate with no header or checksum.
    if (inflateInit2(&zs, raw ? -MAX_WBITS : MAX_WBITS) != Z_OK) return false;
    zs.next_in = const_cast<Bytef*>(Data.data());
    // avail_in is a uInt, so the input given to zlib is capped to fit it.
    zs.avail_in = static_cast<uInt>(std::min<std::size_t>(Data.size(), 0x7FFFFFFF));
    // Inflated straight into Out, which grows as needed: no second copy of the data.
    int rc = Z_OK;
    std::size_t have = 0;
    // The first guess is four times the input, at least 4096 bytes and never above Limit. Example:
    // 1000 input bytes give 4096, and 10000 give 40000. The buffer doubles whenever it fills.
    Out.resize(std::min<std::size_t>(Limit, std::max<std::size_t>(Data.size() * 4, 4096)));
    while (have < Limit) {
        if (have == Out.size()) Out.resize(std::min<std::size_t>(Limit, Out.size() * 2));
        // Caps each step so that avail_out fits in a uInt.
        const std::size_t room = std::min<std::size_t>(Out.size() - have, 0x40000000);
        zs.next_out = reinterpret_cast<Bytef*>(Out.data() + have);
        zs.avail_out = static_cast<uInt>(room);
        rc = inflate(&zs, Z_NO_FLUSH);
        const std::size_t got = room - zs.avail_out;
        have += got;
        // Any result other than Z_OK ends the loop, Z_STREAM_END included.
        if (rc != Z_OK) break;
        // Stops when inflate made no progress and no input is left.
        if (got == 0 && zs.avail_in == 0) break;
    }
    // Drops the unused tail of the growth buffer.
    Out.resize(have);
    inflateEnd(&zs);
    // A stream cut short or damaged near its end still gives what inflated cleanly before.
    return rc == Z_STREAM_END || rc == Z_OK || rc == Z_BUF_ERROR || !Out.empty();
}

// Copies up to Count bytes from From, clipped to Bytes. The bytes are reversed when LittleEndian,
// so the most significant byte comes first.
std::vector<std::uint8_t> TConvertTools::BytesSplit(std::span<const std::uint8_t> Bytes, std::int64_t From,
                                                    bool LittleEndian, std::size_t Count) {
    std::vector<std::uint8_t> r;
    if (From < 0) From = 0;
    auto from = static_cast<std::uint64_t>(From);
    if (from >= Bytes.size()) return r;
    std::size_t n = std::min<std::uint64_t>(Count, Bytes.size() - from);
    r.assign(Bytes.begin() + static_cast<std::ptrdiff_t>(from),
             Bytes.begin() + static_cast<std::ptrdiff_t>(from + n));
    if (LittleEndian) std::reverse(r.begin(), r.end());
    return r;
}

// Returns the index of the first Value at or after From, or -1 when there is none.
std::int64_t TConvertTools::PosBytes(std::uint8_t Value, std::span<const std::uint8_t> Bytes,
                                     std::int64_t From) {
    if (From < 0) From = 0;
    for (auto i = static_cast<std::size_t>(From); i < Bytes.size(); ++i)
        if (Bytes[i] == Value) return static_cast<std::int64_t>(i);
    return -1;
}

// Two upper-case hex digits per byte, most significant nibble first.
std::string TConvertTools::bin2hex(std::span<const std::uint8_t> Bytes) {
    static const char Digits[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(Bytes.size() * 2);
    for (std::uint8_t b : Bytes) {
        s += Digits[b >> 4];
        s += Digits[b & 15];
    }
    return s;
}

// Stops at the first non-hex character: "1Fz" gives 31 and an empty string gives 0. More than 16
// digits wrap around.
std::uint64_t TConvertTools::hex2dec(std::string_view s) {
    std::uint64_t v = 0;
    for (char c : s) {
        int d = HexDigit(c);
        if (d < 0) break;
        v = v * 16 + static_cast<std::uint64_t>(d);
    }
    return v;
}

bool TConvertTools::ReadFileBytes(const std::u16string& Path, std::uint64_t Limit,
                                  std::vector<std::uint8_t>& Out) {
    Out.clear();
    try {
        std::filesystem::path p(Path);
        std::ifstream f(p, std::ios::binary);
        if (!f) return false;
        // The size comes from seeking to the end; only Limit bytes of a larger file are read.
        f.seekg(0, std::ios::end);
        auto size = static_cast<std::streamoff>(f.tellg());
        if (size < 0) return false;
        auto n = static_cast<std::uint64_t>(size);
        if (n > Limit) n = Limit;
        f.seekg(0, std::ios::beg);
        Out.resize(static_cast<std::size_t>(n));
        if (n) f.read(reinterpret_cast<char*>(Out.data()), static_cast<std::streamsize>(n));
        // gcount shrinks Out to what was actually read if the read ends early.
        Out.resize(static_cast<std::size_t>(f.gcount()));
        return true;
    } catch (...) {
        Out.clear();
        return false;
    }
}

} // namespace kw
