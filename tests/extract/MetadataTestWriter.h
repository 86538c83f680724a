// Builders of tiny media and document files with known metadata, for the metadata readers' tests
// and the Wine tests of the Windows source: JPEG and WebP with EXIF, MP3 with ID3v1 and ID3v2,
// FLAC, WAV and AVI with RIFF INFO, MP4 with iTunes atoms, Matroska, ASF and a .doc with summary
// information. Each carries only the structure the readers look at.
#pragma once

#include "CfbTestWriter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kw::test::md {

// Low byte first, and only the low 16 bits are kept: 0x1234 gives the bytes 34 12.
inline std::string LE16(std::uint32_t v) {
    return {char(v & 0xFF), char((v >> 8) & 0xFF)};
}
// Two LE16 halves, the low half first: 0x11223344 gives 44 33 22 11.
inline std::string LE32(std::uint32_t v) {
    return LE16(v & 0xFFFF) + LE16(v >> 16);
}
// The low 32 bits come first.
inline std::string LE64(std::uint64_t v) {
    return LE32(static_cast<std::uint32_t>(v)) + LE32(static_cast<std::uint32_t>(v >> 32));
}
// High byte first: 0x1234 gives 12 34.
inline std::string BE16(std::uint32_t v) {
    return {char((v >> 8) & 0xFF), char(v & 0xFF)};
}
inline std::string BE32(std::uint32_t v) {
    return BE16(v >> 16) + BE16(v & 0xFFFF);
}
// Seven bits per byte with the top bit clear, 28 bits in all: 200 gives 00 00 01 48.
inline std::string SyncSafe(std::uint32_t v) {
    return {char((v >> 21) & 0x7F), char((v >> 14) & 0x7F), char((v >> 7) & 0x7F), char(v & 0x7F)};
}
// UTF-16LE of an ASCII or Latin-1 text.
inline std::string Wide(const std::string& s, bool Zero = true) {
    // Each byte becomes its own 16-bit unit, so "ab" with the terminator takes six bytes.
    std::string out;
    for (unsigned char c : s)
        out += LE16(c);
    if (Zero) out += LE16(0);
    return out;
}

// --- EXIF / TIFF ---------------------------------------------------------------------------------
struct TTiffTag {
    std::uint16_t Tag;
    std::uint16_t Type;      // 2 ASCII, 3 SHORT, 4 LONG, 1 BYTE
    std::string Data;        // the raw value bytes (little-endian)
    // Left at 0, the count is derived as Data.size() divided by the size of one unit of Type.
    std::uint32_t Count = 0; // 0: Data.size() / unit
};
// The terminating zero counts, so "Nikon" takes six bytes; that is more than four, so its value
// goes to the data area.
inline TTiffTag Ascii(std::uint16_t Tag, const std::string& s) {
    return {Tag, 2, s + '\0'};
}
// Two bytes, small enough to sit inside the IFD entry.
inline TTiffTag Short(std::uint16_t Tag, std::uint16_t v) {
    return {Tag, 3, LE16(v)};
}

// A little-endian TIFF block with IFD0 and, when ExifTags is not empty, an EXIF sub-IFD.
inline std::string Tiff(std::vector<TTiffTag> Ifd0, const std::vector<TTiffTag>& ExifTags = {}) {
    // Bytes per unit: type 3 has 2, type 4 has 4, any other type 1.
    auto unit = [](std::uint16_t t) { return t == 3 ? 2u : (t == 4 ? 4u : 1u); };
    // An IFD is a 2-byte count, 12 bytes per entry and a 4-byte link to the next IFD.
    auto ifdSize = [](std::size_t n) { return 2 + n * 12 + 4; };
    // The pointer tag is given a dummy value; writeIfd replaces it with exifAt, the offset of the
    // sub-IFD written right after IFD0.
    if (!ExifTags.empty()) Ifd0.push_back({0x8769, 4, LE32(0)});
    // Byte-order mark "II", the value 42, then offset 8, where IFD0 starts.
    std::string out = "II*" + std::string(1, '\0') + LE32(8);
    std::string data;
    // With one Ascii tag, ifdSize(1) is 18, so exifAt is 26, and dataAt is also 26 when there is
    // no sub-IFD.
    const std::size_t exifAt = 8 + ifdSize(Ifd0.size());
    const std::size_t dataAt = exifAt + (ExifTags.empty() ? 0 : ifdSize(ExifTags.size()));
    auto writeIfd = [&](const std::vector<TTiffTag>& tags) {
        std::string ifd = LE16(static_cast<std::uint32_t>(tags.size()));
        for (const auto& t : tags) {
            // For Ascii(0x0110, "Canon EOS 80D") the 14 bytes of type 2 give a count of 14.
            const std::uint32_t count =
                t.Count ? t.Count : static_cast<std::uint32_t>(t.Data.size() / unit(t.Type));
            ifd += LE16(t.Tag) + LE16(t.Type) + LE32(count);
            if (t.Tag == 0x8769) {
                ifd += LE32(static_cast<std::uint32_t>(exifAt));
            } else if (t.Data.size() <= 4) {
                std::string v = t.Data;
                v.resize(4, '\0');
                ifd += v;
            } else {
                // Longer values go to the data area; the offset is counted from the TIFF start,
                // and odd lengths get a pad byte so the next value starts on an even offset.
                ifd += LE32(static_cast<std::uint32_t>(dataAt + data.size()));
                data += t.Data;
                if (data.size() & 1) data += '\0';
            }
        }
        // A zero next-IFD link ends the chain.
        return ifd + LE32(0);
    };
    out += writeIfd(Ifd0);
    if (!ExifTags.empty()) out += writeIfd(ExifTags);
    return out + data;
}

