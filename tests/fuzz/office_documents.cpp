// libFuzzer harness: the workbook and presentation readers over arbitrary zip bytes must return
// without reading outside their input, looping on relationship lists, or growing without bound.
#include <cstddef>
#include <cstdint>
#include <span>

#include "extract/ZipReader.h"
#include "extract/office/PresentationText.h"
#include "extract/office/SpreadsheetText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const kw::TStopToken never;
    kw::TSearchLimits limits;
    limits.MaxSecondsPerFile = 0;
    limits.MaxSizeDoc = 1 << 20;
    const kw::TExtractBudget budget(never, limits, kw::SteadyClock(), kw::SteadyClock().TickCount());
    kw::TZipReader zip(budget);
    if (!zip.OpenMemory(std::span<const std::uint8_t>(data, size))) return 0;
    kw::XlsxTextFromZip(zip, budget);
    kw::PptxTextFromZip(zip, budget);
    return 0;
}
