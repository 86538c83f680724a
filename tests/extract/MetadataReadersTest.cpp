// The metadata readers over files built byte by byte: what each format yields (names and value
// texts as the property store shows them), and that damaged, truncated and absurd input returns
// without reading outside the file.
#include <gtest/gtest.h>

#include "MetadataTestWriter.h"
#include "core/CaseFolding.h"
#include "extract/metadata/MetaDataReaders.h"
#include "extract/metadata/MetaDataSearch.h"
#include "extract/metadata/PropertyNames.h"

#include <span>

using namespace kw;
using namespace kw::test::md;

namespace {

// "Name=Value" lines of what the reader for Ext gives for the file bytes, file times in UTC.
bool UtcParts(std::int64_t FileTime, TDateTimeParts& Out) {
    return FileTimeToParts(FileTime, Out);
}

// One read as the tests compare it: the named properties as text lines, in the order
// NameProperties returns them, and the reader's status.
struct TRead {
    std::vector<std::string> Lines;
    TExtractStatus Status;
};
// Property names come from the table that BuildPropertyNames fills, so it runs before every read.
// The default budget has no limits.
TRead Read(const std::string& File, std::u16string_view Ext,
           const TExtractBudget& Budget = TExtractBudget::Unlimited()) {
    BuildPropertyNames();
    // A copy of its own, so that AddressSanitizer sees any read past the file's end.
    std::vector<std::uint8_t> copy(File.begin(), File.end());
    // The reader sees the bytes only through this source over the private copy.
    TMemorySource src(copy);
    auto r = ReadFileMetaData(src, Ext, Budget);
    // The status is kept even when no entries come back, since several tests check it beside an
    // empty list.
    TRead out{{}, r.Status};
    // Each entry becomes "Name=Value" in UTF-8. As the expected lines show, keys without a name
    // print as braced GUID text, a slash and the property id in decimal.
    for (const auto& e : NameProperties(r.Entries, UtcParts))
        out.Lines.push_back(Utf16ToUtf8(e.key) + "=" + Utf16ToUtf8(e.value));
    return out;
}

using TLines = std::vector<std::string>;

// One reader test: the extension that selects the reader, the file bytes, and the exact lines in
// order.
struct TReaderCase {
    const char* Label;
    std::u16string Ext;
    std::string File;
    TLines Expected;
};

// These well-formed cases are shared by the exact-output test, the truncation and corruption test,
// and the stop test.
std::vector<TReaderCase> ReaderCases() {
    // IFD0 tags go in the first list, the date and serial in the second. Tags without a name print
    // by number in decimal: orientation 0x0112 as /274 and the date 0x9003 as /36867, with the
    // date's colons turned to dashes. The one description 0x010E fills both Title and Subject.
    const std::string camera =
        Tiff({Ascii(0x010F, "Canon"), Ascii(0x0110, "Canon EOS 80D"), Short(0x0112, 6),
              Ascii(0x013B, "Ann Lee"), Ascii(0x8298, "(c) Ann Lee"), Ascii(0x010E, "Harbour at dawn")},
             {Ascii(0x9003, "2023:11:28 14:05:00"), Ascii(0xA431, "SN123")});
    // The XP title beats the plain description for Title only, while Subject keeps "plain". The XP
    // keywords "sea; boats" split into a list of two.
    const std::string xp = Tiff({Ascii(0x010E, "plain"), TTiffTag{0x9C9B, 1, Wide("Caf\xE9 title")},
                                 TTiffTag{0x9C9E, 1, Wide("sea; boats")}});
    // The genre "(17)(13)" comes out as the names Rock and Pop. The comment uses encoding 1 with
    // byte-order marks and an empty description before its two-line text. The lyrics use encoding
    // 0 with an empty description.
    const std::string id3v23 =
        Id3Tag(3, Id3Frame(3, "TIT2", Id3Text("Song One")) + Id3Frame(3, "TPE1", Id3Utf16("Band")) +
                      Id3Frame(3, "TALB", Id3Text("Album")) + Id3Frame(3, "TYER", Id3Text("1999")) +
                      Id3Frame(3, "TCON", Id3Text("(17)(13)")) +
                      Id3Frame(3, "COMM",
                               "\x01"
                               "eng"
                               "\xFF\xFE" +
                                   LE16(0) + "\xFF\xFE" + Wide("Line one\nline two", false)) +
                      Id3Frame(3, "USLT",
                               std::string("\x00"
                                           "eng"
                                           "\x00",
                                           5) +
                                   "la la") +
                      Id3Frame(3, "TPUB", Id3Text("Label Co")) + Id3Frame(3, "TCOM", Id3Text("Composer X")) +
                      Id3Frame(3, "TPE2", Id3Text("Various")));
    // Whole vectors are compared, so line order is part of each expectation. For the camera case
    // that order differs from the order of the tags in the bytes.
    return {
        {"jpeg exif",
         u"jpg",
         Jpeg(camera),
         {"Title=Harbour at dawn", "Subject=Harbour at dawn", "Author=[\"Ann Lee\"]", "Copyright=(c) Ann Lee",
          "Camera Manufacturer=Canon", "Camera Model=Canon EOS 80D", "Camera Serial=SN123",
          "{14B81DA1-0135-4D31-96D9-6CBFC9671A99}/274=6",
          "{14B81DA1-0135-4D31-96D9-6CBFC9671A99}/36867=2023-11-28 14:05:00"}},
        {"jpeg XP tags win over the plain ones",
         u"jpeg",
         Jpeg(xp),
         {"Title=Caf\xC3\xA9 title", "Subject=plain", "Keywords=[\"sea\",\"boats\"]"}},
        {"jpeg big-endian tiff",
         u"jpg",
         Jpeg(std::string("MM\0*\0\0\0\x08\0\x01\x01\x10\0\x02\0\0\0\x04"
                          "D5\0\0\0\0\0\0",
                          26)),
         {"Camera Model=D5"}},
        {"webp exif chunk",
         u"webp",
         WebP(camera),
         {"Title=Harbour at dawn", "Subject=Harbour at dawn", "Author=[\"Ann Lee\"]", "Copyright=(c) Ann Lee",
          "Camera Manufacturer=Canon", "Camera Model=Canon EOS 80D", "Camera Serial=SN123",
          "{14B81DA1-0135-4D31-96D9-6CBFC9671A99}/274=6",
          "{14B81DA1-0135-4D31-96D9-6CBFC9671A99}/36867=2023-11-28 14:05:00"}},
        {"mp3 id3v2.3 with v1 behind it",
         u"mp3",
         id3v23 + Mp3Frames() + Id3v1("V1 title", "V1 artist", "", "", "", 0),
         {"Title=Song One", "Artist=[\"Band\"]", "Album Title=Album", "Year=1999", "Genre=[\"Rock\",\"Pop\"]",
          "Comment=Line one\nline two", "Lyrics=la la", "Publisher=Label Co", "Composer=[\"Composer X\"]",
          "Album Artist=Various"}},
        {"mp3 id3v2.2",
         u"mp3",
         Id3Tag(2, Id3Frame(2, "TT2", Id3Text("Old Song")) + Id3Frame(2, "TP1", Id3Text("Old Band"))) +
             Mp3Frames(),
         {"Title=Old Song", "Artist=[\"Old Band\"]"}},
        {"mp3 id3v2.4 list and utf-8",
         u"mp3",
         Id3Tag(4, Id3Frame(4, "TPE1",
                            std::string("\x03"
                                        "A\0B\xC3\xA9",
                                        6)) +
                       Id3Frame(4, "TDRC", Id3Text("2021-05-01"))) +
             Mp3Frames(),
         {"Artist=[\"A\",\"B\xC3\xA9\"]", "Year=2021"}},
        {"mp3 id3v2.3 unsynchronised",
         u"mp3",
         [] {
             // The title begins with the character U+00FF. The expected line shows it back intact
             // after the tag's unsynchronisation is undone.
             const std::string frames = Id3Frame(3, "TIT2", "\x01\xFF\xFE" + Wide("\xFFnsync", false));
             // Eight zero bytes of padding follow the encoded frames inside the tag.
             const std::string body = Unsync(frames) + std::string(8, '\0');
             // The header is written by hand: version 3, revision 0, flag byte 0x80 (the ID3v2
             // unsynchronisation flag), then the body size in syncsafe form.
             return "ID3\x03" + std::string(1, '\0') + "\x80" +
                    SyncSafe(static_cast<std::uint32_t>(body.size())) + body;
         }() +
             Mp3Frames(),
         {"Title=\xC3\xBFnsync"}},
        {"mp3 id3v1.1 only",
         u"mp3",
         Mp3Frames() + Id3v1("Tune", "Player", "Disc", "1987", "Note" + std::string(25, '\0') + "\x07", 8),
         {"Title=Tune", "Artist=[\"Player\"]", "Album Title=Disc", "Year=1987", "Comment=Note",
          "{56A3372E-CE9C-11D2-9F0E-006097C686F6}/7=7", "Genre=[\"Jazz\"]"}},
        {"flac vorbis comments",
         u"flac",
         Flac({"TITLE=Flac Song", "ARTIST=One", "artist=Two", "DATE=2004-02-03", "GENRE=Ambient",
               "LYRICS=words"}),
         {"Title=Flac Song", "Artist=[\"One\",\"Two\"]", "Year=2004", "Genre=[\"Ambient\"]", "Lyrics=words"}},
        {"wav info after data",
         u"wav",
         RiffInfo("WAVE",
                  {{"INAM", "Wave Title"}, {"IART", "Singer"}, {"ICMT", "a comment"}, {"ICRD", "2010"}}),
         {"Title=Wave Title", "Artist=[\"Singer\"]", "Comment=a comment", "Year=2010"}},
        {"avi info",
         u"avi",
         RiffInfo("AVI ", {{"INAM", "Movie"}, {"ICOP", "Studio"}, {"IGNR", "Drama"}}, true),
         {"Title=Movie", "Copyright=Studio", "Genre=[\"Drama\"]"}},
        {"mp4 moov before mdat",
         u"mp4",
         Mp4(Mp4Text("\xA9nam", "Clip") +
             Mp4Text("\xA9"
                     "ART",
                     "Maker") +
             Mp4Text("\xA9"
                     "day",
                     "2015-01-01T00:00:00Z") +
             Box("gnre", Box("data", BE32(0) + BE32(0) + BE16(9))) +
             Mp4Text("\xA9"
                     "cmt",
                     "mp4 comment")),
         {"Title=Clip", "Artist=[\"Maker\"]", "Year=2015", "Genre=[\"Jazz\"]", "Comment=mp4 comment"}},
        {"mp4 moov after mdat",
         u"mp4",
         Mp4(Mp4Text("\xA9nam", "Late Clip") + Mp4Text("\xA9lyr", "sung"), true),
         {"Title=Late Clip", "Lyrics=sung"}},
        {"mkv tags before clusters",
         u"mkv",
         Matroska("matroska", "Segment Title",
                  MkvSimpleTag("ARTIST", "Director One") + MkvSimpleTag("COMMENT", "nice")),
         {"Artist=[\"Director One\"]", "Comment=nice", "Title=Segment Title"}},
        {"webm tags through the seek head",
         u"webm",
         Matroska("webm", "Web Title", MkvSimpleTag("TITLE", "Tag Title") + MkvSimpleTag("GENRE", "Talk"),
                  true),
         {"Title=Tag Title", "Genre=[\"Talk\"]"}},
        {"wmv content and extended descriptions",
         u"wmv",
         Asf("Wmv Title", "Wmv Author", "Wmv Copyright", "Wmv Description",
             {{"WM/AlbumTitle", "Wmv Album"},
              {"WM/Genre", "News"},
              {"WM/Year", "2008"},
              {"Unknown/Name", "x"}}),
         {"Title=Wmv Title", "Author=[\"Wmv Author\"]", "Copyright=Wmv Copyright", "Comment=Wmv Description",
          "Album Title=Wmv Album", "Genre=[\"News\"]", "Year=2008"}},
        {"doc summary information",
         u"doc",
         Doc({{2, 30, "Report"},
              {4, 30, "Kim; Lou"},
              {5, 30, "budget"},
              {14, 3, LE32(12)},
              {12, 64, LE64(133456539000000000)}},
             {{15, 30,
               "Acme \xC4"
               "G"}}),
         {"Title=Report", "Author=[\"Kim\",\"Lou\"]", "Keywords=[\"budget\"]",
          "{F29F85E0-4FF9-1068-AB91-08002B27B3D9}/14=12",
          "{F29F85E0-4FF9-1068-AB91-08002B27B3D9}/12=2023-11-28 14:05:00", "Company=Acme \xC3\x84G"}},
    };
}

// Every well-formed case must read with esOk and give exactly its expected lines.
TEST(MetadataReaders, EachFormatGivesTheStoreNamesAndTexts) {
    for (const auto& c : ReaderCases()) {
        SCOPED_TRACE(c.Label);
        const auto r = Read(c.File, c.Ext);
        EXPECT_EQ(r.Status, esOk);
        EXPECT_EQ(r.Lines, c.Expected);
    }
}

// A known format that carries no tags gives esOk. Bytes of another format, an empty file, or a doc
// that is no compound file give esNotThisFormat. In every case the lines are empty.
TEST(MetadataReaders, FilesWithoutTagsOrOfAnotherFormatGiveNothing) {
    const struct {
        const char* Label;
        std::u16string Ext;
        std::string File;
        TExtractStatus Status;
    } cases[] = {
        {"jpeg without exif", u"jpg", "\xFF\xD8\xFF\xDA" + BE16(2) + "\xFF\xD9", esOk},
        {"png named jpg", u"jpg", "\x89PNG\r\n\x1A\n", esNotThisFormat},
        {"mp3 without tags", u"mp3", Mp3Frames(), esOk},
        {"text named flac", u"flac", "hello", esNotThisFormat},
        {"empty mp4", u"mp4", "", esNotThisFormat},
        {"png", u"png", "\x89PNG\r\n\x1A\n", esNotThisFormat},
        {"doc that is no compound file", u"doc", std::string(600, 'x'), esNotThisFormat},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        const auto r = Read(c.File, c.Ext);
        EXPECT_EQ(r.Status, c.Status);
        EXPECT_TRUE(r.Lines.empty());
    }
}

// Every prefix of every fixture, and each fixture with each of its bytes turned to 0xFF: the
// reader must return (partial properties at most) without reading outside the bytes.
TEST(MetadataReaders, TruncatedAndCorruptedFilesReturn) {
    // No result is checked here. A fault shows as a crash or as an AddressSanitizer report on the
    // private copy that Read makes.
    for (const auto& c : ReaderCases()) {
        SCOPED_TRACE(c.Label);
        // Prefixes run from length zero up to one byte short of the whole file.
        for (std::size_t n = 0; n < c.File.size(); ++n)
            Read(c.File.substr(0, n), c.Ext);
        for (std::size_t i = 0; i < c.File.size(); ++i) {
            // A fresh copy is made each round, so only byte i differs from the fixture. It is
            // tried as 0xFF and then as 0x00.
            std::string f = c.File;
            f[i] = '\xFF';
            Read(f, c.Ext);
            f[i] = '\x00';
            Read(f, c.Ext);
        }
    }
}

TEST(MetadataReaders, AbsurdSizesAreRefusedNotRead) {
    TStopToken stop;
    TSearchLimits limits;
    // With a 4096-byte document limit, each file below claims a structure far larger than both the
    // limit and its own roughly 8000 bytes.
    limits.MaxSizeDoc = 4096;
    const TExtractBudget small(stop, limits, SteadyClock(), SteadyClock().TickCount());
    // The ID3 size bytes 7F 7F 7F 7F are syncsafe, seven bits each, so they claim 2^28 - 1 bytes.
    // The FLAC header byte 0x84 sets the last-block bit with block type 4, followed by a 24-bit
    // length of 0xFFFFFF.
    const struct {
        const char* Label;
        std::u16string Ext;
        std::string File;
    } cases[] = {
        // An ID3v2 tag that claims 256 MB and a FLAC comment block that claims 16 MB.
        {"id3 size", u"mp3", "ID3\x03" + std::string(2, '\0') + "\x7F\x7F\x7F\x7F" + std::string(8000, 'A')},
        {"flac block", u"flac", "fLaC" + std::string("\x84\xFF\xFF\xFF") + std::string(8000, 'B')},
        {"mp4 moov", u"mp4",
         BE32(16) + "ftypisom" + BE32(0) + BE32(0x7FFFFFF0) + "moov" + std::string(8000, 'C')},
        {"asf header", u"asf", Guid(AsfHeaderGuid) + LE64(~0ull) + std::string(8000, 'D')},
        {"wmv header", u"wmv", Guid(AsfHeaderGuid) + LE64(1ull << 40) + std::string(8000, 'D')},
        {"riff info", u"wav",
         "RIFF" + LE32(0xFFFFFFF0) + "WAVELIST" + LE32(0xFFFFFF00) + "INFO" + std::string(8000, 'E')},
        {"mkv info", u"mkv",
         Ebml(0x1A45DFA3, "") + EbmlId(0x18538067) + "\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFE" + EbmlId(0x1549A966) +
             "\x08\x00\x00\x00\x10\x00\x00\x00" + std::string(8000, 'F')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        const auto r = Read(c.File, c.Ext, small);
        EXPECT_TRUE(r.Lines.empty());
        // For the asf case only the absence of lines is required, and any status passes.
        if (c.Ext != u"asf") {
            EXPECT_TRUE(r.Status == esTooLarge || r.Status == esDamaged) << ExtractStatusName(r.Status);
        }
    }
    // A document is read whole, so one above the limit is not read at all.
    limits.MaxSizeDoc = 1024;
    // This budget shares the stop token and steady clock with the first one; only MaxSizeDoc
    // differs.
    const TExtractBudget tiny(stop, limits, SteadyClock(), SteadyClock().TickCount());
    const auto doc = Doc({{2, 30, "Report"}});
    // This guards the premise: if the built document were not over 1024 bytes, esTooLarge would
    // prove nothing.
    ASSERT_GT(doc.size(), 1024u);
    EXPECT_EQ(Read(doc, u"doc", tiny).Status, esTooLarge);
}

TEST(MetadataReaders, LoopingAndSelfReferringStructuresEnd) {
    // A JPEG of nothing but fill bytes and empty segments, FLAC blocks of length zero that never
    // say "last", an MP4 whose boxes claim eight bytes each, an IFD that points at itself.
    const std::string cases[][2] = {
        {"jpg", "\xFF\xD8" + std::string(20000, '\xFF')},
        {"flac", "fLaC" +
                     [] {
                         std::string s;
                         // Each header is byte 0x01 followed by a zero length: a padding block of
                         // type 1 with its last-block bit clear, repeated 3000 times, so no block
                         // ever ends the list.
                         for (int i = 0; i < 3000; ++i)
                             s += std::string("\x01\x00\x00\x00", 4);
                         return s;
                     }()},
        {"mp4", BE32(16) + "ftypisom" + BE32(0) +
                    [] {
                        std::string s;
                        for (int i = 0; i < 3000; ++i)
                            s += BE32(8) + "free";
                        return s;
                    }()},
        {"jpg", Jpeg(std::string("II*\0\x08\0\0\0\x01\0\x69\x87\x04\0\x01\0\0\0\x08\0\0\0", 22))},
    };
    // Each row is an extension and its bytes, and only an empty result is required. The last JPEG
    // holds a little-endian TIFF whose IFD at offset 8 has one entry, tag 0x8769 of type 4, whose
    // value 8 is that same IFD.
    for (const auto& c : cases) {
        const auto ext = std::u16string(c[0].begin(), c[0].end());
        const auto r = Read(c[1], ext);
        EXPECT_TRUE(r.Lines.empty()) << c[0];
    }
}

// Structures that point back at themselves, claim more than the file holds or nest without end:
// each reader must return with what it found before the fault, and never read outside the bytes.
TEST(MetadataReaders, HostileStructuresEndWithWhatWasFoundBefore) {
    // Builds one 12-byte little-endian IFD entry: tag, type, count, then four bytes of inline
    // value or offset.
    auto ifdEntry = [](std::uint16_t Tag, std::uint16_t Type, std::uint32_t Count, const std::string& Value) {
        return LE16(Tag) + LE16(Type) + LE32(Count) + Value;
    };
    // Tag 0x0110, type 2, count 3, with "D5\0" held inline in the four value bytes. It is the
    // sound entry whose line most EXIF cases below expect to survive.
    const std::string model = ifdEntry(0x0110, 2, 3, std::string("D5\0\0", 4));
    // Simple tags inside simple tags, far deeper than any tagger writes.
    std::string deepTag;
    // With i counting down, L0 ends up outermost and L199 innermost. The expected list holds L8
    // down to L0 only, so nine levels are read, with inner values listed before outer ones.
    for (int i = 199; i >= 0; --i)
        deepTag = Ebml(0x67C8, Ebml(0x45A3, "ARTIST") + Ebml(0x4487, "L" + std::to_string(i)) + deepTag);
    // A compound file with a 600-byte WordDocument stream of zeros and the given bytes as its
    // summary property set stream.
    auto docWith = [](const std::string& Summary) {
        return kw::test::BuildCfb(
                   {{"WordDocument", std::string(600, '\0')}, {"\x05SummaryInformation", Summary}})
            .Bytes;
    };
    // A valid file-type box with brand isom, placed first in each hand-built MP4 case.
    const std::string ftyp = Box("ftyp", "isom" + BE32(512));
    // Each case pairs the lines found before the fault with a status. esOk is expected for the
    // self-pointing IFD, the sizes of zero that run to the end of their parent, and the deep
    // Matroska nesting. For the overflowing EXIF entry, type 12 takes eight bytes per value, so
    // 0x20000001 values wrap in 32 bits to a size of just 8.
    const struct {
        const char* Label;
        std::u16string Ext;
        std::string File;
        TLines Expected;
        TExtractStatus Status;
    } cases[] = {
        // EXIF: the sub-IFD pointer and the next-IFD link both lead back to IFD0.
        {"exif sub-IFD pointing at its own IFD",
         u"jpg",
         Jpeg("II*" + std::string(1, '\0') + LE32(8) + LE16(2) + model + ifdEntry(0x8769, 4, 1, LE32(8)) +
              LE32(8)),
         {"Camera Model=D5"},
         esOk},
        {"exif IFD0 beyond the block",
         u"jpg",
         Jpeg("II*" + std::string(1, '\0') + LE32(0xFFFFFFF0)),
         {},
         esDamaged},
        {"exif entry count beyond the block",
         u"jpg",
         Jpeg("II*" + std::string(1, '\0') + LE32(8) + LE16(0xFFFF) + model),
         {"Camera Model=D5"},
         esDamaged},
        // A count whose size in bytes wraps, then an entry that is sound.
        {"exif value count times unit overflowing",
         u"jpg",
         Jpeg("II*" + std::string(1, '\0') + LE32(8) + LE16(2) + ifdEntry(0x010F, 12, 0x20000001, LE32(8)) +
              model + LE32(0)),
         {"Camera Model=D5"},
         esDamaged},
        // MP4: sizes of zero, below the header, and beyond the file, at the top and inside the tags.
        {"mp4 top-level box of size zero runs to the end",
         u"mp4",
         ftyp + BE32(0) + "free" + BE32(8) + "moov",
         {},
         esOk},
        {"mp4 top-level box smaller than its header",
         u"mp4",
         ftyp + BE32(4) + "free" + std::string(64, '\0'),
         {},
         esDamaged},
        {"mp4 64-bit size smaller than its header",
         u"mp4",
         ftyp + BE32(1) + "free" + BE32(0) + BE32(8) + std::string(64, '\0'),
         {},
         esDamaged},
        {"mp4 64-bit size cut off at the end of the file",
         u"mp4",
         ftyp + BE32(1) + "moov" + BE32(0),
         {},
         esDamaged},
        {"mp4 movie box larger than the file",
         u"mp4",
         ftyp + BE32(1) + "moov" + BE32(0x7FFFFFFF) + BE32(0) + Box("udta", ""),
         {},
         esDamaged},
        {"mp4 data box smaller than its header",
         u"mp4",
         Mp4(Box("\xA9nam", BE32(3) + "data" + BE32(1) + BE32(0) + "lost") + Mp4Text("\xA9"
                                                                                     "ART",
                                                                                     "Maker")),
         {"Artist=[\"Maker\"]"},
         esDamaged},
        {"mp4 item larger than its list",
         u"mp4",
         Mp4(Mp4Text("\xA9nam", "Clip") + BE32(0x7FFFFFFF) + "\xA9" + "ART" + std::string(16, '\0')),
         {"Title=Clip"},
         esDamaged},
        {"mp4 data box of size zero takes the rest of its item",
         u"mp4",
         Mp4(Box("\xA9nam", BE32(0) + "data" + BE32(1) + BE32(0) + "Whole")),
         {"Title=Whole"},
         esOk},
        // Matroska: nesting stops at a fixed depth, the outer levels still count.
        {"mkv simple tags nested 200 deep",
         u"mkv",
         Matroska("matroska", "T", deepTag),
         {"Artist=[\"L8\",\"L7\",\"L6\",\"L5\",\"L4\",\"L3\",\"L2\",\"L1\",\"L0\"]", "Title=T"},
         esOk},
        // RIFF and ID3: a chunk or frame that claims more than its parent holds.
        {"riff info chunk larger than its list keeps the bytes there are",
         u"wav",
         Riff("WAVE", RiffChunk("LIST", "INFO" + RiffChunk("INAM", std::string("Kept\0", 5)) + "IART" +
                                            LE32(0xFFFFFFF0) + "gone")),
         {"Title=Kept", "Artist=[\"gone\"]"},
         esDamaged},
        {"id3 frame larger than its tag",
         u"mp3",
         Id3Tag(3, Id3Frame(3, "TIT2", Id3Text("Song")) + "TPE1" + BE32(0x7FFFFFFF) + BE16(0) + "x") +
             Mp3Frames(),
         {"Title=Song"},
         esDamaged},
        // OLE property sets: a section larger than its stream, absurd counts and string lengths.
        {"doc section larger than its stream",
         u"doc",
         docWith(LE16(0xFFFE) + LE16(0) + LE32(0x00020006) + std::string(16, '\0') + LE32(1) + SummaryFmtId +
                 LE32(48) + LE32(0x7FFFFFFF) + LE32(1) + LE32(2) + LE32(16)),
         {},
         esDamaged},
        {"doc section offset beyond its stream",
         u"doc",
         docWith(LE16(0xFFFE) + LE16(0) + LE32(0x00020006) + std::string(16, '\0') + LE32(4) + SummaryFmtId +
                 LE32(0xFFFFFFF0)),
         {},
         esDamaged},
        {"doc wide string longer than its section",
         u"doc",
         docWith(PropertySet(SummaryFmtId, {{2, 31, LE32(0x7FFFFFFF) + "ab"}, {4, 30, "Kim"}})),
         {"Author=[\"Kim\"]"},
         esDamaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        const auto r = Read(c.File, c.Ext);
        // Lines and status must both match, and a failing status is printed by its name.
        EXPECT_EQ(r.Lines, c.Expected);
        EXPECT_EQ(r.Status, c.Status) << ExtractStatusName(r.Status);
    }
}

TEST(MetadataReaders, StopEndsAReaderWithItsReason) {
    TStopToken stop;
    // The stop is requested before any read, so every well-formed case must end with esStopped
    // whatever its format.
    stop.Request(scUser);
    // Default limits apart from the stop, so esStopped can only come from the token.
    const TExtractBudget stopped(stop, TSearchLimits{}, SteadyClock(), SteadyClock().TickCount());
    for (const auto& c : ReaderCases()) {
        SCOPED_TRACE(c.Label);
        EXPECT_EQ(Read(c.File, c.Ext, stopped).Status, esStopped);
    }
}

TEST(MetadataValueText, EveryVariantTypeHasItsText) {
    // A file time of -5, marked local, which the table expects to print as 1899-12-30 00:00:00.
    TPropValue bad = TPropValue::Number(ptFileTime, -5);
    bad.LocalTime = true;
    TPropValue date = TPropValue::Number(ptFileTime, PartsToFileTime({2023, 11, 28, 14, 5, 0}));
    // Marked local, so it prints exactly as built from its parts.
    date.LocalTime = true;
    TPropValue real;
    // A ptR8 value of 2.5, set field by field.
    real.Type = ptR8;
    real.Real = 2.5;
    const struct {
        const char* Label;
        TPropValue Value;
        std::u16string Text;
    } cases[] = {
        {"empty", TPropValue{}, u""},
        {"int32", TPropValue::Number(ptI4, -42), u"-42"},
        {"double", real, u"2.5"},
        {"bstr",
         [] {
             // A text value retyped as ptBstr must print the same as a wide string.
             auto v = TPropValue::Text(u"b");
             v.Type = ptBstr;
             return v;
         }(),
         u"b"},
        {"wide string", TPropValue::Text(u"Canon EOS 80D"), u"Canon EOS 80D"},
        {"true", TPropValue::Number(ptBool, -1), u"True"},
        {"false", TPropValue::Number(ptBool, 0), u"False"},
        {"uint8", TPropValue::Number(ptUI1, 255), u"255"},
        {"uint16", TPropValue::Number(ptUI2, 65535), u"65535"},
        {"uint32", TPropValue::Number(ptUI4, 4000000000), u"4000000000"},
        {"uint64 taken as signed", TPropValue::Number(ptUI8, -1), u"-1"},
        {"signed 64-bit is unsupported", TPropValue::Number(ptI8, 7), u"UNSUPPORTED_TYPE(20)"},
        {"file time", date, u"2023-11-28 14:05:00"},
        {"file time that cannot be converted", bad, u"1899-12-30 00:00:00"},
        {"string list", TPropValue::List({u"a", u"b c"}), u"[\"a\",\"b c\"]"},
        {"empty list", TPropValue::List({}), u"[]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        EXPECT_EQ(PropValueToText(c.Value), c.Text);
    }
    // A UTC file time goes through the given local-time conversion.
    auto plusOneHour = [](std::int64_t ft, TDateTimeParts& p) {
        // File times count 100-nanosecond ticks, so 36000000000 is 3600 seconds. Through this
        // converter, 13:05 UTC prints as 14:05.
        return FileTimeToParts(ft + 36000000000LL, p);
    };
    EXPECT_EQ(PropValueToText(TPropValue::Number(ptFileTime, PartsToFileTime({2023, 11, 28, 13, 5, 0})),
                              plusOneHour),
              u"2023-11-28 14:05:00");
}

TEST(MetadataValueText, NamesOfKnownAndUnknownKeys) {
    BuildPropertyNames();
    BuildPropertyNames(); // a second call changes nothing
    // A named key prints its name. pk::DateTaken has none, so it prints as braced GUID text, a
    // slash and its decimal property id.
    EXPECT_EQ(PropertyName(pk::CameraModel), u"Camera Model");
    // ParsePropertyKey takes a GUID without braces plus a property id; this pair names Publisher.
    EXPECT_EQ(PropertyName(*ParsePropertyKey("64440492-4C8B-11D1-8B70-080036B11A03", 30)), u"Publisher");
    EXPECT_EQ(PropertyName(pk::DateTaken), u"{14B81DA1-0135-4D31-96D9-6CBFC9671A99}/36867");
    // Lowercase hex is accepted, and GuidText writes the GUID back in upper case inside braces.
    EXPECT_EQ(GuidText(*ParsePropertyKey("f29f85e0-4ff9-1068-ab91-08002b27b3d9", 2)),
              u"{F29F85E0-4FF9-1068-AB91-08002B27B3D9}");
    // A GUID one hex digit short, and one with x where a dash belongs, are both refused.
    EXPECT_FALSE(ParsePropertyKey("F29F85E0-4FF9-1068-AB91-08002B27B3D", 2));
    EXPECT_FALSE(ParsePropertyKey("F29F85E0x4FF9-1068-AB91-08002B27B3D9", 2));
}

} // namespace
