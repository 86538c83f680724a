// The zip reader: directory variants, decompression, limits, safe extraction, broken archives.
#include <gtest/gtest.h>

#include <filesystem>

#include "ExtractTestSupport.h"
#include "extract/ZipReader.h"
#include "core/CaseFolding.h"

using namespace kw;
using namespace kw::test;
namespace fs = std::filesystem;

namespace {

std::vector<std::u16string> Names(const TZipReader& z) {
    std::vector<std::u16string> r;
    for (const auto& e : z.Entries())
        r.push_back(e.Name);
    return r;
}

std::string Read(TZipReader& z, const char16_t* name, std::uint64_t max = 1 << 20) {
    std::string out;
    const int i = z.Find(name);
    EXPECT_GE(i, 0) << "missing entry";
    if (i >= 0) {
        EXPECT_TRUE(z.ReadEntry(static_cast<size_t>(i), out, max));
    }
    return out;
}

const std::vector<TTestZipEntry> Basic = {
    {"docs/", "", false},
    {"docs/a.txt", "alpha alpha alpha alpha", true},
    {"stored.bin", "raw bytes", false},
};

} // namespace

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
        Put16(unicodeExtra, static_cast<std::uint32_t>(5 + utf8.size()));
        unicodeExtra += '\x01';
        Put32(unicodeExtra, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(stored.data()),
                                                             static_cast<uInt>(stored.size()))));
        unicodeExtra += utf8;
    }
    TTestZipEntry withExtra{"na\x8Ave.txt", "x"};
    withExtra.CentralExtra = unicodeExtra;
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

TEST(ZipReader, ExtractAllStopsAtTheTotalLimitOnOverlappingEntries) {
    // Many central records share one compressed stream: each is small, together they are huge.
    std::vector<TTestZipEntry> entries{{"0.bin", std::string(1 << 20, 'a')}};
    for (int i = 1; i < 200; ++i) {
        TTestZipEntry e{std::to_string(i) + ".bin", std::string(1 << 20, 'a')};
        e.ReuseDataOf = 0;
        entries.push_back(e);
    }
    const std::string zip = BuildZip(entries);
    TTempFolder tmp;
    TZipReader z;
    ASSERT_TRUE(z.OpenMemory(Bytes(zip)));
    z.ExtractAll(tmp.U16(), 1 << 20, 3 << 20);
    std::uintmax_t total = 0;
    for (const auto& f : fs::recursive_directory_iterator(tmp.Path()))
        if (f.is_regular_file()) total += f.file_size();
    EXPECT_LE(total, std::uintmax_t{3} << 20);
    EXPECT_GE(total, std::uintmax_t{2} << 20);
}

TEST(ZipReader, SafeRelativePathRefusesNamesThatLeaveTheFolder) {
    struct TCase {
        const char16_t* Name;
        bool Safe;
        const char16_t* Last;
    };
    const TCase cases[] = {
        {u"a/b/c.txt", true, u"c.txt"},
        {u"a\\b\\c.txt", true, u"c.txt"},
        {u"./a//b/./c.txt", true, u"c.txt"},
        {u"docs/", true, u"docs"},
        {u"../evil.txt", false, u""},
        {u"a/../../evil.txt", false, u""},
        {u"a\\..\\evil.txt", false, u""},
        {u"/etc/passwd", false, u""},
        {u"\\windows\\evil.dll", false, u""},
        {u"\\\\server\\share\\evil.txt", false, u""},
        {u"C:\\evil.txt", false, u""},
        {u"c:evil.txt", false, u""},
        {u"file.txt:stream", false, u""},
        {u"CON", false, u""},
        {u"dir/aux.txt", false, u""},
        {u"com1", false, u""},
        {u"LPT9.log", false, u""},
        {u"nul.tar.gz", false, u""},
        {u"console.txt", true, u"console.txt"},
        {u"...", false, u""},
        {u"name.", false, u""},
        {u"name ", false, u""},
        {u"a/b\x01.txt", false, u""},
        {u"what?.txt", false, u""},
        {u"", false, u""},
        {u"./", false, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.Name));
        std::vector<std::u16string> parts;
        EXPECT_EQ(TZipReader::SafeRelativePath(c.Name, parts), c.Safe);
        if (c.Safe) {
            EXPECT_EQ(parts.back(), c.Last);
        }
    }
}

TEST(ZipReader, ExtractionNeverWritesOutsideItsFolder) {
    const std::string zip = BuildZip({
        {"../escaped.txt", "bad"},
        {"a/../../escaped2.txt", "bad"},
        {"sub/ok.txt", "good"},
        {"CON", "bad"},
        {"C:/escaped3.txt", "bad"},
        {"/escaped4.txt", "bad"},
        {"deep/er/file.txt", "good too"},
    });
    TTempFolder tmp;
    const fs::path target = tmp.Path() / "target";
    fs::create_directories(target);
    TZipReader z;
    ASSERT_TRUE(z.OpenMemory(Bytes(zip)));
    EXPECT_EQ(z.ExtractAll(target.u16string()), 2u);
    EXPECT_EQ(ReadFile(target / "sub" / "ok.txt"), "good");
    EXPECT_EQ(ReadFile(target / "deep" / "er" / "file.txt"), "good too");
    // Nothing beside the target folder.
    std::vector<fs::path> outside;
    for (const auto& f : fs::directory_iterator(tmp.Path()))
        outside.push_back(f.path().filename());
    EXPECT_EQ(outside, std::vector<fs::path>{"target"});

    // Single-entry extraction drops the folders.
    const fs::path flat = tmp.Path() / "flat";
    fs::create_directories(flat);
    EXPECT_TRUE(z.ExtractEntry(static_cast<size_t>(z.Find(u"deep/er/file.txt")), flat.u16string()));
    EXPECT_EQ(ReadFile(flat / "file.txt"), "good too");
    EXPECT_FALSE(z.ExtractEntry(0, flat.u16string()));
}

TEST(ZipReader, OpensFromFileByUtf16Path) {
    TTempFolder tmp;
    const fs::path p = tmp.Path() / u"\u0141\u00F3d\u017A archive.zip";
    WriteFile(p, BuildZip(Basic));
    TZipReader z;
    ASSERT_TRUE(z.Open(p.u16string()));
    EXPECT_EQ(z.Entries().size(), 3u);
    EXPECT_EQ(Read(z, u"docs/a.txt"), "alpha alpha alpha alpha");
    EXPECT_FALSE(TZipReader().Open((tmp.Path() / "missing.zip").u16string()));
}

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
