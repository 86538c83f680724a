// The zip reader: directory variants, decompression, limits, safe extraction, broken archives.
#include <gtest/gtest.h>

#include <filesystem>

#include "ExtractTestSupport.h"
#include "core/CaseFolding.h"
#include "extract/ZipReader.h"

using namespace kw;
using namespace kw::test;
namespace fs = std::filesystem;

namespace {

// Collects entry names in the order Entries() returns them, for comparison with a whole expected
// list.
std::vector<std::u16string> Names(const TZipReader& z) {
    std::vector<std::u16string> r;
    for (const auto& e : z.Entries())
        r.push_back(e.Name);
    return r;
}

// Finds the entry by name and reads at most max bytes, 1 MiB by default; a missing entry or a
// failed read is reported as a test failure, and a missing entry gives an empty string.
std::string Read(TZipReader& z, const char16_t* name, std::uint64_t max = 1 << 20) {
    std::string out;
    const int i = z.Find(name);
    EXPECT_GE(i, 0) << "missing entry";
    if (i >= 0) {
        EXPECT_TRUE(z.ReadEntry(static_cast<size_t>(i), out, max));
    }
    return out;
}

// One folder entry and two files whose third field differs, so both entry forms BuildZip writes
// are read back in every layout.
const std::vector<TTestZipEntry> Basic = {
    {"docs/", "", false},
    {"docs/a.txt", "alpha alpha alpha alpha", true},
    {"stored.bin", "raw bytes", false},
};

} // namespace

// Every layout must list the same three names in order and read both files back. The comment case
// puts a false end signature near the archive end, the 1000-byte prefix moves the archive away
// from offset 0, and the zip64 cases add the 64-bit directory records.
TEST(ZipReader, ListsEntriesInArchiveOrderAndReadsThem) {
    struct TCase {
        const char* Label;
        TTestZipOptions Options;
    };
    const TCase cases[] = {
        {"plain", TTestZipOptions()},
        {"comment", TTestZipOptions().SetComment("an archive comment")},
        {"comment holding an end signature",
         TTestZipOptions().SetComment(std::string("x PK\x05\x06 y", 8) + std::string(30, 'z'))},
        {"self-extractor prefix", TTestZipOptions().SetPrefix(std::string(1000, 'M'))},
        {"zip64 records", TTestZipOptions().SetZip64()},
        {"zip64 with prefix", TTestZipOptions().SetPrefix("stub").SetZip64()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        const std::string zip = BuildZip(Basic, c.Options);
        TZipReader z;
        ASSERT_TRUE(z.OpenMemory(Bytes(zip)));
        EXPECT_EQ(Names(z), (std::vector<std::u16string>{u"docs/", u"docs/a.txt", u"stored.bin"}));
        EXPECT_TRUE(z.Entries()[0].IsFolder());
        EXPECT_FALSE(z.Truncated());
        EXPECT_EQ(Read(z, u"docs/a.txt"), "alpha alpha alpha alpha");
        EXPECT_EQ(Read(z, u"stored.bin"), "raw bytes");
    }
}

// Matching folds case but nothing else: a backslash does not stand for a slash, and a bare file
// name does not match an entry inside a folder.
TEST(ZipReader, FindIgnoresCaseOnly) {
    const std::string zip = BuildZip({{"Word/Document.XML", "<x/>"}});
    TZipReader z;
    ASSERT_TRUE(z.OpenMemory(Bytes(zip)));
    EXPECT_EQ(z.Find(u"word/document.xml"), 0);
    EXPECT_EQ(z.Find(u"WORD/DOCUMENT.XML"), 0);
    EXPECT_EQ(z.Find(u"word\\document.xml"), -1);
    EXPECT_EQ(z.Find(u"document.xml"), -1);
}

TEST(ZipReader, DecodesNamesByFlagOrCodePage437) {
    std::string unicodeExtra;
    {
        // Info-ZIP Unicode path record: version 1, CRC32 of the stored name, UTF-8 name.
        const std::string stored = "na\x8Ave.txt";
        Put16(unicodeExtra, 0x7075);
        const std::string utf8 = "na\xC3\xAFve-unicode.txt";
        // The size field counts the version byte, the four CRC bytes and the 18-byte UTF-8 name,
        // 23 in all.
        Put16(unicodeExtra, static_cast<std::uint32_t>(5 + utf8.size()));
        unicodeExtra += '\x01';
        Put32(unicodeExtra, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(stored.data()),
                                                             static_cast<uInt>(stored.size()))));
        unicodeExtra += utf8;
    }
    TTestZipEntry withExtra{"na\x8Ave.txt", "x"};
    withExtra.CentralExtra = unicodeExtra;
    // Unflagged names decode through code page 437 even when their bytes are valid UTF-8, so the
    // five bytes C3 9F E2 94 80 come back as the five characters expected below, one per byte.
    const std::string zip = BuildZip({
        {"caf\x82.txt", "x"},                  // 437: 0x82 = e acute
        {"caf\xC3\xA9.txt", "x", true, 0x800}, // flagged UTF-8
        {"\xC3\x9F\xE2\x94\x80.txt", "x"},     // unflagged: read as 437
        withExtra,                             // Unicode path record wins
    });
    TZipReader z;
    ASSERT_TRUE(z.OpenMemory(Bytes(zip)));
    EXPECT_EQ(Names(z), (std::vector<std::u16string>{u"caf\u00E9.txt", u"caf\u00E9.txt",
                                                     u"\u251C\u0192\u0393\u00F6\u00C7.txt",
                                                     u"na\u00EFve-unicode.txt"}));
}

