// libFuzzer harness: the PDF extractor over arbitrary bytes must return without reading outside
// its input or running away.
#include "extract/ExtractBudget.h"
#include "extract/pdf/PdfText.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A search's default limits, so that inflation stays bounded as it is in the program.
    static const kw::TStopToken never;
    kw::TExtractBudget budget(never, kw::TSearchLimits{}, kw::SteadyClock(), kw::SteadyClock().TickCount());
    kw::PdfTextFromBytes(std::span<const std::uint8_t>(data, size), budget);
    return 0;
}
