// Fonts as the text extractor needs them: how a shown string splits into codes, the Unicode text
// of each code, and each glyph's width (for word gaps).
#pragma once

#include "extract/pdf/PdfCMap.h"
#include "extract/pdf/PdfObjects.h"
#include "extract/pdf/PdfPredefinedCMaps.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace kw::pdf {

class TPdfDocument;

struct TPdfFont {
    bool Composite = false;
    bool CodesAreUnicode = false; // a composite font whose codes are UTF-16 (the Uni*-UCS2 maps)
    // A composite font whose codes are CIDs of an Adobe CJK collection: that collection's
    // characters, for codes the ToUnicode map leaves out.
    std::span<const std::uint16_t> CollectionUnicodes;
    // The predefined CMap of a composite font whose codes are in a legacy CJK encoding: it
    // splits strings into codes and gives each code's CID.
    const TPredefinedCMap* Predefined = nullptr;
    // A CID font whose embedded program is still to be read for the codes its ToUnicode map
    // leaves out (TPdfFonts::ReadFontProgram), and the descendant font that names the program.
    bool ProgramPending = false;
    TPdfObj CidFont;
    TCMap Map; // the ToUnicode map: code spaces and code-to-text entries
    // A simple font's text per code, its ToUnicode entries included.
    std::array<std::u16string, 256> Enc;
    std::array<float, 256> Widths{};
    std::unordered_map<std::uint32_t, float> CidWidths;
    float DefaultWidth = 1000;
    bool KnownWidths = false;
    double Scale = 0.001; // glyph space to text space

    float Width(std::uint32_t code) const {
        if (Composite) {
            auto it = CidWidths.find(code);
            return it != CidWidths.end() ? it->second : DefaultWidth;
        }
        return code < 256 ? Widths[code] : 0;
    }
};

// The fonts of one document, each built once on first use.
class TPdfFonts {
public:
    explicit TPdfFonts(TPdfDocument& Doc) : FDoc(Doc) {}
    // The font a resource entry names (a reference or an inline dictionary); null for anything else.
    TPdfFont* For(const TPdfObj& Ref);
    // Adds the characters the embedded program of a composite font gives its glyphs to the
    // font's map; done once, the first time a code is missing from its ToUnicode map.
    void ReadFontProgram(TPdfFont& F);

private:
    void Build(const TPdfObj& FontRef, TPdfFont& F);
    void ApplyBuiltInEncoding(const TPdfObj& FontDict, TPdfFont& F);
    void AddFontProgramUnicodes(const TPdfObj& Type0, const TPdfObj& CidFont, TPdfFont& F);

    TPdfDocument& FDoc;
    std::unordered_map<std::uint32_t, std::unique_ptr<TPdfFont>> FFonts;
    std::vector<std::unique_ptr<TPdfFont>> FInlineFonts;
};

} // namespace kw::pdf
