// PDF text extraction: scans the file for objects, inflates content streams and turns their text
// operators into text through the fonts' character maps and encodings.
#pragma once

#include "extract/ConvertTools.h"

#include <cstdint>
#include <span>
#include <string>

namespace kw {

class TParser {
public:
    // Extracted text of the PDF held in Bytes; never throws, empty when nothing is found.
    std::u16string decodePDF(std::span<const std::uint8_t> Bytes);
};

} // namespace kw
