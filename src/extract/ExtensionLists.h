// The user's extension lists (text files searched by content, the extension filter): parsing the
// typed text and testing membership.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kw {

// "txt, *.LOG;.nfo|csv" -> txt, LOG, nfo, csv. Splits at white space , ; | and drops leading
// "*" and "."; only the first 666 characters are read.
std::vector<std::u16string> ParseExtensionList(std::u16string_view Text);

// Case-insensitive membership in a list such as the one ParseExtensionList gives.
bool ListContainsText(const std::vector<std::u16string>& List, std::u16string_view Item);

} // namespace kw