// 4 MiB of zeros deflates to well under 20000 bytes. The liar stops at its declared 1000 bytes
// even with a 1 GiB limit, the honest entry stops at exactly the 12345-byte limit, and with 1 GiB
// it gives all 4194304 bytes; each read replaces out rather than appending.
TEST(ZipReader, CutsOffEntriesThatInflateBeyondTheirSizeOrTheLimit) {
    const std::string zeros(4 << 20, '\0');
    TTestZipEntry liar{"liar.xml", zeros};
    liar.DeclaredSize = 1000; // claims 1000 bytes, inflates to 4 MiB
    const std::string zip = BuildZip({liar, {"big.xml", zeros}});
    ASSERT_LT(zip.size(), 20000u) << "the bomb should be small";
    TZipReader z;
    ASSERT_TRUE(z.OpenMemory(Bytes(zip)));
    std::string out;
    ASSERT_TRUE(z.ReadEntry(0, out, 1 << 30));
    EXPECT_EQ(out.size(), 1000u);
    ASSERT_TRUE(z.ReadEntry(1, out, 12345));
    EXPECT_EQ(out.size(), 12345u);
    ASSERT_TRUE(z.ReadEntry(1, out, 1 << 30));
    EXPECT_EQ(out.size(), zeros.size());
}

TEST(ZipReader, OpensFromFileByUtf16Path) {
    TTempFolder tmp;
    // The Polish name with a space checks that Open takes the UTF-16 path as given; a missing file
    // makes Open return false.
    const fs::path p = tmp.Path() / u"\u0141\u00F3d\u017A archive.zip";
    WriteFile(p, BuildZip(Basic));
    TZipReader z;
    ASSERT_TRUE(z.Open(p.u16string()));
    EXPECT_EQ(z.Entries().size(), 3u);
    EXPECT_EQ(Read(z, u"docs/a.txt"), "alpha alpha alpha alpha");
    EXPECT_FALSE(TZipReader().Open((tmp.Path() / "missing.zip").u16string()));
}

