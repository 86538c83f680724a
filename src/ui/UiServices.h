// What the window takes from the rest of the program: the text lookup, the settings file, the
// language list, the saved searches, the About texts and the vendor's web services. Each has a
// plain in-memory default, so the window runs (and its tests run) before the real ones are
// plugged in.
#pragma once

#include "config/SettingsCatalogue.h"
#include "core/SearchForm.h"
#include "services/SystemInfo.h"
#include "services/VersionCheck.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kw::ui {

// Every visible text goes through this: the English default and its key ("Kwensa.button-search").
using TTranslateFn = std::u16string (*)(std::u16string_view English, std::string_view Key);
inline std::u16string EnglishText(std::u16string_view English, std::string_view) {
    return std::u16string(English);
}

// One named value of the settings file; reads never fail (the default applies).
class ISettingsSource {
public:
    virtual ~ISettingsSource() = default;
    virtual std::u16string Load(std::string_view Name, std::u16string_view Default) = 0;
    virtual void Save(std::string_view Name, std::u16string_view Value) = 0;
    // The text of the settings-file box on the Settings page (where the file is, the mode).
    virtual std::u16string Description() = 0;

    // The bulk moves of the whole catalogue. LoadAll fills the stored search options and the
    // window's values on top of what Form and Window hold; SaveAll stores them when Forced or when
    // the file allows saving without being asked, true when it saved. The defaults move a few
    // values one at a time, enough for the in-memory settings.
    virtual void LoadAll(TSearchForm& Form, TWindowSettings& Window);
    virtual bool SaveAll(const TSearchForm& Form, const TWindowSettings& Window, bool Forced, bool Reload);
    // The window that owns messages about the file (the write-error box); null while there is none.
    virtual void SetOwnerWindow(void* /*Hwnd*/) {}
};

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
    std::map<std::string, std::u16string> FValues;
};

// The languages the Settings page lists; Select switches the lookup behind TTranslateFn.
class ILanguageSource {
public:
    virtual ~ILanguageSource() = default;
    // Identifier and display name, in list order.
    virtual std::vector<std::pair<std::u16string, std::u16string>> Languages() = 0;
    virtual std::u16string Current() = 0;
    virtual bool Select(const std::u16string& Id) = 0;
};

class TEnglishOnly final : public ILanguageSource {
public:
    std::vector<std::pair<std::u16string, std::u16string>> Languages() override {
        return {{u"English", u"English"}};
    }
    std::u16string Current() override { return u"English"; }
    bool Select(const std::u16string& Id) override { return Id == u"English"; }
};

// The saved searches, by name, as whole search forms.
class ISavedSearches {
public:
    virtual ~ISavedSearches() = default;
    virtual std::vector<std::u16string> Names() = 0;
    virtual bool Load(const std::u16string& Name, TSearchForm& Form) = 0;
    virtual void Save(const std::u16string& Name, const TSearchForm& Form) = 0;
    virtual void Delete(const std::u16string& Name) = 0;
};

class TMemorySavedSearches final : public ISavedSearches {
public:
    std::vector<std::u16string> Names() override {
        std::vector<std::u16string> n;
        for (const auto& [name, form] : FForms)
            n.push_back(name);
        return n;
    }
    bool Load(const std::u16string& Name, TSearchForm& Form) override {
        auto it = FForms.find(Name);
        if (it == FForms.end()) return false;
        Form = it->second;
        return true;
    }
    void Save(const std::u16string& Name, const TSearchForm& Form) override { FForms[Name] = Form; }
    void Delete(const std::u16string& Name) override { FForms.erase(Name); }
    std::map<std::u16string, TSearchForm> FForms;
};

// The About page's texts (version, system information, the vendor's addresses), built when the
// page is shown.
class IAboutSource {
public:
    virtual ~IAboutSource() = default;
    virtual TAboutTexts AboutTexts() = 0;
};

// The vendor's side of the web: the footer's version check and the About page's links. The check
// runs off the window's thread; its answer comes back through Done, on the check's thread.
class IWebServices {
public:
    using TDoneFn = std::function<void(bool Downloaded, std::u16string Body)>;
    virtual ~IWebServices() = default;
    // False (and nothing started) while a check runs.
    virtual bool StartVersionCheck(TDoneFn Done) = 0;
    virtual bool VersionCheckRunning() = 0;
    // Ends a running check and waits for its thread (Done still runs).
    virtual void StopVersionCheck() = 0;
    virtual TVendorAddresses Addresses() = 0;
    virtual void OpenUrl(std::u16string_view Url) = 0;
};

// Without a real one the window has no internet: a check is never started, links open nothing.
class TNoWebServices final : public IWebServices {
public:
    bool StartVersionCheck(TDoneFn) override { return false; }
    bool VersionCheckRunning() override { return false; }
    void StopVersionCheck() override {}
    TVendorAddresses Addresses() override { return {}; }
    void OpenUrl(std::u16string_view) override {}
};

// Borrowed; null members fall back to the in-memory defaults owned by the window.
struct TUiServices {
    TTranslateFn Translate = &EnglishText;
    ISettingsSource* Settings = nullptr;
    ILanguageSource* Languages = nullptr;
    ISavedSearches* Saved = nullptr;
    IAboutSource* About = nullptr;
    IWebServices* Web = nullptr;
};

} // namespace kw::ui
