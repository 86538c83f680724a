// The window's services in memory, for window tests that need no settings file, no translations
// and no internet: settings in a map, English only, saved searches in a map, no web, fixed About
// texts. TMemoryUiServices holds one of each and hands the window all of them; a test replaces
// the ones it records or scripts.
#pragma once

#include "ui/UiServices.h"

#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kw::ui {

class TMemorySettings final : public ISettingsSource {
public:
    std::u16string Load(std::string_view Name, std::u16string_view Default) override {
        auto it = FValues.find(std::string(Name));
        return it == FValues.end() ? std::u16string(Default) : it->second;
    }
    void Save(std::string_view Name, std::u16string_view Value) override {
        FValues[std::string(Name)] = std::u16string(Value);
    }
    std::u16string Description() override { return u"Settings are kept in memory only."; }
    std::u16string SettingsFileWarning() override { return {}; }
    // A few of the window's values, one named value at a time.
    void LoadAll(TSearchForm& Form, TWindowSettings& Window) override {
        // Each default is stored as "1" or "0" through Flag, and only the exact text "1" reads
        // back as true, so any other stored text, such as "true", gives false.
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
        const std::u16string size = Load("CustomFontSizeEx", u"9");
        // An empty value gives 9; otherwise std::atoi reads the UTF-16 digits after each code unit
        // is narrowed to a char, so "12" gives 12 and text with no leading digits gives 0.
        Window.trackFontSize = size.empty() ? 9 : std::atoi(std::string(size.begin(), size.end()).c_str());
        Form.edtMaxSeconds = Load("timeout_seconds", u"120");
        Form.edtMaxResults = Load("timeout_results", u"999");
        Form.edtMaxTimePerFile = Load("timeout_perfile", u"9");
        Form.edtMaxSizeDoc = Load("timeout_maxdoc", u"30 MB");
        Form.edtMaxSizeZip = Load("timeout_maxzip", u"600 MB");
        // This is set last, after every field above has been filled from the map or its default.
        Window.FSettingsLoaded = true;
    }
    bool SaveAll(const TSearchForm& Form, const TWindowSettings& Window, bool Forced, bool) override {
        // An unforced save is skipped when the stored "SaveSettings" is anything but "1". A
        // missing value defaults to "1", so the first unforced save goes through.
        if (!Forced && Load("SaveSettings", u"1") != u"1") return false;
        // A forced save writes "1" here, so later unforced saves are allowed again.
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
        // When maximized, only the flag is written, and any bounds stored earlier are left as they
        // were.
        if (Window.WindowMaximized) {
            Save("WindowMaximized", u"1");
        } else {
            Save("WindowWidth", Number(Window.Bounds.Width));
            Save("WindowHeight", Number(Window.Bounds.Height));
            Save("WindowLeft", Number(Window.Bounds.Left));
            Save("WindowTop", Number(Window.Bounds.Top));
            Save("WindowMaximized", u"0");
        }
        // An empty translation leaves any earlier stored "Translation" in place.
        if (!Window.Translation.empty()) Save("Translation", Window.Translation);
        // Stored codes are 2 for dmAlways, 3 for dmNever and 1 for anything else.
        Save("DarkMode", Number(Window.DarkMode == dmAlways ? 2 : Window.DarkMode == dmNever ? 3 : 1));
        return true;
    }
    // The catalogue's rules over fixed defaults: one drive, no saved path lists.
    void Run(TSettingsAction Action, TSearchForm& Form, TWindowSettings& Window) override {
        // Counts calls per action so that a test can check which actions the window ran and how
        // often.
        ++FRuns[Action];
        switch (Action) {
        case saInitSearch:
            InitSearchOptions(Form, Window);
            Form.memSources.clear();
            Form.memExclude.clear();
            break;
        case saRestoreDefaults:
            Form.chkHideBadRegHits = true;
            Window.chkSaveWindowPos = Window.chkSaveSearch = Window.chkSaveSearchEx = false;
            Window.chkSaveIgnore = Window.chkUseBigSearch = Window.chkUseCustomFontSize = false;
            Window.chkUseNormalWindow = Window.chkHideCounts = Window.chkHideTips = false;
            Window.DarkMode = dmSystem;
            Window.DblClickMode = dcOpenFile;
            Window.trackFontSize = 9;
            Form.edtMaxSeconds = u"120";
            Form.edtMaxResults = u"999";
            Form.edtMaxTimePerFile = u"9";
            Form.edtMaxSizeDoc = u"30 MB";
            Form.edtMaxSizeZip = u"600 MB";
            Form.memSources.clear();
            Form.memExclude.clear();
            // The restored values are persisted through an unforced save, so nothing is written
            // when "SaveSettings" is stored as something other than "1".
            SaveAll(Form, Window, false, false);
            break;
        case saRestoreSources:
            Form.memSources.clear();
            break;
        case saRestoreExcludes:
            Form.memExclude.clear();
            break;
        case saFollowKinds:
            break;
        }
        FollowObjectKinds(Form, Form.memSources, SourcesALL, u"C:\\", DefaultIncludesREG);
        FollowObjectKinds(Form, Form.memExclude, ExcludesALL, u"C:\\$Recycle.Bin\\", DefaultExcludesREG);
    }
    TSettingsButtons Buttons(const TSearchForm& Form, const TWindowSettings& Window) override {
        TSettingsButtons b;
        // Both restore buttons are decided by the same full default texts and roots that Run
        // passes to FollowObjectKinds, so Buttons and Run judge the lists against the same
        // defaults.
        b.Changed = SettingsDiffer(Form, Window);
        b.RestoreSources =
            PathsDifferFromKinds(Form, Form.memSources, SourcesALL, u"C:\\", DefaultIncludesREG);
        b.RestoreExcludes = PathsDifferFromKinds(Form, Form.memExclude, ExcludesALL, u"C:\\$Recycle.Bin\\",
                                                 DefaultExcludesREG);
        return b;
    }
    // The complete default text is the root line, a CRLF, then the registry defaults. These
    // members are public so that tests can compare the lists with it.
    const std::u16string SourcesALL = std::u16string(u"C:\\\r\n") + DefaultIncludesREG;
    const std::u16string ExcludesALL = std::u16string(u"C:\\$Recycle.Bin\\\r\n") + DefaultExcludesREG;
    // Public so that a test can seed values before LoadAll or inspect what SaveAll wrote, keyed by
    // setting name.
    std::map<std::string, std::u16string> FValues;
    std::map<TSettingsAction, int> FRuns;

private:
    static std::u16string Flag(bool B) { return B ? u"1" : u"0"; }
    // Widens each char of the decimal text, so -5 becomes u"-5".
    static std::u16string Number(int V) {
        const std::string s = std::to_string(V);
        return std::u16string(s.begin(), s.end());
    }
};

