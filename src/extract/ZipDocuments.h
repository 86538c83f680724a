// Text of zip-based documents (.docx, .odt, .epub), the entry names of .zip archives, and the
// markup stripping that turns their XML and XHTML parts into searchable text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kw {

class TZipReader;

// Empty unless Path ends with ".docx" or ".odt" (ignoring case); empty on any failure.
std::u16string DocxText(const std::u16string& Path);
std::u16string OdtText(const std::u16string& Path);
// Empty unless Path ends with ".epub" (ignoring case); empty on any failure.
std::u16string EpubText(const std::u16string& Path);

// The same on an archive that is already open; the path test is left to the caller.
std::u16string OfficeTextFromZip(TZipReader& Zip);
std::u16string EpubTextFromZip(TZipReader& Zip);

// Entry names in archive order, folders included, "/" as stored. Empty when the archive cannot
// be opened; the names read so far when it breaks off.
std::vector<std::u16string> ZipEntryNames(const std::u16string& Path);

// Markup to text: the stripped text, else the element text, else the markup itself.
std::u16string MarkupToText(std::u16string_view Markup);
std::u16string StripTags(std::u16string_view s);
std::u16string ElementText(std::u16string_view s);
std::u16string DecodeAndCollapse(std::u16string_view w);

} // namespace kw
