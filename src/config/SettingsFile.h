// Where the program runs from, its application mode and the settings file: one named value at a
// time through Setting_Load and Setting_Save, with the fallbacks between the program's file, the
// temporary-folder file and the suite's shared file. No window here: the one write-error message
// goes through ISettingsWriteErrorSink, which the window (message box) and the console (stderr)
// implement.
#pragma once

#include "config/ConfigMessages.h"
#include "config/IniFile.h"
#include "config/SettingsStorage.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kw {

enum TAppMode : unsigned char { amPortable, amSetup, amMK };

inline constexpr std::u16string_view SettingsFileName = u"Kwensa.dat";
inline constexpr std::u16string_view SettingsSection = u"Settings";
inline constexpr std::u16string_view SuiteSettingsFile = u"Settings\\Uninstaller.dat";
inline constexpr std::u16string_view SuiteExecutable = u"zq27mk.exe";
inline constexpr std::u16string_view SuiteDefaultFolder = u"C:\\Program Files (x86)\\zq27 Maxkit\\";
// Larger files are treated as unreadable (and so are never overwritten).
inline constexpr std::size_t MaxSettingsFileSize = 64u << 20;

class ISettingsWriteErrorSink {
public:
    virtual ~ISettingsWriteErrorSink() = default;
    // Called at most once per run, when a value could be stored nowhere.
    virtual void ShowSettingsWriteError(const TUserMessage& Message) = 0;
};

// Read access to settings, per call (the file opened anew) or from a snapshot.
class ISettingsReader {
public:
    virtual ~ISettingsReader() = default;
    virtual std::u16string Setting_Load(std::u16string_view Name, std::u16string_view Default) = 0;
    std::int64_t Setting_Load(std::u16string_view Name, std::int64_t Default);
    std::u16string Setting_Load(std::u16string_view Name, const char16_t* Default) {
        return Setting_Load(Name, std::u16string_view(Default));
    }
    std::int64_t Setting_Load(std::u16string_view Name, int Default) {
        return Setting_Load(Name, std::int64_t(Default));
    }
    // Checked exactly when the stored integer equals 1.
    bool LoadBool(std::u16string_view Name, bool Default) { return Setting_Load(Name, Default ? 1 : 0) == 1; }
};

// Values written together in one rewrite of the file, in order.
class TSettingsBatch {
public:
    void Add(std::u16string_view Name, std::u16string_view Value) { FValues.emplace_back(Name, Value); }
    void Add(std::u16string_view Name, const char16_t* Value) { Add(Name, std::u16string_view(Value)); }
    void Add(std::u16string_view Name, std::int64_t Value);
    void Add(std::u16string_view Name, int Value) { Add(Name, std::int64_t(Value)); }
    void Add(std::u16string_view Name, bool Value) { Add(Name, Value ? u"1" : u"0"); }
    const std::vector<std::pair<std::u16string, std::u16string>>& Values() const { return FValues; }
    bool Empty() const { return FValues.empty(); }

private:
    std::vector<std::pair<std::u16string, std::u16string>> FValues;
};

struct TAppDirsInput {
    std::u16string ExePath;     // full path of the running executable
    std::u16string UserTempDir; // the user's temporary folder
    std::u16string SuiteFolder = std::u16string(SuiteDefaultFolder);
};

class TSettingsSnapshot;

class TSettingsFile final : public ISettingsReader {
public:
    TSettingsFile(ISettingsFileSystem& Fs, ISettingsWriteErrorSink* Sink, std::function<bool()> IsUserAdmin);

    void Init_AppDirs(const TAppDirsInput& Input);
    void Init_AppMode();

    using ISettingsReader::Setting_Load;
    std::u16string Setting_Load(std::u16string_view Name, std::u16string_view Default) override;

    void Setting_Save(std::u16string_view Name, std::u16string_view Value);
    void Setting_Save(std::u16string_view Name, const char16_t* Value) {
        Setting_Save(Name, std::u16string_view(Value));
    }
    void Setting_Save(std::u16string_view Name, std::int64_t Value);
    void Setting_Save(std::u16string_view Name, int Value) { Setting_Save(Name, std::int64_t(Value)); }
    void Setting_Save(std::u16string_view Name, bool Value) { Setting_Save(Name, Value ? u"1" : u"0"); }
    bool Setting_Save_Main(std::u16string_view Name, std::u16string_view Value);
    bool Setting_Save_Failsafe(std::u16string_view Name, std::u16string_view Value);

    // The bulk form: the same fallbacks and message as Setting_Save, one rewrite for all values.
    // True when the values were stored somewhere.
    bool Settings_Write(const TSettingsBatch& Batch);

    // Every file of the read chain parsed once, for the bulk loads.
    TSettingsSnapshot Snapshot();

    // "SaveSettings" with the mode's default: 0 for a portable copy, 1 otherwise.
    bool MaySaveSettings();

    // The start-up diagnostic lines ("FAppDir: ... [1]", ...).
    std::vector<std::u16string> StartupLogLines(bool LoadData);

    // For the settings-file box: the "{1}" of MsgSettingsFileWarning (the file beside the program)
    // when the program has such a file but uses another one, else nothing.
    std::optional<std::u16string> SettingsFileWarningPath();

    std::u16string FAppDir;
    std::u16string FMKAppDir;
    std::u16string FTempDir;
    std::u16string FSettingsFile;
    std::u16string FExePath;
    TAppMode FAppMode = amSetup;
    bool FCanShowWriteError = true;
    std::vector<std::u16string> FMainLog;

    std::u16string FailsafeFile() const;
    ISettingsFileSystem& FileSystem() { return FFs; }

private:
    friend class TSettingsSnapshot;
    bool SaveMain(const TSettingsBatch& Batch);
    bool SaveFailsafe(const TSettingsBatch& Batch);
    bool WriteValues(const std::u16string& Path, const TSettingsBatch& Batch);
    void ReportWriteFailure();

    ISettingsFileSystem& FFs;
    ISettingsWriteErrorSink* FSink;
    std::function<bool()> FIsUserAdmin;
    // Values in the failsafe file that the read chain would not consult otherwise. At start-up: the
    // settings file in use is not writable and a failsafe file exists, so earlier runs stored
    // there; during the run: the names whose last write went there. Reads look there first.
    bool FFailsafeOverlay = false;
    std::set<std::u16string> FFailsafeNames; // lower-cased
};

// The read chain of Setting_Load over files read once.
class TSettingsSnapshot final : public ISettingsReader {
public:
    explicit TSettingsSnapshot(TSettingsFile& File);
    using ISettingsReader::Setting_Load;
    std::u16string Setting_Load(std::u16string_view Name, std::u16string_view Default) override;
    // Every key name of the "Settings" section in any file of the chain.
    void ForEachName(const std::function<void(std::u16string_view Name)>& F);

private:
    struct TCached {
        TFileReadStatus Status = frsMissing;
        TIniDocument Doc;
    };
    const TCached& Get(const std::u16string& Path);
    TSettingsFile& FFile;
    std::map<std::u16string, TCached> FDocs;
};

} // namespace kw
