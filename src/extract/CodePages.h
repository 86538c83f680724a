// Single-byte code pages that documents name for their 8-bit text: the Windows pages 874 and
// 1250 to 1258, the DOS pages 437 and 850, Mac Roman (10000), KOI8-R (20866), KOI8-U (21866)
// and ISO 8859-2 to -9, -13 and -15 (28592 to 28605).
#pragma once

namespace kw {

// The characters of bytes 80-FF hex in this code page (128 entries), or nullptr when the page
// is not one of the above. Bytes below 80 hex are ASCII in all of them.
const char16_t* CodePageHighHalf(int CodePage);

} // namespace kw
