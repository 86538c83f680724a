// The shell's logical string order without the shell: case-insensitive, runs of ASCII digits
// compared by numeric value, other characters in the order the shell gives single characters.
// On Windows the same order comes from StrCmpLogicalW; the two agree on the shared table of
// tests/results and tests/platform.
#pragma once

#include <string>
#include <string_view>

namespace kw {

// -1, 0 or 1. Digit runs of any length compare by value ("007" equals "7" and the comparison goes
// on after the run); a digit sorts before any other character; a shorter text that is a prefix of
// the other sorts first.
int LogicalCompare(std::u16string_view a, std::u16string_view b);

// The same order on texts made of parts joined by ':' (the composite sort keys of the results
// list), without building the joined text.
struct TLogicalKey {
    std::u16string_view Parts[3];
    int Count = 0;
};
int LogicalCompare(const TLogicalKey& a, const TLogicalKey& b);

// A text made ready for many comparisons in the same order, compared as plain sequences of code
// units: every character replaced by its place in the order, and every run of digits by a mark
// below all characters, the count of its significant digits and those digits. Comparing two keys
// then needs no table and no reading of numbers, and any fixed number of leading units orders the
// keys as far as it goes. Sorting makes one key per row and compares keys:
// CompareLogicalSortKeys(LogicalSortKey(a), LogicalSortKey(b)) has the sign of LogicalCompare(a, b).
// AppendLogicalSortKey appends a whole text: a digit run must not go on across two calls.
void AppendLogicalSortKey(std::u16string& Key, std::u16string_view Text);
std::u16string LogicalSortKey(const TLogicalKey& Parts); // parts joined by ':'
int CompareLogicalSortKeys(std::u16string_view a, std::u16string_view b);
// Units a key never holds where another key has ended: a key padded with it compares as the key.
inline constexpr char16_t LogicalSortKeyPad = 0;

// Where a character stands in the order; equal ranks compare equal. ASCII digits have none (0),
// since they compare as numbers.
unsigned LogicalCharRank(char16_t c);

} // namespace kw
