// Word 97-2003 documents: the text of the main document and its sub-documents, read through the
// piece table of a compound file.
#pragma once

#include "extract/CfbReader.h"

#include <cstdint>
#include <span>
#include <string>

namespace kw {

class TDocParser : public TCFB {
public:
    // Text of the document loaded by read() or load(); empty when it holds none or the search
    // is stopping. Gives up at the per-file time limit with the text gathered so far.
    std::u16string decodeDOC();

private:
    std::uint64_t FStart = 0;
    bool OutOfTime() const;
};

// Text of the .doc file at Path; empty on any failure. Never throws.
std::u16string DocText(const std::u16string& Path);

// The same over bytes already in memory (tests and fuzzers use it directly).
std::u16string DocTextFromBytes(std::span<const std::uint8_t> Bytes);

} // namespace kw
