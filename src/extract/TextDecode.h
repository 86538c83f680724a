// Byte-to-text decoding shared by the extractors: byte-order marks, strict UTF-8, and the two
// single-byte code pages the program meets (Windows-1252 for text files, 437 for zip names).
#pragma once

#include <string>
#include <string_view>

namespace kw {

bool IsValidUtf8(std::string_view Bytes);

// UTF-8 to UTF-16; invalid bytes become U+FFFD.
std::u16string DecodeUtf8(std::string_view Bytes);

// Byte-order mark first (EF BB BF, FF FE, FE FF; the mark is dropped). Without one: UTF-8 when
// DefaultUtf8 is set or the bytes are valid UTF-8, otherwise Windows-1252.
std::u16string DecodeTextBytes(std::string_view Bytes, bool DefaultUtf8);

std::u16string DecodeWindows1252(std::string_view Bytes);
std::u16string DecodeCp437(std::string_view Bytes);

// The same decodings appended to Out, for readers that build one text from many pieces without a
// copy per piece. AppendUtf8 gives exactly what Utf8ToUtf16 gives, invalid bytes included.
void AppendUtf8(std::string_view Bytes, std::u16string& Out);
void AppendWindows1252(std::string_view Bytes, std::u16string& Out);
// Whole code units only; an odd last byte is left out.
void AppendUtf16(std::string_view Bytes, bool BigEndian, std::u16string& Out);

} // namespace kw