inline std::string Jpeg(const std::string& TiffBlock) {
    // The JFIF body of APP0 has a fixed layout, so only the Exif segment varies.
    std::string app0 = "JFIF" + std::string(1, '\0') + "\x01\x01" + std::string(1, '\0') + BE16(1) + BE16(1) +
                       std::string(2, '\0');
    std::string exif = std::string("Exif\0\0", 6) + TiffBlock;
    // Start marker, APP0, APP1 with "Exif\0\0" before the TIFF, then a two-byte scan and the end
    // marker; each segment length counts its own two bytes.
    return "\xFF\xD8" + std::string("\xFF\xE0") + BE16(static_cast<std::uint32_t>(app0.size() + 2)) + app0 +
           "\xFF\xE1" + BE16(static_cast<std::uint32_t>(exif.size() + 2)) + exif + "\xFF\xDA" + BE16(2) +
           "\x12\x34" + "\xFF\xD9";
}

inline std::string RiffChunk(const std::string& Id, const std::string& Data) {
    // The size field leaves out the pad byte that keeps odd chunks at even length.
    std::string c = Id + LE32(static_cast<std::uint32_t>(Data.size())) + Data;
    if (Data.size() & 1) c += '\0';
    return c;
}
inline std::string Riff(const std::string& Form, const std::string& Chunks) {
    // The RIFF size counts the four-byte form type plus the chunks.
    return "RIFF" + LE32(static_cast<std::uint32_t>(4 + Chunks.size())) + Form + Chunks;
}
inline std::string WebP(const std::string& TiffBlock) {
    // A VP8X chunk of ten zero bytes comes first; the EXIF chunk holds the bare TIFF block, with
    // no "Exif" prefix as in Jpeg.
    return Riff("WEBP", RiffChunk("VP8X", std::string(10, '\0')) + RiffChunk("EXIF", TiffBlock));
}

