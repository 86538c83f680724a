// RAR 4 and RAR 5 listings from the generated fixtures (tools/gen_rar_fixtures.py), and the
// header walk on truncated and damaged archives.
#include <gtest/gtest.h>

#include "ExtractTestSupport.h"
#include "core/CaseFolding.h"
#include "extract/ByteSource.h"
#include "extract/Rar4Headers.h"
#include "extract/RarReader.h"

using namespace kw;
using namespace kw::test;
namespace fs = std::filesystem;

namespace {

using TNames = std::vector<std::u16string>;

// Lists names from bytes held in memory with no limits; the vector is cleared first so one can be
// reused across walks, and the returned text is the walk's error, empty when none.
std::string Walk(const std::string& bytes, TNames& names) {
    TMemorySource src(Bytes(bytes));
    names.clear();
    return TRarReader::GetFileNames(src, names, TExtractBudget::NoLimits());
}

} // namespace

// Error is the exact message the walk returns, empty for none; rar4_truncated expects no error yet
// only its first name.
TEST(RarReader, ListsTheFixtures) {
    struct TCase {
        const char* File;
        const char* Error;
        TNames Names;
    };
    const TCase cases[] = {
        {"rar4_basic.rar", "", {u"docs\\readme.txt", u"notes.txt"}},
        {"rar4_comment.rar", "", {u"after_comment.txt"}},
        {"rar4_unicode.rar", "", {u"docs\\\u0141\u00D3D\u0179.txt", u"utf8 \u00E9t\u00E9.txt"}},
        {"rar4_hosts.rar", "", {u"unixfile.txt", u"big.bin", u"last.txt"}},
        {"rar4_truncated.rar", "", {u"docs\\readme.txt"}},
        {"rar4_hugepack.rar", "", {u"first.txt"}},
        {"rar5_basic.rar", "", {u"docs\\\u0141\u00D3D\u0179.txt", u"plain.txt", u"extra.txt"}},
        {"rar5_malformed_vint.rar", "Malformed vint", {u"before.txt"}},
        {"rar5_no_main.rar", "Can not read rar MAIN_HEAD block", {}},
        {"not_a_rar.rar", "Wrong rar file format.", {}},
        {"missing.rar", "Can not open rar file.", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        TNames names;
        EXPECT_EQ(
            TRarReader::GetFileNames(FixturePath(c.File).u16string(), names, TExtractBudget::NoLimits()),
            c.Error);
        // Names are compared even when an error is expected, because the walk keeps those read
        // before it failed, as before.txt ahead of the malformed vint.
        EXPECT_EQ(names, c.Names);
        // The public entry point gives nothing at all when the walk reported an error.
        EXPECT_EQ(RarEntryNames(FixturePath(c.File).u16string(), TExtractBudget::NoLimits()).Names,
                  *c.Error ? TNames{} : c.Names);
    }
}

TEST(RarReader, TruncationAndDamageNeverBreakTheWalk) {
    for (const char* file :
         {"rar4_basic.rar", "rar4_comment.rar", "rar4_unicode.rar", "rar4_hosts.rar", "rar5_basic.rar"}) {
        SCOPED_TRACE(file);
        const std::string full = ReadFile(FixturePath(file));
        TNames all;
        ASSERT_EQ(Walk(full, all), "");
        // Each prefix length n is walked as a cut archive, then the whole archive with its byte at
        // n overwritten by each of four values; for the overwritten ones only a return is
        // required.
        for (size_t n = 0; n < full.size(); ++n) {
            SCOPED_TRACE(n);
            TNames names;
            Walk(full.substr(0, n), names);
            // A cut can only lose names, never add them.
            ASSERT_LE(names.size(), all.size());
            // Names come out whole or not at all, except the one whose header is cut.
            for (size_t i = 0; i + 1 < names.size(); ++i)
                EXPECT_EQ(names[i], all[i]);
            for (unsigned char x : {0x00, 0xFF, 0x80, 0x7F}) {
                std::string damaged = full;
                damaged[n] = static_cast<char>(x);
                Walk(damaged, names);
            }
        }
    }
}

TEST(RarReader, ManyEntriesAreAllListed) {
    // 20,000 RAR 5 file headers without data.
    std::string rar("Rar!\x1a\x07\x01\x00", 8);
    // The four zero bytes fill the header CRC field, and the walk is still expected to report no
    // error.
    rar +=
        std::string("\0\0\0\0\x03\x01\x00\x00", 8); // main header: size 3, type 1, flags 0, archive flags 0
    for (int i = 0; i < 20000; ++i) {
        const std::string name = "f" + std::to_string(i);
        std::string body;
        body += '\x02'; // type
        body += '\x00'; // flags
        body += '\x00'; // file flags
        body += '\x00'; // unpacked size
        body += '\x20'; // attributes
        body += '\x00'; // compression
        body += '\x00'; // host
        // One length byte is enough: the longest name, f19999, has six characters.
        body += static_cast<char>(name.size());
        body += name;
        // Each header is a zero CRC field, its size as a one-byte vint, then the body of at most
        // 14 bytes (seven one-byte fields, the length, up to six name bytes).
        rar += std::string(4, '\0') + static_cast<char>(body.size()) + body;
    }
    TNames names;
    EXPECT_EQ(Walk(rar, names), "");
    // ASSERT stops the test before back() could run on an empty vector.
    ASSERT_EQ(names.size(), 20000u);
    EXPECT_EQ(names.back(), u"f19999");
}

TEST(RarReader, ByteHelpers) {
    const std::uint8_t b[] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00, 0xFF};
    EXPECT_EQ(TRarReader::Bin2Str(b), "526172211A0700FF");
    // From offset 6 only two bytes remain, so asking for 10 gives 2; an offset at or past the end,
    // even the largest 64-bit one, gives none.
    EXPECT_EQ(TRarReader::GetNBytes(b, 6, 10).size(), 2u);
    EXPECT_EQ(TRarReader::GetNBytes(b, 8, 1).size(), 0u);
    EXPECT_EQ(TRarReader::GetNBytes(b, ~0ull, 1).size(), 0u);
    // Little-endian: 0x52 at offset 0 is the low byte and 0x61 the next, giving 0x6152.
    EXPECT_EQ(TRarReader::GetIntBytes(b, 0, 2), 0x6152u);
    EXPECT_EQ(TRarReader::GetIntBytes(b, 7, 4), 0xFFu); // missing bytes count as zero
    EXPECT_EQ(TRarReader::B2S(std::span(b, 4)), u"Rar!");

    // Max is the most bytes the vint may take and Pos the read position after the call.
    struct TCase {
        const char* Label;
        std::vector<std::uint8_t> In;
        unsigned Max;
        TRarReader::TVIntResult Result;
        std::uint64_t Value;
        std::uint64_t Pos;
    };
    // Each byte adds its low seven bits at the next higher position and a set top bit means more
    // follow: 0x81 0x01 is 1 + 128 = 129; nine 0xFF bytes fill 63 bits and a final 0x01 sets bit
    // 63, while 0x02 would need bit 64.
    const TCase cases[] = {
        {"one byte", {0x05}, 10, TRarReader::vrOk, 5, 1},
        {"two bytes", {0x81, 0x01}, 10, TRarReader::vrOk, 129, 2},
        {"stops at the field maximum",
         {0x81, 0x81, 0x81, 0x01},
         3,
         TRarReader::vrOk,
         1 + (1 << 7) + (1 << 14),
         3},
        {"runs out", {0x81}, 10, TRarReader::vrTruncated, 1, 1},
        {"largest 64-bit value",
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01},
         10,
         TRarReader::vrOk,
         ~0ull,
         10},
        {"does not fit in 64 bits",
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02},
         10,
         TRarReader::vrMalformed,
         0,
         10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        std::uint64_t pos = 0, v = 0;
        EXPECT_EQ(TRarReader::ReadRarVInt(c.In, pos, c.Max, v), c.Result);
        if (c.Result == TRarReader::vrOk) {
            EXPECT_EQ(v, c.Value);
        }
        // The position is checked in every case: after running out it sits at the end of the
        // input, and at the field maximum it stops after three bytes though more follow.
        EXPECT_EQ(pos, c.Pos);
    }
}

