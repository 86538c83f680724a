// Value encodings of the settings file: base64 of UTF-8 for multi-line and free texts, memo text
// as lines joined with CR LF, and the integer reading that tolerates blanks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kw {

// Standard alphabet, "=" padding, no line breaks.
std::u16string Setting_EncodeText(std::u16string_view Text);
// Invalid base64 yields the empty text; the bytes are read as UTF-8.
std::u16string Setting_DecodeText(std::u16string_view Text);

// The trimmed text, or nothing when it is not a decimal integer in range.
std::optional<std::int64_t> ParseSettingInteger(std::u16string_view Text);

// A memo's text: its lines joined with CR LF.
std::u16string JoinMemoLines(const std::vector<std::u16string>& Lines);
// A text's lines, split at CR LF, LF or CR; the empty text has no lines.
std::vector<std::u16string> SplitLines(std::u16string_view Text);

// Text without leading and trailing characters of code 32 or below.
std::u16string TrimSetting(std::u16string_view Text);

} // namespace kw
