// The language data carried inside the program: base64 of a UTF-8 text that holds one
// "[Identifier]" section per language, lines "ID=text", CR LF line ends. Generated at build time
// from the per-language files in src/i18n/lang/.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kw {

std::string_view BuiltInTranslationBase64();

// Standard base64 (with or without "=" padding, line breaks ignored); nullopt when the text holds
// anything else or ends in a partial group.
std::optional<std::string> DecodeBase64(std::string_view Text);

} // namespace kw