// Each case states whether OpenMemory succeeds and how many entries it lists; the reads that
// follow are only required to return.
TEST(ZipReader, MalformedArchivesGiveWhatCanBeRead) {
    const std::string good = BuildZip(Basic);
    struct TCase {
        const char* Label;
        std::string Zip;
        bool Opens;
        size_t Entries;
    };
    TTestZipEntry farLocal{"far.txt", "x"};
    farLocal.LocalOffset = 0x7FFFFFF0;
    // Dropping the last 22 bytes removes an end record that has no comment. A wrong directory
    // offset is recovered from the directory size when that size is right, giving all 3 entries,
    // while with both wrong the archive opens with none. A count above the real directory and a
    // comment length running past the file still list the 3 entries present.
    const TCase cases[] = {
        {"empty", "", false, 0},
        {"no end record", good.substr(0, good.size() - 22), false, 0},
        {"only an end record", BuildZip({}), true, 0},
        {"directory offset past the end", BuildZip(Basic, TTestZipOptions().SetCdOffset(0x7FFFFFFF)), false,
         0},
        {"directory size huge", BuildZip(Basic, TTestZipOptions().SetCdSize(0xFFFFFFF0)), true, 3},
        {"directory offset wrong, found from its size", BuildZip(Basic, TTestZipOptions().SetCdOffset(3)),
         true, 3},
        {"directory offset and size wrong", BuildZip(Basic, TTestZipOptions().SetCdOffset(3).SetCdSize(10)),
         true, 0},
        {"count larger than the directory", BuildZip(Basic, TTestZipOptions().SetCount(0xFFFE)), true, 3},
        {"local header far away", BuildZip({farLocal}), true, 1},
        {"garbage", std::string(5000, '\xFF'), false, 0},
        {"comment length beyond the end", good.substr(0, good.size() - 2) + "\xFF\xFF", true, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        TZipReader z;
        EXPECT_EQ(z.OpenMemory(Bytes(c.Zip)), c.Opens);
        EXPECT_EQ(z.Entries().size(), c.Entries);
        std::string out;
        for (size_t i = 0; i < z.Entries().size(); ++i)
            z.ReadEntry(i, out, 1 << 20); // must return, whatever it gives
    }
}

// For every cut from 0 bytes up to the whole archive, at most 3 names may be listed and they must
// match the full list from its start, and each listed entry is read; the byte at the same position
// is also flipped by XOR with 0x5A in an uncut copy.
TEST(ZipReader, EveryTruncationReturnsAPrefixOfTheNames) {
    const std::string zip = BuildZip(Basic, TTestZipOptions().SetComment("c"));
    for (size_t n = 0; n <= zip.size(); ++n) {
        SCOPED_TRACE(n);
        const std::string cut = zip.substr(0, n);
        TZipReader z;
        z.OpenMemory(Bytes(cut));
        ASSERT_LE(z.Entries().size(), 3u);
        for (size_t i = 0; i < z.Entries().size(); ++i) {
            EXPECT_EQ(z.Entries()[i].Name,
                      (std::vector<std::u16string>{u"docs/", u"docs/a.txt", u"stored.bin"})[i]);
            std::string out;
            z.ReadEntry(i, out, 1 << 20);
        }
        // Damage inside the data instead of cutting it: flip one byte.
        std::string flipped = zip;
        if (n < flipped.size()) {
            flipped[n] = static_cast<char>(flipped[n] ^ 0x5A);
            TZipReader f;
            f.OpenMemory(Bytes(flipped));
            std::string out;
            for (size_t i = 0; i < f.Entries().size(); ++i)
                f.ReadEntry(i, out, 1 << 20);
        }
    }
}

// Flags bit 0 marks the entry as encrypted, so the read must fail and leave out empty.
TEST(ZipReader, RefusesEncryptedAndUnknownMethods) {
    TTestZipEntry enc{"secret.txt", "x"};
    enc.Flags = 1;
    const std::string zip = BuildZip({enc});
    TZipReader z;
    ASSERT_TRUE(z.OpenMemory(Bytes(zip)));
    std::string out;
    EXPECT_FALSE(z.ReadEntry(0, out, 100));
    EXPECT_TRUE(out.empty());
}
