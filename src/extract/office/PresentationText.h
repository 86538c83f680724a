// Text of Office Open XML presentations (.pptx, .ppsx, .potx): slide by slide in the order the
// presentation lists them, each slide's text (its title among it) followed by its diagrams'
// text and its speaker notes.
#pragma once

#include <string>

#include "extract/ExtractBudget.h"

namespace kw {

class TZipReader;

TExtractText PptxText(const std::u16string& Path, const TExtractBudget& Budget);
// The same on an archive that is already open.
TExtractText PptxTextFromZip(TZipReader& Zip, const TExtractBudget& Budget);

} // namespace kw
