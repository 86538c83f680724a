// PDF text extraction (first version: entry points only).
#include "extract/Parser.h"

namespace kw {

std::u16string TParser::decodePDF(std::span<const std::uint8_t>) {
    return {};
}

std::u16string PdfTextFromBytes(std::span<const std::uint8_t> Bytes) {
    try {
        TParser P;
        return P.decodePDF(Bytes);
    } catch (...) {
        return {};
    }
}

std::u16string PdfText(const std::u16string&) {
    return {};
}

} // namespace kw
