// libFuzzer harness: the RTF reader over arbitrary bytes must return without reading outside its
// input, recursing, or looping, whatever the braces, control words and binary runs say.
#include <cstddef>
#include <cstdint>
#include <span>

#include "extract/RtfText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kw::RtfTextFromBytes(std::span<const std::uint8_t>(data, size), kw::TExtractBudget::NoLimits());
    return 0;
}
