// StrCmpLogicalW takes NUL-terminated texts. A sort calls this for most of its comparisons, so
// texts of the usual lengths are copied onto the stack; only longer ones cost an allocation.
#include "platform/win32/ShellCompare.h"

#include <windows.h>

#include <shlwapi.h>

#include <algorithm>
#include <string>

namespace kw {

namespace {

class TTerminated {
public:
    explicit TTerminated(std::u16string_view s) {
        if (s.size() < std::size(FShort)) {
            std::copy(s.begin(), s.end(), FShort);
            FShort[s.size()] = 0;
            FText = FShort;
        } else {
            FLong.assign(s.begin(), s.end());
            FText = FLong.c_str();
        }
    }
    TTerminated(const TTerminated&) = delete;
    TTerminated& operator=(const TTerminated&) = delete;
    const wchar_t* c_str() const { return FText; }

private:
    wchar_t FShort[320];
    std::wstring FLong;
    const wchar_t* FText;
};

} // namespace

int ShellLogicalCompare(std::u16string_view a, std::u16string_view b) {
    const TTerminated wa(a), wb(b);
    const int r = ::StrCmpLogicalW(wa.c_str(), wb.c_str());
    return (r > 0) - (r < 0);
}

} // namespace kw
