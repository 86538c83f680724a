// libFuzzer harness: the readers of embedded font programs (compact fonts, TrueType cmaps), of
// character maps, and the standard security handler over arbitrary bytes must return without
// reading outside their input or running away.
#include "extract/pdf/PdfCMap.h"
#include "extract/pdf/PdfFontPrograms.h"
#include "extract/pdf/PdfLexer.h"
#include "extract/pdf/PdfSecurity.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view d(reinterpret_cast<const char*>(data), size);
    kw::pdf::TCffInfo cff;
    kw::pdf::ReadCff(d, cff);
    kw::pdf::TrueTypeGlyphUnicodes(d);
    kw::pdf::TCMap map;
    kw::pdf::ParseCMap(d, map);
    // The bytes as an encryption dictionary, its first string as the file identifier.
    kw::pdf::TPdfLexer lx(d);
    const kw::pdf::TPdfObj dict = lx.Read();
    const kw::pdf::TPdfObj id = lx.Read();
    kw::pdf::TPdfSecurity security;
    auto get = [](const kw::pdf::TPdfObj& o, std::string_view key) -> const kw::pdf::TPdfObj& {
        const kw::pdf::TPdfObj* v = o.Get(key);
        return v ? *v : kw::pdf::NullObj;
    };
    if (security.Open(dict, id.Str, get)) security.Decrypt(d, 1, 0, false);
    return 0;
}
