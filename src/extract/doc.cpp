// Word 97-2003 text extraction (first version: entry points only).
#include "extract/doc.h"

namespace kw {

std::u16string DocTextFromBytes(std::span<const std::uint8_t>) { return {}; }

std::u16string DocText(const std::u16string&) { return {}; }

} // namespace kw
