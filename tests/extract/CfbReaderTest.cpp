// Compound file reader: streams from the FAT and the mini stream, the name lookup, and damaged
// headers and chains, which must give partial data or none but always return.
#include "extract/CfbReader.h"

#include "CfbTestWriter.h"

#include <gtest/gtest.h>

#include <random>

namespace kw {
namespace {

using test::BuildCfb;
using test::PutU16;
using test::PutU32;

// Each byte is (i * 131 + seed * 7) & 0xFF, so streams built with different seeds differ and a
// read from the wrong stream or the wrong offset changes the result; for seed 1, bytes 0 and 1 are
// 7 and 138.
std::string Pattern(std::size_t n, int seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 131 + static_cast<std::size_t>(seed) * 7) & 0xFF);
    return s;
}

// Construction only loads the bytes; each test calls parse() itself, and the damaged cases also
// read streams after a failed parse.
class TReader : public TCFB {
public:
    explicit TReader(const std::string& b) {
        load(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(b.data()), b.size()));
    }
    // Looks the name up and reads that entry's data as one byte string, so tests can compare it
    // with the data they wrote.
    std::string Stream(std::u16string_view name) {
        auto v = getStreamById(getStreamIdByName(name), false);
        return std::string(v.begin(), v.end());
    }
};

// Under the writer's 4096-byte cutoff, 100 and 64 bytes go to the mini stream (64 is exactly one
// mini sector). 9000 bytes take 18 FAT sectors, 4096 bytes sit exactly at the cutoff and so in the
// FAT, and the empty stream has no sectors at all.
TEST(CfbReader, StreamsFromFatAndMiniStream) {
    const std::vector<test::TCfbStream> streams = {
        {"Small", Pattern(100, 1)},
        {"Exactly64", Pattern(64, 2)},
        {"Big", Pattern(9000, 3)},
        {"Cutoff", Pattern(4096, 4)},
        {"Empty", ""},
    };
    auto f = BuildCfb(streams);
    TReader r(f.Bytes);
    ASSERT_TRUE(r.parse());
    for (const auto& s : streams) {
        SCOPED_TRACE(s.Name);
        std::u16string name(s.Name.begin(), s.Name.end());
        ASSERT_GE(r.getStreamIdByName(name), 0);
        EXPECT_EQ(r.Stream(name), s.Data);
    }
    EXPECT_EQ(r.getStreamIdByName(u"Missing"), -1);
}

// The lowercase name has to find the 300-byte stream, which is the larger of the two entries it is
// compared with, and not the 200-byte exact-length one.
TEST(CfbReader, NameLookupIgnoresCaseAndTakesTheLargestMatch) {
    auto f =
        BuildCfb({{"WordDocument", Pattern(200, 1)}, {"WordDocument2", Pattern(300, 2)}, {"Other", "x"}});
    TReader r(f.Bytes);
    ASSERT_TRUE(r.parse());
    EXPECT_EQ(r.Stream(u"worddocument"), Pattern(300, 2));
    EXPECT_EQ(r.Stream(u"WordDocument2"), Pattern(300, 2));
}

