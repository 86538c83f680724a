// Display names and value texts of metadata properties.
#include "extract/metadata/PropertyNames.h"

#include "core/CaseFolding.h"

#include <charconv>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>

namespace kw {

namespace {

// Returns -1 for anything that is not a hexadecimal digit, which makes ParsePropertyKey reject the
// string.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A malformed string gives a default-constructed key instead of failing, so the tables below never
// throw at start-up.
TPropertyKey MustKey(std::string_view Guid, std::uint32_t Pid) {
    auto k = ParsePropertyKey(Guid, Pid);
    return k ? *k : TPropertyKey{};
}

struct TNameRow {
    const char* Guid;
    std::uint32_t Pid;
    const char* Name;
};

// The names the Windows shell shows for the properties a search most often meets.
constexpr TNameRow NameRows[] = {
    {"F29F85E0-4FF9-1068-AB91-08002B27B3D9", 2, "Title"},
    {"F29F85E0-4FF9-1068-AB91-08002B27B3D9", 3, "Subject"},
    {"0CEF7D53-FA64-11D1-A203-0000F81FEDEE", 3, "File Description"},
    {"E4F10A3C-49E6-405D-8288-A23BD4EEAA6C", 100, "File Extension"},
    {"41CF5AE0-F75A-4806-BD87-59C7D9248EB9", 100, "File Name"},
    {"9B174B34-40FF-11D2-A27E-00C04FC30871", 4, "File Owner"},
    {"7D683FC9-D155-45A8-BB1F-89D19BCB792F", 100, "Display Name"},
    {"FCC16823-BAED-4F24-9B32-A0982117F7FA", 100, "Primary Email Address"},
    {"C4322503-78CA-49C6-9ACC-A68E2AFD7B6B", 100, "User Name"},
    {"28636AA6-953D-11D2-B5D6-00C04FD918D0", 5, "Computer Name"},
    {"28636AA6-953D-11D2-B5D6-00C04FD918D0", 24, "Parsing Name"},
    {"F29F85E0-4FF9-1068-AB91-08002B27B3D9", 18, "Application Name"},
    {"F29F85E0-4FF9-1068-AB91-08002B27B3D9", 4, "Author"},
    {"D5CDD502-2E9C-101B-9397-08002B2CF9AE", 2, "Category"},
    {"D5CDD502-2E9C-101B-9397-08002B2CF9AE", 15, "Company"},
    {"F29F85E0-4FF9-1068-AB91-08002B27B3D9", 5, "Keywords"},
    {"1E3EE840-BC2B-476C-8237-2ACD1A839B22", 6, "Full Text Search"},
    {"D5CDD502-2E9C-101B-9397-08002B2CF9AE", 26, "Content Type"},
    {"28636AA6-953D-11D2-B5D6-00C04FD918D0", 11, "Item Type"},
    {"B725F130-47EF-101A-A5F1-02608C9EEBAC", 4, "Item Type Text"},
    {"49691C90-7E17-101A-A91C-08002B2ECDA9", 9, "Item URL"},
    {"D0A04F0A-462A-48A4-BB2F-3706E88DBD7D", 100, "Authors"},
    {"F7DB74B4-4287-4103-AFBA-F1B13DCD75CF", 100, "Item Date"},
    {"B725F130-47EF-101A-A5F1-02608C9EEBAC", 10, "Item Name"},
    {"28636AA6-953D-11D2-B5D6-00C04FD918D0", 8, "Item Path Narrow"},
    {"F04BEF95-C585-4197-A2B7-DF46FDC9EE6D", 100, "Kind"},
    {"D5CDD502-2E9C-101B-9397-08002B2CF9AE", 28, "Language"},
    {"0B63E350-9CCC-11D0-BCDB-00805FCCCE04", 5, "MIME Type"},
    {"64440492-4C8B-11D1-8B70-080036B11A03", 11, "Copyright"},
    {"14B81DA1-0135-4D31-96D9-6CBFC9671A99", 271, "Camera Manufacturer"},
    {"14B81DA1-0135-4D31-96D9-6CBFC9671A99", 272, "Camera Model"},
    {"14B81DA1-0135-4D31-96D9-6CBFC9671A99", 273, "Camera Serial"},
    {"A9EA193C-C511-498A-A06B-58E2776DCC28", 100, "Photo Orientation"},
    {"E8309B6E-084C-49B4-B1FC-90A80331B638", 100, "People Names"},
    {"56A3372E-CE9C-11D2-9F0E-006097C686F6", 38, "Subtitle"},
    {"56A3372E-CE9C-11D2-9F0E-006097C686F6", 5, "Year"},
    {"64440492-4C8B-11D1-8B70-080036B11A03", 26, "Content ID"},
    {"56A3372E-CE9C-11D2-9F0E-006097C686F6", 13, "Album Artist"},
    {"56A3372E-CE9C-11D2-9F0E-006097C686F6", 100, "Album ID"},
    {"56A3372E-CE9C-11D2-9F0E-006097C686F6", 4, "Album Title"},
    {"56A3372E-CE9C-11D2-9F0E-006097C686F6", 2, "Artist"},
    {"64440492-4C8B-11D1-8B70-080036B11A03", 19, "Composer"},
    {"56A3372E-CE9C-11D2-9F0E-006097C686F6", 11, "Genre"},
    {"56A3372E-CE9C-11D2-9F0E-006097C686F6", 12, "Lyrics"},
    {"F29F85E0-4FF9-1068-AB91-08002B27B3D9", 6, "Comment"},
    {"64440492-4C8B-11D1-8B70-080036B11A03", 30, "Publisher"},
};

// Written once under the once-flag, read-only afterwards.
std::once_flag NamesOnce;
// Stays null until BuildPropertyNames runs; until then PropertyName gives the "{GUID}/number" form
// for every key.
std::map<TPropertyKey, std::u16string>* Names = nullptr;

// 24 chars hold any 64-bit value; the longest is 20 characters with the sign. The ASCII digits are
// widened one by one.
void AppendDecimal(std::u16string& s, std::int64_t n) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, n);
    for (char* p = buf; p != r.ptr; ++p)
        s.push_back(static_cast<char16_t>(*p));
}
void AppendDecimalU(std::u16string& s, std::uint64_t n) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, n);
    for (char* p = buf; p != r.ptr; ++p)
        s.push_back(static_cast<char16_t>(*p));
}
// Widens each char on its own, so it suits ASCII text only, such as the table names and formatted
// numbers.
std::u16string Ascii(std::string_view s) {
    return std::u16string(s.begin(), s.end());
}

