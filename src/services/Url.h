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

// Where a redirect's Location leads from Base: an absolute address as it is, "//host/x" with the
// scheme of Base, "/x" on the host of Base, anything else beside the path of Base. Empty when Base
// is not a valid address or Location is blank.
std::u16string ResolveRedirect(std::u16string_view Base, std::u16string_view Location);

// Whether a download at From may follow a redirect to To: To may be fetched at all, and an https
// address never hands over to plain http (which would leave a remote server's answer unchecked,
// or let it point the program at a service on this machine).
bool IsAllowedRedirect(std::u16string_view From, std::u16string_view To);

} // namespace kw
