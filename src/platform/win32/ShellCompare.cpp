// StrCmpLogicalW takes NUL-terminated texts; the views are copied into wide strings first.
#include "platform/win32/ShellCompare.h"

#include <windows.h>

#include <shlwapi.h>

#include <string>

namespace kw {

int ShellLogicalCompare(std::u16string_view a, std::u16string_view b) {
    const std::wstring wa(a.begin(), a.end()), wb(b.begin(), b.end());
    const int r = ::StrCmpLogicalW(wa.c_str(), wb.c_str());
    return (r > 0) - (r < 0);
}

} // namespace kw
