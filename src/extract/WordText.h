// Word 97-2003 documents: the text of the main document and its sub-documents, read through the
// piece table of a compound file.
#pragma once

#include "extract/CfbReader.h"
#include "extract/ExtractBudget.h"

#include <cstdint>
#include <span>
#include <string>

namespace kw {

class TDocParser : public TCFB {
public:
    // Text of the document loaded by read() or load(). Gives up when the budget runs out, with
    // the text gathered so far (none when the search was stopped).
    TExtractText decodeDOC(const TExtractBudget& Budget);
};

// Text of the .doc file at Path. Never throws.
TExtractText DocText(const std::u16string& Path, const TExtractBudget& Budget);

// The same over bytes already in memory (tests and fuzzers use it directly).
TExtractText DocTextFromBytes(std::span<const std::uint8_t> Bytes, const TExtractBudget& Budget);

} // namespace kw
