// Address splitting and the fetch rule.
#include "services/Url.h"

#include "core/CaseFolding.h"
#include "core/TextCompare.h"

namespace kw {

namespace {

// Any blank, control character, DEL or backslash anywhere in the trimmed address makes SplitUrl
// refuse the whole address.
bool IsBadUrlChar(char16_t c) {
    return c <= 32 || c == 127 || c == u'\\';
}

} // namespace

// Every early return leaves Valid false, so callers need check only that flag; Secure, Host or
// Port may already be partly filled on a refused address.
TUrlParts SplitUrl(std::u16string_view Url) {
    TUrlParts out;
    const std::u16string_view url = TrimBlanks(Url);
    for (char16_t c : url)
        if (IsBadUrlChar(c)) return out;
    const auto sep = url.find(u"://");
    if (sep == std::u16string_view::npos) return out;
    const std::u16string scheme = LowerCase(url.substr(0, sep));
    if (scheme == u"https")
        out.Secure = true;
    else if (scheme != u"http")
        return out;
    std::u16string_view rest = url.substr(sep + 3);
    // The authority ends at the first "/", "?" or "#"; when there is none, the whole rest is
    // authority and the path stays empty.
    const auto pathStart = rest.find_first_of(u"/?#");
    std::u16string_view authority = rest.substr(0, pathStart);
    std::u16string_view path = pathStart == std::u16string_view::npos ? u"" : rest.substr(pathStart);
    if (authority.find(u'@') != std::u16string_view::npos) return out;

    std::u16string_view portText;
    // For a bracketed IPv6 literal, the colons inside the brackets belong to the host, and only a
    // ':' right after "]" starts a port. For example, "[::1]:8080" gives host "::1" and port 8080.
    if (!authority.empty() && authority[0] == u'[') {
        const auto close = authority.find(u']');
        if (close == std::u16string_view::npos) return out;
        out.Host = std::u16string(authority.substr(1, close - 1));
        const std::u16string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != u':') return out;
            portText = after.substr(1);
            if (portText.empty()) return out;
        }
    } else {
        const auto colon = authority.find(u':');
        out.Host = std::u16string(authority.substr(0, colon));
        if (colon != std::u16string_view::npos) {
            portText = authority.substr(colon + 1);
            if (portText.empty()) return out;
        }
    }
    if (out.Host.empty()) return out;
    out.Port = out.Secure ? 443 : 80;
    if (!portText.empty()) {
        // More than five digits cannot be a valid port, and this limit also keeps port*10 from
        // overflowing. Zero and values over 65535, such as "70000", are refused below.
        if (portText.size() > 5) return out;
        unsigned port = 0;
        for (char16_t c : portText) {
            if (c < u'0' || c > u'9') return out;
            port = port * 10 + (c - u'0');
        }
        if (port == 0 || port > 65535) return out;
        out.Port = static_cast<std::uint16_t>(port);
    }
    // The fragment never goes to the server.
    if (const auto hash = path.find(u'#'); hash != std::u16string_view::npos) path = path.substr(0, hash);
    out.PathQuery = path.empty() || path[0] != u'/' ? u"/" + std::u16string(path) : std::u16string(path);
    out.Valid = true;
    return out;
}

bool IsLoopbackHost(std::u16string_view Host) {
    const std::u16string h = LowerCase(Host);
    if (h == u"localhost" || h == u"::1") return true;
    // A dotted IPv4 literal of four decimal parts whose first part is 127.
    if (h.rfind(u"127.", 0) != 0) return false;
    int parts = 2, digits = 0; // "127" and the part being read
    unsigned value = 0;
    for (std::size_t i = 4; i <= h.size(); ++i) {
        if (i == h.size() || h[i] == u'.') {
            if (digits == 0 || value > 255) return false;
            if (i < h.size()) ++parts;
            digits = 0;
            value = 0;
        } else if (h[i] >= u'0' && h[i] <= u'9' && digits < 3) {
            value = value * 10 + (h[i] - u'0');
            ++digits;
        } else {
            return false;
        }
    }
    return parts == 4;
}

bool IsAllowedDownloadUrl(const TUrlParts& Url) {
    return Url.Valid && (Url.Secure || IsLoopbackHost(Url.Host));
}

bool IsAllowedDownloadUrl(std::u16string_view Url) {
    return IsAllowedDownloadUrl(SplitUrl(Url));
}

std::u16string ResolveRedirect(std::u16string_view Base, std::u16string_view Location) {
    const TUrlParts base = SplitUrl(Base);
    const std::u16string_view loc = TrimBlanks(Location);
    if (!base.Valid || loc.empty()) return {};
    // "scheme:" before any "/", "?" or "#" makes the location absolute, whatever the scheme (a
    // file: or javascript: target is refused later, not mistaken for a path).
    const auto colon = loc.find(u':');
    // When there is no "/", "?" or "#", find_first_of returns npos, so any colon counts;
    // "mailto:x" is therefore returned as absolute.
    if (colon != std::u16string_view::npos && colon < loc.find_first_of(u"/?#")) return std::u16string(loc);
    const std::u16string scheme = base.Secure ? u"https:" : u"http:";
    if (loc.starts_with(u"//")) return scheme + std::u16string(loc);
    std::u16string origin = scheme + u"//";
    // A host containing ':' can only be an IPv6 literal from SplitUrl, so it gets its brackets
    // back.
    origin += base.Host.find(u':') == std::u16string::npos ? base.Host : u"[" + base.Host + u"]";
    if (base.Port != (base.Secure ? 443 : 80)) {
        const std::string port = std::to_string(base.Port);
        origin += u':' + std::u16string(port.begin(), port.end());
    }
    if (loc[0] == u'/') return origin + std::u16string(loc);
    // This is the base path with its query cut off; PathQuery always starts with "/", so the rfind
    // below always finds a slash.
    const std::u16string_view path = std::u16string_view(base.PathQuery).substr(0, base.PathQuery.find(u'?'));
    if (loc[0] == u'?') return origin + std::u16string(path) + std::u16string(loc);
    // A fragment-only location keeps the base path and query; SplitUrl has already dropped the
    // base's own fragment.
    if (loc[0] == u'#') return origin + base.PathQuery;
    // The last segment of the base path is replaced: base "/a/b?q" with location "c" gives "/a/c".
    return origin + std::u16string(path.substr(0, path.rfind(u'/') + 1)) + std::u16string(loc);
}

bool IsAllowedRedirect(std::u16string_view From, std::u16string_view To) {
    const TUrlParts to = SplitUrl(To);
    // https to http is refused; http to https passes; http to http passes only for a loopback
    // target, through IsAllowedDownloadUrl.
    return IsAllowedDownloadUrl(to) && (to.Secure || !SplitUrl(From).Secure);
}

} // namespace kw
