// MP3 tags: ID3v2.2, 2.3 and 2.4 at the start of the file (with unsynchronisation, extended
// headers and every text encoding) and ID3v1 in the last 128 bytes, which only fills what the
// ID3v2 tag left open.
#include "extract/TextDecode.h"
#include "extract/metadata/MetaDataReaders.h"
#include "extract/metadata/PropertyNames.h"
#include "extract/metadata/ReaderSupport.h"

#include <cstring>

namespace kw {

using namespace meta;

namespace {

// ID3v1 genre numbers 0..79 (the list every player agrees on), then the common extensions.
constexpr const char* Genres[] = {"Blues",
                                  "Classic Rock",
                                  "Country",
                                  "Dance",
                                  "Disco",
                                  "Funk",
                                  "Grunge",
                                  "Hip-Hop",
                                  "Jazz",
                                  "Metal",
                                  "New Age",
                                  "Oldies",
                                  "Other",
                                  "Pop",
                                  "R&B",
                                  "Rap",
                                  "Reggae",
                                  "Rock",
                                  "Techno",
                                  "Industrial",
                                  "Alternative",
                                  "Ska",
                                  "Death Metal",
                                  "Pranks",
                                  "Soundtrack",
                                  "Euro-Techno",
                                  "Ambient",
                                  "Trip-Hop",
                                  "Vocal",
                                  "Jazz+Funk",
                                  "Fusion",
                                  "Trance",
                                  "Classical",
                                  "Instrumental",
                                  "Acid",
                                  "House",
                                  "Game",
                                  "Sound Clip",
                                  "Gospel",
                                  "Noise",
                                  "AlternRock",
                                  "Bass",
                                  "Soul",
                                  "Punk",
                                  "Space",
                                  "Meditative",
                                  "Instrumental Pop",
                                  "Instrumental Rock",
                                  "Ethnic",
                                  "Gothic",
                                  "Darkwave",
                                  "Techno-Industrial",
                                  "Electronic",
                                  "Pop-Folk",
                                  "Eurodance",
                                  "Dream",
                                  "Southern Rock",
                                  "Comedy",
                                  "Cult",
                                  "Gangsta",
                                  "Top 40",
                                  "Christian Rap",
                                  "Pop/Funk",
                                  "Jungle",
                                  "Native American",
                                  "Cabaret",
                                  "New Wave",
                                  "Psychadelic",
                                  "Rave",
                                  "Showtunes",
                                  "Trailer",
                                  "Lo-Fi",
                                  "Tribal",
                                  "Acid Punk",
                                  "Acid Jazz",
                                  "Polka",
                                  "Retro",
                                  "Musical",
                                  "Rock & Roll",
                                  "Hard Rock"};

// Worked cases: "(13)" and "13" give Genres[13], "Pop"; "(13)Pop" gives "Pop"; "(999)" is past the
// table and is returned as it stands; "13a" and "(13" are returned unchanged. At most four digits
// are read.
std::u16string GenreName(std::u16string_view s) {
    // "(13)", "13" and "(13)Pop" name a numbered genre; anything else is the genre itself.
    std::size_t i = 0;
    const bool paren = !s.empty() && s[0] == u'(';
    if (paren) ++i;
    std::uint32_t n = 0;
    std::size_t digits = 0;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9' && digits < 4) {
        n = n * 10 + static_cast<std::uint32_t>(s[i] - u'0');
        ++i;
        ++digits;
    }
    const bool closed = paren && i < s.size() && s[i] == u')';
    if (digits && ((paren && closed) || (!paren && i == s.size()))) {
        if (closed && i + 1 < s.size()) return std::u16string(s.substr(i + 1)); // "(13)Pop": the refinement
        if (n < std::size(Genres)) return std::u16string(Genres[n], Genres[n] + std::strlen(Genres[n]));
    }
    return std::u16string(s);
}

// The whole body of a text frame (an encoding byte, then text) decoded without stopping at zero
// characters, so that the values of an ID3v2.4 list stay apart.
std::u16string DecodeAll(std::uint8_t Enc, TBytes t) {
    std::u16string s;
    switch (Enc) {
    case 0: // Latin-1 strictly: a Latin-1 byte sequence may also be valid UTF-8
        for (auto ch : t)
            s.push_back(static_cast<char16_t>(ch));
        return s;
    case 1:
    case 2: {
        bool big = Enc == 2;
        if (Enc == 1 && t.size() >= 2 && t[0] == 0xFE && t[1] == 0xFF) big = true;
        for (std::size_t i = 0; i + 1 < t.size(); i += 2)
            s.push_back(static_cast<char16_t>(big ? (t[i] << 8 | t[i + 1]) : (t[i + 1] << 8 | t[i])));
        return s;
    }
    case 3:
        return DecodeUtf8(AsChars(t));
    default:
        return s;
    }
}

// Splits at zero characters; a value whose mark says the other byte order is swapped back.
std::vector<std::u16string> FrameValues(TBytes b) {
    std::vector<std::u16string> out;
    if (b.empty()) return out;
    const std::u16string all = DecodeAll(b[0], Sub(b, 1));
    std::size_t start = 0;
    // Allowing start to equal the size handles a trailing empty part. When no zero is found, end
    // becomes the size and start passes it, which ends the loop.
    while (start <= all.size() && out.size() < 64) {
        std::size_t end = all.find(u'\0', start);
        if (end == std::u16string::npos) end = all.size();
        std::u16string part = all.substr(start, end - start);
        if (!part.empty() && part[0] == 0xFFFE)
            for (auto& ch : part)
                ch = static_cast<char16_t>((ch >> 8) | (ch << 8));
        if (!part.empty() && part[0] == 0xFEFF) part.erase(0, 1);
        part = TrimValue(std::move(part));
        if (!part.empty()) out.push_back(std::move(part));
        start = end + 1;
    }
    return out;
}

// COMM and USLT: encoding, language (3), a description ended by a zero character, the text.
std::u16string CommentText(TBytes b) {
    // Four bytes cover the encoding and the language. Without a zero character ending the
    // description, no text is returned.
    if (b.size() < 4) return {};
    const std::uint8_t enc = b[0];
    const std::u16string all = DecodeAll(enc, Sub(b, 4));
    const std::size_t zero = all.find(u'\0');
    if (zero == std::u16string::npos) return {};
    std::u16string text = all.substr(zero + 1);
    // The text's own mark may name the other byte order than the description's.
    if (!text.empty() && text[0] == 0xFFFE)
        for (auto& ch : text)
            ch = static_cast<char16_t>((ch >> 8) | (ch << 8));
    if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
    const std::size_t end = text.find(u'\0');
    // Text after a further zero character is dropped.
    if (end != std::u16string::npos) text.resize(end);
    return TrimValue(std::move(text));
}

// Undoes unsynchronisation: each 00 that follows an FF is dropped, so FF 00 E0 becomes FF E0.
std::vector<std::uint8_t> Unsynchronise(TBytes b) {
    std::vector<std::uint8_t> out;
    out.reserve(b.size());
    for (std::size_t i = 0; i < b.size(); ++i) {
        out.push_back(b[i]);
        if (b[i] == 0xFF && i + 1 < b.size() && b[i + 1] == 0x00) ++i;
    }
    return out;
}

// Seven bits per byte with the top bit ignored: 00 00 02 01 gives 2 << 7 | 1, which is 257. The
// caller must make sure four bytes are present.
std::uint32_t SyncSafe(TBytes b, std::size_t Off) {
    return static_cast<std::uint32_t>((b[Off] & 0x7F) << 21 | (b[Off + 1] & 0x7F) << 14 |
                                      (b[Off + 2] & 0x7F) << 7 | (b[Off + 3] & 0x7F));
}

// Each row pairs an ID3v2.2 id with an ID3v2.3/2.4 id. TYE appears twice so that TDRC has a row of
// its own; a v2.2 TYE frame matches the first of the two.
struct TFrameMap {
    const char* V22;
    const char* V23;
    const TPropertyKey* Key;
};
const TFrameMap FrameMap[] = {
    {"TT2", "TIT2", &pk::Title},       {"TP1", "TPE1", &pk::Artist},    {"TAL", "TALB", &pk::AlbumTitle},
    {"TP2", "TPE2", &pk::AlbumArtist}, {"TYE", "TYER", &pk::Year},      {"TYE", "TDRC", &pk::Year},
    {"TCO", "TCON", &pk::Genre},       {"TCM", "TCOM", &pk::Composer},  {"TPB", "TPUB", &pk::Publisher},
    {"TT3", "TIT3", &pk::Subtitle},    {"TCR", "TCOP", &pk::Copyright}, {"TRK", "TRCK", &pk::TrackNumber},
};

// Frames with ids not named here or in FrameMap are ignored. Comment and lyrics frames take only
// the text after the description.
void TakeFrame(std::string_view Id, TBytes Body, TPropCollector& c) {
    if (Id == "COMM" || Id == "COM") {
        c.Text(pk::Comment, CommentText(Body));
        return;
    }
    if (Id == "USLT" || Id == "ULT") {
        c.Text(pk::Lyrics, CommentText(Body));
        return;
    }
    for (const auto& m : FrameMap) {
        if (Id != m.V22 && Id != m.V23) continue;
        // Stops after the first row whose id matches, so a frame is never mapped twice.
        for (auto& v : FrameValues(Body)) {
            if (*m.Key == pk::Genre) {
                // "(17)(6)Rock" in ID3v2.3: every reference is a genre of its own.
                std::u16string_view s = v;
                // Peels off "(n)" references one at a time; a doubled opening parenthesis isn't
                // taken as a reference. "(17)(6)Rock" yields the items Rock, Grunge and Rock.
                while (s.size() > 2 && s[0] == u'(' && s[1] != u'(') {
                    auto close = s.find(u')');
                    if (close == std::u16string_view::npos) break;
                    c.ListItem(pk::Genre, GenreName(s.substr(0, close + 1)));
                    s.remove_prefix(close + 1);
                }
                if (!s.empty()) c.ListItem(pk::Genre, GenreName(s));
            } else {
                c.Auto(*m.Key, v);
            }
        }
        return;
    }
}

// The tag is held in memory. Its 10-byte header is "ID3", the major version at 3, the flags at 5,
// and a sync-safe body size at 6..9 that excludes the header.
TExtractStatus ParseId3v2Into(TBytes Tag, const TExtractBudget& Budget, TPropCollector& c) {
    if (!SameBytes(Tag, 0, "ID3") || Tag.size() < 10) return esNotThisFormat;
    const int major = Tag[3];
    const std::uint8_t flags = Tag[5];
    if (major < 2 || major > 4) return esNotThisFormat;
    // The body is clipped to the bytes present. A shorter body is marked damaged but still parsed.
    std::vector<std::uint8_t> body(
        Tag.begin() + 10,
        Tag.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(Tag.size(), 10 + SyncSafe(Tag, 6))));
    TExtractStatus status = body.size() < SyncSafe(Tag, 6) ? esDamaged : esOk;
    // Before 2.4 unsynchronisation covers the whole tag; 2.4 marks it per frame.
    if ((flags & 0x80) && major < 4) body = Unsynchronise(body);
    TBytes b = body;
    std::size_t pos = 0;
    // In 2.3 the four bytes of the extended header's size field are added to its value; in 2.4 the
    // sync-safe size is taken as it stands.
    if ((flags & 0x40) && major >= 3) {
        const std::uint64_t ext = major == 3 ? BE(b, 0, 4) + 4 : SyncSafe(b.size() >= 4 ? b : TBytes(), 0);
        if (b.size() < 4 || ext > b.size()) return esDamaged;
        pos = static_cast<std::size_t>(ext);
    }
    const std::size_t idLen = major == 2 ? 3 : 4, headLen = major == 2 ? 6 : 10;
    for (int n = 0; n < 100000 && pos + headLen <= b.size(); ++n) {
        if ((n & 63) == 0 && Budget.Exhausted()) return Budget.Check();
        // A zero byte where an id should start marks padding, which ends the frames.
        if (b[pos] == 0) break; // padding
        const std::string_view id(reinterpret_cast<const char*>(b.data() + pos), idLen);
        for (char ch : id)
            if (!((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'))) return Worse(status, esDamaged);
        std::uint64_t size;
        std::uint16_t fflags = 0;
        if (major == 2)
            size = BE(b, pos + 3, 3);
        else if (major == 3)
            size = BE(b, pos + 4, 4);
        else
            size = SyncSafe(b, pos + 4);
        if (major >= 3) fflags = static_cast<std::uint16_t>(BE(b, pos + 8, 2));
        pos += headLen;
        // An oversized frame is clipped to what is left and still parsed; pos then reaches the end
        // of the body.
        if (size > b.size() - pos) {
            status = esDamaged;
            size = b.size() - pos;
        }
        TBytes frame = Sub(b, pos, static_cast<std::size_t>(size));
        pos += static_cast<std::size_t>(size);
        bool skip = false;
        std::vector<std::uint8_t> resynced;
        if (major == 3) {
            // In 2.3, flag 0x0020 means one grouping byte precedes the frame data.
            skip = (fflags & 0x00C0) != 0; // compressed or encrypted
            if (fflags & 0x0020) frame = Sub(frame, 1);
        } else if (major == 4) {
            // In 2.4, 0x000C marks compression or encryption. The grouping byte (0x0040) comes
            // before the 4-byte data length (0x0001), so it is removed first.
            skip = (fflags & 0x000C) != 0;
            if (fflags & 0x0040) frame = Sub(frame, 1);
            if (fflags & 0x0001) frame = Sub(frame, 4);
            // In 2.4 the tag-level flag also applies frame by frame. resynced holds the bytes, so
            // frame stays valid until TakeFrame has run.
            if ((fflags & 0x0002) || (flags & 0x80)) {
                resynced = Unsynchronise(frame);
                frame = resynced;
            }
        }
        if (!skip) TakeFrame(id, frame, c);
    }
    return status;
}

// Layout: "TAG", title 3..32, artist 33..62, album 63..92, year 93..96, comment 97..126 and the
// genre byte at 127.
void ParseId3v1Into(TBytes t, TPropCollector& c) {
    if (t.size() != 128 || !SameBytes(t, 0, "TAG")) return;
    // Only what an ID3v2 tag left open: the old tag is shorter and often stale.
    auto fill = [&](const TPropertyKey& Key, std::size_t Off, std::size_t N) {
        if (!c.HasKey(Key)) c.Auto(Key, TrimValue(Latin1OrUtf8(Sub(t, Off, N))));
    };
    fill(pk::Title, 3, 30);
    fill(pk::Artist, 33, 30);
    fill(pk::AlbumTitle, 63, 30);
    fill(pk::Year, 93, 4);
    // ID3v1.1 keeps the track number in the comment's last byte after a zero.
    const bool v11 = t[125] == 0 && t[126] != 0;
    fill(pk::Comment, 97, v11 ? 28 : 30);
    // The track number is the byte at 126, which is nonzero here, so it ranges from 1 to 255.
    if (v11 && !c.HasKey(pk::TrackNumber)) c.Value(pk::TrackNumber, TPropValue::Number(ptUI4, t[126]));
    if (!c.HasKey(pk::Genre)) c.ListItem(pk::Genre, Id3GenreName(t[127]));
}

} // namespace

// A genre byte past the table gives an empty name.
std::u16string meta::Id3GenreName(unsigned N) {
    if (N >= std::size(Genres)) return {};
    return std::u16string(Genres[N], Genres[N] + std::strlen(Genres[N]));
}

TPropResult ParseId3v2(std::span<const std::uint8_t> Tag, const TExtractBudget& Budget) {
    TPropResult r;
    TPropCollector c;
    r.Status = ParseId3v2Into(Tag, Budget, c);
    r.Entries = c.Take();
    return r;
}

// A TAG block whose length isn't 128 yields esOk with no entries.
TPropResult ParseId3v1(std::span<const std::uint8_t> Tag) {
    TPropResult r;
    TPropCollector c;
    ParseId3v1Into(Tag, c);
    if (!c.Size() && !SameBytes(Tag, 0, "TAG")) r.Status = esNotThisFormat;
    r.Entries = c.Take();
    return r;
}

// The ID3v2 tag is parsed first, so ID3v1 only fills keys it left empty. The status of the tail
// read is not used.
TPropResult ReadMp3MetaData(TByteSource& Src, const TExtractBudget& Budget) {
    TPropResult r;
    TPropCollector c;
    std::uint8_t h[10];
    const std::uint64_t size = Src.Size();
    if (Src.ReadAt(0, h, 10) == 10 && SameBytes(h, 0, "ID3")) {
        std::vector<std::uint8_t> tag;
        // Reads the header plus the sync-safe body size: size bytes 00 00 02 01 give 257, so 267
        // bytes are read.
        r.Status = ReadRegion(Src, 0, 10 + std::uint64_t{SyncSafe(h, 6)}, Budget, tag);
        if (r.Status != esTooLarge) r.Status = Worse(r.Status, ParseId3v2Into(tag, Budget, c));
    }
    // ID3v1 is still read after an esTooLarge ID3v2 tag; only a stopped or timed-out budget skips
    // it.
    if (size >= 128 && r.Status != esStopped && r.Status != esTimeLimit) {
        std::vector<std::uint8_t> tail;
        ReadRegion(Src, size - 128, 128, Budget, tail);
        ParseId3v1Into(tail, c);
    }
    r.Entries = c.Take();
    return r;
}

} // namespace kw
