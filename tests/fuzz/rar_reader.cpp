// libFuzzer harness: the RAR 4 and RAR 5 header walks over arbitrary bytes must return without
// reading outside their input or looping.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "extract/ByteSource.h"
#include "extract/Rar4Headers.h"
#include "extract/RarReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kw::TMemorySource src(std::span<const std::uint8_t>(data, size));
    std::vector<std::u16string> names;
    kw::TRarReader::GetFileNames(src, names, kw::TExtractBudget::NoLimits());
    kw::TRar4::DecodeUnicodeName(data, size);
    return 0;
}
