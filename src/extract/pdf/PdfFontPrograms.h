// Embedded font programs read for what they say about characters: the charset and built-in
// encoding of a compact font (Type 1C, also inside CID fonts), and the Unicode cmap of a TrueType
// font. Glyph outlines are never read.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kw::pdf {

struct TCffInfo {
    bool CidKeyed = false;                // glyphs are named by CID, not by glyph name
    std::vector<std::string> GlyphNames;  // by glyph index, for a name-keyed font
    std::vector<std::uint16_t> GlyphCids; // by glyph index, for a CID-keyed font
    std::array<int, 256> CodeGlyph;       // built-in encoding: glyph index per code, or -1
    bool StandardEncoding = true;         // the built-in encoding is the Standard one
};

// Reads the first font of a compact font program; false when the data is not one.
bool ReadCff(std::string_view Data, TCffInfo& Info);

// Unicode of each glyph index of a TrueType (or OpenType) font, from its Unicode cmap (format 4
// or 12); empty when the font has none.
std::unordered_map<std::uint32_t, std::uint32_t> TrueTypeGlyphUnicodes(std::string_view Data);

// Glyph index of each one-byte code of a TrueType font from its symbol cmap (codes taken as they
// are and at 0xF000 + code) or else its Macintosh cmap; -1 where neither gives one.
std::array<int, 256> TrueTypeCodeGlyphs(std::string_view Data);

// The glyph names of a TrueType font's post table (format 2), by glyph index; an empty list
// without such a table.
std::vector<std::string> TrueTypeGlyphNames(std::string_view Data);

} // namespace kw::pdf
