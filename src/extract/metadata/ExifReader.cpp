// EXIF in JPEG (APP1 segment) and WebP (EXIF chunk): the TIFF structure with IFD0 and the EXIF
// sub-IFD, read for camera, author, title, copyright, orientation and the date taken.
#include "extract/metadata/MetaDataReaders.h"
#include "extract/metadata/PropertyNames.h"
#include "extract/metadata/ReaderSupport.h"

namespace kw {

using namespace meta;

namespace {

// A view of the TIFF block. B starts at the byte-order mark, and every offset stored in an entry
// is relative to it. Big selects big-endian reads for "MM".
struct TTiff {
    TBytes B;
    bool Big = false;
    std::uint64_t U(std::size_t Off, std::size_t N) const { return Big ? BE(B, Off, N) : LE(B, Off, N); }
};

// Raw strings from IFD0 and from the EXIF sub-IFD, combined only in ParseExif. ExifIfd is the
// sub-IFD offset and stays 0 when IFD0 has none.
struct TExifFields {
    std::u16string Description, Make, Model, Artist, Copyright, Serial, DateTaken;
    std::u16string XpTitle, XpComment, XpAuthor, XpKeywords, XpSubject;
    int Orientation = 0;
    std::uint64_t ExifIfd = 0;
};

// Byte size of one unit of a TIFF field type; for example, type 5 holds two 32-bit numbers and
// takes 8. Unknown types give 0, which EntryValue treats as having no value.
std::size_t TypeSize(std::uint16_t Type) {
    switch (Type) {
    case 1:
    case 2:
    case 6:
    case 7:
        return 1;
    case 3:
    case 8:
        return 2;
    case 4:
    case 9:
    case 11:
        return 4;
    case 5:
    case 10:
    case 12:
        return 8;
    default:
        return 0;
    }
}

// The bytes of one entry's value, clipped to the TIFF block; empty when the entry points outside.
TBytes EntryValue(const TTiff& t, std::size_t Entry) {
    // An entry is 12 bytes: tag (2), type (2), count (4) and a 4-byte value-or-offset at +8.
    const auto type = static_cast<std::uint16_t>(t.U(Entry + 2, 2));
    const std::uint64_t count = t.U(Entry + 4, 4);
    const std::size_t unit = TypeSize(type);
    // Limiting count to the block size keeps count times unit (at most 8) from overflowing 64
    // bits.
    if (!unit || count > t.B.size()) return {};
    const std::uint64_t bytes = count * unit;
    // Values of up to four bytes lie in the entry itself. For example, a 3-character ASCII value
    // is read at the entry's offset +8, while a 20-character one is read through its offset.
    if (bytes <= 4) return Sub(t.B, Entry + 8, static_cast<std::size_t>(bytes));
    const std::uint64_t off = t.U(Entry + 8, 4);
    // The check is written as a subtraction so that off plus bytes can't overflow.
    if (off >= t.B.size() || bytes > t.B.size() - off) return {};
    return Sub(t.B, static_cast<std::size_t>(off), static_cast<std::size_t>(bytes));
}

// "2023:11:28 14:05:00" to a file time of that wall-clock time; 0 when the text is no date.
std::int64_t ExifDate(std::u16string_view s) {
    // Fields are read at fixed positions: year 0..3, month 5..6, day 8..9, hour 11..12, minute
    // 14..15 and second 17..18. The separator characters between them are not checked.
    if (s.size() < 19) return 0;
    auto num = [&](std::size_t at, std::size_t n, int& out) {
        out = 0;
        for (std::size_t i = at; i < at + n; ++i) {
            if (s[i] < u'0' || s[i] > u'9') return false;
            out = out * 10 + (s[i] - u'0');
        }
        return true;
    };
    TDateTimeParts p;
    if (!num(0, 4, p.Year) || !num(5, 2, p.Month) || !num(8, 2, p.Day) || !num(11, 2, p.Hour) ||
        !num(14, 2, p.Minute) || !num(17, 2, p.Second))
        return 0;
    // Years before 1601 can't be expressed as a file time, second 60 is let through, and the day
    // is checked only against 31, not against its month.
    if (p.Year < 1601 || p.Month < 1 || p.Month > 12 || p.Day < 1 || p.Day > 31 || p.Hour > 23 ||
        p.Minute > 59 || p.Second > 60)
        return 0;
    return PartsToFileTime(p);
}

// An IFD is a 16-bit entry count followed by 12-byte entries. Exif chooses which tag set is kept.
// An offset below 8 would point into the TIFF header itself. The link to a following IFD is not
// read.
TExtractStatus ReadIfd(const TTiff& t, std::uint64_t Off, bool Exif, TExifFields& f,
                       const TExtractBudget& Budget) {
    if (Off < 8 || !Has(t.B, static_cast<std::size_t>(Off), 2)) return esDamaged;
    const auto at = static_cast<std::size_t>(Off);
    const std::size_t count = static_cast<std::size_t>(t.U(at, 2));
    TExtractStatus status = esOk;
    for (std::size_t i = 0; i < count; ++i) {
        // The budget is checked on the first entry and then on every 64th.
        if ((i & 63) == 0 && Budget.Exhausted()) return Budget.Check();
        const std::size_t e = at + 2 + i * 12;
        if (!Has(t.B, e, 12)) return esDamaged;
        const auto tag = static_cast<std::uint16_t>(t.U(e, 2));
        const auto type = static_cast<std::uint16_t>(t.U(e + 2, 2));
        const TBytes v = EntryValue(t, e);
        // Both decoders run only for a tag that matches a case below.
        auto ascii = [&] { return TrimValue(Latin1OrUtf8(v)); };
        auto xp = [&] { return TrimValue(Utf16LE(v)); }; // the XP tags are UTF-16LE in BYTE entries
        if (!Exif) {
            switch (tag) {
            case 0x010E:
                f.Description = ascii();
                break;
            case 0x010F:
                f.Make = ascii();
                break;
            case 0x0110:
                f.Model = ascii();
                break;
            case 0x0112:
                // A SHORT orientation fits inside the entry, so it is read from +8 in the file's
                // byte order. The size check makes sure the count is at least one.
                if (type == 3 && v.size() >= 2) f.Orientation = static_cast<int>(t.U(e + 8, 2));
                break;
            case 0x013B:
                f.Artist = ascii();
                break;
            case 0x8298:
                f.Copyright = ascii();
                break;
            case 0x8769:
                // Only the offset is stored here; ParseExif reads the sub-IFD after IFD0 is done.
                // Type 13 has TypeSize 0, which is why the offset is read from the entry directly.
                if (type == 4 || type == 13) f.ExifIfd = t.U(e + 8, 4);
                break;
            case 0x9C9B:
                f.XpTitle = xp();
                break;
            case 0x9C9C:
                f.XpComment = xp();
                break;
            case 0x9C9D:
                f.XpAuthor = xp();
                break;
            case 0x9C9E:
                f.XpKeywords = xp();
                break;
            case 0x9C9F:
                f.XpSubject = xp();
                break;
            default:
                break;
            }
        } else {
            switch (tag) {
            case 0x9003:
                f.DateTaken = ascii();
                break;
            case 0xA431:
                f.Serial = ascii();
                break;
            default:
                break;
            }
        }
        // For any tag, a known type with a nonzero count whose value falls outside the block marks
        // the IFD as damaged. The remaining entries are still read.
        if (v.empty() && TypeSize(type) && t.U(e + 4, 4) > 0) status = esDamaged;
    }
    return status;
}

} // namespace

// Tiff starts at the byte-order mark, or at the six-byte "Exif" marker that precedes it.
TPropResult ParseExif(std::span<const std::uint8_t> Tiff, const TExtractBudget& Budget) {
    TPropResult r;
    // Some writers keep the "Exif\0\0" marker inside the WebP chunk as well.
    if (SameBytes(Tiff, 0, std::string_view("Exif\0\0", 6))) Tiff = Tiff.subspan(6);
    TTiff t{Tiff};
    if (SameBytes(Tiff, 0, "MM\0*"))
        t.Big = true;
    else if (!SameBytes(Tiff, 0, std::string_view("II*\0", 4))) {
        r.Status = esNotThisFormat;
        return r;
    }
    TExifFields f;
    // The first IFD's offset is at byte 4 of the TIFF header. The sub-IFD writes into the same f,
    // so both IFDs' fields are combined below.
    r.Status = ReadIfd(t, t.U(4, 4), false, f, Budget);
    // The sub-IFD is skipped when IFD0 gave no offset or when the budget has stopped the parse.
    if (f.ExifIfd && r.Status != esStopped && r.Status != esTimeLimit)
        r.Status = Worse(r.Status, ReadIfd(t, f.ExifIfd, true, f, Budget));

    // The order and choices of the Windows photo handler: the XP tags win over the plain ones.
    TPropCollector c;
    // Without XP tags, Description fills both Title and Subject.
    c.Text(pk::Title, !f.XpTitle.empty() ? f.XpTitle : f.Description);
    c.Text(pk::Subject, !f.XpSubject.empty() ? f.XpSubject : f.Description);
    // Either author source may hold several names separated by semicolons.
    for (auto& a : SplitList(!f.XpAuthor.empty() ? f.XpAuthor : f.Artist, u';'))
        c.ListItem(pk::Author, a);
    for (auto& k : SplitList(f.XpKeywords, u';'))
        c.ListItem(pk::Keywords, k);
    c.Text(pk::Comment, f.XpComment);
    c.Text(pk::Copyright, f.Copyright);
    c.Text(pk::CameraManufacturer, f.Make);
    c.Text(pk::CameraModel, f.Model);
    c.Text(pk::CameraSerial, f.Serial);
    // Only orientation values 1 to 8 are kept.
    if (f.Orientation >= 1 && f.Orientation <= 8)
        c.Value(pk::Orientation, TPropValue::Number(ptUI2, f.Orientation));
    // An EXIF date carries no time zone, so the value is marked as a local time.
    if (const auto ft = ExifDate(f.DateTaken)) {
        TPropValue v = TPropValue::Number(ptFileTime, ft);
        v.LocalTime = true;
        c.Value(pk::DateTaken, std::move(v));
    }
    r.Entries = c.Take();
    return r;
}

// Checks the FF D8 start, then walks the marker segments with 4-byte reads of marker and length.
// It returns the parse of the first APP1 segment that begins with the Exif marker.
TPropResult ReadJpegMetaData(TByteSource& Src, const TExtractBudget& Budget) {
    TPropResult r;
    std::uint8_t h[4];
    if (Src.ReadAt(0, h, 2) != 2 || h[0] != 0xFF || h[1] != 0xD8) {
        r.Status = esNotThisFormat;
        return r;
    }
    // Walk the marker segments up to the image data; EXIF sits in an APP1 segment near the start.
    std::uint64_t pos = 2;
    for (int n = 0; n < 4096; ++n) {
        if (Budget.Exhausted()) {
            r.Status = Budget.Check();
            return r;
        }
        // The end of the file, or a byte other than FF where a marker should be, ends the walk
        // with no properties.
        if (Src.ReadAt(pos, h, 4) != 4 || h[0] != 0xFF) break;
        const std::uint8_t marker = h[1];
        // Skipping one byte puts the next read on the FF that follows.
        if (marker == 0xFF) { // fill byte
            ++pos;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) break; // end of image, start of scan
        // These markers have no length field and take only their two bytes.
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            pos += 2;
            continue;
        }
        // The big-endian length counts itself but not the marker, hence the body at pos + 4 of len
        // - 2 bytes and the step of 2 + len.
        const std::uint32_t len = static_cast<std::uint32_t>(h[2]) << 8 | h[3];
        if (len < 2) break;
        // A len of at least 8 leaves room in the body for the six marker bytes.
        if (marker == 0xE1 && len >= 8) {
            std::vector<std::uint8_t> seg;
            auto st = ReadRegion(Src, pos + 4, len - 2, Budget, seg);
            // An APP1 segment without the marker is stepped over, and the walk goes on.
            if (SameBytes(seg, 0, std::string_view("Exif\0\0", 6))) {
                auto exif = ParseExif(std::span<const std::uint8_t>(seg).subspan(6), Budget);
                // A short read still gets parsed, and its status is merged into the result.
                exif.Status = Worse(exif.Status, st);
                return exif;
            }
        }
        pos += 2 + len;
    }
    return r; // a JPEG without EXIF simply has no properties
}

