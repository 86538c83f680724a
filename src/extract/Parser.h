// PDF text extraction: finds the objects of the file, follows the page tree to the content
// streams, inflates them and runs their text operators through each font's character map or
// encoding, inserting word spaces where the glyphs leave a gap.
#pragma once

#include "extract/ConvertTools.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace kw {

class TParser {
public:
    TParser();
    ~TParser();
    TParser(const TParser&) = delete;
    TParser& operator=(const TParser&) = delete;

    // Text of the PDF held in Bytes, words separated by single blanks; empty when nothing is
    // found or the search is stopping. Gives up at the per-file time limit with the text so far.
    std::u16string decodePDF(std::span<const std::uint8_t> Bytes);

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

} // namespace kw
