// libFuzzer harness: the zip reader and the zip-based document extractors over arbitrary bytes
// must return without reading outside their input, looping, or inflating without bound.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "extract/ZipDocuments.h"
#include "extract/ZipReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    static const kw::TStopToken never;
    kw::TSearchLimits limits;
    limits.MaxSecondsPerFile = 0;
    limits.MaxSizeDoc = 1 << 20;
    const kw::TExtractBudget budget(never, limits, kw::SteadyClock(), kw::SteadyClock().TickCount());
    kw::TZipReader zip(budget);
    if (!zip.OpenMemory(bytes)) return 0;
    std::string out;
    for (size_t i = 0; i < zip.Entries().size() && i < 64; ++i) {
        zip.Find(zip.Entries()[i].Name);
        zip.ReadEntry(i, out, 1 << 20);
    }
    kw::OfficeTextFromZip(zip, budget);
    kw::EpubTextFromZip(zip, budget);
    return 0;
}
