// The program's own case tables: every UTF-16 code unit mapped to its simple lower- and upper-case
// form. All case-insensitive work (matching, extraction, results) folds through these, never
// through locale services, so results are the same on every machine and every thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kw {

struct TCaseTable {
    char16_t Map[65536];
    constexpr char16_t operator[](char16_t c) const { return Map[c]; }
};

// Read-only from program start; safe to share between threads.
extern const TCaseTable LowerCaseTable;
extern const TCaseTable UpperCaseTable;

inline char16_t LowerChar(char16_t c) {
    return LowerCaseTable[c];
}
inline char16_t UpperChar(char16_t c) {
    return UpperCaseTable[c];
}

std::u16string LowerCase(std::u16string_view s);
std::u16string UpperCase(std::u16string_view s);

// UTF-8 <-> UTF-16 for the edges of the program (files, console, tests). Invalid UTF-8 bytes
// decode to U+FFFD; unpaired surrogates encode as U+FFFD.
std::u16string Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view s);

} // namespace kw
