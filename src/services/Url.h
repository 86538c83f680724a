// Web addresses as the download routines take them apart: scheme, host, port and the rest, and
// the rule that decides which addresses may be fetched at all.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kw {

struct TUrlParts {
    bool Valid = false;
    bool Secure = false;      // https
    std::u16string Host;      // without brackets for IPv6 literals
    std::uint16_t Port = 0;   // the scheme's default when the address names none
    std::u16string PathQuery; // starts with "/"; "/" when the address has no path
};

// Splits "scheme://host[:port][/path][?query]" after trimming blanks. Only http and https are
// valid; user names, blanks or controls inside the address, empty hosts and bad ports are not.
TUrlParts SplitUrl(std::u16string_view Url);

// 127.0.0.0/8, ::1 and "localhost".
bool IsLoopbackHost(std::u16string_view Host);

// Real addresses are fetched over https only (certificates checked); plain http is left for a
// server on this machine, which is how the tests serve their answers.
bool IsAllowedDownloadUrl(const TUrlParts& Url);
bool IsAllowedDownloadUrl(std::u16string_view Url);

} // namespace kw