// --- ID3 -----------------------------------------------------------------------------------------
// A frame of an ID3v2.3 (Major 3) or 2.4 (Major 4) tag, or of 2.2 (Major 2, three-letter ids).
inline std::string Id3Frame(int Major, const std::string& Id, const std::string& Body,
                            std::uint16_t Flags = 0) {
    // Version 2.2 has a three-byte size, the low bytes of BE32, and no flags.
    if (Major == 2) return Id + BE32(static_cast<std::uint32_t>(Body.size())).substr(1) + Body;
    // A v2.4 frame size is sync-safe and a v2.3 size plain big-endian; both are followed by two
    // flag bytes.
    return Id +
           (Major == 4 ? SyncSafe(static_cast<std::uint32_t>(Body.size()))
                       : BE32(static_cast<std::uint32_t>(Body.size()))) +
           BE16(Flags) + Body;
}
inline std::string Id3Text(const std::string& Latin1) {
    // The leading zero byte is the text encoding, Latin-1; no terminator follows.
    return std::string(1, '\0') + Latin1;
}
// UTF-16 with a little-endian byte-order mark.
inline std::string Id3Utf16(const std::string& s) {
    // Encoding byte 1, then the mark FF FE and the text without a terminator.
    return "\x01\xFF\xFE" + Wide(s, false);
}
inline std::string Id3Tag(int Major, const std::string& Frames, std::uint8_t Flags = 0,
                          std::size_t Padding = 16) {
    // The zero padding counts in the sync-safe size, just as the frames do.
    const std::string body = Frames + std::string(Padding, '\0');
    // Header: "ID3", the major version, a zero revision, the flags and the sync-safe size.
    return "ID3" + std::string(1, char(Major)) + std::string(1, '\0') + std::string(1, char(Flags)) +
           SyncSafe(static_cast<std::uint32_t>(body.size())) + body;
}
// ID3v2.3 unsynchronisation of a tag body: a zero after every 0xFF.
inline std::string Unsync(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        out += s[i];
        // The zero is added after each 0xFF byte, including the last.
        if (static_cast<unsigned char>(s[i]) == 0xFF) out += '\0';
    }
    return out;
}
inline std::string Id3v1(const std::string& Title, const std::string& Artist, const std::string& Album,
                         const std::string& Year, const std::string& Comment, int Genre) {
    // Each field is cut or zero-padded to its width, so the tag is always 3+30+30+30+4+30+1 = 128
    // bytes.
    auto fixed = [](std::string s, std::size_t n) {
        s.resize(n, '\0');
        return s;
    };
    return "TAG" + fixed(Title, 30) + fixed(Artist, 30) + fixed(Album, 30) + fixed(Year, 4) +
           fixed(Comment, 30) + std::string(1, char(Genre));
}
inline std::string Mp3Frames() {
    // Four fixed bytes and 413 zeros, 417 bytes in all, follow the tag as the audio.
    return std::string("\xFF\xFB\x90\x00", 4) + std::string(413, '\0');
}

// --- FLAC ----------------------------------------------------------------------------------------
inline std::string Flac(const std::vector<std::string>& Comments) {
    // The vendor string "kwtest" has length 6, then the comment count and each comment with its
    // length; all of these are little-endian.
    std::string vc = LE32(6) + "kwtest" + LE32(static_cast<std::uint32_t>(Comments.size()));
    for (const auto& c : Comments)
        vc += LE32(static_cast<std::uint32_t>(c.size())) + c;
    std::string streaminfo(34, '\0');
    // The block header is one byte, the block type with the top bit marking the last block, then a
    // 24-bit big-endian length.
    auto block = [](int type, bool last, const std::string& d) {
        return std::string(1, char((last ? 0x80 : 0) | type)) +
               BE32(static_cast<std::uint32_t>(d.size())).substr(1) + d;
    };
    // The 34-byte stream info comes first and is not last; the comment block ends the file.
    return "fLaC" + block(0, false, streaminfo) + block(4, true, vc);
}

// --- RIFF INFO -----------------------------------------------------------------------------------
inline std::string RiffInfo(const std::string& Form,
                            const std::vector<std::pair<std::string, std::string>>& Info,
                            bool InfoFirst = false) {
    std::string info = "INFO";
    for (const auto& [id, text] : Info)
        info += RiffChunk(id, text + '\0');
    // WAVE gets "fmt " and "data" chunks, any other form a LIST "hdrl" holding "avih".
    const std::string media =
        Form == "WAVE" ? RiffChunk("fmt ", std::string(16, '\0')) + RiffChunk("data", std::string(8, '\0'))
                       : RiffChunk("LIST", "hdrl" + RiffChunk("avih", std::string(56, '\0')));
    // InfoFirst puts the INFO list before the media chunks, otherwise after them.
    return Riff(Form, InfoFirst ? RiffChunk("LIST", info) + media : media + RiffChunk("LIST", info));
}

// --- MP4 -----------------------------------------------------------------------------------------
inline std::string Box(const std::string& Type, const std::string& Body) {
    // The size counts the 8-byte header.
    return BE32(static_cast<std::uint32_t>(8 + Body.size())) + Type + Body;
}
inline std::string Mp4Text(const std::string& Type, const std::string& Utf8) {
    // The data box holds two 32-bit fields before the UTF-8 text.
    return Box(Type, Box("data", BE32(1) + BE32(0) + Utf8));
}
// An MP4 whose movie box, holding Items in udta/meta/ilst, comes after the media data when MoovLast.
inline std::string Mp4(const std::string& Items, bool MoovLast = false) {
    const std::string ftyp = Box("ftyp", "isom" + BE32(512) + "isommp41");
    const std::string meta =
        Box("meta", std::string(4, '\0') +
                        Box("hdlr", std::string(8, '\0') + "mdirappl" + std::string(13, '\0')) +
                        Box("ilst", Items));
    const std::string moov = Box("moov", Box("mvhd", std::string(100, '\0')) + Box("udta", meta));
    const std::string mdat = Box("mdat", std::string(64, '\x55'));
    // With MoovLast a reader must skip the 64-byte media box to find the metadata.
    return MoovLast ? ftyp + mdat + moov : ftyp + moov + mdat;
}

