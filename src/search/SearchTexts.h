// User-visible texts of the search: every text goes through Translate with its English default and
// its key, and "{1}", "{2}" parameters are filled by FormatText. Until the translation tables are
// wired in, Translate gives the English default.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace kw {

using TTranslateFunction = std::function<std::u16string(std::u16string_view Default, std::string_view Key)>;

// Installs the translation lookup (before any search starts); an empty function restores the
// English defaults.
void SetTranslateFunction(TTranslateFunction Function);
std::u16string Translate(std::u16string_view Default, std::string_view Key);

// Replaces "{1}", "{2}", ... by the arguments in order.
std::u16string FormatText(std::u16string_view Text, std::initializer_list<std::u16string_view> Args);

std::u16string IntToText(long long Value);

} // namespace kw