class TEnglishOnly final : public ILanguageSource {
public:
    std::vector<std::pair<std::u16string, std::u16string>> Languages() override {
        // The single entry pairs "English" with "English"; Select below accepts only that id.
        return {{u"English", u"English"}};
    }
    std::u16string Current() override { return u"English"; }
    bool Select(const std::u16string& Id) override { return Id == u"English"; }
};

class TMemorySavedSearches final : public ISavedSearches {
public:
    // Names come back in the map's order, sorted by UTF-16 code units rather than by when they
    // were saved.
    std::vector<std::u16string> Names() override {
        std::vector<std::u16string> n;
        for (const auto& [name, form] : FForms)
            n.push_back(name);
        return n;
    }
    bool Load(const std::u16string& Name, TSearchForm& Form) override {
        auto it = FForms.find(Name);
        // An unknown name returns false and leaves Form unchanged.
        if (it == FForms.end()) return false;
        Form = it->second;
        return true;
    }
    bool Save(const std::u16string& Name, const TSearchForm& Form) override {
        // emplace never overwrites, so saving under a name that already exists returns false and
        // keeps the stored form.
        return FForms.emplace(Name, Form).second;
    }
    // Erasing a name that is not stored does nothing.
    void Delete(const std::u16string& Name) override { FForms.erase(Name); }
    std::map<std::u16string, TSearchForm> FForms;
};

// A check is never started, links open nothing.
class TNoWebServices final : public IWebServices {
public:
    // Returns false without calling the callback.
    bool StartVersionCheck(TDoneFn) override { return false; }
    bool VersionCheckRunning() override { return false; }
    void StopVersionCheck() override {}
    TVendorAddresses Addresses() override { return {}; }
    void OpenUrl(std::u16string_view) override {}
};

class TEmptyAbout final : public IAboutSource {
public:
    // Every About text is value-initialised.
    TAboutTexts AboutTexts() override { return {}; }
};

struct TMemoryUiServices {
    TMemorySettings Settings;
    TEnglishOnly Languages;
    TMemorySavedSearches Saved;
    TEmptyAbout About;
    TNoWebServices Web;
    // The returned pointers refer to this object's members, so this object must outlive every
    // TUiServices taken from it.
    TUiServices Services() {
        TUiServices s;
        // Translation goes through EnglishText directly rather than through TEnglishOnly.
        s.Translate = &EnglishText;
        s.Settings = &Settings;
        s.Languages = &Languages;
        s.Saved = &Saved;
        s.About = &About;
        s.Web = &Web;
        return s;
    }
};

} // namespace kw::ui
