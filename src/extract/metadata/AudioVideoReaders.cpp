// FLAC Vorbis comments, RIFF INFO lists of WAV and AVI, and the iTunes-style metadata atoms of
// MP4. Each walks the file's top-level structure with small reads and loads only the block that
// holds the tags.
#include "extract/metadata/MetaDataReaders.h"
#include "extract/metadata/PropertyNames.h"
#include "extract/metadata/ReaderSupport.h"

#include "core/TextCompare.h"
#include "extract/TextDecode.h"

namespace kw {

using namespace meta;

namespace {

// Caps the chunks, boxes or items one loop walks, so a file of many tiny items cannot keep a walk
// going without end.
constexpr int MaxTopLevelItems = 100000;

// Vorbis comment field names (upper case) and the key each fills.
struct TNamedKey {
    const char* Name;
    const TPropertyKey* Key;
};
// Several field names fill the same key. KeyByName compares without regard to case, so "Title"
// matches "TITLE".
const TNamedKey VorbisNames[] = {
    {"TITLE", &pk::Title},
    {"ARTIST", &pk::Artist},
    {"ALBUM", &pk::AlbumTitle},
    {"ALBUMARTIST", &pk::AlbumArtist},
    {"ALBUM ARTIST", &pk::AlbumArtist},
    {"DATE", &pk::Year},
    {"YEAR", &pk::Year},
    {"GENRE", &pk::Genre},
    {"COMPOSER", &pk::Composer},
    {"COMMENT", &pk::Comment},
    {"DESCRIPTION", &pk::Comment},
    {"LYRICS", &pk::Lyrics},
    {"UNSYNCEDLYRICS", &pk::Lyrics},
    {"PUBLISHER", &pk::Publisher},
    {"ORGANIZATION", &pk::Publisher},
    {"LABEL", &pk::Publisher},
    {"COPYRIGHT", &pk::Copyright},
    {"SUBTITLE", &pk::Subtitle},
    {"TRACKNUMBER", &pk::TrackNumber},
};

// Sizes are compared first as a cheap reject. The ASCII table name is widened byte by byte before
// SameText, and the first match is returned.
const TPropertyKey* KeyByName(std::u16string_view Name, std::span<const TNamedKey> Table) {
    for (const auto& n : Table) {
        const std::string_view s = n.Name;
        if (s.size() == Name.size() && SameText(Name, std::u16string(s.begin(), s.end()))) return n.Key;
    }
    return nullptr;
}

// Block layout, all little-endian: a 4-byte vendor length, the vendor string, a 4-byte field
// count, then each field as a 4-byte length followed by UTF-8 "NAME=value".
TExtractStatus ParseVorbisComment(TBytes b, const TExtractBudget& Budget, TPropCollector& c) {
    const std::uint64_t vendor = LE(b, 0, 4);
    // vendor > size - 8 rejects a vendor string that leaves no room for the count. In a 20-byte
    // block, vendor 8 puts the count at bytes 12 to 15, but vendor 13 is refused.
    if (!Has(b, 0, 8) || vendor > b.size() - 8) return esDamaged;
    std::size_t pos = 4 + static_cast<std::size_t>(vendor);
    const std::uint64_t count = LE(b, pos, 4);
    pos += 4;
    for (std::uint64_t i = 0; i < count; ++i) {
        // The budget is polled every 64 fields. Its status is returned, and values already
        // collected stay in c.
        if ((i & 63) == 0 && Budget.Exhausted()) return Budget.Check();
        const std::uint64_t len = LE(b, pos, 4);
        // A field whose length overruns the block ends the parse as damaged; earlier values stay
        // collected.
        if (!Has(b, pos, 4) || len > b.size() - pos - 4) return esDamaged;
        const std::u16string field = DecodeUtf8(AsChars(Sub(b, pos + 4, static_cast<std::size_t>(len))));
        pos += 4 + static_cast<std::size_t>(len);
        const auto eq = field.find(u'=');
        // The value is everything after the first "=", so it may itself contain "=". Names not in
        // VorbisNames are ignored.
        if (eq == std::u16string::npos) continue;
        if (auto* key = KeyByName(std::u16string_view(field).substr(0, eq), VorbisNames))
            c.Auto(*key, field.substr(eq + 1));
    }
    return esOk;
}

// RIFF INFO sub-chunk identifiers.
struct TInfoId {
    const char* Id;
    const TPropertyKey* Key;
};
// Four-byte chunk ids; both ITRK and IPRT fill the track number.
const TInfoId InfoIds[] = {
    {"INAM", &pk::Title},       {"IART", &pk::Artist},      {"IPRD", &pk::AlbumTitle},
    {"ICMT", &pk::Comment},     {"ICOP", &pk::Copyright},   {"IGNR", &pk::Genre},
    {"ICRD", &pk::Year},        {"ISBJ", &pk::Subject},     {"IKEY", &pk::Keywords},
    {"ITRK", &pk::TrackNumber}, {"IPRT", &pk::TrackNumber}, {"ICMS", &pk::Publisher},
};

// b starts with the list type "INFO" and is followed by sub-chunks, each a 4-byte id, a 4-byte
// little-endian size and a body padded to even length.
TExtractStatus ParseInfoList(TBytes b, const TExtractBudget& Budget, TPropCollector& c) {
    std::size_t pos = 4; // after "INFO"
    for (int n = 0; n < MaxTopLevelItems && pos + 8 <= b.size(); ++n) {
        if ((n & 63) == 0 && Budget.Exhausted()) return Budget.Check();
        const std::uint64_t size = LE(b, pos + 4, 4);
        const TBytes body =
            Sub(b, pos + 8, static_cast<std::size_t>(std::min<std::uint64_t>(size, b.size())));
        for (const auto& id : InfoIds) {
            if (!SameBytes(b, pos, id.Id)) continue;
            const std::u16string text = Latin1OrUtf8(body);
            // Keywords, genre and artist are split at ";" into separate list items; every other id
            // gives a single value.
            if (*id.Key == pk::Keywords || *id.Key == pk::Genre || *id.Key == pk::Artist)
                for (auto& part : SplitList(text, u';'))
                    c.ListItem(*id.Key, part);
            else
                c.Auto(*id.Key, text);
            break;
        }
        // A chunk whose size overruns the list ends the walk as damaged, after the values of
        // earlier chunks were collected.
        if (size > b.size() - pos - 8) return esDamaged;
        // Odd sizes carry a pad byte: a size of 5 advances 8 + 5 + 1 = 14 bytes.
        pos += 8 + static_cast<std::size_t>(size) + (size & 1);
    }
    return esOk;
}

// MP4 item atoms of an "ilst" box.
struct TAtomKey {
    const char* Type;
    const TPropertyKey* Key;
};
// Item types are compared as four raw bytes. Track number and "gnre" hold numbers rather than text
// and get their own handling in ParseIlst.
const TAtomKey AtomKeys[] = {
    {"\xA9nam", &pk::Title},
    {"\xA9"
     "ART",
     &pk::Artist},
    {"\xA9"
     "alb",
     &pk::AlbumTitle},
    {"aART", &pk::AlbumArtist},
    {"\xA9"
     "day",
     &pk::Year},
    {"\xA9gen", &pk::Genre},
    {"\xA9wrt", &pk::Composer},
    {"\xA9"
     "cmt",
     &pk::Comment},
    {"\xA9lyr", &pk::Lyrics},
    {"cprt", &pk::Copyright},
    {"\xA9pub", &pk::Publisher},
    {"trkn", &pk::TrackNumber},
    {"gnre", &pk::Genre},
    {"desc", &pk::Subject},
};

// One box header inside a span: its size (header included) and type; false when it does not fit.
bool BoxAt(TBytes b, std::size_t pos, std::size_t& Size, std::size_t& Header) {
    // The header is a 4-byte big-endian size and a 4-byte type. Size 1 means a 64-bit size
    // follows; size 0 means the box runs to the end of the span, so at pos 0 of a 100-byte span it
    // gives size 100 with an 8-byte header.
    if (!Has(b, pos, 8)) return false;
    std::uint64_t size = BE(b, pos, 4);
    Header = 8;
    if (size == 1) {
        if (!Has(b, pos, 16)) return false;
        size = BE(b, pos + 8, 8);
        Header = 16;
    } else if (size == 0) {
        size = b.size() - pos;
    }
    // Rejecting a size smaller than its header, or past the span, keeps the caller's Sub(pos +
    // header, size - header) inside the span.
    if (size < Header || size > b.size() - pos) return false;
    Size = static_cast<std::size_t>(size);
    return true;
}

// The first child box of the given type inside Parent; empty when there is none.
TBytes ChildBox(TBytes Parent, std::string_view Type, std::size_t Start = 0) {
    // Start lets the caller skip a prefix, such as the version and flags of a "meta" box. The walk
    // stops at the first box that does not fit.
    std::size_t pos = Start, size = 0, header = 0;
    for (int n = 0; n < MaxTopLevelItems && BoxAt(Parent, pos, size, header); ++n) {
        if (SameBytes(Parent, pos + 4, Type)) return Sub(Parent, pos + header, size - header);
        pos += size;
    }
    return {};
}

// Each child of "ilst" is one item whose box type names the tag, and it holds one or more "data"
// boxes.
TExtractStatus ParseIlst(TBytes ilst, const TExtractBudget& Budget, TPropCollector& c) {
    TExtractStatus status = esOk;
    std::size_t pos = 0, size = 0, header = 0;
    for (int n = 0; n < MaxTopLevelItems && BoxAt(ilst, pos, size, header); ++n) {
        if ((n & 63) == 0 && Budget.Exhausted()) return Budget.Check();
        const TBytes item = Sub(ilst, pos + header, size - header);
        const TAtomKey* found = nullptr;
        for (const auto& a : AtomKeys)
            if (SameBytes(ilst, pos + 4, a.Type)) found = &a;
        // pos moves past the item before its data is walked, which is why the "gnre" test below
        // reads the type at pos - size + 4.
        pos += size;
        if (!found) continue;
        // Every "data" child is one value: type indicator, locale, then the value.
        std::size_t dpos = 0, dsize = 0, dheader = 0;
        // At most 256 child boxes are walked per item.
        for (int k = 0; k < 256 && BoxAt(item, dpos, dsize, dheader); ++k) {
            const TBytes data = Sub(item, dpos + dheader, dsize - dheader);
            const bool isData = SameBytes(item, dpos + 4, "data");
            dpos += dsize;
            if (!isData || data.size() < 8) continue;
            // The first word's top byte is dropped, leaving a 24-bit type indicator. The value
            // starts after that word and the 4-byte locale. Types 0 and 1 are read as UTF-8 and
            // type 2 as UTF-16BE; other types are skipped.
            const std::uint32_t type = static_cast<std::uint32_t>(BE(data, 0, 4)) & 0xFFFFFF;
            const TBytes value = Sub(data, 8);
            if (*found->Key == pk::TrackNumber) {
                // The track number sits in value bytes 2 and 3, and zero is ignored: 00 00 00 05
                // 00 0C gives 5.
                if (value.size() >= 4 && BE(value, 2, 2))
                    c.Value(pk::TrackNumber,
                            TPropValue::Number(ptUI4, static_cast<std::int64_t>(BE(value, 2, 2))));
            } else if (SameBytes(ilst, pos - size + 4, "gnre")) {
                const auto g = static_cast<unsigned>(BE(value, 0, 2));
                // "gnre" holds a 1-based genre number, so g - 1 is passed to Id3GenreName; zero
                // adds nothing.
                if (value.size() >= 2 && g >= 1) c.ListItem(pk::Genre, Id3GenreName(g - 1));
            } else if (type == 1 || type == 0) {
                c.Auto(*found->Key, DecodeUtf8(AsChars(value)));
            } else if (type == 2) {
                c.Auto(*found->Key, Utf16BE(value));
            }
        }
        // A box that does not fit ends the walk; the file is then damaged, not merely short of tags.
        if (dpos < item.size()) status = esDamaged;
    }
    // Bytes left after the last box that fit mean the list broke off.
    return pos < ilst.size() ? esDamaged : status;
}

// "meta" is looked for under "udta" first, then directly under "moov".
TExtractStatus ParseMoov(TBytes moov, const TExtractBudget& Budget, TPropCollector& c) {
    const TBytes udta = ChildBox(moov, "udta");
    TBytes meta = ChildBox(udta, "meta");
    if (meta.empty()) meta = ChildBox(moov, "meta");
    if (meta.empty()) return esOk;
    // The ISO "meta" box carries version and flags before its children; QuickTime's does not.
    const std::size_t start = SameBytes(meta, 4, "hdlr") ? 0 : 4;
    const TBytes ilst = ChildBox(meta, "ilst", start);
    return ParseIlst(ilst, Budget, c);
}

} // namespace

// Each FLAC metadata block starts with a 4-byte header: a last-block bit, a 7-bit type and a
// 24-bit big-endian length. Type 4 is handed to ParseVorbisComment.
TPropResult ReadFlacMetaData(TByteSource& Src, const TExtractBudget& Budget) {
    TPropResult r;
    TPropCollector c;
    std::uint8_t h[10];
    std::uint64_t pos = 0;
    // Some taggers put an ID3v2 tag in front of the stream.
    if (Src.ReadAt(0, h, 10) == 10 && SameBytes(h, 0, "ID3"))
        pos = 10 + static_cast<std::uint64_t>((h[6] & 0x7F) << 21 | (h[7] & 0x7F) << 14 | (h[8] & 0x7F) << 7 |
                                              (h[9] & 0x7F));
    if (Src.ReadAt(pos, h, 4) != 4 || !SameBytes(h, 0, "fLaC")) {
        r.Status = esNotThisFormat;
        return r;
    }
    pos += 4;
    // At most 1024 blocks are walked.
    for (int n = 0; n < 1024; ++n) {
        if (Budget.Exhausted()) {
            r.Status = Budget.Check();
            break;
        }
        if (Src.ReadAt(pos, h, 4) != 4) {
            r.Status = esDamaged;
            break;
        }
        const bool last = h[0] & 0x80;
        const int type = h[0] & 0x7F;
        const std::uint64_t len = BE(h, 1, 3);
        if (type == 4) {
            std::vector<std::uint8_t> block;
            // Only the first comment block is read. esTooLarge skips the parse but keeps that
            // status; otherwise Worse merges the read and parse results.
            r.Status = ReadRegion(Src, pos + 4, len, Budget, block);
            if (r.Status != esTooLarge) r.Status = Worse(r.Status, ParseVorbisComment(block, Budget, c));
            break;
        }
        // Ending at the block flagged last, or at type 127, without finding comments leaves the
        // status esOk and the result empty.
        if (last || type == 127) break;
        pos += 4 + len;
    }
    r.Entries = c.Take();
    return r;
}

TPropResult ReadRiffInfoMetaData(TByteSource& Src, const TExtractBudget& Budget) {
    TPropResult r;
    TPropCollector c;
    std::uint8_t h[12];
    if (Src.ReadAt(0, h, 12) != 12 || !SameBytes(h, 0, "RIFF")) {
        r.Status = esNotThisFormat;
        return r;
    }
    // The RIFF size counts from byte 8 and is clamped to the file size, so chunks are walked only
    // inside both.
    const std::uint64_t end = std::min<std::uint64_t>(Src.Size(), 8 + LE(h, 4, 4));
    std::uint64_t pos = 12;
    for (int n = 0; n < MaxTopLevelItems && pos + 8 <= end; ++n) {
        if ((n & 15) == 0 && Budget.Exhausted()) {
            r.Status = Budget.Check();
            break;
        }
        // 12 bytes are read so a LIST's list type is at hand, but 8 are enough for any other chunk
        // header.
        if (Src.ReadAt(pos, h, 12) < 8) break;
        const std::uint64_t size = LE(h, 4, 4);
        if (SameBytes(h, 0, "LIST") && SameBytes(h, 8, "INFO")) {
            std::vector<std::uint8_t> list;
            // The list is read from pos + 8, so it begins with "INFO", where ParseInfoList expects
            // it. Every INFO list is read, and only a budget stop ends the walk early.
            const auto st = ReadRegion(Src, pos + 8, size, Budget, list);
            r.Status = Worse(r.Status, st);
            if (st != esTooLarge) r.Status = Worse(r.Status, ParseInfoList(list, Budget, c));
            if (r.Status == esStopped || r.Status == esTimeLimit) break;
        }
        // The pad byte of odd-sized chunks is skipped, as in ParseInfoList.
        pos += 8 + size + (size & 1);
    }
    r.Entries = c.Take();
    return r;
}

TPropResult ReadMp4MetaData(TByteSource& Src, const TExtractBudget& Budget) {
    TPropResult r;
    TPropCollector c;
    std::uint8_t h[16];
    // The file is accepted only if its first box has one of these types.
    if (Src.ReadAt(0, h, 8) != 8 ||
        !(SameBytes(h, 4, "ftyp") || SameBytes(h, 4, "moov") || SameBytes(h, 4, "mdat") ||
          SameBytes(h, 4, "free") || SameBytes(h, 4, "wide"))) {
        r.Status = esNotThisFormat;
        return r;
    }
    // The movie box may come before or after the media data; only it is loaded.
    const std::uint64_t fileSize = Src.Size();
    std::uint64_t pos = 0;
    for (int n = 0; n < MaxTopLevelItems && pos + 8 <= fileSize; ++n) {
        if ((n & 15) == 0 && Budget.Exhausted()) {
            r.Status = Budget.Check();
            break;
        }
        const auto got = Src.ReadAt(pos, h, 16);
        if (got < 8) break;
        std::uint64_t size = BE(h, 0, 4), header = 8;
        if (size == 1) {
            // Near the end of the file the 64-bit size may be cut off; the bytes in h are then stale.
            if (got < 16) {
                r.Status = esDamaged;
                break;
            }
            size = BE(h, 8, 8);
            header = 16;
        } else if (size == 0) {
            size = fileSize - pos;
        }
        if (size < header) {
            r.Status = esDamaged;
            break;
        }
        // Only the first "moov" box is loaded and parsed; the walk ends there.
        if (SameBytes(h, 4, "moov")) {
            std::vector<std::uint8_t> moov;
            const auto st = ReadRegion(Src, pos + header, size - header, Budget, moov);
            r.Status = st;
            if (st != esTooLarge) r.Status = Worse(st, ParseMoov(moov, Budget, c));
            break;
        }
        // A box running past the end of the file ends the walk without marking it damaged.
        if (size > fileSize - pos) break;
        pos += size;
    }
    r.Entries = c.Take();
    return r;
}

} // namespace kw
