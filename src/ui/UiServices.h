// What the window takes from the rest of the program: the text lookup, the settings file, the
// language list, the saved searches, the About texts and the vendor's web services. The program
// hands the window the real ones; tests hand it doubles of their own.
#pragma once

#include "config/SettingsCatalogue.h"
#include "core/SearchForm.h"
#include "services/SystemInfo.h"
#include "services/VersionCheck.h"

#include <functional>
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

// The catalogue's operations on the form and the window's values as the controls hold them.
enum TSettingsAction : unsigned char {
    // Untouched path boxes follow the chosen kinds (a saved path list is left alone).
    saFollowKinds,
    // "Reset search": every search option and path back to its initial value.
    saInitSearch,
    // "Restore Default Settings": the general options and limits back, then saved.
    saRestoreDefaults,
    // The buttons under the path boxes: the defaults that fit the chosen kinds.
    saRestoreSources,
    saRestoreExcludes,
};

// What the Settings page and the path boxes offer to restore.
struct TSettingsButtons {
    bool Changed = false;         // some general option differs from its default
    bool RestoreSources = false;  // the start paths differ from the defaults of the kinds
    bool RestoreExcludes = false; // likewise the exclude paths
};

// One named value of the settings file; reads never fail (the default applies).
class ISettingsSource {
public:
    virtual ~ISettingsSource() = default;
    virtual std::u16string Load(std::string_view Name, std::u16string_view Default) = 0;
    virtual void Save(std::string_view Name, std::u16string_view Value) = 0;
    // The text of the settings-file box on the Settings page (where the file is, the mode).
    virtual std::u16string Description() = 0;
    // Why the settings file beside the program is not the one in use (empty: it is, or there is
    // none); shown in red under the box.
    virtual std::u16string SettingsFileWarning() = 0;

    // The bulk moves of the whole catalogue. LoadAll fills the stored search options and the
    // window's values on top of what Form and Window hold; SaveAll stores them when Forced or when
    // the file allows saving without being asked, true when it saved.
    virtual void LoadAll(TSearchForm& Form, TWindowSettings& Window) = 0;
    virtual bool SaveAll(const TSearchForm& Form, const TWindowSettings& Window, bool Forced,
                         bool Reload) = 0;
    virtual void Run(TSettingsAction Action, TSearchForm& Form, TWindowSettings& Window) = 0;
    virtual TSettingsButtons Buttons(const TSearchForm& Form, const TWindowSettings& Window) = 0;
    // The window that owns messages about the file (the write-error box); null while there is none.
    virtual void SetOwnerWindow(void* /*Hwnd*/) {}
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

// The saved searches, by name, as whole search forms.
class ISavedSearches {
public:
    virtual ~ISavedSearches() = default;
    virtual std::vector<std::u16string> Names() = 0;
    virtual bool Load(const std::u16string& Name, TSearchForm& Form) = 0;
    // False when nothing was stored (a name taken: the store has told the user).
    virtual bool Save(const std::u16string& Name, const TSearchForm& Form) = 0;
    virtual void Delete(const std::u16string& Name) = 0;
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

// Borrowed, and every one is needed: the window refuses to be made with one missing.
struct TUiServices {
    TTranslateFn Translate = &EnglishText;
    ISettingsSource* Settings = nullptr;
    ILanguageSource* Languages = nullptr;
    ISavedSearches* Saved = nullptr;
    IAboutSource* About = nullptr;
    IWebServices* Web = nullptr;
};

} // namespace kw::ui
