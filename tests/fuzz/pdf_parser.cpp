// libFuzzer harness: the PDF extractor over arbitrary bytes must return without reading outside
// its input or running away.
#include "extract/ConvertTools.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kw::PdfTextFromBytes(std::span<const std::uint8_t>(data, size));
    return 0;
}
