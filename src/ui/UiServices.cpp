// The in-memory defaults' bulk moves: the values the window shows, one named value at a time.
#include "ui/UiServices.h"

#include <string>

namespace kw::ui {

namespace {

// Booleans are stored as "1" or "0". LoadAll treats only an exact "1" as true, so any other stored
// text reads as false.
std::u16string Flag(bool B) {
    return B ? u"1" : u"0";
}

// The digits and the minus sign from to_string are ASCII, so widening each char keeps the text
// unchanged.
std::u16string Number(int V) {
    const std::string s = std::to_string(V);
    return std::u16string(s.begin(), s.end());
}

// Only empty text gives Default. Non-empty, non-numeric text gives atoi's 0, not Default.
int ToInt(const std::u16string& S, int Default) {
    if (S.empty()) return Default;
    return std::atoi(std::string(S.begin(), S.end()).c_str());
}

} // namespace

// Each Load default applies when the name is absent. The tips default comes from
// Window.FHideTipsDefVal. The font size is not clamped here, so a stored "abc" yields 0 until
// ControlsToWindow clamps it.
void ISettingsSource::LoadAll(TSearchForm& Form, TWindowSettings& Window) {
    auto b = [this](std::string_view Name, bool Default) { return Load(Name, Flag(Default)) == u"1"; };
    Form.chkHideBadRegHits = b("HideBadReg", true);
    Window.chkSaveWindowPos = b("SaveWinPos", false);
    Window.chkHideTips = b("HideTips", Window.FHideTipsDefVal);
    Window.chkHideCounts = b("HideCounts", false);
    Window.chkSaveSearch = b("SaveSearch", false);
    Window.chkSaveSearchEx = b("SaveSearchEx", false);
    Window.chkSaveIgnore = b("SaveIgnore", false);
    Window.chkUseBigSearch = b("BigSearch", false);
    Window.chkUseCustomFontSize = b("CustomFontSize", false);
    Window.trackFontSize = ToInt(Load("CustomFontSizeEx", u"9"), 9);
    Form.edtMaxSeconds = Load("timeout_seconds", u"120");
    Form.edtMaxResults = Load("timeout_results", u"999");
    Form.edtMaxTimePerFile = Load("timeout_perfile", u"9");
    Form.edtMaxSizeDoc = Load("timeout_maxdoc", u"30 MB");
    Form.edtMaxSizeZip = Load("timeout_maxzip", u"600 MB");
    Window.FSettingsLoaded = true;
}

bool ISettingsSource::SaveAll(const TSearchForm& Form, const TWindowSettings& Window, bool Forced, bool) {
    // Unless Forced, saving happens only when the stored SaveSettings reads "1", and an absent
    // value counts as "1". Writing "1" next means a forced save turns later unforced saves on.
    if (!Forced && Load("SaveSettings", u"1") != u"1") return false;
    Save("SaveSettings", u"1");
    Save("HideBadReg", Flag(Form.chkHideBadRegHits));
    Save("SaveWinPos", Flag(Window.chkSaveWindowPos));
    Save("HideTips", Flag(Window.chkHideTips));
    Save("HideCounts", Flag(Window.chkHideCounts));
    Save("SaveSearch", Flag(Window.chkSaveSearch));
    Save("SaveSearchEx", Flag(Window.chkSaveSearchEx));
    Save("SaveIgnore", Flag(Window.chkSaveIgnore));
    Save("BigSearch", Flag(Window.chkUseBigSearch));
    Save("CustomFontSize", Flag(Window.chkUseCustomFontSize));
    Save("CustomFontSizeEx", Number(Window.trackFontSize));
    Save("timeout_seconds", Form.edtMaxSeconds);
    Save("timeout_results", Form.edtMaxResults);
    Save("timeout_perfile", Form.edtMaxTimePerFile);
    Save("timeout_maxdoc", Form.edtMaxSizeDoc);
    Save("timeout_maxzip", Form.edtMaxSizeZip);
    // When the window is maximised, the bounds are not written, so the last saved normal size and
    // position stay in the file.
    if (Window.WindowMaximized) {
        Save("WindowMaximized", u"1");
    } else {
        Save("WindowWidth", Number(Window.Bounds.Width));
        Save("WindowHeight", Number(Window.Bounds.Height));
        Save("WindowLeft", Number(Window.Bounds.Left));
        Save("WindowTop", Number(Window.Bounds.Top));
        Save("WindowMaximized", u"0");
    }
    if (!Window.Translation.empty()) Save("Translation", Window.Translation);
    // The dark mode is stored as 2 for always, 3 for never and 1 for anything else.
    Save("DarkMode", Number(Window.DarkMode == dmAlways ? 2 : Window.DarkMode == dmNever ? 3 : 1));
    return true;
}

} // namespace kw::ui
