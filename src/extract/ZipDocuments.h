// Text of zip-based documents (.docx, .odt, .epub), the entry names of .zip archives, and the
// markup stripping that turns their XML and XHTML parts into searchable text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "extract/ExtractBudget.h"

namespace kw {

class TZipReader;

// Text of a .docx document or an OpenDocument file (.odt, .ods, .odp, .odg and their templates
// .ott, .ots, .otp, .otg): esNotThisFormat unless Path ends with one of those extensions (ignoring
// case) and opens as a zip archive. Never throws.
TExtractText DocxText(const std::u16string& Path, const TExtractBudget& Budget);
TExtractText OdtText(const std::u16string& Path, const TExtractBudget& Budget);
// The same for .epub books.
TExtractText EpubText(const std::u16string& Path, const TExtractBudget& Budget);

// The same on an archive that is already open; the path test is left to the caller.
TExtractText OfficeTextFromZip(TZipReader& Zip, const TExtractBudget& Budget);
TExtractText EpubTextFromZip(TZipReader& Zip, const TExtractBudget& Budget);

// Entry names in archive order, folders included, "/" as stored; esUnreadable or
// esNotThisFormat when the archive cannot be opened, the names read so far when it breaks off
// (esDamaged) or the budget runs out.
TExtractNames ZipEntryNames(const std::u16string& Path, const TExtractBudget& Budget);

// Markup to text: the stripped text, else the element text, else the markup itself. The scans
// give up with what they have once the budget runs out.
std::u16string MarkupToText(std::u16string_view Markup, const TExtractBudget& Budget);
std::u16string StripTags(std::u16string_view s, const TExtractBudget& Budget);
std::u16string ElementText(std::u16string_view s, const TExtractBudget& Budget);
std::u16string DecodeAndCollapse(std::u16string_view w);

} // namespace kw
