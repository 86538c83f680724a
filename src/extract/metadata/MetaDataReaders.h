// Our own metadata readers, one per file format, for when the Windows property store cannot be
// asked (Wine, or Windows without a property handler for the type). Each finds the header areas
// it needs through bounded reads of the file (never more than the document size limit in one
// piece), parses them as byte spans and gives the properties with the keys and value types the
// property store would give. Malformed input gives the properties found so far, never a hang.
#pragma once

#include "extract/ByteSource.h"
#include "extract/ExtractBudget.h"
#include "extract/metadata/MetaDataTypes.h"

#include <span>
#include <string_view>

namespace kw {

struct TPropResult {
    TPropEntries Entries;
    TExtractStatus Status = esOk;
};

// Picks the reader by the lower-cased extension (without the dot); esNotThisFormat for an
// extension without a reader. Never throws.
TPropResult ReadFileMetaData(TByteSource& Src, std::u16string_view Ext, const TExtractBudget& Budget);

TPropResult ReadJpegMetaData(TByteSource& Src, const TExtractBudget& Budget);
TPropResult ReadWebPMetaData(TByteSource& Src, const TExtractBudget& Budget);
TPropResult ReadMp3MetaData(TByteSource& Src, const TExtractBudget& Budget);
TPropResult ReadFlacMetaData(TByteSource& Src, const TExtractBudget& Budget);
TPropResult ReadRiffInfoMetaData(TByteSource& Src, const TExtractBudget& Budget); // WAV, AVI
TPropResult ReadMp4MetaData(TByteSource& Src, const TExtractBudget& Budget);
TPropResult ReadMatroskaMetaData(TByteSource& Src, const TExtractBudget& Budget); // MKV, WebM
TPropResult ReadAsfMetaData(TByteSource& Src, const TExtractBudget& Budget);      // WMV
TPropResult ReadOleMetaData(TByteSource& Src, const TExtractBudget& Budget);      // DOC

// The span parsers behind them, for tests and fuzzing.
TPropResult ParseExif(std::span<const std::uint8_t> Tiff, const TExtractBudget& Budget);
TPropResult ParseId3v2(std::span<const std::uint8_t> Tag, const TExtractBudget& Budget);
TPropResult ParseId3v1(std::span<const std::uint8_t> Tag);
TPropResult ParseOlePropertySet(std::span<const std::uint8_t> Stream, const TExtractBudget& Budget);

} // namespace kw
