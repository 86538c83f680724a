// Word 97-2003 documents: the SummaryInformation and DocumentSummaryInformation property sets,
// read from the compound file with the existing compound-file reader.
#include "extract/CfbReader.h"
#include "extract/metadata/MetaDataReaders.h"
#include "extract/metadata/PropertyNames.h"
#include "extract/metadata/ReaderSupport.h"

#include "extract/TextDecode.h"

namespace kw {

using namespace meta;

namespace {

// Caps a section's property count. Together with the size check this keeps count * 8 small and
// bounds both loops over the entry table.
constexpr int MaxProperties = 1024;

// A code-page string: code page 1200 is UTF-16LE, 65001 UTF-8, anything else is taken as
// Windows-1252 (the reader has no other single-byte tables).
std::u16string CodePageText(TBytes b, std::uint32_t CodePage) {
    // Only the single-byte path cuts at the first zero byte, so a terminator and anything after it
    // are dropped; UTF-16 and UTF-8 text is decoded as given.
    if (CodePage == 1200) return Utf16LE(b);
    if (CodePage == 65001) return Utf8Text(b);
    auto it = std::find(b.begin(), b.end(), std::uint8_t{0});
    return DecodeWindows1252(AsChars(b.first(static_cast<std::size_t>(it - b.begin()))));
}

// A section starts with its byte size and property count, followed from byte 8 by count pairs of
// (property id, offset), with the offsets relative to the section start. Example: a count of 3
// needs 8 + 24 = 32 bytes, so a stated size of 20 is esDamaged. Properties found before a bad
// entry stay in the collector.
TExtractStatus ParseSection(TBytes s, const TPropertyKey& FmtKey, const TExtractBudget& Budget,
                            TPropCollector& c) {
    const std::uint64_t size = LE(s, 0, 4), count = LE(s, 4, 4);
    if (size < 8 || size > s.size() || count > MaxProperties || count * 8 > size - 8) return esDamaged;
    // From here on, offsets are checked against the section's own size rather than against the
    // rest of the stream.
    s = s.first(static_cast<std::size_t>(size));
    // The code page (property 1) says how the 8-bit strings are encoded.
    std::uint32_t codePage = 1252;
    // This first pass finds the code page before any string is decoded, because property 1 may
    // come after string entries in the table. The value is a 2-byte integer at off + 4.
    for (std::uint64_t i = 0; i < count; ++i) {
        const auto off = static_cast<std::size_t>(LE(s, static_cast<std::size_t>(12 + i * 8), 4));
        if (LE(s, static_cast<std::size_t>(8 + i * 8), 4) == 1 && LE(s, off, 2) == ptI2)
            codePage = static_cast<std::uint16_t>(LE(s, off + 4, 2));
    }
    TExtractStatus st = esOk;
    // The budget is asked at entries 0, 64, 128 and so on. When it runs out, the properties
    // collected so far are kept and the budget's status is returned.
    for (std::uint64_t i = 0; i < count; ++i) {
        if ((i & 63) == 0 && Budget.Exhausted()) return Budget.Check();
        const auto pid = static_cast<std::uint32_t>(LE(s, static_cast<std::size_t>(8 + i * 8), 4));
        const auto off = static_cast<std::size_t>(LE(s, static_cast<std::size_t>(12 + i * 8), 4));
        if (pid < 2 || pid > 0x7FFFFFFF) continue; // dictionary, code page, locale and special ids
        // Every value needs 8 bytes: the type (2 bytes plus 2 of padding) and a 4-byte length or
        // value. A bad offset marks the section damaged, but the next entry is still read.
        if (!Has(s, off, 8)) {
            st = esDamaged;
            continue;
        }
        TPropertyKey key = FmtKey;
        key.Pid = pid;
        const auto type = static_cast<std::uint16_t>(LE(s, off, 2));
        switch (type) {
        case ptLpstr:
        case ptLpwstr:
        case ptBstr: {
            const std::uint64_t n = LE(s, off + 4, 4);
            // For LPWSTR the count is in characters of 2 bytes, so n = 5 means 10 bytes. LPSTR and
            // BSTR are counted in bytes. The 8 bytes at off were checked above, so s.size() - off
            // - 8 cannot go below zero.
            const std::uint64_t bytes = type == ptLpwstr ? n * 2 : n;
            if (bytes > s.size() - off - 8) {
                st = esDamaged;
                break;
            }
            const TBytes text = Sub(s, off + 8, static_cast<std::size_t>(bytes));
            std::u16string v = type == ptLpwstr ? Utf16LE(text) : CodePageText(text, codePage);
            // Authors and keywords are lists in the property system; Word writes them joined by ";".
            if (IsListProperty(key))
                for (auto& part : SplitList(v, u';'))
                    c.ListItem(key, part);
            else
                c.Text(key, std::move(v));
            break;
        }
        case ptI2:
            // Widened with its sign: 0xFFFF becomes -1, stored as ptI4.
            c.Value(key, TPropValue::Number(ptI4, static_cast<std::int16_t>(LE(s, off + 4, 2))));
            break;
        case ptI4:
            c.Value(key, TPropValue::Number(ptI4, static_cast<std::int32_t>(LE(s, off + 4, 4))));
            break;
        case ptBool:
            // Any non-zero 2-byte value is stored as 1.
            c.Value(key, TPropValue::Number(ptBool, LE(s, off + 4, 2) != 0));
            break;
        case ptFileTime: {
            const auto ft = static_cast<std::int64_t>(LE(s, off + 4, 8));
            // Word keeps the editing time as a duration in this type; only real dates are values.
            if (ft > 0 && pid != 10) c.Value(key, TPropValue::Number(ptFileTime, ft));
            break;
        }
        // Value types without a case here are dropped without marking the section damaged.
        default:
            break;
        }
    }
    return st;
}

} // namespace

// The header holds the byte-order mark 0xFFFE at 0, the section count at 24, and from 28 one
// 20-byte record per section: a 16-byte set identifier, copied as it lies since TPropertyKey keeps
// that byte order, and a 4-byte offset. At most four sections are read, and Status keeps the worst
// seen.
TPropResult ParseOlePropertySet(std::span<const std::uint8_t> b, const TExtractBudget& Budget) {
    TPropResult r;
    TPropCollector c;
    if (LE(b, 0, 2) != 0xFFFE || !Has(b, 0, 28)) {
        r.Status = esNotThisFormat;
        return r;
    }
    const std::uint64_t sections = LE(b, 24, 4);
    for (std::uint64_t i = 0; i < sections && i < 4; ++i) {
        const std::size_t at = 28 + static_cast<std::size_t>(i) * 20;
        if (!Has(b, at, 20)) {
            r.Status = esDamaged;
            break;
        }
        TPropertyKey key;
        std::copy_n(b.begin() + static_cast<std::ptrdiff_t>(at), 16, key.FmtId.begin());
        const std::uint64_t off = LE(b, at + 16, 4);
        // An offset past the stream marks it damaged, and the remaining sections are still tried.
        if (off >= b.size()) {
            r.Status = esDamaged;
            continue;
        }
        r.Status = Worse(r.Status, ParseSection(Sub(b, static_cast<std::size_t>(off)), key, Budget, c));
    }
    r.Entries = c.Take();
    return r;
}

// The whole file is read as one region. Only esTooLarge stops here; any other read status is
// merged with the later ones. A missing stream is skipped without effect. A stream that is present
// but is not a property set counts as esDamaged, because the container is already known to be a
// compound file. Summary entries come before document summary entries.
TPropResult ReadOleMetaData(TByteSource& Src, const TExtractBudget& Budget) {
    TPropResult r;
    std::vector<std::uint8_t> bytes;
    r.Status = ReadRegion(Src, 0, Src.Size(), Budget, bytes);
    if (r.Status == esTooLarge) return r;
    TCFB cfb;
    // cfb.parse() failing is taken to mean the bytes are not a compound file at all, so the status
    // becomes esNotThisFormat.
    cfb.load(bytes);
    if (!cfb.parse()) {
        r.Status = esNotThisFormat;
        return r;
    }
    // The reader trims the names' leading \x05; the two names are no prefix of each other.
    for (std::u16string_view name : {std::u16string_view(u"SummaryInformation"),
                                     std::u16string_view(u"DocumentSummaryInformation")}) {
        const int id = cfb.getStreamIdByName(name);
        if (id < 0) continue;
        const auto stream = cfb.getStreamById(id, false);
        auto part = ParseOlePropertySet(stream, Budget);
        r.Status = Worse(r.Status, part.Status == esNotThisFormat ? esDamaged : part.Status);
        for (auto& e : part.Entries)
            r.Entries.push_back(std::move(e));
    }
    return r;
}

// The budget is checked before dispatch. An out-of-memory exception from any reader becomes
// esTooLarge and any other exception becomes esDamaged; both give no entries, even when the reader
// had found some.
TPropResult ReadFileMetaData(TByteSource& Src, std::u16string_view Ext, const TExtractBudget& Budget) {
    if (const auto st = Budget.Check(); st != esOk) return {{}, st};
    try {
        if (Ext == u"jpg" || Ext == u"jpeg") return ReadJpegMetaData(Src, Budget);
        if (Ext == u"webp") return ReadWebPMetaData(Src, Budget);
        if (Ext == u"mp3") return ReadMp3MetaData(Src, Budget);
        if (Ext == u"flac") return ReadFlacMetaData(Src, Budget);
        if (Ext == u"wav" || Ext == u"avi") return ReadRiffInfoMetaData(Src, Budget);
        if (Ext == u"mp4") return ReadMp4MetaData(Src, Budget);
        if (Ext == u"mkv" || Ext == u"webm") return ReadMatroskaMetaData(Src, Budget);
        if (Ext == u"wmv") return ReadAsfMetaData(Src, Budget);
        if (Ext == u"doc") return ReadOleMetaData(Src, Budget);
    } catch (const std::bad_alloc&) {
        return {{}, esTooLarge};
    } catch (...) {
        return {{}, esDamaged};
    }
    return {{}, esNotThisFormat};
}

} // namespace kw