// Checks the RIFF and WEBP marks, then walks chunks, each with an 8-byte header holding a
// 4-character id and a 32-bit little-endian size. The first EXIF chunk is parsed and returned.
TPropResult ReadWebPMetaData(TByteSource& Src, const TExtractBudget& Budget) {
    TPropResult r;
    std::uint8_t h[12];
    if (Src.ReadAt(0, h, 12) != 12 || !SameBytes(h, 0, "RIFF") || !SameBytes(h, 8, "WEBP")) {
        r.Status = esNotThisFormat;
        return r;
    }
    // The RIFF size counts the bytes after the first eight, hence 8 + size, clipped to the file.
    const std::uint64_t end = std::min<std::uint64_t>(Src.Size(), 8 + LE(h, 4, 4));
    std::uint64_t pos = 12;
    // The walk is capped at 10000 chunks and checks the budget before each one.
    for (int n = 0; n < 10000 && pos + 8 <= end; ++n) {
        if (Budget.Exhausted()) {
            r.Status = Budget.Check();
            return r;
        }
        if (Src.ReadAt(pos, h, 8) != 8) break;
        const std::uint64_t size = LE(h, 4, 4);
        if (SameBytes(h, 0, "EXIF")) {
            std::vector<std::uint8_t> chunk;
            auto st = ReadRegion(Src, pos + 8, size, Budget, chunk);
            if (st == esTooLarge) {
                r.Status = st;
                return r;
            }
            auto exif = ParseExif(chunk, Budget);
            exif.Status = Worse(exif.Status, st);
            return exif;
        }
        // Chunk bodies are padded to an even length: a size of 7 moves the next header to pos +
        // 16.
        pos += 8 + size + (size & 1);
    }
    return r;
}

} // namespace kw
