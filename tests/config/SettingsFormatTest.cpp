// SHA-1 against the FIPS 180 examples, the salted digest, base64 of UTF-8 and the integer reading.
#include "config/SaltedHash.h"
#include "config/SettingsText.h"

#include "ConfigTestSupport.h"

namespace kw {
namespace {

using test::U8;

// Tests the text helpers: SHA-1 hex digests, the salted hash of a path, base64 of UTF-16 text
// through UTF-8, integer parsing, and splitting and joining lines. Hex passes a string's bytes to
// Sha1Hex unchanged, so the expected values are digests of plain ASCII or UTF-8 bytes.
std::string Hex(std::string_view Text) {
    return Sha1Hex(std::span(reinterpret_cast<const std::uint8_t*>(Text.data()), Text.size()));
}

TEST(Sha1, FipsVectorsAndBlockBoundaries) {
    const struct {
        const char* Label;
        std::string Input;
        const char* Digest;
    } cases[] = {
        {"empty", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"896 bits",
         "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmno"
         "pqrstnopqrstu",
         "a49b2446a02c645bf419f995b67091253a04a259"},
        {"million a", std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        // 55 and 56 bytes: the length still fits the last block, then just does not.
        {"55 bytes", std::string(55, 'x'), nullptr},
        {"56 bytes", std::string(56, 'x'), nullptr},
    };
    for (const auto& c : cases) {
        const std::string got = Hex(c.Input);
        // Every digest is 40 hex characters, including the boundary inputs that have no digest
        // listed.
        EXPECT_EQ(got.size(), 40u) << c.Label;
        if (c.Digest) {
            EXPECT_EQ(got, c.Digest) << c.Label;
        }
    }
    // Inputs one byte apart across the padding boundary must still give different digests.
    EXPECT_NE(Hex(std::string(55, 'x')), Hex(std::string(56, 'x')));
}

TEST(SaltedHash, IsTheDigestOfUtf8PlusSaltCut) {
    const std::u16string path = u"c:\\users\\z\u00fcrich\\";
    // The expected value is the SHA-1 of the path's UTF-8 bytes followed by the salt. A length
    // above 40 gives the full digest, and 8 gives its first 8 characters.
    const std::string expect = Hex(U8(path) + std::string(SaltedHashSalt));
    EXPECT_EQ(U8(SaltedHash(path, 40)), expect);
    EXPECT_EQ(U8(SaltedHash(path, 255)), expect);
    EXPECT_EQ(U8(SaltedHash(path, 8)), expect.substr(0, 8));
    EXPECT_NE(SaltedHash(u"c:\\a\\", 40), SaltedHash(u"c:\\b\\", 40));
}

TEST(SettingText, Base64RoundTripsAndRejectsGarbage) {
    EXPECT_EQ(U8(Setting_EncodeText(u"")), "");
    EXPECT_EQ(U8(Setting_EncodeText(u"f")), "Zg==");
    EXPECT_EQ(U8(Setting_EncodeText(u"fo")), "Zm8=");
    EXPECT_EQ(U8(Setting_EncodeText(u"foo")), "Zm9v");
    // The text is converted to UTF-8 before encoding, so a single accented character becomes two
    // bytes of output.
    EXPECT_EQ(U8(Setting_EncodeText(u"\u00e9")), "w6k=");
    for (const std::u16string& text :
         {std::u16string(u"line one\r\nline two\r\n\u65e5\u672c \U0001F600"),
          std::u16string(u"c:\\docs\\\r\nHKEY_CURRENT_USER\\"), std::u16string(u"ab")}) {
        const std::u16string enc = Setting_EncodeText(text);
        // Encoded text contains no line breaks, so each value stays on one line of the settings
        // file.
        EXPECT_EQ(enc.find_first_of(u"\r\n"), std::u16string::npos);
        EXPECT_EQ(Setting_DecodeText(enc), text);
    }
    // Line breaks inside the input are skipped and missing padding is accepted. A bad character,
    // data after padding, a single leftover character or spaces all decode to empty text.
    EXPECT_EQ(U8(Setting_DecodeText(u"Zm9v\r\nYmFy")), "foobar"); // wrapped by hand
    EXPECT_EQ(U8(Setting_DecodeText(u"Zm8")), "fo");              // padding left out
    for (const char16_t* bad : {u"Zm9v!", u"Zg==Zg==", u"Z", u"plain text"})
        EXPECT_EQ(Setting_DecodeText(bad), u"") << U8(bad);
}

TEST(SettingText, IntegersTrimAndRefuseNonNumbers) {
    EXPECT_EQ(ParseSettingInteger(u" 42 "), 42);
    EXPECT_EQ(ParseSettingInteger(u"-7"), -7);
    // The largest 64-bit value is accepted, while one more digit (below) is refused instead of
    // wrapping around.
    EXPECT_EQ(ParseSettingInteger(u"9223372036854775807"), INT64_MAX);
    for (const char16_t* bad : {u"", u"abc", u"4 2", u"12x", u"-", u"99999999999999999999"})
        EXPECT_FALSE(ParseSettingInteger(bad).has_value()) << U8(bad);
}

TEST(SettingText, LinesSplitAndJoin) {
    // CRLF, LF and a bare CR each end a line, and empty text gives no lines. Joining puts CRLF
    // between lines, keeps empty ones and adds none at the end.
    EXPECT_EQ(SplitLines(u"a\r\nb\nc\rd"), (std::vector<std::u16string>{u"a", u"b", u"c", u"d"}));
    EXPECT_TRUE(SplitLines(u"").empty());
    EXPECT_EQ(JoinMemoLines({u"a", u"", u"b"}), u"a\r\n\r\nb");
}

} // namespace
} // namespace kw
