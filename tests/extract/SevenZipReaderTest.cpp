// 7z listings: the archives 7-Zip made (tools/make_7z_fixtures.sh) with a packed, a plain and an
// encrypted header; their damaged and cut-off forms; and small hand-built headers for what 7-Zip
// never writes (LZMA2-packed headers, absurd counts).
#include <gtest/gtest.h>

#include <zlib.h>

#include "ExtractTestSupport.h"
#include "extract/ByteSource.h"
#include "extract/sevenzip/SevenZipReader.h"

using namespace kw;
using namespace kw::test;

namespace {

using TNames = std::vector<std::u16string>;

// What 7zz lists for every fixture, "/" shown as "\" and folders marked.
const TNames FixtureNames = {u"docs\\",
                             u"docs\\sub\\",
                             u"emptydir\\",
                             u"docs\\empty.txt",
                             u"docs\\report.txt",
                             u"docs\\sub\\notes.txt",
                             u"docs\\\u0141\u00D3D\u0179.txt"};

TExtractNames List(const std::string& Bytes7z, const TExtractBudget& Budget = TExtractBudget::NoLimits()) {
    TMemorySource src(Bytes(Bytes7z));
    return SevenZipNames(src, Budget);
}

void PutLE(std::string& S, size_t At, std::uint64_t V, unsigned N) {
    for (unsigned i = 0; i < N; ++i)
        S[At + i] = static_cast<char>((V >> (8 * i)) & 0xFF);
}

std::uint32_t Crc(const std::string& S) {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(S.data()), static_cast<uInt>(S.size())));
}

// An archive around a header: signature header with correct CRCs, Packed data, then Header.
std::string Archive(const std::string& Header, const std::string& Packed = {}) {
    std::string s("7z\xBC\xAF\x27\x1C\x00\x04", 8);
    s.append(24, '\0');
    PutLE(s, 12, Packed.size(), 8);
    PutLE(s, 20, Header.size(), 8);
    PutLE(s, 28, Crc(Header), 4);
    PutLE(s, 8, Crc(s.substr(12, 20)), 4);
    return s + Packed + Header;
}

// A plain header holding only names (UTF-16LE of ASCII text), with Files as the file count.
std::string NamesHeader(const std::vector<std::string>& Names, unsigned char Files) {
    std::string names(1, '\0'); // not external
    for (const auto& n : Names) {
        for (char c : n)
            names += std::string{c, '\0'};
        names += std::string(2, '\0');
    }
    std::string h = "\x01\x05";
    h += static_cast<char>(Files);
    h += '\x11';
    h += static_cast<char>(names.size()); // small enough for one byte in the tests
    h += names;
    h += std::string("\x00\x00", 2); // end of files information, end of header
    return h;
}

// A packed header whose one folder uses the given coder (method and properties). UnpackSize is
// the number as the header writes it.
std::string EncodedHeader(const std::string& Coder, unsigned char PackSize, const std::string& UnpackSize) {
    std::string h = "\x17";
    h += std::string("\x06\x00\x01\x09", 4) + static_cast<char>(PackSize) + std::string(1, '\0');
    h += std::string("\x07\x0B\x01\x00\x01", 5) + Coder;
    h += '\x0C';
    h += UnpackSize;
    h += std::string(2, '\0'); // end of unpack information, end of streams information
    return h;
}

std::string OneByte(unsigned char B) {
    return std::string(1, static_cast<char>(B));
}

} // namespace

