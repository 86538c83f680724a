// kwensa-cli.exe and the settings: the same folders, mode and settings file as the window, the
// window's start-up values as the defaults of the command line, and the switches that list, save,
// load and delete saved searches. Nothing is written unless a switch asks for it (or a complete
// search stores its path counts, as the window does).
#pragma once

#include "config/SettingsCatalogue.h"
#include "config/SettingsFile.h"
#include "platform/win32/AppEnvironment.h"
#include "search/CommandLine.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kw {

using TCliSwitches = std::vector<std::pair<std::u16string, std::u16string>>;

class TCliSettings {
public:
    // Finds the folders, the mode and the settings file (Init_AppDirs, Init_AppMode).
    explicit TCliSettings(const TCliSwitches& Switches);
    ~TCliSettings();

    TSettingsFile& File() { return FFile; }

    // The window's start-up values as the form's defaults (limits, paths, and the search options
    // when the settings keep them). The hide-write-protected filter stays off unless asked for.
    void LoadDefaults(TSearchForm& Form);

    // --settings-info, --list-saved, --delete-search: done, and the exit status. Also refuses a
    // --saved name that does not exist (exit 2).
    std::optional<int> RunCommands();

    // --saved=NAME: fills the form from the record and Result as the command line would; the rest
    // of the command line may only hold /NOSTART, /timeout: and /max:. False when not asked.
    bool FillFromSaved(std::u16string Rest, TCommandLineResult& Result);
    // What a missing /From: or /Not: stands for: the paths the settings gave.
    TCommandLineDefaults CommandLineDefaults();
    // After the command line filled the form: untouched path boxes follow the chosen kinds, and
    // without /In: nothing is searched by content.
    void AfterCommandLine();

    // --save-settings, --save-search=NAME, after the form is complete. Validate is Start's check
    // of the form (a search is saved only when it could start). An exit status when the program
    // ends here: a refused save, or a save without a search to run.
    std::optional<int> SaveRequested(bool Filled, const std::function<bool()>& Validate);

private:
    const std::u16string* Value(std::u16string_view Name) const;

    TWin32SettingsFileSystem FFs;
    std::unique_ptr<ISettingsWriteErrorSink> FSink;
    TSettingsFile FFile;
    TCliSwitches FSwitches;
    TSearchForm* FForm = nullptr;
    TWindowSettings FWindow;
    std::unique_ptr<TSettingsCatalogue> FCatalogue;
    bool FLoadedHideBadReg = true;
    std::vector<std::u16string> FSettingsSources, FSettingsExcludes;
};

} // namespace kw
