// Entry names of 7z archives, read from the archive's header alone: the signature header leads to
// the header at the end of the archive, which is unpacked first when it is stored packed. Nothing
// else is decompressed.
#pragma once

#include <string>

#include "extract/ExtractBudget.h"

namespace kw {

class TByteSource;

// The names in archive order, "/" turned into "\" as in RAR listings. Folders are listed too,
// marked by a final "\"; empty files are listed like any file; deletion markers ("anti" items)
// are left out. Status: esNotThisFormat without the 7z signature; esDamaged for a broken or
// truncated header (names read before the fault are kept); esEncrypted when the header itself
// is encrypted; esUnsupported when it is packed with a method other than LZMA (or stored) or
// refers to data outside itself; esTooLarge when it would unpack to more than
// MaxSevenZipHeaderBytes; esTimeLimit or esStopped when the budget ends the work.
TExtractNames SevenZipNames(TByteSource& Src, const TExtractBudget& Budget);
TExtractNames SevenZipEntryNames(const std::u16string& Path, const TExtractBudget& Budget);

// The largest header this reader unpacks: several million names; a larger claim is hostile.
inline constexpr std::uint64_t MaxSevenZipHeaderBytes = 256ull << 20;

} // namespace kw
