// Glyph names and simple-font encodings.
#include "extract/pdf/PdfEncodings.h"

#include "extract/CodePages.h"
#include "extract/pdf/PdfLexer.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace kw::pdf {

namespace {

// One entry of the glyph list: a PostScript glyph name and the single code point it gives.
struct TGlyphName {
    const char* Name;
    std::uint32_t Code;
};
// GlyphToUnicode finds names here by binary search on byte order, so the included entries must be
// sorted by name that way or a listed name is missed.
constexpr TGlyphName GlyphNames[] = {
#include "extract/pdf/PdfGlyphNames.inc"
};

// Standard encoding where it differs from Windows-1252 in the lower half, and its upper half.
constexpr std::pair<std::uint8_t, const char*> StandardDiffs[] = {
    {0x27, "quoteright"},
    {0x60, "quoteleft"},
    {0xA1, "exclamdown"},
    {0xA2, "cent"},
    {0xA3, "sterling"},
    {0xA4, "fraction"},
    {0xA5, "yen"},
    {0xA6, "florin"},
    {0xA7, "section"},
    {0xA8, "currency"},
    {0xA9, "quotesingle"},
    {0xAA, "quotedblleft"},
    {0xAB, "guillemotleft"},
    {0xAC, "guilsinglleft"},
    {0xAD, "guilsinglright"},
    {0xAE, "fi"},
    {0xAF, "fl"},
    {0xB1, "endash"},
    {0xB2, "dagger"},
    {0xB3, "daggerdbl"},
    {0xB4, "periodcentered"},
    {0xB6, "paragraph"},
    {0xB7, "bullet"},
    {0xB8, "quotesinglbase"},
    {0xB9, "quotedblbase"},
    {0xBA, "quotedblright"},
    {0xBB, "guillemotright"},
    {0xBC, "ellipsis"},
    {0xBD, "perthousand"},
    {0xBF, "questiondown"},
    {0xC1, "grave"},
    {0xC2, "acute"},
    {0xC3, "circumflex"},
    {0xC4, "tilde"},
    {0xC5, "macron"},
    {0xC6, "breve"},
    {0xC7, "dotaccent"},
    {0xC8, "dieresis"},
    {0xCA, "ring"},
    {0xCB, "cedilla"},
    {0xCD, "hungarumlaut"},
    {0xCE, "ogonek"},
    {0xCF, "caron"},
    {0xD0, "emdash"},
    {0xE1, "AE"},
    {0xE3, "ordfeminine"},
    {0xE8, "Lslash"},
    {0xE9, "Oslash"},
    {0xEA, "OE"},
    {0xEB, "ordmasculine"},
    {0xF1, "ae"},
    {0xF5, "dotlessi"},
    {0xF8, "lslash"},
    {0xF9, "oslash"},
    {0xFA, "oe"},
    {0xFB, "germandbls"},
};

// Reads one to six hex digits, which fits easily in 32 bits, into v; false for empty or longer
// input or any non-hex character.
bool ParseHexCode(std::string_view s, std::uint32_t& v) {
    if (s.empty() || s.size() > 6) return false;
    v = 0;
    for (char c : s) {
        int h = Hex(static_cast<std::uint8_t>(c));
        if (h < 0) return false;
        v = v * 16 + static_cast<std::uint32_t>(h);
    }
    return true;
}

} // namespace

