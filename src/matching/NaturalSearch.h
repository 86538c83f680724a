// The natural-search transforms applied to word terms and item strings before matching:
// punctuation between words folded to one blank, and accents folded to their ASCII base letters.
#pragma once

#include <string>
#include <string_view>

namespace kw {

// Letters (Lu, Ll, Lt, Lm, Lo) and decimal digits (Nd), by code unit; surrogate halves are neither.
bool IsWordChar(char16_t c);

// Runs of characters that are not letters or decimal digits become one blank.
std::u16string StripSpecialChars(std::u16string_view s);

// Latin letters with diacritics become their base letters; other non-ASCII characters become "?".
std::u16string FoldAccents(std::u16string_view s);

} // namespace kw
