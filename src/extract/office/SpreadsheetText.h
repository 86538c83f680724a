// Text of Office Open XML workbooks (.xlsx, .xlsm, .xltx): each sheet's name on a line of its
// own, then its rows one per line with the cells separated by a tab, then the sheet's comments.
// Cells give their shared or inline strings and their values as stored (numbers as written in
// the file, formulas by their cached result).
#pragma once

#include <string>

#include "extract/ExtractBudget.h"

namespace kw {

class TZipReader;

TExtractText XlsxText(const std::u16string& Path, const TExtractBudget& Budget);
// The same on an archive that is already open.
TExtractText XlsxTextFromZip(TZipReader& Zip, const TExtractBudget& Budget);

} // namespace kw
