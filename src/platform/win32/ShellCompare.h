// The shell's logical string order (StrCmpLogicalW) for portable callers.
#pragma once

#include <string_view>

namespace kw {

// -1, 0 or 1, as the shell sorts file names.
int ShellLogicalCompare(std::u16string_view a, std::u16string_view b);

} // namespace kw