// File times count 100 ns ticks, and UnixEpochSeconds shifts their 1601 origin to the Unix origin.
constexpr std::int64_t TicksPerSecond = 10000000;
constexpr std::int64_t UnixEpochSeconds = 11644473600; // 1601-01-01 to 1970-01-01

// Days from 1970-01-01 to a civil date and back (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}
// The inverse of DaysFromCivil: day 0 gives 1970, 1, 1, and day -1 gives 1969-12-31.
void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

// Used when no converter is given. Negative times are refused and the fraction of a second is
// dropped. localtime_s reports failure by a non-zero result, localtime_r by a null pointer.
bool CLibraryToLocal(std::int64_t FileTime, TDateTimeParts& Out) {
    if (FileTime < 0) return false;
    const std::int64_t unix = FileTime / TicksPerSecond - UnixEpochSeconds;
    const auto t = static_cast<std::time_t>(unix);
    std::tm tm{};
#ifdef _WIN32
    if (localtime_s(&tm, &t) != 0) return false;
#else
    if (!localtime_r(&t, &tm)) return false;
#endif
    Out = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    return true;
}

// Always "YYYY-MM-DD hh:mm:ss"; the default parts give "1899-12-30 00:00:00".
std::u16string FormatParts(const TDateTimeParts& p) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.Year, p.Month, p.Day, p.Hour, p.Minute,
                  p.Second);
    return Ascii(buf);
}

} // namespace

