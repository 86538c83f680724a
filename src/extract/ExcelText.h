// Excel 97-2003 workbooks (.xls): each sheet's name on a line of its own, then its rows one per
// line with the cells separated by a tab. Cells give their text (shared-string table, labels),
// their numbers as text and the cached results of their formulas. BIFF8 workbooks are read from
// the "Workbook" stream; Excel 5/95 workbooks ("Book") have their 8-bit text read through the
// workbook's code page.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "extract/ExtractBudget.h"

namespace kw {

TExtractText XlsText(const std::u16string& Path, const TExtractBudget& Budget);

// The same over bytes already in memory. esNotThisFormat when they hold no workbook stream;
// esEncrypted when the workbook is protected by a password; esDamaged, with the text so far,
// when the record chain breaks off.
TExtractText XlsTextFromBytes(std::span<const std::uint8_t> Bytes, const TExtractBudget& Budget);

} // namespace kw
