// Every value the program keeps in the settings file, with its encoding and default, and the bulk
// moves between the file and the form: load, save, start and exclude paths with their computed
// defaults, the rule by which untouched path boxes follow the chosen kinds, restoring defaults and
// the settings-changed test. The search options live in TSearchForm; the window's own values in
// TWindowSettings. The window binds its controls to both and refreshes itself after each call.
#pragma once

#include "config/SettingsFile.h"
#include "core/SearchForm.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kw {

enum TDarkModeChoice : unsigned char { dmSystem = 1, dmAlways = 2, dmNever = 3 };
enum TDblClickChoice : unsigned char { dcOpenPath = 1, dcOpenFile = 2, dcCopy = 3 };

struct TWindowBounds {
    int Left = 0, Top = 0, Width = 0, Height = 0;
};

// The window's values that the catalogue stores (Settings page, results page, placement).
struct TWindowSettings {
    bool chkSaveWindowPos = false;
    bool chkHideTips = false;
    bool chkHideCounts = false;
    bool chkSaveSearch = false;
    bool chkSaveSearchEx = false;
    bool chkSaveIgnore = false;
    bool chkUseBigSearch = false;
    bool chkUseCustomFontSize = false;
    bool chkUseNormalWindow = false;
    int trackFontSize = 9; // 7 to 14
    TDarkModeChoice DarkMode = dmSystem;
    TDblClickChoice DblClickMode = dcOpenFile;

    // Placement, read by the window when it positions itself; saved as it is at the save.
    bool WindowMaximized = false;
    TWindowBounds Bounds;

    // Language: the identifier of the selected entry (empty: no selection), its list index and
    // the index selected at start-up (-1 in suite mode, where the list stays empty).
    std::u16string Translation;
    int lbTranslationsIndex = 0;
    int FDefaultTranslationIdx = 0;

    // Results page.
    std::u16string edtFilterInclude;
    std::u16string edtFilterExclude;
    bool rdSortName1 = true; // sort by name, ascending
    bool chkShowFolders = true, chkShowFiles = true, chkShowKeys = true, chkShowEntries = true;

    // State the catalogue keeps.
    bool FUseStandardWindow = false;
    bool FHideTipsDefVal = false;
    bool FLoadData = false;
    bool FSettingsLoaded = false;
    bool FSettingsChanged = false;
};

// The six default path texts, one path per line joined with CR LF, computed once per run.
struct TDefaultPaths {
    std::u16string IncludesALL, IncludesFS, IncludesREG;
    std::u16string ExcludesALL, ExcludesFS, ExcludesREG;
};

inline constexpr const char16_t* DefaultIncludesREG =
    u"HKEY_CLASSES_ROOT\\\r\nHKEY_LOCAL_MACHINE\\\r\nHKEY_CURRENT_USER\\";
inline constexpr const char16_t* DefaultExcludesREG =
    u"HKEY_LOCAL_MACHINE\\Software\\Classes\\\r\nHKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Classes\\\r\n"
    u"HKEY_CURRENT_USER\\Software\\Classes\\\r\nHKEY_CURRENT_USER\\Software\\Wow6432Node\\Classes\\";

// Where the file-system parts of the defaults come from: the fixed drive roots ("C:\") and the
// excluded folders found on them (sorted), as the platform layer lists them.
struct TDefaultPathSource {
    std::function<std::vector<std::u16string>()> FixedDriveRoots;
    std::function<std::vector<std::u16string>()> ExcludedFolders;
};

// The excluded folders of the drive roots, given a lister of the folder names directly under a
// root and a test for a folder's existence: names with "sandbox", "quarantine" or "recover" or
// starting with "$", "Boot" on C: only, ProgramData, PerfLogs and System Volume Information, sorted
// case-insensitively.
std::vector<std::u16string> ComputeExcludedFolders(
    const std::vector<std::u16string>& Roots,
    const std::function<std::vector<std::u16string>(const std::u16string& Root)>& ListRootFolders,
    const std::function<bool(const std::u16string& Path)>& FolderExists);