TEST(RarReader, Rar4UnicodeNameForms) {
    struct TCase {
        const char* Label;
        std::string Field; // plain name, zero, encoded form
        std::u16string Name;
    };
    // After the zero comes the high byte, then flags bytes read two bits at a time from the top:
    // in the correction case 0xC0 means copy, 0x81 asks for 1+2 characters with correction 0x01,
    // so a (0x61) becomes U+0162.
    const TCase cases[] = {
        // high byte 0x04; flags 01 01 00 00: two bytes with the high byte, then two plain bytes
        {"high byte and plain", std::string("ab\0\x04\x50\x10\x11xy", 9), u"\u0410\u0411xy"},
        // flags 11: copy 2+1 characters of the plain name
        {"copy from the plain name", std::string("abc\0\x00\xC0\x01", 7), u"abc"},
        // flags 11 with correction: plain bytes + 1, high byte 0x01
        {"copy with correction", std::string("abc\0\x01\xC0\x81\x01", 8), u"\u0162\u0163\u0164"},
        {"no compressed part means UTF-8", "na\xC3\xAFve", u"na\u00EFve"},
        {"encoded form cut short", std::string("ab\0\x00\x80\x41", 6), u""},
        {"copy longer than the plain name", std::string("a\0\x00\xC0\x7F", 5), u"a"},
    };
    // The field is passed with its size so the zero inside it is kept; a field with no zero is
    // read as UTF-8, and a cut encoded form yields no name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        EXPECT_EQ(
            TRar4::DecodeUnicodeName(reinterpret_cast<const std::uint8_t*>(c.Field.data()), c.Field.size()),
            c.Name);
    }
}
