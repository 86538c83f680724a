// The window program's services over the real stores: the settings file with its catalogue, the
// built-in translations and the saved searches. kwensa.exe makes one at start-up, before the
// window, and hands its TUiServices to TMainForm.
#pragma once

#include "config/SavedSearches.h"
#include "config/SettingsCatalogue.h"
#include "config/SettingsFile.h"
#include "i18n/Translation.h"
#include "platform/win32/AppEnvironment.h"
#include "platform/win32/VersionCheckRunner.h"
#include "ui/UiServices.h"

#include <memory>
#include <string>

namespace kw::ui {

// The lookup of every window text through the program's translator.
std::u16string TranslateText(std::u16string_view English, std::string_view Key);

class TAppServices final : public ISettingsSource,
                           public ILanguageSource,
                           public ISavedSearches,
                           public IAboutSource,
                           public IWebServices,
                           public ISettingsWriteErrorSink {
public:
    // Where the program runs from and its mode (Init_AppDirs, Init_AppMode). The file system is
    // borrowed; null means the real one.
    explicit TAppServices(ISettingsFileSystem* Fs = nullptr, const TAppDirsInput* Dirs = nullptr);
    ~TAppServices() override;
    TAppServices(const TAppServices&) = delete;
    TAppServices& operator=(const TAppServices&) = delete;

    // The stored language (or the suite's file) loaded into the translator.
    void InitTranslations();
    // Nothing is written from now on (the screenshot run must not change the user's file).
    void SetReadOnly(bool ReadOnly) { FReadOnly = ReadOnly; }
    TUiServices Services();
    TSettingsFile& File() { return FFile; }
    // How many write-error boxes were shown (at most one per run).
    int WriteErrorsShown() const { return FWriteErrorsShown; }

    // ISettingsSource
    std::u16string Load(std::string_view Name, std::u16string_view Default) override;
    void Save(std::string_view Name, std::u16string_view Value) override;
    std::u16string Description() override;
    std::u16string SettingsFileWarning() override;
    void LoadAll(TSearchForm& Form, TWindowSettings& Window) override;
    bool SaveAll(const TSearchForm& Form, const TWindowSettings& Window, bool Forced, bool Reload) override;
    void Run(TSettingsAction Action, TSearchForm& Form, TWindowSettings& Window) override;
    TSettingsButtons Buttons(const TSearchForm& Form, const TWindowSettings& Window) override;
    void SetOwnerWindow(void* Hwnd) override { FOwner = Hwnd; }

    // ILanguageSource
    std::vector<std::pair<std::u16string, std::u16string>> Languages() override;
    std::u16string Current() override;
    bool Select(const std::u16string& Id) override;

    // ISavedSearches
    std::vector<std::u16string> Names() override;
    bool Load(const std::u16string& Name, TSearchForm& Form) override;
    bool Save(const std::u16string& Name, const TSearchForm& Form) override;
    void Delete(const std::u16string& Name) override;

    // IAboutSource: this computer's and program's texts, in the current language.
    TAboutTexts AboutTexts() override;

    // IWebServices: the addresses are settings, read when used.
    bool StartVersionCheck(TDoneFn Done) override;
    bool VersionCheckRunning() override { return FVersionCheck.Running(); }
    void StopVersionCheck() override { FVersionCheck.Stop(); }
    TVendorAddresses Addresses() override;
    void OpenUrl(std::u16string_view Url) override;

    // ISettingsWriteErrorSink
    void ShowSettingsWriteError(const TUserMessage& Message) override;

private:
    void ShowMessage(const TUserMessage& Message, std::u16string_view Param = {});

    std::unique_ptr<ISettingsFileSystem> FOwnFs;
    TSettingsFile FFile;
    // The catalogue works on its own copies; the window's values are copied in and out.
    TSearchForm FForm;
    TWindowSettings FWindow;
    TSettingsCatalogue FCatalogue;
    TSavedSearches FSaved;
    void* FOwner = nullptr;
    bool FReadOnly = false;
    int FWriteErrorsShown = 0;
    // Last, so that a running check ends before the rest goes.
    TVersionCheckRunner FVersionCheck;
};

} // namespace kw::ui
