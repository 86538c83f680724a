// libFuzzer harness: markup stripping, element text, entity decoding, text decoding and the
// extension-list parse over arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "extract/ExtensionLists.h"
#include "extract/TextDecode.h"
#include "extract/ZipDocuments.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string text = kw::DecodeTextBytes(bytes, false);
    kw::MarkupToText(text, kw::TExtractBudget::NoLimits());
    kw::StripTags(text, kw::TExtractBudget::NoLimits());
    kw::ElementText(text, kw::TExtractBudget::NoLimits());
    kw::DecodeAndCollapse(text);
    kw::ParseExtensionList(text);
    kw::DecodeCp437(bytes);
    return 0;
}
