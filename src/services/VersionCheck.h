// The version check's portable half: the request (address, tag, user agent), the reading of the
// answer, the comparison of version texts, the footer's texts and the click's decision. The
// transport lives in platform/win32 (Download.h, VersionCheckRunner.h).
#pragma once

#include "config/SettingsFile.h"

#include <string>
#include <string_view>

namespace kw {

inline constexpr std::u16string_view ProgramVersion = u"1.6";
inline constexpr std::u16string_view VersionCheckUserAgent = u"Mozilla/5.0 (Windows; (Kwensa:1.6))";

// The whole check (every transport tried in turn) may take this long; a download into a file
// gets longer.
inline constexpr unsigned VersionCheckDeadlineMs = 10000;
inline constexpr unsigned FileDownloadDeadlineMs = 30000;

// The vendor's addresses. Each is a setting, so that a test (or an organisation's mirror) can
// point the program elsewhere; a stored value that may not be fetched falls back to the default.
inline constexpr std::u16string_view DefaultVersionCheckUrl = u"https://kwensa.example.org/version.php";
inline constexpr std::u16string_view DefaultHomePageUrl = u"https://kwensa.example.org";
inline constexpr std::u16string_view DefaultForumUrl = u"https://kwensa.example.org/forum";
inline constexpr std::u16string_view SettingVersionCheckUrl = u"VersionCheckURL";
inline constexpr std::u16string_view SettingHomePageUrl = u"WebsiteURL";
inline constexpr std::u16string_view SettingForumUrl = u"ForumURL";

struct TVendorAddresses {
    std::u16string VersionCheck{DefaultVersionCheckUrl};
    std::u16string HomePage{DefaultHomePageUrl};
    std::u16string Forum{DefaultForumUrl};
};
TVendorAddresses LoadVendorAddresses(ISettingsReader& Settings);

// True when Candidate names a later version than Current: "1.10" after "1.6", "1.6.1" after "1.6",
// never when either is empty or both are the same text.
bool IsNewerVersion(std::u16string_view Candidate, std::u16string_view Current);

// "0" and the first four characters of the salted digest of the empty text.
std::u16string VersionCheckTag();
// Endpoint + "?v=1.6&h=" + tag ("&" instead of "?" when the endpoint has a query already).
std::u16string VersionCheckRequestUrl(std::u16string_view Endpoint);

// The version between the first "[" and the next "]" within the 32 characters after it, trimmed;
// empty when the answer holds none.
std::u16string ParseVersionAnswer(std::u16string_view Body);

// What the footer shows before a check: "Kwensa Version 1.6 - Click here ...".
std::u16string FooterCheckText();
// What the footer shows after a check found Latest.
std::u16string FooterAnswerText(std::u16string_view Latest);
// The message box text of a check that got no version.
std::u16string VersionCheckErrorText();

// A finished check as the window presents it: the footer's new text, or the error box's text.
// Built on the main thread (the text lookup belongs to it).
struct TVersionCheckOutcome {
    bool Answered = false;
    std::u16string Latest;
    std::u16string Text;
};
TVersionCheckOutcome EvaluateVersionAnswer(bool Downloaded, std::u16string_view Body);

// What a click on the footer does. The first click of a run checks; every later one opens the
// website. A footer that shows a search summary, a running search and a running check make the
// click do nothing (a check never starts during a search).
enum TFooterClickAction : unsigned char { fcaNothing, fcaStartCheck, fcaOpenWebsite };
class TFooterVersionCheck {
public:
    TFooterClickAction lblFooterClick(bool FooterClickable, bool SearchRunning, bool CheckRunning);
    bool FVersionCheckToWebsite = false;
};

} // namespace kw
