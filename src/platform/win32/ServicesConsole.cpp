// The version check and the About texts on the console.
#include "platform/win32/ServicesConsole.h"

#include "core/CaseFolding.h"
#include "core/TextCompare.h"
#include "i18n/Translation.h"
#include "platform/win32/Download.h"
#include "platform/win32/SystemInfoWin32.h"
#include "services/Url.h"

#include <cstdio>

namespace kw {

namespace {

// Each CR of a CR LF pair is deleted, so "a\r\nb" is written as "a\nb\n" in UTF-8. The flush keeps
// the lines in order when stdout and stderr share a console.
void Print(std::FILE* F, const std::u16string& Line) {
    std::u16string s = Line;
    for (std::size_t i = 0; (i = s.find(u"\r\n", i)) != std::u16string::npos;)
        s.erase(i, 1);
    const std::string u = Utf16ToUtf8(s) + "\n";
    std::fwrite(u.data(), 1, u.size(), F);
    std::fflush(F);
}

// An address that is not allowed gives exit status 2 without any download. Otherwise an answer
// goes to stdout with status 0, and a failure's text goes to stderr with status 2.
int CheckVersion(const std::u16string& Endpoint, unsigned DeadlineMs) {
    if (!IsAllowedDownloadUrl(Endpoint)) {
        Print(stderr,
              Translate(u"The address {1} cannot be used for the version check: only https addresses are "
                        u"fetched (plain http only from this computer).",
                        "Kwensa.version-check-bad-url", Endpoint));
        return 2;
    }
    const TDownloadResult r =
        DownloadText(VersionCheckRequestUrl(Endpoint), VersionCheckUserAgent, DeadlineMs);
    const TVersionCheckOutcome outcome = EvaluateVersionAnswer(r.Status == dsOk, r.Text);
    Print(outcome.Answered ? stdout : stderr, outcome.Text);
    return outcome.Answered ? 0 : 2;
}

} // namespace

// Unknown switch names are ignored, and a repeated switch overrides the earlier one.
int RunServicesConsoleSwitches(const std::vector<std::pair<std::u16string, std::u16string>>& Switches,
                               ISettingsReader* Settings) {
    bool check = false, about = false;
    std::u16string url;
    unsigned deadline = VersionCheckDeadlineMs;
    for (const auto& [name, value] : Switches) {
        if (name == u"check-version") {
            check = true;
            url = std::u16string(TrimBlanks(value));
        } else if (name == u"about") {
            about = true;
        } else if (name == u"check-timeout-ms") {
            unsigned long n = 0;
            // At most seven digits keeps n below ten million, so the sum cannot overflow; "1500"
            // gives 1500, while "0" and "600001" are refused.
            bool ok = !value.empty() && value.size() <= 7;
            for (char16_t c : value)
                ok = ok && c >= u'0' && c <= u'9' && ((n = n * 10 + (c - u'0')), true);
            if (!ok || n == 0 || n > 600000) {
                Print(stderr,
                      u"--check-timeout-ms takes a number of milliseconds from 1 to 600000: " + value);
                return 2;
            }
            deadline = static_cast<unsigned>(n);
        }
    }
    if (!check && !about) return -1;
    const TVendorAddresses addresses = Settings ? LoadVendorAddresses(*Settings) : TVendorAddresses{};
    // The About lines print before the check runs, so with both switches both outputs appear.
    if (about)
        for (const auto& line : AboutLines(AboutTextsForThisComputer(addresses)))
            Print(stdout, line);
    if (!check) return 0;
    // An empty --check-version value falls back to the address from the settings or the built-in
    // one.
    return CheckVersion(url.empty() ? addresses.VersionCheck : url, deadline);
}

} // namespace kw