// The memo text as the catalogue compares and stores it: lines joined with CR LF, trimmed.
std::u16string MemoText(const std::vector<std::u16string>& Lines);
void SetMemoText(std::vector<std::u16string>& Lines, std::u16string_view Text);

// The form's initial search options ("Reset search" too): everything but the limit boxes and the
// four path memos, which the caller refills.
void InitSearchOptions(TSearchForm& Form, TWindowSettings& Window);

// Completes the extension box with what the chosen content types need, when files, content search
// and the extension filter are all on. True when the box changed.
bool CompleteContentExtensions(TSearchForm& Form);

// A modified click on a kind box makes it the only checked one (tags: folders 1, files 2, keys 3,
// entries 4); likewise among the registry entry types (REG_SZ 1, REG_EXPAND_SZ 2, REG_MULTI_SZ 3,
// REG_BINARY 4, REG_DWORD 20, REG_QWORD 21, REG_LINK 23, REG_NONE 24).
void SelectOnlyKind(TSearchForm& Form, int Tag);
void SelectOnlyEntryType(TSearchForm& Form, int Tag);

class TSettingsCatalogue {
public:
    TSettingsCatalogue(TSettingsFile& File, TSearchForm& Form, TWindowSettings& Window,
                       TDefaultPathSource Source, int WorkAreaHeight);

    void Settings_Load(bool CanLoadFromFile);
    // True when it saved: false when saving is off, or when the write failed (the settings file
    // has reported that). Every value goes to the file in one rewrite.
    bool Settings_Save(bool ForcedSave, bool ReloadSettings);
    void Settings_Save_Sources(TSettingsBatch& Batch);

    void UI_Init_Sources(bool ForceDefaults, bool KeepSaved);
    void UI_Init_Excludes(bool ForceDefaults, bool KeepSaved);
    // The pair that lets untouched path boxes follow the kinds: after a kind or option box changes,
    // "Reset search", restoring defaults, showing the window.
    void FollowKinds();

    void Init_Search_Settings_UI();
    // btnRestoreSettingsClick without the window's fading.
    void RestoreDefaultSettings();
    void btnRestoreSourcesClick();
    void btnRestoreExcludesClick();

    // The settings-changed test; also stores the answer in FSettingsChanged.
    bool SettingsChanged();
    // Whether the restore buttons under the path boxes have something to restore.
    bool RestoreSourcesVisible();
    bool RestoreExcludesVisible();

    const TDefaultPaths& DefaultPaths();
    TSearchForm& Form() { return FForm; }
    TWindowSettings& Window() { return FWindow; }
    // The values the window reads at its own time: placement ("WindowMaximized"; the bounds only
    // when all four are stored), colour mode and language identifier.
    void LoadWindowPlacement(bool& Maximized, std::optional<TWindowBounds>& Bounds);
    void LoadColourAndLanguage();

private:
    void ComputeIncludes();
    void ComputeExcludes();
    void SaveSearchOptions(TSettingsBatch& B);
    void LoadSearchOptions(ISettingsReader& R);
    void InitSources(ISettingsReader& R, bool ForceDefaults, bool KeepSaved);
    void InitExcludes(ISettingsReader& R, bool ForceDefaults, bool KeepSaved);

    TSettingsFile& FFile;
    TSearchForm& FForm;
    TWindowSettings& FWindow;
    TDefaultPathSource FSource;
    int FWorkAreaHeight;
    TDefaultPaths FDefaults;
    bool FIncludesComputed = false;
    bool FExcludesComputed = false;
};

// Setting the box to the default that fits the kinds, unless the user has edited it into something
// other than a default.
void FollowObjectKinds(const TSearchForm& Form, std::vector<std::u16string>& Box, const std::u16string& ALL,
                       const std::u16string& FS, const std::u16string& REG);

// The settings-changed test: some general option, kind, logic or limit differs from its default.
bool SettingsDiffer(const TSearchForm& Form, const TWindowSettings& Window);
// Whether a path box differs from the default that fits the chosen kinds (false with no kind).
bool PathsDifferFromKinds(const TSearchForm& Form, const std::vector<std::u16string>& Box,
                          const std::u16string& ALL, const std::u16string& FS, const std::u16string& REG);

} // namespace kw