// --- Matroska ------------------------------------------------------------------------------------
inline std::string EbmlId(std::uint32_t Id) {
    // Leading zero bytes are dropped and inner ones kept: 0x4282 gives two bytes, 0x1A45DFA3 four.
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8)
        if ((Id >> shift) || !s.empty()) s += char((Id >> shift) & 0xFF);
    return s;
}
// Sizes always in eight bytes, as some muxers write them.
inline std::string Ebml(std::uint32_t Id, const std::string& Body) {
    // The first byte 0x01 announces an eight-byte size, and seven big-endian bytes follow it.
    std::string size(1, '\x01');
    for (int shift = 48; shift >= 0; shift -= 8)
        size += char((static_cast<std::uint64_t>(Body.size()) >> shift) & 0xFF);
    return EbmlId(Id) + size + Body;
}
inline std::string MkvSimpleTag(const std::string& Name, const std::string& Value) {
    // A SimpleTag holding a name element and a value element.
    return Ebml(0x67C8, Ebml(0x45A3, Name) + Ebml(0x4487, Value));
}
// A Matroska file: EBML header, segment with info (title) and, before or after a cluster, tags.
// With TagsAfterCluster the tags are reached through the seek head.
inline std::string Matroska(const std::string& DocType, const std::string& Title,
                            const std::string& SimpleTags, bool TagsAfterCluster = false) {
    const std::string header = Ebml(0x1A45DFA3, Ebml(0x4282, DocType));
    const std::string info = Ebml(0x1549A966, Ebml(0x7BA9, Title));
    // The tag holds an empty element and then SimpleTags; an empty SimpleTags leaves only that.
    const std::string tags = Ebml(0x1254C367, Ebml(0x7373, Ebml(0x63C0, "") + SimpleTags));
    const std::string cluster = Ebml(0x1F43B675, Ebml(0xE7, "\x00") + Ebml(0xA3, std::string(32, '\x11')));
    // The seek head has a fixed size, so the position of the tags can be known before it is written.
    auto seekHead = [&](std::uint64_t tagsPos) {
        std::string pos;
        for (int shift = 56; shift >= 0; shift -= 8)
            pos += char((tagsPos >> shift) & 0xFF);
        return Ebml(0x114D9B74, Ebml(0x4DBB, Ebml(0x53AB, EbmlId(0x1254C367)) + Ebml(0x53AC, pos)));
    };
    // Eight-byte sizes and an eight-byte position give the seek head the same size for any
    // position, so a dummy of 0 measures it.
    const std::size_t seekSize = seekHead(0).size();
    std::string body;
    // Positions count from the start of the segment body: the seek head plus info, plus the
    // cluster when the tags come last.
    if (TagsAfterCluster)
        body = seekHead(seekSize + info.size() + cluster.size()) + info + cluster + tags;
    else
        body = seekHead(seekSize + info.size()) + info + tags + cluster;
    return header + Ebml(0x18538067, body);
}

