// User-visible texts of the search: every text goes through Translate (the program's translation
// tables) with its English default and its key, and "{1}", "{2}" parameters are filled by FormatText.
#pragma once

#include "i18n/Translation.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace kw {

// Replaces "{1}", "{2}", ... by the arguments in order.
std::u16string FormatText(std::u16string_view Text, std::initializer_list<std::u16string_view> Args);

std::u16string IntToText(long long Value);

} // namespace kw
