// Text of saved e-mail messages (.eml, MIME): the Subject, From, To, Cc and Date headers with
// their encoded words decoded, then every text/plain and text/html part (markup stripped) after
// its transfer encoding and charset, and the same for every message forwarded inside it.
// Attachments other than text are left out.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "extract/ExtractBudget.h"

namespace kw {

TExtractText EmlText(const std::u16string& Path, const TExtractBudget& Budget);

// The same over bytes already in memory. esNotThisFormat when the bytes do not begin with a
// header field; esDamaged, with the text so far, when a multipart body never closes or messages
// nest too deep.
TExtractText EmlTextFromBytes(std::span<const std::uint8_t> Bytes, const TExtractBudget& Budget);

// Header text with its RFC 2047 encoded words ("=?UTF-8?B?...?=") decoded.
std::u16string DecodeHeaderText(std::string_view Raw);

} // namespace kw
