// The window program's services over the settings file, the translations and the saved searches.
#include "ui/AppServices.h"

#include "config/ConsoleSettings.h"
#include "platform/win32/SystemInfoWin32.h"
#include "services/SystemInfo.h"
#include "services/VersionCheck.h"

#include <windows.h>

#include <filesystem>

namespace kw::ui {

namespace {

// Each byte becomes one UTF-16 unit, so setting names are read as single-byte text.
std::u16string Name16(std::string_view Name) {
    return std::u16string(Name.begin(), Name.end());
}

// On Windows wchar_t is 16 bits, so the units are copied one for one.
std::filesystem::path PathOf(const std::u16string& P) {
    return std::filesystem::path(std::wstring(P.begin(), P.end()));
}

} // namespace

std::u16string TranslateText(std::u16string_view English, std::string_view Key) {
    return Translate(English, Key);
}

// Member order matters here. FOwnFs is declared before FFile, so when no file system is given the
// owned one exists before FFile binds to it. FCatalogue is handed FForm and FWindow, which are
// declared before it. The two Init_ calls run in this order, after every member is built.
TAppServices::TAppServices(ISettingsFileSystem* Fs, const TAppDirsInput* Dirs)
    : FOwnFs(Fs ? nullptr : std::make_unique<TWin32SettingsFileSystem>()),
      FFile(Fs ? *Fs : *FOwnFs, this, [] { return IsUserAdmin(); }),
      FCatalogue(FFile, FForm, FWindow, Win32DefaultPathSource(), WorkAreaHeight()), FSaved(FFile) {
    FFile.Init_AppDirs(Dirs ? *Dirs : Win32AppDirsInput());
    FFile.Init_AppMode();
}

TAppServices::~TAppServices() = default;

void TAppServices::InitTranslations() {
    // Inside the suite (amMK) the suite's directory is passed; otherwise the stored "Translation"
    // setting applies, with "English" when none is stored.
    const TTranslationStart start = Translations().InitTranslations(
        FFile.FAppMode == amMK, FFile.Setting_Load(u"Translation", u"English"), PathOf(FFile.FMKAppDir));
    // LoadAll keeps this index when it takes the window's copy, so the choice made here survives.
    FWindow.FDefaultTranslationIdx = start.SelectedIndex;
}

// Every interface points at this object, so the returned struct is usable only while this object
// lives.
TUiServices TAppServices::Services() {
    TUiServices s;
    s.Translate = &TranslateText;
    s.Settings = this;
    s.Languages = this;
    s.Saved = this;
    s.About = this;
    s.Web = this;
    return s;
}

TAboutTexts TAppServices::AboutTexts() {
    return AboutTextsForThisComputer(Addresses());
}

// ---- Web ------------------------------------------------------------------------------------------

TVendorAddresses TAppServices::Addresses() {
    // Settings, so that a changed home page shows on the About page as in the version check.
    return LoadVendorAddresses(FFile);
}

// The address is read from the settings for each check. The runner's result is reduced to
// "downloaded or not" plus the body text, and the return value is the runner's own.
bool TAppServices::StartVersionCheck(TDoneFn Done) {
    return FVersionCheck.CheckVersion(Addresses().VersionCheck, [Done = std::move(Done)](TDownloadResult R) {
        Done(R.Status == dsOk, std::move(R.Text));
    });
}

void TAppServices::OpenUrl(std::u16string_view Url) {
    OpenInBrowser(Url);
}

// ---- Settings -------------------------------------------------------------------------------------

std::u16string TAppServices::Load(std::string_view Name, std::u16string_view Default) {
    return FFile.Setting_Load(Name16(Name), Default);
}

void TAppServices::Save(std::string_view Name, std::u16string_view Value) {
    // In read-only mode the value is dropped without notice.
    if (!FReadOnly) FFile.Setting_Save(Name16(Name), Value);
}

std::u16string TAppServices::Description() {
    // Empty when no settings file is known; otherwise the file's path itself.
    if (FFile.FSettingsFile.empty()) return {};
    std::u16string text = FFile.FSettingsFile;
    return text;
}

std::u16string TAppServices::SettingsFileWarning() {
    const auto warn = FFile.SettingsFileWarningPath();
    // A box text appears only when the file reports a warning path, and that path becomes the
    // message's parameter.
    return warn ? Translate(MsgSettingsFileWarning.Text, MsgSettingsFileWarning.Key, *warn)
                : std::u16string();
}

// The catalogue reads and writes FForm and FWindow. The window's copy would overwrite the
// translation index that InitTranslations set, so the index is saved and put back before loading.
// The results then go back to the caller.
void TAppServices::LoadAll(TSearchForm& Form, TWindowSettings& Window) {
    FForm = Form;
    const int defaultIdx = FWindow.FDefaultTranslationIdx;
    FWindow = Window;
    FWindow.FDefaultTranslationIdx = defaultIdx;
    FCatalogue.Settings_Load(true);
    Form = FForm;
    Window = FWindow;
}

bool TAppServices::SaveAll(const TSearchForm& Form, const TWindowSettings& Window, bool Forced, bool Reload) {
    // Refused before anything is copied, so the stored copies stay as they were.
    if (FReadOnly) return false;
    FForm = Form;
    FWindow = Window;
    return FCatalogue.Settings_Save(Forced, Reload);
}

// The window's values are copied in, the action works on the copies, and the results are copied
// back. The read-only return under saRestoreDefaults skips that copy back, so the caller's values
// stay unchanged.
void TAppServices::Run(TSettingsAction Action, TSearchForm& Form, TWindowSettings& Window) {
    FForm = Form;
    FWindow = Window;
    switch (Action) {
    case saFollowKinds:
        FCatalogue.FollowKinds();
        break;
    case saInitSearch:
        FCatalogue.Init_Search_Settings_UI();
        break;
    case saRestoreDefaults:
        // Restoring saves: the screenshot run leaves the user's file and the controls alone.
        if (FReadOnly) return;
        FCatalogue.RestoreDefaultSettings();
        break;
    case saRestoreSources:
        FCatalogue.btnRestoreSourcesClick();
        break;
    case saRestoreExcludes:
        FCatalogue.btnRestoreExcludesClick();
        break;
    }
    Form = FForm;
    Window = FWindow;
}

// Copies the window's current values in first, so that the catalogue compares what is on screen
// right now.
TSettingsButtons TAppServices::Buttons(const TSearchForm& Form, const TWindowSettings& Window) {
    FForm = Form;
    FWindow = Window;
    TSettingsButtons b;
    b.Changed = FCatalogue.SettingsChanged();
    b.RestoreSources = FCatalogue.RestoreSourcesVisible();
    b.RestoreExcludes = FCatalogue.RestoreExcludesVisible();
    return b;
}

void TAppServices::ShowMessage(const TUserMessage& Message, std::u16string_view Param) {
    // Every message uses the error icon. Until SetOwnerWindow is called FOwner is null, and the
    // box then has no owner.
    const std::u16string text = Translate(Message.Text, Message.Key, Param);
    ::MessageBoxW(static_cast<HWND>(FOwner), std::wstring(text.begin(), text.end()).c_str(), L"Kwensa",
                  MB_OK | MB_ICONERROR);
}

void TAppServices::ShowSettingsWriteError(const TUserMessage& Message) {
    // Counts each call, so the value shows how many boxes were actually raised.
    ++FWriteErrorsShown;
    ShowMessage(Message);
}

// ---- Languages ------------------------------------------------------------------------------------

std::vector<std::pair<std::u16string, std::u16string>> TAppServices::Languages() {
    // Inside the tool suite the suite's own language applies and the list stays empty.
    if (FFile.FAppMode == amMK) return {};
    std::vector<std::pair<std::u16string, std::u16string>> list;
    for (const TLanguage& l : kw::Languages())
        list.emplace_back(std::u16string(l.Identifier), LanguageListEntry(l));
    return list;
}

std::u16string TAppServices::Current() {
    const std::u16string& id = Translations().CurrentTranslation();
    // Both an empty current translation and an unknown one resolve to "English".
    const int i = FindLanguage(id.empty() ? u"English" : id);
    return i < 0 ? std::u16string(u"English")
                 : std::u16string(kw::Languages()[static_cast<std::size_t>(i)].Identifier);
}

bool TAppServices::Select(const std::u16string& Id) {
    const int i = FindLanguage(Id);
    // An unknown identifier returns false and leaves the loaded translation as it was.
    if (i < 0) return false;
    Translations().LoadBuiltInTranslation(kw::Languages()[static_cast<std::size_t>(i)].Identifier);
    return true;
}

// ---- Saved searches -------------------------------------------------------------------------------

std::vector<std::u16string> TAppServices::Names() {
    std::vector<std::u16string> names;
    // The names come in the order SavedSearch_Load returns them.
    for (const TSavedSearchEntry& e : FSaved.SavedSearch_Load())
        names.push_back(e.Name);
    return names;
}

bool TAppServices::Load(const std::u16string& Name, TSearchForm& Form) {
    FForm = Form;
    // The saved values reach FForm through the catalogue. On failure the caller's Form is left
    // untouched.
    if (!FSaved.SavedSearch_LoadInto(Name, FCatalogue)) return false;
    Form = FForm;
    return true;
}

bool TAppServices::Save(const std::u16string& Name, const TSearchForm& Form) {
    if (FReadOnly) return false;
    // Only ssrSaved counts as success. A duplicate or a bad name shows a box, while a failed write
    // shows nothing here. The return after the switch covers any value outside the listed cases.
    switch (FSaved.SavedSearch_Save(Name, Form)) {
    case ssrSaved:
        return true;
    case ssrDuplicate:
        ShowMessage(MsgDuplicateSavedSearch);
        return false;
    case ssrBadName:
        ShowMessage(MsgSavedNameLength);
        return false;
    case ssrWriteFailed:
        return false;
    }
    return false;
}

void TAppServices::Delete(const std::u16string& Name) {
    if (!FReadOnly) FSaved.SavedSearch_Delete(Name);
}

} // namespace kw::ui