// Takes the identifier without braces: 36 characters with hyphens at 8, 13, 18 and 23. Digits are
// read in pairs, and since every group has an even length a pair never spans a hyphen. The first
// four bytes are reversed and the next two pairs swapped, so "F29F85E0-4FF9-…" gives FmtId
// beginning E0 85 9F F2 F9 4F.
std::optional<TPropertyKey> ParsePropertyKey(std::string_view Guid, std::uint32_t Pid) {
    // 8-4-4-4-12 hexadecimal digits.
    if (Guid.size() != 36 || Guid[8] != '-' || Guid[13] != '-' || Guid[18] != '-' || Guid[23] != '-')
        return std::nullopt;
    std::uint8_t raw[16];
    int n = 0;
    for (std::size_t i = 0; i < Guid.size(); ++i) {
        if (Guid[i] == '-') continue;
        const int hi = HexDigit(Guid[i]), lo = i + 1 < Guid.size() ? HexDigit(Guid[i + 1]) : -1;
        if (hi < 0 || lo < 0 || n >= 16) return std::nullopt;
        raw[n++] = static_cast<std::uint8_t>(hi * 16 + lo);
        ++i;
    }
    if (n != 16) return std::nullopt;
    TPropertyKey k;
    k.Pid = Pid;
    // Data1, Data2 and Data3 are kept little-endian, as a GUID lies in memory.
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int i = 0; i < 16; ++i)
        k.FmtId[static_cast<std::size_t>(i)] = raw[order[i]];
    return k;
}

// The inverse of ParsePropertyKey, in upper case with braces; hyphens before output bytes 4, 6, 8
// and 10 give the 8-4-4-4-12 groups.
std::u16string GuidText(const TPropertyKey& Key) {
    static const char hex[] = "0123456789ABCDEF";
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    std::u16string s = u"{";
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) s.push_back(u'-');
        const std::uint8_t b = Key.FmtId[static_cast<std::size_t>(order[i])];
        s.push_back(static_cast<char16_t>(hex[b >> 4]));
        s.push_back(static_cast<char16_t>(hex[b & 15]));
    }
    s.push_back(u'}');
    return s;
}

// Must run before workers ask for names, or they get the numeric form. Names is set only after the
// table is filled. On a duplicate key, emplace keeps the first row.
void BuildPropertyNames() {
    std::call_once(NamesOnce, [] {
        // Lives as long as the process: workers may read it until the very end.
        static std::map<TPropertyKey, std::u16string> table;
        for (const auto& row : NameRows)
            table.emplace(MustKey(row.Guid, row.Pid), Ascii(row.Name));
        Names = &table;
    });
}

// A key without a row falls back to its identifier text and decimal number, e.g. Template
// (Summary, 7) gives "{F29F85E0-4FF9-1068-AB91-08002B27B3D9}/7".
std::u16string PropertyName(const TPropertyKey& Key) {
    if (Names) {
        auto it = Names->find(Key);
        if (it != Names->end()) return it->second;
    }
    std::u16string s = GuidText(Key);
    s.push_back(u'/');
    AppendDecimalU(s, Key.Pid);
    return s;
}

// Splits the time without any zone, which is why LocalTime values use it. A time before 1970 gives
// negative secs, and the remainder is moved up: secs -1 gives day -1 at 86399 s, that is
// 1969-12-31 23:59:59. Years outside 1601 to 9999 are refused.
bool FileTimeToParts(std::int64_t FileTime, TDateTimeParts& Out) {
    if (FileTime < 0) return false;
    const std::int64_t secs = FileTime / TicksPerSecond - UnixEpochSeconds;
    std::int64_t days = secs / 86400, rem = secs % 86400;
    if (rem < 0) {
        rem += 86400;
        --days;
    }
    int y = 0, m = 0, d = 0;
    CivilFromDays(days, y, m, d);
    if (y < 1601 || y > 9999) return false;
    Out = {
        y, m, d, static_cast<int>(rem / 3600), static_cast<int>(rem / 60 % 60), static_cast<int>(rem % 60)};
    return true;
}

// The inverse of FileTimeToParts, with no range check: 1970-01-01 00:00:00 gives 11644473600 *
// 10^7.
std::int64_t PartsToFileTime(const TDateTimeParts& p) {
    const std::int64_t days =
        DaysFromCivil(p.Year, static_cast<unsigned>(p.Month), static_cast<unsigned>(p.Day));
    const std::int64_t secs = days * 86400 + p.Hour * 3600 + p.Minute * 60 + p.Second + UnixEpochSeconds;
    return secs * TicksPerSecond;
}

