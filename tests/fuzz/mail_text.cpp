// libFuzzer harness: the e-mail reader over arbitrary bytes must return without reading outside
// its input or looping, whatever the boundaries, encodings and nesting say.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "extract/MailText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kw::EmlTextFromBytes(std::span<const std::uint8_t>(data, size), kw::TExtractBudget::NoLimits());
    kw::DecodeHeaderText(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