// --- ASF -----------------------------------------------------------------------------------------
inline std::string Guid(const unsigned char (&g)[16]) {
    // The 16 bytes are copied as they stand, with no reordering.
    return std::string(reinterpret_cast<const char*>(g), 16);
}
constexpr unsigned char AsfHeaderGuid[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                             0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr unsigned char AsfContentGuid[16] = {0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                              0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr unsigned char AsfExtendedGuid[16] = {0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11,
                                               0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50};
inline std::string AsfObject(const unsigned char (&g)[16], const std::string& Body) {
    // The object size counts the 16-byte GUID and the 8-byte size, 24 bytes.
    return Guid(g) + LE64(24 + Body.size()) + Body;
}
inline std::string Asf(const std::string& Title, const std::string& Author, const std::string& Copyright,
                       const std::string& Description,
                       const std::vector<std::pair<std::string, std::string>>& Extended) {
    // Wide adds a terminator, so each length includes it and an empty text still takes two bytes.
    const std::string t = Wide(Title), a = Wide(Author), c = Wide(Copyright), d = Wide(Description);
    // Five 16-bit lengths; the fifth is 0 and no text follows for it.
    std::string content = LE16(static_cast<std::uint32_t>(t.size())) +
                          LE16(static_cast<std::uint32_t>(a.size())) +
                          LE16(static_cast<std::uint32_t>(c.size())) +
                          LE16(static_cast<std::uint32_t>(d.size())) + LE16(0) + t + a + c + d;
    std::string ext = LE16(static_cast<std::uint32_t>(Extended.size()));
    for (const auto& [name, value] : Extended) {
        const std::string n = Wide(name), v = Wide(value);
        // Each entry is a name length, the name, a zero 16-bit field, a value length and the
        // value.
        ext += LE16(static_cast<std::uint32_t>(n.size())) + n + LE16(0) +
               LE16(static_cast<std::uint32_t>(v.size())) + v;
    }
    const std::string objects = AsfObject(AsfContentGuid, content) + AsfObject(AsfExtendedGuid, ext);
    const std::string header =
        Guid(AsfHeaderGuid) + LE64(30 + objects.size()) + LE32(2) + "\x01\x02" + objects;
    return header + std::string(50, '\0'); // the data object would follow
}

// --- OLE property sets in a .doc -----------------------------------------------------------------
struct TOleProp {
    std::uint32_t Pid;
    std::uint16_t Type; // 30 string, 3 int, 64 file time
    // Strings are given without their zero, because PropertySet appends it.
    std::string Data;   // the string (without its zero) or the raw value bytes
};
inline std::string PropertySet(const std::string& FmtId16, const std::vector<TOleProp>& Props,
                               std::uint16_t CodePage = 1252) {
    std::vector<TOleProp> all = Props;
    // A code-page property of 16-bit type is put first in every set, padded to four bytes.
    all.insert(all.begin(), {1, 2, LE16(CodePage) + LE16(0)});
    std::string values;
    std::string index;
    // Eight bytes for the section size and count, and eight per index entry; value offsets count
    // from the section start.
    const std::size_t head = 8 + all.size() * 8;
    for (const auto& p : all) {
        index += LE32(p.Pid) + LE32(static_cast<std::uint32_t>(head + values.size()));
        std::string v = LE32(p.Type);
        if (p.Type == 30) {
            // The stored length includes the terminating zero.
            v += LE32(static_cast<std::uint32_t>(p.Data.size() + 1)) + p.Data + '\0';
        } else {
            v += p.Data;
        }
        // Each value is padded to a multiple of four so the next offset stays aligned.
        while (v.size() % 4)
            v += '\0';
        values += v;
    }
    const std::string section = LE32(static_cast<std::uint32_t>(head + values.size())) +
                                LE32(static_cast<std::uint32_t>(all.size())) + index + values;
    // A 28-byte header with one section, then the 16-byte format id and offset 48, so the section
    // starts just after (28+16+4).
    return LE16(0xFFFE) + LE16(0) + LE32(0x00020006) + std::string(16, '\0') + LE32(1) + FmtId16 + LE32(48) +
           section;
}
inline const std::string SummaryFmtId =
    std::string("\xE0\x85\x9F\xF2\xF9\x4F\x68\x10\xAB\x91\x08\x00\x2B\x27\xB3\xD9", 16);
inline const std::string DocSummaryFmtId =
    std::string("\x02\xD5\xCD\xD5\x9C\x2E\x1B\x10\x93\x97\x08\x00\x2B\x2C\xF9\xAE", 16);

inline std::string Doc(const std::vector<TOleProp>& Summary, const std::vector<TOleProp>& DocSummary = {}) {
    // A WordDocument stream of 600 zeros and the summary stream, whose name begins with byte 0x05.
    std::vector<TCfbStream> streams{{"WordDocument", std::string(600, '\0')},
                                    {"\x05SummaryInformation", PropertySet(SummaryFmtId, Summary)}};
    if (!DocSummary.empty())
        streams.push_back({"\x05"
                           "DocumentSummaryInformation",
                           PropertySet(DocSummaryFmtId, DocSummary)});
    // BuildCfb packs the streams into one compound file, and its bytes are the .doc.
    return BuildCfb(streams).Bytes;
}

} // namespace kw::test::md
