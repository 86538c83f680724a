// Hebrew and Arabic presentation forms folded to the letters they show: fonts without a proper
// ToUnicode map give each contextual shape (initial, medial, final, isolated) and ligature its
// own code, while a user types the base letters.
#pragma once

#include <string>

namespace kw::pdf {

// Appends the base letters of a presentation form (U+FB1D-FB4F, U+FB50-FDFF, U+FE70-FEFF) and
// returns true; returns false and appends nothing for any other character.
bool AppendFoldedForm(char16_t C, std::u16string& Out);

} // namespace kw::pdf
