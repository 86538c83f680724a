// Byte and string helpers shared by the PDF and Word extractors.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kw {

// Stateless helpers; "ANSI" here is Windows-1252, the code page the portable build reads with.
class TConvertTools {
public:
    static char16_t AnsiChar(std::uint8_t b);
    static std::u16string BytesToStr(std::span<const std::uint8_t> Bytes);
    static std::u16string ltrim(std::u16string_view s);
    static std::vector<std::u16string> Split(std::u16string_view Delimiter, std::u16string_view s);
    static std::u16string str_pad(std::u16string_view s, std::size_t Count, bool Right, char16_t Ch);
    static std::vector<std::u16string> str_split(std::u16string_view s, std::size_t Size);
    // Hexadecimal value; false when s is empty or holds a non-hexadecimal digit.
    static bool hexdec(std::string_view s, std::uint32_t& Value);
    static std::uint32_t octdec(std::string_view s);
    static std::u16string aChar(std::uint32_t Code);
    // Inflates a zlib (or raw deflate) stream, never producing more than Limit bytes; false when
    // the data is corrupt before any output could be produced.
    static bool gzuncompress(std::span<const std::uint8_t> Data, std::size_t Limit, std::string& Out);
    static std::vector<std::uint8_t> BytesSplit(std::span<const std::uint8_t> Bytes, std::int64_t From,
                                                bool LittleEndian, std::size_t Count);
    static std::int64_t PosBytes(std::uint8_t Value, std::span<const std::uint8_t> Bytes, std::int64_t From);
    static std::string bin2hex(std::span<const std::uint8_t> Bytes);
    static std::uint64_t hex2dec(std::string_view s);
    // Reads a whole file named in UTF-16, at most Limit bytes; false when it cannot be read.
    static bool ReadFileBytes(const std::u16string& Path, std::uint64_t Limit,
                              std::vector<std::uint8_t>& Out);
};

} // namespace kw
