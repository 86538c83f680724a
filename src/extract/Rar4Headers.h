// Names from the block headers of RAR 1.5-4.x archives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "extract/ExtractBudget.h"

namespace kw {

class TByteSource;

class TRar4 {
public:
    // Src starts with the 7-byte RAR 4 signature. Returns "" or the error text of TRarReader.
    static std::string GetFileNames(TByteSource& Src, std::vector<std::u16string>& List,
                                    const TExtractBudget& Budget, TExtractStatus& Status);
    // Unicode name of a file header with the Unicode flag: the plain name, a zero byte, then
    // the compressed UTF-16 form that refers back to the plain name.
    static std::u16string DecodeUnicodeName(const std::uint8_t* Name, size_t NameSize);
};

} // namespace kw
