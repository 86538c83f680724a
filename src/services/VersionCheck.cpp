// Version texts, the request and the answer.
#include "services/VersionCheck.h"

#include "config/SaltedHash.h"
#include "core/TextCompare.h"
#include "i18n/Translation.h"
#include "services/Url.h"

#include <vector>

namespace kw {

namespace {

bool IsDigits(std::u16string_view s) {
    if (s.empty()) return false;
    for (char16_t c : s)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// Compares two digit strings by value, whatever their length: -1, 0 or 1.
int CompareNumbers(std::u16string_view a, std::u16string_view b) {
    // Leading zeros are stripped but one digit is kept, so "000" becomes "0". After that, the
    // longer string is larger, and equal lengths compare by character order, which matches numeric
    // order for digits. For example, "010" against "9" compares "10" with "9" and gives 1.
    while (a.size() > 1 && a[0] == u'0')
        a.remove_prefix(1);
    while (b.size() > 1 && b[0] == u'0')
        b.remove_prefix(1);
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Always returns at least one part, and empty parts are kept: "1..2" gives "1", "", "2", each
// trimmed of blanks.
std::vector<std::u16string_view> SplitDots(std::u16string_view s) {
    std::vector<std::u16string_view> parts;
    for (;;) {
        const auto dot = s.find(u'.');
        parts.push_back(TrimBlanks(s.substr(0, dot)));
        if (dot == std::u16string_view::npos) break;
        s.remove_prefix(dot + 1);
    }
    return parts;
}

std::u16string LoadAddress(ISettingsReader& Settings, std::u16string_view Name, std::u16string_view Default) {
    // A stored address that may not be fetched, including an empty one, falls back to Default;
    // Default itself is not checked.
    const std::u16string value(TrimBlanks(Settings.Setting_Load(Name, Default)));
    return IsAllowedDownloadUrl(value) ? value : std::u16string(Default);
}

} // namespace

TVendorAddresses LoadVendorAddresses(ISettingsReader& Settings) {
    TVendorAddresses a;
    a.VersionCheck = LoadAddress(Settings, SettingVersionCheckUrl, DefaultVersionCheckUrl);
    a.HomePage = LoadAddress(Settings, SettingHomePageUrl, DefaultHomePageUrl);
    a.Forum = LoadAddress(Settings, SettingForumUrl, DefaultForumUrl);
    return a;
}

// Compares the two versions dot by dot, counting non-digit parts as 0. "2.10" is newer than "2.9"
// because 10 > 9. "2.0" against "2" pads the current version with "0" and gives false. "2" against
// "2.1" compares only the first position and gives false.
bool IsNewerVersion(std::u16string_view Candidate, std::u16string_view Current) {
    if (Candidate.empty() || Current.empty() || SameText(Candidate, Current)) return false;
    // Plain numbers compare by value without splitting, so any length of digits works.
    if (IsDigits(Candidate) && IsDigits(Current)) return CompareNumbers(Current, Candidate) < 0;
    const auto a = SplitDots(Candidate);
    auto b = SplitDots(Current);
    while (b.size() < a.size())
        b.push_back(u"0");
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::u16string_view x = IsDigits(a[i]) ? a[i] : u"0";
        const std::u16string_view y = IsDigits(b[i]) ? b[i] : u"0";
        if (const int c = CompareNumbers(y, x); c != 0) return c < 0;
    }
    // Equal on every position of the candidate; further parts of the current one do not count.
    return false;
}

std::u16string VersionCheckTag() {
    return u"0" + SaltedHash(u"", 4);
}

std::u16string VersionCheckRequestUrl(std::u16string_view Endpoint) {
    std::u16string url(TrimBlanks(Endpoint));
    if (const auto hash = url.find(u'#'); hash != std::u16string::npos) url.erase(hash);
    url += url.find(u'?') == std::u16string::npos ? u'?' : u'&';
    return url + u"v=" + std::u16string(ProgramVersion) + u"&h=" + VersionCheckTag();
}

std::u16string ParseVersionAnswer(std::u16string_view Body) {
    const std::u16string_view text = TrimBlanks(Body);
    const auto open = text.find(u'[');
    if (open == std::u16string_view::npos) return {};
    // Only the 32 characters after the first '[' are searched for ']', so a longer version or a
    // ']' further away gives empty text. "latest: [ 5.2.1 ]" gives "5.2.1".
    const std::u16string_view window = TrimBlanks(text.substr(open + 1, 32));
    const auto close = window.find(u']');
    if (close == std::u16string_view::npos) return {};
    return std::u16string(TrimBlanks(window.substr(0, close)));
}

std::u16string FooterCheckText() {
    return u"Kwensa " + Translate(u"Version {1} - Click here to check what is the latest version",
                                  "Kwensa.check-version-x", ProgramVersion);
}

std::u16string FooterAnswerText(std::u16string_view Latest) {
    if (IsNewerVersion(Latest, ProgramVersion))
        return Translate(u"Version: {1} - Latest version is: {2}", "Kwensa.new-version-yes",
                         {ProgramVersion, Latest});
    return Translate(u"Version: {1} - This is the latest version", "Kwensa.new-version-no", ProgramVersion);
}

std::u16string VersionCheckErrorText() {
    return Translate(u"The latest version could not be retrieved. Please visit the Kwensa website to check "
                     u"what is the latest version.",
                     "Kwensa.version-check-error");
}

TVersionCheckOutcome EvaluateVersionAnswer(bool Downloaded, std::u16string_view Body) {
    TVersionCheckOutcome out;
    if (Downloaded) out.Latest = ParseVersionAnswer(Body);
    // "[]" names no version: that is no answer, not "this is the latest".
    out.Answered = !out.Latest.empty();
    out.Text = out.Answered ? FooterAnswerText(out.Latest) : VersionCheckErrorText();
    return out;
}

// The first allowed click sets the flag and starts the check; every later allowed click opens the
// website instead. A click while the footer is not clickable, or while a search or check runs,
// does nothing and leaves the flag unchanged.
TFooterClickAction TFooterVersionCheck::lblFooterClick(bool FooterClickable, bool SearchRunning,
                                                       bool CheckRunning) {
    if (!FooterClickable || SearchRunning || CheckRunning) return fcaNothing;
    if (FVersionCheckToWebsite) return fcaOpenWebsite;
    FVersionCheckToWebsite = true;
    return fcaStartCheck;
}

} // namespace kw
