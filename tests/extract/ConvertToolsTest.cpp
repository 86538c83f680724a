// Byte and string helpers shared by the PDF and Word extractors.
#include "extract/ConvertTools.h"

#include <gtest/gtest.h>

namespace kw {
namespace {

// Each hex case is checked for both its success flag and, on success, its value.
TEST(ConvertTools, Helpers) {
    std::uint32_t v = 0;
    struct {
        const char* In;
        bool Ok;
        std::uint32_t Value;
    } hex[] = {{"0041", true, 0x41}, {"0x00e9ff", true, 0xE9}, {"", false, 0}, {"4G", false, 0}};
    for (const auto& c : hex) {
        SCOPED_TRACE(c.In);
        // The value is checked only on success, so a failing parse may leave v in any state.
        EXPECT_EQ(TConvertTools::hexdec(c.In, v), c.Ok);
        if (c.Ok) {
            EXPECT_EQ(v, c.Value);
        }
    }
    EXPECT_EQ(TConvertTools::octdec("351"), 0351u);
    // An em dash (8212) is expected as a plain hyphen. A code point above U+FFFF is expected as a
    // surrogate pair.
    EXPECT_EQ(TConvertTools::aChar(8212), u"-");
    EXPECT_EQ(TConvertTools::aChar(0x1F600), u"\U0001F600");
    EXPECT_EQ(TConvertTools::str_pad(u"41", 4, true, u'0'), u"4100");
    EXPECT_EQ(TConvertTools::str_split(u"abcde", 2), (std::vector<std::u16string>{u"ab", u"cd", u"e"}));
    const std::uint8_t bytes[] = {1, 2, 3, 4};
    // Starting at index 1 and taking 2 bytes reversed gives 3, 2, which prints as "0302".
    EXPECT_EQ(TConvertTools::bin2hex(TConvertTools::BytesSplit(bytes, 1, true, 2)), "0302");
    EXPECT_EQ(TConvertTools::BytesSplit(bytes, 3, false, 8).size(), 1u);
    EXPECT_EQ(TConvertTools::PosBytes(3, bytes, -4), 2);
    EXPECT_EQ(TConvertTools::hex2dec("FFFFFFFE"), 4294967294u);
    // An empty span gives an empty string. Bytes 0x80, 0xE9 and 0x9F are decoded as Windows-1252.
    EXPECT_EQ(TConvertTools::BytesToStr(std::span<const std::uint8_t>(bytes, 0)), u"");
    const std::uint8_t ansi[] = {0x80, 0xE9, 0x9F};
    EXPECT_EQ(TConvertTools::BytesToStr(ansi), u"\u20AC\u00E9\u0178");
}

} // namespace
} // namespace kw
