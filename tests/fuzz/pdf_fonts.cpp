// libFuzzer harness: the readers of embedded font programs (compact fonts, TrueType cmaps and
// post tables), of character maps, the predefined legacy CJK maps as strings are split by them,
// and the standard security handler over arbitrary bytes must return without reading outside
// their input or running away.
#include "extract/pdf/PdfCMap.h"
#include "extract/pdf/PdfFontPrograms.h"
#include "extract/pdf/PdfLexer.h"
#include "extract/pdf/PdfPredefinedCMaps.h"
#include "extract/pdf/PdfSecurity.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view d(reinterpret_cast<const char*>(data), size);
    kw::pdf::TCffInfo cff;
    kw::pdf::ReadCff(d, cff);
    kw::pdf::TrueTypeGlyphUnicodes(d);
    kw::pdf::TrueTypeCodeGlyphs(d);
    kw::pdf::TrueTypeGlyphNames(d);
    kw::pdf::TCMap map;
    kw::pdf::ParseCMap(d, map);
    // The bytes as a shown string in a mixed one- and two-byte encoding with a parent map.
    if (const kw::pdf::TPredefinedCMap* sjis = kw::pdf::FindPredefinedCMap("90ms-RKSJ-V"))
        for (std::size_t i = 0; i < d.size();) {
            const int len = kw::pdf::PredefinedCodeLength(*sjis, d, i);
            std::uint32_t code = 0;
            for (int k = 0; k < len; ++k)
                code = code << 8 | static_cast<std::uint8_t>(d[i + static_cast<std::size_t>(k)]);
            kw::pdf::PredefinedCid(*sjis, code);
            i += len > 0 ? static_cast<std::size_t>(len) : 1;
        }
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