// A lone surrogate cannot stand as one char16_t, so it is dropped. For higher values, U+1F600
// gives 0xF600 after subtracting 0x10000, then 0xD800+0x3D = D83D and 0xDC00+0x200 = DE00.
void AppendCode(std::u16string& out, std::uint32_t cp) {
    if (cp >= 0xD800 && cp < 0xE000) return;
    if (cp < 0x10000)
        out += static_cast<char16_t>(cp);
    else if (cp <= 0x10FFFF) {
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

// Unicode text of a PostScript glyph name: the glyph list, "uniXXXX", "uXXXX", a single letter,
// or components joined by "_"; a suffix after "." (small caps, alternates) is ignored.
std::u16string GlyphToUnicode(std::string_view name) {
    std::u16string out;
    // The cut needs dot > 0, so a name that starts with "." such as ".notdef" is looked up whole.
    if (auto dot = name.find('.'); dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    if (name.empty()) return out;
    // Each component is converted by a recursive call. Empty components from "__" or a leading or
    // trailing "_" are skipped, so "f_i" gives "fi".
    if (name.find('_') != std::string_view::npos) {
        std::size_t from = 0;
        while (from <= name.size()) {
            std::size_t u = name.find('_', from);
            if (u == std::string_view::npos) u = name.size();
            if (u > from) out += GlyphToUnicode(name.substr(from, u - from));
            from = u + 1;
        }
        return out;
    }
    // A hit returns the list's code only, so a listed name never falls through to the patterns
    // below.
    auto it = std::lower_bound(
        std::begin(GlyphNames), std::end(GlyphNames), name,
        [](const TGlyphName& g, std::string_view n) { return std::string_view(g.Name) < n; });
    if (it != std::end(GlyphNames) && name == it->Name) {
        AppendCode(out, it->Code);
        return out;
    }
    std::uint32_t v = 0;
    // "uni" is followed by groups of four hex digits, one code point each, so "uni00660069" gives
    // "fi". A bad group empties the whole result instead of leaving partial text.
    if (name.size() >= 7 && name.substr(0, 3) == "uni" && (name.size() - 3) % 4 == 0) {
        for (std::size_t i = 3; i + 4 <= name.size(); i += 4) {
            if (!ParseHexCode(name.substr(i, 4), v)) return {};
            AppendCode(out, v);
        }
        return out;
    }
    // "u" is followed by four to six hex digits. "uniABC" fails here too, because 'n' is not hex.
    if (name.size() >= 5 && name.size() <= 7 && name[0] == 'u' && ParseHexCode(name.substr(1), v)) {
        AppendCode(out, v);
        return out;
    }
    // A one-character ASCII name is its own text when the lexer's IsRegular accepts it.
    if (name.size() == 1 && static_cast<std::uint8_t>(name[0]) < 128 && IsRegular(name[0])) {
        out += static_cast<char16_t>(name[0]);
        return out;
    }
    return out;
}

// Both the spacing modifier letters and their ASCII look-alikes (^ and ~) map to the same accent
// name.
const char* AccentName(char16_t c) {
    switch (c) {
    case 0x00B4:
        return "acute";
    case 0x0060:
        return "grave";
    case 0x02C6:
    case 0x005E:
        return "circumflex";
    case 0x00A8:
        return "dieresis";
    case 0x02DC:
    case 0x007E:
        return "tilde";
    case 0x00B8:
        return "cedilla";
    case 0x02C7:
        return "caron";
    case 0x02DA:
        return "ring";
    case 0x02D8:
        return "breve";
    case 0x00AF:
        return "macron";
    case 0x02DD:
        return "hungarumlaut";
    case 0x02D9:
        return "dotaccent";
    case 0x02DB:
        return "ogonek";
    default:
        return nullptr;
    }
}

// At most two leading ASCII letters are skipped, and the rest must be all digits. "a65" gives
// letters=1 and digits "65", so v=65 and the result is "A". "abc12" fails because "c12" is not all
// digits.
std::u16string NumericGlyphName(std::string_view name) {
    std::size_t letters = 0;
    while (letters < name.size() && letters < 2 &&
           ((name[letters] >= 'a' && name[letters] <= 'z') || (name[letters] >= 'A' && name[letters] <= 'Z')))
        ++letters;
    const std::string_view digits = name.substr(letters);
    if (digits.size() < 2 || digits.size() > 4) return {};
    std::uint32_t v = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return {};
        v = v * 10 + static_cast<std::uint32_t>(c - '0');
    }
    std::u16string out;
    // Codes below 32 and 0x7F to 0x9F give no text, so control codes never reach the output.
    if (v >= 32 && !(v >= 0x7F && v < 0xA0)) AppendCode(out, v);
    return out;
}

// Only the listed codes are overwritten; every other slot keeps whatever the caller filled in
// before.
void ApplyStandardEncoding(std::array<std::u16string, 256>& enc) {
    for (auto [code, name] : StandardDiffs)
        enc[code] = GlyphToUnicode(name);
}

// The upper half comes from code page 10000's table; when that table is missing, enc is left
// unchanged. The lower half is never touched.
void ApplyMacRomanEncoding(std::array<std::u16string, 256>& enc) {
    const char16_t* high = CodePageHighHalf(10000);
    if (!high) return;
    for (std::size_t i = 0; i < 128; ++i)
        enc[0x80 + i] = std::u16string(1, high[i]);
    // The PDF encoding keeps the currency sign where later Mac systems put the euro.
    enc[0xDB] = u"\u00A4";
}

// A single character counts only in the Latin ligature block U+FB00 to U+FB06. Empty text, or any
// other single character, is false.
bool IsLigatureText(std::u16string_view Text) {
    if (Text.size() == 1) return Text[0] >= 0xFB00 && Text[0] <= 0xFB06;
    if (Text.size() < 2) return false;
    for (char16_t c : Text)
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) return false;
    return true;
}

} // namespace kw::pdf
