// Right-to-left text in the order it is read: content streams draw Hebrew and Arabic lines as
// they look, glyph by glyph from left to right, so a line's text comes out backwards unless the
// reader turns its right-to-left runs around again.
#pragma once

#include <string>
#include <string_view>

namespace kw::pdf {

// True when the text holds a right-to-left letter (Hebrew, Arabic and the other scripts written
// from right to left, their presentation forms included).
bool HasRightToLeft(std::u16string_view Text);

// True for a non-spacing mark (Arabic vowel signs, Hebrew points, combining accents).
bool IsNonSpacingMark(char16_t C);

// One line as drawn from left to right, in logical order: the line reads from the right when
// right-to-left letters outnumber left-to-right ones, each run of the other direction keeps its
// own order inside it, and numbers inside a right-to-left run stay as written ("2024" stays
// "2024"). Marks travel with the letters they were drawn beside.
std::u16string VisualToLogical(std::u16string_view Line);

} // namespace kw::pdf
