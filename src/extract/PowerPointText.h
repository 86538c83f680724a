// PowerPoint 97-2003 presentations (.ppt, .pps, .pot): slide by slide in the order the
// presentation lists them, the text of each slide's placeholders (its title among them), then
// the text of its other shapes, then its speaker notes.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "extract/ExtractBudget.h"

namespace kw {

TExtractText PptText(const std::u16string& Path, const TExtractBudget& Budget);

// The same over bytes already in memory. esNotThisFormat when they hold no presentation stream;
// esEncrypted when it is protected by a password; esDamaged when the list of the presentation's
// parts cannot be followed and the text atoms are taken in stream order instead.
TExtractText PptTextFromBytes(std::span<const std::uint8_t> Bytes, const TExtractBudget& Budget);

} // namespace kw
