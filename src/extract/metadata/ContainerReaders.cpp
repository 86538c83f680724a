// Matroska and WebM (segment title and tags, found through the seek head when they lie behind
// the clusters) and ASF for WMV (content description and extended content description).
#include "extract/metadata/MetaDataReaders.h"
#include "extract/metadata/PropertyNames.h"
#include "extract/metadata/ReaderSupport.h"

#include "core/TextCompare.h"
#include "extract/TextDecode.h"

namespace kw {

using namespace meta;

namespace {

// --- Matroska -------------------------------------------------------------------------------
constexpr std::uint32_t idEbml = 0x1A45DFA3, idSegment = 0x18538067, idSeekHead = 0x114D9B74, idSeek = 0x4DBB,
                        idSeekId = 0x53AB, idSeekPos = 0x53AC, idInfo = 0x1549A966, idTitle = 0x7BA9,
                        idTags = 0x1254C367, idTag = 0x7373, idSimpleTag = 0x67C8, idTagName = 0x45A3,
                        idTagString = 0x4487, idCluster = 0x1F43B675;
// Sentinel that ReadVint returns for a size whose value bits are all ones. Callers compare Size
// against it to mean the element runs to the end of whatever holds it.
constexpr std::uint64_t UnknownSize = ~std::uint64_t{0};

// A variable-length integer: its length from the first byte's leading zeros. Ids keep the
// marker bit, sizes drop it; a size of all ones means "unknown".
bool ReadVint(TBytes b, std::size_t& pos, std::uint64_t& Value, bool KeepMarker) {
    // A zero first byte has no marker bit in its eight positions, so it is rejected here rather
    // than letting the length loop run past bit 0.
    if (pos >= b.size() || b[pos] == 0) return false;
    // len is the count of leading zero bits plus one. For example 0x81 gives 1, 0x42 gives 2 and
    // 0x1A gives 4.
    int len = 1;
    while (!(b[pos] & (0x80 >> (len - 1))))
        ++len;
    // Lengths above eight can't fit the 64-bit value, and Has rejects a vint cut off by the end of
    // the buffer.
    if (len > 8 || !Has(b, pos, static_cast<std::size_t>(len))) return false;
    // For a size, the mask 0xFF >> len keeps only the value bits of the first byte: with len 2 and
    // first byte 0x42 the mask 0x3F leaves 0x02. An id keeps the whole byte, so it compares equal
    // to the constants above as written.
    std::uint64_t v = KeepMarker ? b[pos] : (b[pos] & (0xFFu >> len));
    // allOnes holds only if the first byte's value bits are all set and every following byte is
    // 0xFF. For example, 0x01 followed by seven 0xFF bytes is an unknown size.
    bool allOnes = v == (0xFFu >> len);
    for (int i = 1; i < len; ++i) {
        v = (v << 8) | b[pos + static_cast<std::size_t>(i)];
        allOnes = allOnes && b[pos + static_cast<std::size_t>(i)] == 0xFF;
    }
    pos += static_cast<std::size_t>(len);
    // Only sizes become UnknownSize; an id made of all-one bits is returned as its plain number.
    Value = (!KeepMarker && allOnes) ? UnknownSize : v;
    return true;
}

// One parsed element header. Header is the number of bytes taken by the id and size together, so
// the body starts at the element's position plus Header.
struct TElement {
    std::uint32_t Id = 0;
    std::uint64_t Size = 0; // UnknownSize when open-ended
    std::size_t Header = 0;
};

// Parses the header at pos without moving the caller's position. It fails when either vint can't
// be read.
bool ElementAt(TBytes b, std::size_t pos, TElement& e) {
    std::size_t p = pos;
    std::uint64_t id = 0, size = 0;
    // Ids wider than 32 bits can't match any id above, so such a header counts as unreadable.
    if (!ReadVint(b, p, id, true) || id > 0xFFFFFFFF || !ReadVint(b, p, size, false)) return false;
    e = {static_cast<std::uint32_t>(id), size, p - pos};
    return true;
}

// Calls f(element, body) for each child of b; stops at the first one that does not fit.
template <typename F> TExtractStatus Children(TBytes b, const TExtractBudget& Budget, F&& f) {
    std::size_t pos = 0;
    // The walk is capped at 100000 children. The budget is checked on the first child and then on
    // every 64th.
    for (int n = 0; n < 100000 && pos < b.size(); ++n) {
        if ((n & 63) == 0 && Budget.Exhausted()) return Budget.Check();
        TElement e;
        // An unreadable header ends the walk as damaged; children already handed to f stay
        // handled.
        if (!ElementAt(b, pos, e)) return esDamaged;
        // avail is what is left of b after this header. ElementAt has already checked that the
        // header itself fits.
        const std::size_t avail = b.size() - pos - e.Header;
        // An unknown or oversized size is clipped to avail, so f still sees the partial body. For
        // example, with b of 100 bytes, pos 90, a 3-byte header and a declared size of 20, avail
        // is 7 and f gets 7 bytes.
        const std::size_t size =
            e.Size == UnknownSize || e.Size > avail ? avail : static_cast<std::size_t>(e.Size);
        f(e, Sub(b, pos + e.Header, size));
        // The damage is reported only after f has run, so a truncated last child still yields what
        // it holds.
        if (e.Size != UnknownSize && e.Size > avail) return esDamaged;
        // For an unknown size, size equals avail, so pos lands on b.size() and the loop ends.
        pos += e.Header + size;
    }
    return esOk;
}

// Matroska tag names mapped to property keys. Several names share a key. A lookup uses only the
// first row whose name matches.
const struct {
    const char* Name;
    const TPropertyKey* Key;
} MatroskaNames[] = {
    {"TITLE", &pk::Title},           {"SUBTITLE", &pk::Subtitle},   {"ARTIST", &pk::Artist},
    {"LEAD_PERFORMER", &pk::Artist}, {"ALBUM", &pk::AlbumTitle},    {"ALBUM_ARTIST", &pk::AlbumArtist},
    {"DATE_RELEASED", &pk::Year},    {"DATE_RECORDED", &pk::Year},  {"GENRE", &pk::Genre},
    {"COMPOSER", &pk::Composer},     {"COMMENT", &pk::Comment},     {"DESCRIPTION", &pk::Comment},
    {"LYRICS", &pk::Lyrics},         {"PUBLISHER", &pk::Publisher}, {"LABEL", &pk::Publisher},
    {"COPYRIGHT", &pk::Copyright},   {"KEYWORDS", &pk::Keywords},   {"PART_NUMBER", &pk::TrackNumber},
};

// Collects TagName and TagString from one SimpleTag. Nested SimpleTags are parsed during the child
// walk, up to depth 8, so they reach the collector before their parent does.
TExtractStatus ParseSimpleTag(TBytes b, const TExtractBudget& Budget, TPropCollector& c, int Depth) {
    std::u16string name, value;
    TExtractStatus st = esOk;
    // st is raised inside the lambda by nested calls and then combined with the walk's own status;
    // Worse keeps the more severe of the two.
    st = Worse(st, Children(b, Budget, [&](const TElement& e, TBytes body) {
                   // If TagName or TagString appears more than once, the last one wins.
                   if (e.Id == idTagName) name = Utf8Text(body);
                   if (e.Id == idTagString) value = Utf8Text(body);
                   if (e.Id == idSimpleTag && Depth < 8)
                       st = Worse(st, ParseSimpleTag(body, Budget, c, Depth + 1));
               }));
    // The match checks the lengths first, then compares with SameText against the ASCII name
    // widened character by character to UTF-16.
    for (const auto& m : MatroskaNames) {
        const std::string_view n = m.Name;
        if (name.size() == n.size() && SameText(name, std::u16string(n.begin(), n.end()))) {
            // KEYWORDS is split at commas into list items; every other mapped name goes through
            // Auto. A name with no row in the table is dropped.
            if (*m.Key == pk::Keywords)
                for (auto& k : SplitList(value, u','))
                    c.ListItem(pk::Keywords, k);
            else
                c.Auto(*m.Key, value);
            break;
        }
    }
    return st;
}

// Walks Tags, then each Tag, then each SimpleTag. Children of other kinds at either level are
// stepped over.
TExtractStatus ParseTags(TBytes b, const TExtractBudget& Budget, TPropCollector& c) {
    TExtractStatus st = esOk;
    st = Worse(st, Children(b, Budget, [&](const TElement& e, TBytes tag) {
                   if (e.Id != idTag) return;
                   st = Worse(st, Children(tag, Budget, [&](const TElement& t, TBytes body) {
                                  if (t.Id == idSimpleTag) st = Worse(st, ParseSimpleTag(body, Budget, c, 0));
                              }));
               }));
    return st;
}

// Title receives the text of the last Title child and is left untouched when there is none.
TExtractStatus ParseInfo(TBytes b, const TExtractBudget& Budget, std::u16string& Title) {
    return Children(b, Budget, [&](const TElement& e, TBytes body) {
        if (e.Id == idTitle) Title = Utf8Text(body);
    });
}

// --- ASF --------------------------------------------------------------------------------------
// Object identifiers as they lie in the file.
constexpr std::uint8_t AsfHeader[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                        0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr std::uint8_t AsfContent[16] = {0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                         0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr std::uint8_t AsfExtended[16] = {0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11,
                                          0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50};

// Compares 16 bytes at pos with an identifier in file byte order. It returns false, not an error,
// when fewer than 16 bytes remain.
bool IsGuid(TBytes b, std::size_t pos, const std::uint8_t (&g)[16]) {
    return Has(b, pos, 16) && std::equal(g, g + 16, b.begin() + static_cast<std::ptrdiff_t>(pos));
}

// ASF attribute names mapped to property keys; only the first matching row is used.
const struct {
    const char* Name;
    const TPropertyKey* Key;
} AsfNames[] = {
    {"WM/AlbumTitle", &pk::AlbumTitle},
    {"WM/AlbumArtist", &pk::AlbumArtist},
    {"WM/Genre", &pk::Genre},
    {"WM/Year", &pk::Year},
    {"WM/Composer", &pk::Composer},
    {"WM/Publisher", &pk::Publisher},
    {"WM/Lyrics", &pk::Lyrics},
    {"WM/SubTitle", &pk::Subtitle},
    {"WM/TrackNumber", &pk::TrackNumber},
    {"Author", &pk::Author},
    {"Title", &pk::Title},
    {"Copyright", &pk::Copyright},
    {"Description", &pk::Comment},
    {"WM/Category", &pk::Keywords},
};

TExtractStatus ParseAsfContent(TBytes b, TPropCollector& c) {
    if (!Has(b, 0, 10)) return esDamaged;
    std::size_t pos = 10;
    const TPropertyKey* keys[4] = {&pk::Title, &pk::Author, &pk::Copyright, &pk::Comment};
    for (int i = 0; i < 4; ++i) {
        const auto len = static_cast<std::size_t>(LE(b, static_cast<std::size_t>(2 * i), 2));
        if (!Has(b, pos, len)) return esDamaged;
        // The lengths are in bytes, and the text is decoded as UTF-16LE.
        c.Auto(*keys[i], Utf16LE(Sub(b, pos, len)));
        pos += len;
    }
    return esOk;
}

// The body is a 16-bit descriptor count, then per descriptor: name length, name, value type (16
// bits), value length (16 bits) and value.
TExtractStatus ParseAsfExtended(TBytes b, const TExtractBudget& Budget, TPropCollector& c) {
    const auto count = static_cast<std::size_t>(LE(b, 0, 2));
    std::size_t pos = 2;
    for (std::size_t i = 0; i < count; ++i) {
        if ((i & 63) == 0 && Budget.Exhausted()) return Budget.Check();
        const auto nameLen = static_cast<std::size_t>(LE(b, pos, 2));
        // Checks the name together with the four bytes of type and value length, so the two reads
        // that follow stay in range.
        if (!Has(b, pos + 2, nameLen + 4)) return esDamaged;
        const std::u16string name = Utf16LE(Sub(b, pos + 2, nameLen));
        pos += 2 + nameLen;
        const auto type = LE(b, pos, 2);
        const auto len = static_cast<std::size_t>(LE(b, pos + 2, 2));
        pos += 4;
        if (!Has(b, pos, len)) return esDamaged;
        const TBytes value = Sub(b, pos, len);
        pos += len;
        for (const auto& m : AsfNames) {
            const std::string_view n = m.Name;
            // A descriptor whose name isn't in AsfNames is skipped; pos has already moved past its
            // value.
            if (name.size() != n.size() || !SameText(name, std::u16string(n.begin(), n.end()))) continue;
            std::u16string text;
            // Type 0 is decoded as UTF-16LE and a four-byte type 3 as decimal digits. Any other
            // type leaves text empty.
            if (type == 0)
                text = Utf16LE(value);
            else if (type == 3 && len == 4) // DWORD, as WM/TrackNumber and WM/Year may be written
                text = std::u16string(u"") + [&] {
                    // Builds the digits by inserting each remainder at the front: 1234 gives "4",
                    // "34", "234", "1234". The do-while makes 0 give "0".
                    std::u16string d;
                    auto v = LE(value, 0, 4);
                    do {
                        d.insert(d.begin(), static_cast<char16_t>(u'0' + v % 10));
                        v /= 10;
                    } while (v);
                    return d;
                }();
            // These four keys may carry several values in one string, separated by semicolons.
            if (*m.Key == pk::Genre || *m.Key == pk::Keywords || *m.Key == pk::Composer ||
                *m.Key == pk::Author)
                for (auto& part : SplitList(text, u';'))
                    c.ListItem(*m.Key, part);
            else
                c.Auto(*m.Key, text);
            break;
        }
    }
    return esOk;
}

} // namespace

// Checks the EBML header in the first bytes, then walks the segment's top-level children with
// 16-byte header reads. Only Info, Tags and SeekHead bodies are loaded; Tags is also reached
// through the seek head when the walk stops at the clusters.
TPropResult ReadMatroskaMetaData(TByteSource& Src, const TExtractBudget& Budget) {
    TPropResult r;
    TPropCollector c;
    std::vector<std::uint8_t> head;
    // The read is at most 64 bytes and is also capped by the file size and the budget's document
    // limit. Only the EBML header element's own header is needed from it.
    ReadRegion(Src, 0, std::min<std::uint64_t>({Src.Size(), 64, Budget.MaxSizeDoc()}), Budget, head);
    TElement e;
    if (!ElementAt(head, 0, e) || e.Id != idEbml) {
        r.Status = esNotThisFormat;
        return r;
    }
    const std::uint64_t fileSize = Src.Size();
    // Skips the EBML header's body to reach the segment. The size comes from the header alone, so
    // the body doesn't have to lie within the 64 bytes read.
    std::uint64_t pos = e.Header + e.Size;
    // An open-ended EBML header leaves no way to locate the segment.
    if (e.Size == UnknownSize || pos >= fileSize) {
        r.Status = esDamaged;
        return r;
    }
    // The segment header, then its children by small reads: elements other than the seek head,
    // the info and the tags are stepped over without reading them.
    std::uint8_t hb[16];
    // Sixteen bytes cover the longest header accepted here: a 4-byte id and an 8-byte size. Near
    // the end of the file fewer bytes arrive, and ElementAt fails if the header doesn't fit.
    auto header = [&](std::uint64_t at, TElement& out) {
        const std::size_t got = Src.ReadAt(at, hb, sizeof hb);
        return ElementAt(TBytes(hb, got), 0, out);
    };
    if (!header(pos, e) || e.Id != idSegment) {
        r.Status = esDamaged;
        return r;
    }
    // segData is where the segment's children start. Seek positions are counted from it.
    const std::uint64_t segData = pos + e.Header;
    // segEnd is clipped to the file size when the segment size is unknown or larger than the file.
    // For example, with a file of 1000 bytes, segData 40 and a size of 5000, segEnd is 1000.
    const std::uint64_t segEnd =
        e.Size == UnknownSize || e.Size > fileSize - segData ? fileSize : segData + e.Size;
    std::u16string title;
    // A tagsPos of 0 means no seek entry for Tags was found.
    std::uint64_t tagsPos = 0;
    bool tagsRead = false;
    // Reads an element's body, taking an unknown size as running to segEnd, and merges the read
    // status into r. It returns false only for esTooLarge; the branches below then fall through
    // and the body is stepped over unread.
    auto load = [&](std::uint64_t at, const TElement& el, std::vector<std::uint8_t>& out) {
        const std::uint64_t size = el.Size == UnknownSize ? segEnd - (at + el.Header) : el.Size;
        const auto st = ReadRegion(Src, at + el.Header, size, Budget, out);
        r.Status = Worse(r.Status, st);
        return st != esTooLarge;
    };
    pos = segData;
    // The walk is capped at 100000 elements. The budget is checked on every 16th element, starting
    // with the first.
    for (int n = 0; n < 100000 && pos < segEnd; ++n) {
        if ((n & 15) == 0 && Budget.Exhausted()) {
            r.Status = Budget.Check();
            break;
        }
        if (!header(pos, e)) {
            r.Status = Worse(r.Status, esDamaged);
            break;
        }
        std::vector<std::uint8_t> body;
        if (e.Id == idInfo && load(pos, e, body)) {
            r.Status = Worse(r.Status, ParseInfo(body, Budget, title));
        } else if (e.Id == idTags && load(pos, e, body)) {
            r.Status = Worse(r.Status, ParseTags(body, Budget, c));
            tagsRead = true;
        } else if (e.Id == idSeekHead && load(pos, e, body)) {
            // The status of the seek-head walk is discarded. Only the first Seek entry that names
            // Tags is kept.
            Children(body, Budget, [&](const TElement& s, TBytes seek) {
                if (s.Id != idSeek) return;
                std::uint64_t id = 0, at = 0;
                Children(seek, Budget, [&](const TElement& f, TBytes v) {
                    // SeekId holds the id bytes with their marker, so reading them big-endian
                    // gives a value that compares directly with idTags. BE reads at most 4 bytes
                    // for the id and 8 for the position.
                    if (f.Id == idSeekId) id = BE(v, 0, std::min<std::size_t>(v.size(), 4));
                    if (f.Id == idSeekPos) at = BE(v, 0, std::min<std::size_t>(v.size(), 8));
                });
                if (id == idTags && !tagsPos) tagsPos = at;
            });
        } else if (e.Id == idCluster || e.Size == UnknownSize) {
            break; // media data: what follows is reached through the seek head
        }
        // An unknown-size Info, Tags or SeekHead was loaded up to segEnd, so nothing can follow
        // it.
        if (e.Size == UnknownSize) break;
        pos += e.Header + e.Size;
    }
    // The seek target is used only if the walk didn't already read Tags, the budget didn't stop
    // the walk, the offset lies inside the segment, and the element found there really is Tags.
    if (!tagsRead && tagsPos && r.Status != esStopped && r.Status != esTimeLimit &&
        tagsPos < segEnd - segData && header(segData + tagsPos, e) && e.Id == idTags) {
        std::vector<std::uint8_t> body;
        if (load(segData + tagsPos, e, body)) r.Status = Worse(r.Status, ParseTags(body, Budget, c));
    }
    // The segment title stands for the title when no tag gives one.
    c.Text(pk::Title, title);
    r.Entries = c.Take();
    return r;
}

// The ASF header object starts with a 16-byte id, a 64-bit size at 16 and a 32-bit child count at
// 24. Its child objects begin at 30.
TPropResult ReadAsfMetaData(TByteSource& Src, const TExtractBudget& Budget) {
    TPropResult r;
    TPropCollector c;
    std::uint8_t h[30];
    if (Src.ReadAt(0, h, 30) != 30 || !IsGuid(h, 0, AsfHeader)) {
        r.Status = esNotThisFormat;
        return r;
    }
    std::vector<std::uint8_t> header;
    // Reads the whole header object, whose size includes those first 30 bytes. Only esTooLarge
    // aborts; with any other status the parse goes on over what was read.
    r.Status = ReadRegion(Src, 0, LE(h, 16, 8), Budget, header);
    if (r.Status == esTooLarge) return r;
    const TBytes b = header;
    const std::uint64_t count = LE(b, 24, 4);
    std::size_t pos = 30;
    // Each child object needs 24 bytes of header: its id and a 64-bit size at offset 16.
    for (std::uint64_t i = 0; i < count && pos + 24 <= b.size(); ++i) {
        if ((i & 15) == 0 && Budget.Exhausted()) {
            r.Status = Budget.Check();
            break;
        }
        const std::uint64_t size = LE(b, pos + 16, 8);
        // A child's size counts its own 24-byte header, so anything smaller is impossible. A size
        // larger than the bytes left would run past the header object that was read.
        if (size < 24 || size > b.size() - pos) {
            r.Status = Worse(r.Status, esDamaged);
            break;
        }
        const TBytes body = Sub(b, pos + 24, static_cast<std::size_t>(size) - 24);
        if (IsGuid(b, pos, AsfContent)) r.Status = Worse(r.Status, ParseAsfContent(body, c));
        if (IsGuid(b, pos, AsfExtended)) r.Status = Worse(r.Status, ParseAsfExtended(body, Budget, c));
        pos += static_cast<std::size_t>(size);
    }
    r.Entries = c.Take();
    return r;
}

} // namespace kw