// Small (700 bytes) lives in the mini stream as 11 mini sectors and Big (20000 bytes) in the FAT
// as 40 sectors. So the loops planted at Small + 2 and Big + 3 sit inside their chains.
TEST(CfbReader, DamagedFilesReturn) {
    const std::vector<test::TCfbStream> streams = {{"Small", Pattern(700, 1)}, {"Big", Pattern(20000, 3)}};
    const auto good = BuildCfb(streams);
    struct TCase {
        const char* Label;
        void (*Damage)(test::TCfbFile&);
        bool Parses;
    };
    // Header offsets as the writer puts them: 30 is the sector shift (9) and 32 the mini sector
    // shift (6). 68 and 72 are the first DIFAT sector and the DIFAT count, 76 is the first FAT
    // sector, and 116 and 120 in a directory entry are its start and size.
    const TCase cases[] = {
        {"sector shift 0", [](test::TCfbFile& f) { PutU16(f.Bytes, 30, 0); }, false},
        {"sector shift 40", [](test::TCfbFile& f) { PutU16(f.Bytes, 30, 40); }, false},
        {"sector shift 65535", [](test::TCfbFile& f) { PutU16(f.Bytes, 30, 0xFFFF); }, false},
        {"mini sector shift above the sector shift", [](test::TCfbFile& f) { PutU16(f.Bytes, 32, 12); },
         false},
        {"wrong signature", [](test::TCfbFile& f) { f.Bytes[3] = 'X'; }, false},
        {"shorter than a header", [](test::TCfbFile& f) { f.Bytes.resize(300); }, false},
        {"shorter than a signature", [](test::TCfbFile& f) { f.Bytes.resize(5); }, false},
        {"FAT chain of a stream loops on itself",
         [](test::TCfbFile& f) { PutU32(f.Bytes, f.FatEntry(f.Starts["Big"] + 3), f.Starts["Big"]); }, true},
        {"directory chain loops",
         [](test::TCfbFile& f) { PutU32(f.Bytes, f.FatEntry(f.DirStart), f.DirStart); }, true},
        {"mini FAT chain loops",
         [](test::TCfbFile& f) {
             // Sector n starts at file offset (n + 1) * 512 because the header takes the first 512
             // bytes.
             std::size_t mf = (f.MiniFatStart + 1) * 512;
             PutU32(f.Bytes, mf + 4 * (f.Starts["Small"] + 2), f.Starts["Small"]);
         },
         true},
        {"mini FAT sector chain loops",
         [](test::TCfbFile& f) { PutU32(f.Bytes, f.FatEntry(f.MiniFatStart), f.MiniFatStart); }, true},
        {"DIFAT chain loops with an absurd count",
         [](test::TCfbFile& f) {
             // Sector 0 becomes the DIFAT, with a count of 0xFFFFFFFF. Its last four bytes, where
             // a DIFAT sector keeps its next link, point back at sector 0.
             PutU32(f.Bytes, 68, 0);
             PutU32(f.Bytes, 72, 0xFFFFFFFF);
             PutU32(f.Bytes, 512 + 508, 0);
         },
         true},
        {"absurd stream size",
         [](test::TCfbFile& f) { PutU32(f.Bytes, f.DirOffsets["Big"] + 120, 0xFFFFFFF0); }, true},
        {"stream starts beyond the file",
         [](test::TCfbFile& f) { PutU32(f.Bytes, f.DirOffsets["Big"] + 116, 0x00FFFFFF); }, true},
        {"FAT sector beyond the file", [](test::TCfbFile& f) { PutU32(f.Bytes, 76, 0x7FFFFFFF); }, true},
        {"file cut in the middle of the FAT", [](test::TCfbFile& f) { f.Bytes.resize(f.Bytes.size() - 300); },
         true},
    };
    // Each case damages a fresh copy of the good file. However a read goes, a stream can never
    // hold more bytes than the file itself.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        auto f = good;
        c.Damage(f);
        TReader r(f.Bytes);
        EXPECT_EQ(r.parse(), c.Parses);
        for (const char16_t* name : {u"Small", u"Big", u"Root Entry"}) {
            auto s = r.Stream(name);
            EXPECT_LE(s.size(), f.Bytes.size());
        }
    }
    {
        // These loops assert nothing: they pass by returning. Truncation steps by 97 bytes from an
        // empty file upward. The fixed seed makes the random bytes repeatable, and they land in
        // the first 2048 bytes: the header and the first three sectors.
        SCOPED_TRACE("every truncation and random damage");
        for (std::size_t n = 0; n < good.Bytes.size(); n += 97) {
            TReader r(good.Bytes.substr(0, n));
            r.parse();
            r.Stream(u"Big");
        }
        std::mt19937 rng(7);
        for (int round = 0; round < 300; ++round) {
            std::string b = good.Bytes;
            for (int k = 0; k < 6; ++k)
                b[rng() % 2048] = static_cast<char>(rng());
            TReader r(b);
            r.parse();
            r.Stream(u"Small");
            r.Stream(u"Big");
        }
    }
}

} // namespace
} // namespace kw