// Types without a case, ptI2 and ptI8 among them, give "UNSUPPORTED_TYPE(n)". ptR8 uses the
// shortest text that reads back as the same double.
std::u16string PropValueToText(const TPropValue& v, TFileTimeToLocal ToLocal) {
    std::u16string s;
    switch (v.Type) {
    case ptEmpty:
        return s;
    case ptI4:
        AppendDecimal(s, static_cast<std::int32_t>(v.Int));
        return s;
    case ptR8: {
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, v.Real);
        return Ascii(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
    }
    case ptBstr:
    case ptLpwstr:
        return v.Str;
    case ptBool:
        return v.Int ? u"True" : u"False";
    case ptUI1:
        AppendDecimalU(s, static_cast<std::uint8_t>(v.Int));
        return s;
    case ptUI2:
        AppendDecimalU(s, static_cast<std::uint16_t>(v.Int));
        return s;
    case ptUI4:
        AppendDecimalU(s, static_cast<std::uint32_t>(v.Int));
        return s;
    case ptUI8:
        AppendDecimal(s, v.Int);
        return s;
    case ptFileTime: {
        TDateTimeParts p;
        // A LocalTime value is split as it stands; any other goes through the given converter or
        // the C library. A failure or a year outside 1 to 9999 falls back to the default parts.
        bool ok = v.LocalTime ? FileTimeToParts(v.Int, p) : (ToLocal ? ToLocal : CLibraryToLocal)(v.Int, p);
        if (!ok || p.Year < 1 || p.Year > 9999) p = TDateTimeParts{};
        return FormatParts(p);
    }
    // Gives ["a","b"], with each item in quotes and no spaces; an empty list gives [].
    case ptVectorLpwstr: {
        s = u"[";
        for (std::size_t i = 0; i < v.Strs.size(); ++i) {
            if (i) s.push_back(u',');
            s.push_back(u'"');
            s += v.Strs[i];
            s.push_back(u'"');
        }
        s.push_back(u']');
        return s;
    }
    default:
        s = u"UNSUPPORTED_TYPE(";
        AppendDecimal(s, v.Type);
        s.push_back(u')');
        return s;
    }
}

namespace pk {
namespace {
// The property set identifiers shared by the keys below, in the same text form as the name table.
constexpr const char* Summary = "F29F85E0-4FF9-1068-AB91-08002B27B3D9";
constexpr const char* DocSummary = "D5CDD502-2E9C-101B-9397-08002B2CF9AE";
constexpr const char* Media = "64440492-4C8B-11D1-8B70-080036B11A03";
constexpr const char* Photo = "14B81DA1-0135-4D31-96D9-6CBFC9671A99";
constexpr const char* Music = "56A3372E-CE9C-11D2-9F0E-006097C686F6";
} // namespace
// Built at start-up from the strings above through MustKey. A mistyped identifier would give a
// default key rather than an error, so the name table and these keys must use the same text for a
// property to get its name.
const TPropertyKey Title = MustKey(Summary, 2), Subject = MustKey(Summary, 3), Author = MustKey(Summary, 4),
                   Keywords = MustKey(Summary, 5), Comment = MustKey(Summary, 6),
                   Template = MustKey(Summary, 7), LastAuthor = MustKey(Summary, 8),
                   RevisionNumber = MustKey(Summary, 9), ApplicationName = MustKey(Summary, 18),
                   DateCreated = MustKey(Summary, 12), DateSaved = MustKey(Summary, 13),
                   PageCount = MustKey(Summary, 14), WordCount = MustKey(Summary, 15),
                   CharCount = MustKey(Summary, 16), Category = MustKey(DocSummary, 2),
                   Manager = MustKey(DocSummary, 14), Company = MustKey(DocSummary, 15),
                   Copyright = MustKey(Media, 11), CameraManufacturer = MustKey(Photo, 271),
                   CameraModel = MustKey(Photo, 272), CameraSerial = MustKey(Photo, 273),
                   Orientation = MustKey(Photo, 274), DateTaken = MustKey(Photo, 36867),
                   Artist = MustKey(Music, 2), AlbumTitle = MustKey(Music, 4),
                   AlbumArtist = MustKey(Music, 13), Year = MustKey(Music, 5), Genre = MustKey(Music, 11),
                   Lyrics = MustKey(Music, 12), Composer = MustKey(Media, 19), Publisher = MustKey(Media, 30),
                   Subtitle = MustKey(Music, 38), TrackNumber = MustKey(Music, 7);
} // namespace pk

} // namespace kw