TEST(SevenZipReader, ListsWhat7ZipWrote) {
    const struct {
        const char* File;
        TExtractStatus Status;
        TNames Names;
    } cases[] = {
        {"sevenzip_packed.7z", esOk, FixtureNames}, {"sevenzip_plain.7z", esOk, FixtureNames},
        {"sevenzip_encrypted.7z", esEncrypted, {}}, {"not_a_rar.rar", esNotThisFormat, {}},
        {"missing.7z", esUnreadable, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const TExtractNames r =
            SevenZipEntryNames(FixturePath(c.File).u16string(), TExtractBudget::NoLimits());
        EXPECT_EQ(r.Status, c.Status) << ExtractStatusName(r.Status);
        EXPECT_EQ(r.Names, c.Names);
    }
}

TEST(SevenZipReader, DamagedAndCutOffArchivesEndWithTheirReason) {
    const std::string packed = ReadFile(FixturePath("sevenzip_packed.7z"));
    const std::string plain = ReadFile(FixturePath("sevenzip_plain.7z"));
    auto flip = [](std::string s, size_t at) {
        s[at] = static_cast<char>(s[at] ^ 0x55);
        return s;
    };
    const struct {
        const char* Label;
        std::string Bytes;
        TExtractStatus Status;
        bool Prefix; // what is listed is the start of the true listing
    } cases[] = {
        {"start header CRC wrong", flip(packed, 8), esDamaged, true},
        {"start header changed after its CRC", flip(packed, 13), esDamaged, true},
        {"cut before the header", packed.substr(0, packed.size() - 40), esDamaged, true},
        {"cut inside the signature header", packed.substr(0, 20), esDamaged, true},
        {"only the signature", packed.substr(0, 6), esDamaged, true},
        {"packed header's bytes damaged", flip(packed, packed.size() - 40), esDamaged, false},
        {"plain header cut in the names", plain.substr(0, plain.size() - 120), esDamaged, true},
        {"plain header's bytes damaged", flip(plain, plain.size() - 2), esDamaged, false},
        {"another format", std::string("PK\x03\x04", 4) + packed, esNotThisFormat, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        const TExtractNames r = List(c.Bytes);
        EXPECT_EQ(r.Status, c.Status) << ExtractStatusName(r.Status);
        ASSERT_LE(r.Names.size(), FixtureNames.size());
        if (c.Prefix) {
            for (size_t i = 0; i < r.Names.size(); ++i)
                EXPECT_EQ(r.Names[i], FixtureNames[i]);
        }
    }
    // Every cut of both archives returns, whatever it holds.
    for (const std::string* a : {&packed, &plain})
        for (size_t n = 0; n < a->size(); ++n)
            EXPECT_NE(List(a->substr(0, n)).Status, esOk) << n;
}

TEST(SevenZipReader, NamesBeforeACutAreKept) {
    // The names property says it is longer than what is left: the whole names are listed.
    std::string h = NamesHeader({"first.txt", "second.txt"}, 2);
    const std::string cut = h.substr(0, h.size() - 10);
    const TExtractNames r = List(Archive(cut));
    EXPECT_EQ(r.Status, esDamaged);
    EXPECT_EQ(r.Names, (TNames{u"first.txt"}));
}

TEST(SevenZipReader, HeadersNotReadHereSayWhy) {
    const std::string lzma2 = std::string("\x21\x21\x01\x10", 4); // LZMA2 with its property byte
    const std::string bcj = std::string("\x04\x03\x03\x01\x03", 5);
    const std::string lzma = std::string("\x23\x03\x01\x01\x05\x5D\x00\x10\x00\x00", 10);
    const std::string lzmaBadProps = std::string("\x23\x03\x01\x01\x05\xFF\x00\x00\x01\x00", 10);
    const std::string aes = std::string("\x24\x06\xF1\x07\x01\x00", 6);
    const std::string huge = "\xFF" + std::string(8, '\xFF');
    const std::string large = std::string("\xE1\x00\x00\x00", 4); // 16 MB from 4 bytes
    const struct {
        const char* Label;
        std::string Bytes;
        TExtractStatus Status;
    } cases[] = {
        {"LZMA2-packed header", Archive(EncodedHeader(lzma2, 4, OneByte(20)), "abcd"), esUnsupported},
        {"filter-packed header", Archive(EncodedHeader(bcj, 4, OneByte(20)), "abcd"), esUnsupported},
        {"encrypted header", Archive(EncodedHeader(aes, 4, OneByte(20)), "abcd"), esEncrypted},
        {"LZMA properties invalid", Archive(EncodedHeader(lzmaBadProps, 4, OneByte(20)), "abcd"), esDamaged},
        {"LZMA data not LZMA", Archive(EncodedHeader(lzma, 4, OneByte(20)), "\xFF\xFF\xFF\xFF"), esDamaged},
        {"unpacked size beyond any header", Archive(EncodedHeader(lzma, 4, huge), "abcd"), esTooLarge},
        {"unpacked size out of proportion", Archive(EncodedHeader(lzma, 4, large), "abcd"), esDamaged},
        {"packed data beyond the end", Archive(EncodedHeader(lzma, 100, OneByte(20)), "abcd"), esDamaged},
        {"names kept elsewhere", Archive(std::string("\x01\x05\x01\x11\x02\x01\x00\x00\x00", 9)),
         esUnsupported},
        {"more files than bytes", Archive(std::string("\x01\x05\x7F\x00\x00", 5)), esDamaged},
        {"neither header nor packed header", Archive(std::string("\x02\x00", 2)), esDamaged},
        {"empty archive", Archive(""), esOk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        const TExtractNames r = List(c.Bytes);
        EXPECT_EQ(r.Status, c.Status) << ExtractStatusName(r.Status);
        EXPECT_TRUE(r.Names.empty());
    }
}

TEST(SevenZipReader, CopyPackedHeaderAndFolderMarks) {
    // A header "packed" with the copy method, with an empty-stream vector: the second entry is a
    // folder, the third an empty file.
    std::string inner = NamesHeader({"a/file.txt", "a", "zero.txt"}, 3);
    inner.insert(3, std::string("\x0E\x01\x60\x0F\x01\x40", 6)); // streams: 011, files: 01
    const std::string copy = std::string("\x01\x00", 2);
    const TExtractNames r = List(Archive(EncodedHeader(copy, static_cast<unsigned char>(inner.size()),
                                                       OneByte(static_cast<unsigned char>(inner.size()))),
                                         inner));
    EXPECT_EQ(r.Status, esOk) << ExtractStatusName(r.Status);
    EXPECT_EQ(r.Names, (TNames{u"a\\file.txt", u"a\\", u"zero.txt"}));
}

TEST(SevenZipReader, BudgetEndsTheWork) {
    const std::string packed = ReadFile(FixturePath("sevenzip_packed.7z"));
    const TExtractNames r = List(packed, StoppedBudget());
    EXPECT_EQ(r.Status, esStopped);
    EXPECT_TRUE(r.Names.empty());
}
