// libFuzzer harness: the zip reader and the zip-based document extractors over arbitrary bytes
// must return without reading outside their input, looping, or inflating without bound.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "extract/ZipDocuments.h"
#include "extract/ZipReader.h"
#include "core/SearchTypes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kw::MaxSizeDoc = 1 << 20;
    const std::span<const std::uint8_t> bytes(data, size);
    kw::TZipReader zip;
    if (!zip.OpenMemory(bytes)) return 0;
    std::string out;
    std::vector<std::u16string> parts;
    for (size_t i = 0; i < zip.Entries().size() && i < 64; ++i) {
        zip.Find(zip.Entries()[i].Name);
        kw::TZipReader::SafeRelativePath(zip.Entries()[i].Name, parts);
        zip.ReadEntry(i, out, 1 << 20);
    }
    kw::OfficeTextFromZip(zip);
    kw::EpubTextFromZip(zip);
    return 0;
}
