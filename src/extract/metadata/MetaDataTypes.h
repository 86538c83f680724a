// The values a file's metadata yields, in the shape the Windows property system gives them: a
// property key (property set identifier and number) and a typed value. Our own readers produce
// the same keys and value types as the property store, so both sources read alike once turned
// into text.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kw {

// A property set identifier as its 16 bytes in the order Windows keeps them in memory (the first
// three fields little-endian), and the property number.
struct TPropertyKey {
    std::array<std::uint8_t, 16> FmtId{};
    std::uint32_t Pid = 0;
    bool operator==(const TPropertyKey&) const = default;
    auto operator<=>(const TPropertyKey&) const = default;
};

// Variant type numbers of the values we meet.
enum TPropType : std::uint16_t {
    ptEmpty = 0,
    ptI2 = 2,
    ptI4 = 3,
    ptR8 = 5,
    ptBstr = 8,
    ptBool = 11,
    ptUI1 = 17,
    ptUI2 = 18,
    ptUI4 = 19,
    ptI8 = 20,
    ptUI8 = 21,
    ptLpstr = 30,
    ptLpwstr = 31,
    ptFileTime = 64,
    ptVectorLpwstr = 4127,
};

struct TPropValue {
    std::uint16_t Type = ptEmpty;
    std::int64_t Int = 0; // integers, Booleans (non-zero is true), file times (100 ns since 1601)
    double Real = 0;
    std::u16string Str;
    std::vector<std::u16string> Strs;
    // A file time that already holds local wall-clock time (EXIF dates carry no zone), so it is
    // formatted as it stands instead of being converted from UTC.
    bool LocalTime = false;

    static TPropValue Text(std::u16string s) {
        TPropValue v;
        v.Type = ptLpwstr;
        v.Str = std::move(s);
        return v;
    }
    static TPropValue List(std::vector<std::u16string> s) {
        TPropValue v;
        v.Type = ptVectorLpwstr;
        v.Strs = std::move(s);
        return v;
    }
    static TPropValue Number(std::uint16_t Type, std::int64_t n) {
        TPropValue v;
        v.Type = Type;
        v.Int = n;
        return v;
    }
};

struct TPropEntry {
    TPropertyKey Key;
    TPropValue Value;
};
using TPropEntries = std::vector<TPropEntry>;

// One property as the metadata search sees it: its display name (or "{GUID}/number" when it has
// none) and its value as text.
struct TMetaDataEntry {
    std::u16string key;
    std::u16string value;
};
using TMetaDataEntries = std::vector<TMetaDataEntry>;

// Broken-down wall-clock time.
struct TDateTimeParts {
    int Year = 1899, Month = 12, Day = 30, Hour = 0, Minute = 0, Second = 0;
};

// Converts a UTC file time to local wall-clock time; false when it cannot.
using TFileTimeToLocal = bool (*)(std::int64_t FileTime, TDateTimeParts& Out);

} // namespace kw
