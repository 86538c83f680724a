// Case-insensitive comparison and substring search over UTF-16 text, folding case one code unit at
// a time through LowerCaseTable/UpperCaseTable. Positions are 1-based; 0 means "not found".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kw {

// Blanks, controls, NEL, no-break space and the Unicode space/line/paragraph separators.
bool IsWhiteSpaceChar(char16_t c);

// s without leading and trailing white space (and anything whose lower-case form is a control
// code or blank), the rest lower- or upper-cased.
// s without leading and trailing characters with codes of 32 or below (blanks and controls).
std::u16string_view TrimBlanks(std::u16string_view s);

std::u16string TrimLower(std::u16string_view s);
std::u16string TrimUpper(std::u16string_view s);

// s with its first n characters case-mapped (all of them when n <= 0 or n >= length).
std::u16string LowerCaseN(std::u16string_view s, std::ptrdiff_t n);
std::u16string UpperCaseN(std::u16string_view s, std::ptrdiff_t n);

bool SameText(std::u16string_view a, std::u16string_view b);
bool SameTextAny(std::u16string_view s, const std::vector<std::u16string>& list);

// An empty prefix or suffix never matches.
bool StartsText(std::u16string_view prefix, std::u16string_view s);
bool StartsTextAny(const std::vector<std::u16string>& list, std::u16string_view s);
bool EndsText(std::u16string_view suffix, std::u16string_view s);
bool EndsTextAny(const std::vector<std::u16string>& list, std::u16string_view s);

bool ContainsText(std::u16string_view sub, std::u16string_view s, std::ptrdiff_t start = 1);
bool ContainsAny(const std::vector<std::u16string>& list, std::u16string_view s);

// Position of the (skip + 1)-th occurrence of sub in s at or after start (occurrences may
// overlap); start below 1 counts as 1.
std::ptrdiff_t PosText(std::u16string_view sub, std::u16string_view s, std::ptrdiff_t start = 1,
                       std::ptrdiff_t skip = 0);

// Position of the (skip + 1)-th occurrence counted from the end that begins at or after start.
std::ptrdiff_t LastPosText(std::u16string_view sub, std::u16string_view s, std::ptrdiff_t start = 1,
                           std::ptrdiff_t skip = 0);

// First position p in [start, start + count) at which sub occurs in s; 0 when there is none.
std::ptrdiff_t PosTextWithin(std::u16string_view sub, std::u16string_view s, std::ptrdiff_t count,
                             std::ptrdiff_t start = 1);

std::ptrdiff_t CountCharText(char16_t c, std::u16string_view s);

} // namespace kw
