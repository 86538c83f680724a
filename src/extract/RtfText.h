// Text of Rich Text Format documents: the body, headers, footers, footnotes and field results,
// with paragraphs and line breaks on lines and tabs and table cells as tabs. Tables of fonts,
// colours and styles, pictures, embedded objects, field instructions and every destination the
// writer marked ignorable are left out. 8-bit text goes through the code page of its font or of
// the document; \uN characters are taken as written and their fallback text is dropped.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "extract/ExtractBudget.h"

namespace kw {

TExtractText RtfText(const std::u16string& Path, const TExtractBudget& Budget);

// The same over bytes already in memory. esNotThisFormat unless they start with "{\rtf";
// esDamaged, with the text so far, when the groups do not close or nest too deep.
TExtractText RtfTextFromBytes(std::span<const std::uint8_t> Bytes, const TExtractBudget& Budget);

} // namespace kw
