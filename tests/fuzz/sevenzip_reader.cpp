// libFuzzer harness: the 7z header reader (signature header, packed header through the LZMA
// decoder, streams and files information) over arbitrary bytes must return without reading
// outside its input, allocating without bound or looping.
#include <cstddef>
#include <cstdint>
#include <span>

#include "extract/ByteSource.h"
#include "extract/sevenzip/SevenZipReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kw::TMemorySource src(std::span<const std::uint8_t>(data, size));
    kw::SevenZipNames(src, kw::TExtractBudget::NoLimits());
    return 0;
}
