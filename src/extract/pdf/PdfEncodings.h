// Glyph names and simple-font encodings: PostScript glyph names to Unicode, the Standard
// encoding's differences from Windows-1252, and the accents TeX fonts draw as glyphs of their own.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kw::pdf {

// Unicode text of a PostScript glyph name: the glyph list, "uniXXXX", "uXXXX", a single letter,
// or components joined by "_"; a suffix after "." (small caps, alternates) is ignored. Empty when
// the name says nothing.
std::u16string GlyphToUnicode(std::string_view name);

// The character a glyph name of one or two letters and two to four decimal digits stands for
// ("a65", "cc233"): the number as a code point; empty for any other name and for control codes.
std::u16string NumericGlyphName(std::string_view name);

// Appends a code point as UTF-16; surrogates and values beyond Unicode are dropped.
void AppendCode(std::u16string& out, std::uint32_t cp);

// Sets the codes where the Standard encoding differs from Windows-1252.
void ApplyStandardEncoding(std::array<std::u16string, 256>& enc);

// Sets the upper half of the Mac Roman encoding (its ligatures "fi" and "fl" at DE and DF hex).
void ApplyMacRomanEncoding(std::array<std::u16string, 256>& enc);

// True when Text is a ligature a glyph name gave: one of the Latin ligature characters, or two
// or more letters ("f_i", "uni00660069").
bool IsLigatureText(std::u16string_view Text);

// Glyph name of a spacing accent ("acute" for U+00B4), or null for any other character.
const char* AccentName(char16_t c);

} // namespace kw::pdf
