// Address splitting and the rule for what may be fetched.
#include "services/Url.h"
#include "core/CaseFolding.h"

#include <gtest/gtest.h>

namespace kw {
namespace {

// Shows what SplitUrl must do. Surrounding spaces are trimmed and the scheme's case is ignored,
// and https without a port gets 443. A missing path becomes "/", a fragment is dropped and
// brackets come off an IPv6 host. Other schemes, a missing scheme or host, user info, and an
// empty, zero, over-65535 or non-digit port all make the address invalid. So do a space in the
// host, CR LF, an unclosed bracket and an empty text.
TEST(SplitUrl, Table) {
    const struct {
        const char16_t* Url;
        bool Valid, Secure;
        const char16_t* Host;
        unsigned Port;
        const char16_t* Path;
    } cases[] = {
        {u"https://kwensa.example.org/version.php?v=1.6&h=0abcd", true, true, u"kwensa.example.org", 443,
         u"/version.php?v=1.6&h=0abcd"},
        {u"  HTTP://127.0.0.1:8080/v17  ", true, false, u"127.0.0.1", 8080, u"/v17"},
        {u"https://localhost", true, true, u"localhost", 443, u"/"},  // no dot, no path
        {u"https://host/a.b/c", true, true, u"host", 443, u"/a.b/c"}, // a dot in the path only
        {u"https://host?q=1#x", true, true, u"host", 443, u"/?q=1"},
        {u"http://[::1]:81/x", true, false, u"::1", 81, u"/x"},
        {u"ftp://host/x", false, false, u"", 0, u""},
        {u"host/x", false, false, u"", 0, u""},
        {u"https:///x", false, false, u"", 0, u""},
        {u"https://user:pw@host/x", false, false, u"", 0, u""},
        {u"https://host:/x", false, false, u"", 0, u""},
        {u"https://host:0/x", false, false, u"", 0, u""},
        {u"https://host:65536/x", false, false, u"", 0, u""},
        {u"https://host:12a/x", false, false, u"", 0, u""},
        {u"https://ho st/x", false, false, u"", 0, u""},
        {u"https://host/x\r\nHost: evil", false, false, u"", 0, u""},
        {u"https://[::1/x", false, false, u"", 0, u""},
        {u"", false, false, u"", 0, u""},
    };
    for (const auto& c : cases) {
        const TUrlParts p = SplitUrl(c.Url);
        const std::string label = Utf16ToUtf8(c.Url);
        EXPECT_EQ(p.Valid, c.Valid) << label;
        // For an invalid address only Valid is checked, so the other parts may hold anything.
        if (!c.Valid) continue;
        EXPECT_EQ(p.Secure, c.Secure) << label;
        EXPECT_EQ(p.Host, c.Host) << label;
        EXPECT_EQ(p.Port, c.Port) << label;
        EXPECT_EQ(p.PathQuery, c.Path) << label;
    }
}

// https passes for any host. Plain http passes only for a four-part 127 address with each part at
// most 255, for localhost and for [::1]. A loopback-looking prefix with more labels, a three-part
// address, a part of 256 and localhost with a suffix all fail.
TEST(AllowedDownloadUrl, HttpsAnywherePlainHttpOnlyOnThisMachine) {
    for (const char16_t* ok : {u"https://kwensa.example.org/version.php", u"http://127.0.0.1:5000/x",
                               u"http://127.1.2.3/", u"http://localhost:80/", u"http://[::1]/"})
        EXPECT_TRUE(IsAllowedDownloadUrl(ok)) << Utf16ToUtf8(ok);
    for (const char16_t* bad :
         {u"http://kwensa.example.org/version.php", u"http://127.0.0.1.evil.example/", u"http://127.0.0/",
          u"http://127.0.0.256/", u"http://localhost.example/", u"file:///c:/windows/win.ini", u"not a url"})
        EXPECT_FALSE(IsAllowedDownloadUrl(bad)) << Utf16ToUtf8(bad);
}

// The version check follows redirects itself, so that it can count them and refuse where they lead.
TEST(ResolveRedirect, Table) {
    // Each row traces one kind of Location. An absolute address replaces the base, and "/" keeps
    // the scheme, host and port. A bare name replaces the last path segment. "?" keeps the path
    // and swaps the query, while a fragment alone leaves the base as it was. "//" keeps only the
    // scheme. A default 443 is dropped from the result and IPv6 brackets are put back. A blank
    // Location or an invalid base gives an empty text.
    const struct {
        const char16_t* Base;
        const char16_t* Location;
        const char16_t* Expected;
    } cases[] = {
        {u"http://127.0.0.1:8080/a/b?x=1", u"http://127.0.0.1:9/c", u"http://127.0.0.1:9/c"},
        {u"http://127.0.0.1:8080/a/b?x=1", u"/loop", u"http://127.0.0.1:8080/loop"},
        {u"http://127.0.0.1:8080/a/b?x=1", u"c?y=2", u"http://127.0.0.1:8080/a/c?y=2"},
        {u"http://127.0.0.1:8080/a/b?x=1", u"?y=2", u"http://127.0.0.1:8080/a/b?y=2"},
        {u"http://127.0.0.1:8080/a/b?x=1", u"#top", u"http://127.0.0.1:8080/a/b?x=1"},
        {u"https://kwensa.example.org/v", u"//mirror.example.org/v", u"https://mirror.example.org/v"},
        {u"https://kwensa.example.org:443/v", u"w", u"https://kwensa.example.org/w"},
        {u"http://[::1]:81/x", u"/y", u"http://[::1]:81/y"},
        // Other schemes stay what they are, to be refused, and are never read as a path.
        {u"http://127.0.0.1:8080/a/", u"file:///c:/windows/win.ini", u"file:///c:/windows/win.ini"},
        {u"http://127.0.0.1:8080/a/", u"  ", u""},
        {u"not a url", u"/x", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveRedirect(c.Base, c.Location), c.Expected)
            << Utf16ToUtf8(c.Base) << " + " << Utf16ToUtf8(c.Location);
}

// A redirect is allowed only when the target passes IsAllowedDownloadUrl. In addition, an https
// source may never lead to plain http, even to a loopback address that would pass on its own.
TEST(AllowedRedirect, NeverFromHttpsToPlainHttpNorOffTheFetchRule) {
    const struct {
        const char16_t* From;
        const char16_t* To;
        bool Allowed;
    } cases[] = {
        {u"http://127.0.0.1:1/a", u"http://127.0.0.1:1/b", true},
        {u"http://127.0.0.1:1/a", u"https://kwensa.example.org/b", true},
        {u"https://kwensa.example.org/a", u"https://mirror.example.org/b", true},
        {u"https://kwensa.example.org/a", u"http://127.0.0.1:8080/admin", false},
        {u"http://127.0.0.1:1/a", u"http://kwensa.example.org/b", false},
        {u"http://127.0.0.1:1/a", u"file:///c:/windows/win.ini", false},
        {u"http://127.0.0.1:1/a", u"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsAllowedRedirect(c.From, c.To), c.Allowed)
            << Utf16ToUtf8(c.From) << " -> " << Utf16ToUtf8(c.To);
}

} // namespace
} // namespace kw
