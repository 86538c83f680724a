// Names from the block headers of RAR 5 archives.
#pragma once

#include <string>
#include <vector>

#include "extract/ExtractBudget.h"

namespace kw {

class TByteSource;

class TRar5 {
public:
    // Src starts with the 8-byte RAR 5 signature. Returns "" or the error text of TRarReader.
    static std::string GetFileNames(TByteSource& Src, std::vector<std::u16string>& List,
                                    const TExtractBudget& Budget, TExtractStatus& Status);
};

} // namespace kw
