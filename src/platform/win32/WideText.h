// The program's UTF-16 text at the Win32 boundary: wchar_t is UTF-16 on Windows, so the code units
// pass unchanged between std::u16string and the wide strings the system calls take and give.
#pragma once

#include <string>
#include <string_view>

namespace kw {

inline std::wstring ToWide(std::u16string_view Text) {
    return std::wstring(Text.begin(), Text.end());
}

inline std::u16string FromWide(std::wstring_view Text) {
    return std::u16string(Text.begin(), Text.end());
}

} // namespace kw
