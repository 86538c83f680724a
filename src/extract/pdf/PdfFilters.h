// Stream filters that can carry text: Flate (zlib or raw deflate), ASCIIHex and ASCII85. Image
// codecs and filters this reader does not know decode to nothing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kw::pdf {

enum TFilterResult : std::uint8_t {
    frOk,
    frUnknown, // a filter this reader does not decode (images, LZW...)
    frDamaged, // the data is corrupt before any output could be produced
};

// Decodes In through the filter called Name (full or abbreviated) into Out, never producing more
// than Limit bytes.
TFilterResult DecodeFilter(std::string_view Name, const std::string& In, std::size_t Limit, std::string& Out);

} // namespace kw::pdf
