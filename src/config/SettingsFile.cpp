// Application folders and mode, and the settings file's read chain and write fallbacks.
#include "config/SettingsFile.h"

#include "config/SettingsText.h"
#include "core/CaseFolding.h"
#include "core/TextCompare.h"

namespace kw {

namespace {

// Appends a backslash unless the text is empty or already ends in a separator, so "C:\Temp"
// becomes "C:\Temp\" and an empty folder stays empty for the emptiness tests below.
std::u16string WithSlash(std::u16string s) {
    if (!s.empty() && s.back() != u'\\' && s.back() != u'/') s += u'\\';
    return s;
}

// The documents the read chain asks for, read per call or taken from a snapshot.
using TDocSource = std::function<std::pair<TFileReadStatus, const TIniDocument*>(const std::u16string&)>;

// Reports through Missing whether the file was absent, as opposed to unreadable. It yields nothing
// for any status other than frsOk, and otherwise the value the document holds for Name in the
// settings section.
std::optional<std::u16string> Lookup(const TDocSource& Source, const std::u16string& Path,
                                     std::u16string_view Name, bool* Missing = nullptr) {
    const auto [status, doc] = Source(Path);
    if (Missing) *Missing = status == frsMissing;
    if (status != frsOk || !doc) return std::nullopt;
    return doc->Get(SettingsSection, Name);
}

} // namespace

// Reads the text with an empty default, so an absent name and text that does not parse both fall
// back to Default.
std::int64_t ISettingsReader::Setting_Load(std::u16string_view Name, std::int64_t Default) {
    return ParseSettingInteger(Setting_Load(Name, std::u16string_view())).value_or(Default);
}

// std::to_string gives only ASCII digits and a sign, so widening each byte to a char16_t is exact:
// -5 becomes u"-5".
void TSettingsBatch::Add(std::u16string_view Name, std::int64_t Value) {
    const std::string s = std::to_string(Value);
    Add(Name, std::u16string_view(std::u16string(s.begin(), s.end())));
}

TSettingsFile::TSettingsFile(ISettingsFileSystem& Fs, ISettingsWriteErrorSink* Sink,
                             std::function<bool()> IsUserAdmin)
    : FFs(Fs), FSink(Sink), FIsUserAdmin(std::move(IsUserAdmin)) {}

// Empty while no temp folder is known. After Init_AppDirs, FTempDir may be the program's own
// subfolder rather than the plain temp folder.
std::u16string TSettingsFile::FailsafeFile() const {
    return FTempDir.empty() ? std::u16string() : FTempDir + std::u16string(SettingsFileName);
}

// Must run before Init_AppMode and any load or save, since those read the folders set here. The
// settings file is the one beside the executable if it exists, else the failsafe one in the temp
// folder, else none.
void TSettingsFile::Init_AppDirs(const TAppDirsInput& Input) {
    FSettingsFile.clear();
    FExePath = Input.ExePath;
    const std::u16string temp = WithSlash(TrimSetting(Input.UserTempDir));
    FTempDir = temp;
    FAppDir = FolderOf(Input.ExePath);
    if (!temp.empty()) {
        const std::u16string own = temp + u"Kwensa\\";
        // A failed create still counts when the folder exists afterwards. If both tests fail,
        // FTempDir stays the plain temp folder.
        if (FFs.FolderExists(own) || FFs.CreateFolder(own) || FFs.FolderExists(own)) FTempDir = own;
    }
    FMKAppDir = ContainsText(u"zq27", FAppDir) ? FAppDir : WithSlash(Input.SuiteFolder);
    // The suite folder is kept only when the suite executable is found in it, so a later non-empty
    // FMKAppDir implies that file existed here.
    if (FMKAppDir.empty() || !FFs.FileExists(FMKAppDir + std::u16string(SuiteExecutable))) FMKAppDir.clear();
    const std::u16string besideExe =
        FAppDir.empty() ? std::u16string() : FAppDir + std::u16string(SettingsFileName);
    if (!besideExe.empty() && FFs.FileExists(besideExe))
        FSettingsFile = besideExe;
    else if (!FTempDir.empty() && FFs.FileExists(FailsafeFile()))
        FSettingsFile = FailsafeFile();
    // The overlay is on only when the main file is read-only, is not the failsafe itself, and a
    // failsafe copy exists; LoadChain then reads the failsafe first for every name.
    FFailsafeOverlay = !FSettingsFile.empty() && FSettingsFile != FailsafeFile() &&
                       FFs.FileExists(FailsafeFile()) && !FFs.CanWriteFile(FSettingsFile);
}

// The suite test comes first and compares case-insensitively whether the app folder lies inside
// the suite folder. Only then does "portable" anywhere in the executable path choose portable
// mode; otherwise the mode is setup.
void TSettingsFile::Init_AppMode() {
    if (!FMKAppDir.empty() && !FAppDir.empty() &&
        LowerCase(FMKAppDir).find(LowerCase(FAppDir)) != std::u16string::npos)
        FAppMode = amMK;
    else if (LowerCase(FExePath).find(u"portable") != std::u16string::npos)
        FAppMode = amPortable;
    else
        FAppMode = amSetup;
}

namespace {

// Order of reading: the failsafe, when the overlay is on or the name was last saved there; then
// the main file; then the mode's own file; then the suite file. For the portable and setup files,
// a missing file ends the search with Default, while a present file without the name falls
// through. Example: portable, no main file, temp-folder file absent gives Default and the suite
// file is never read.
std::u16string LoadChain(TSettingsFile& F, bool Overlay, const std::set<std::u16string>& OverlayNames,
                         std::u16string_view Name, std::u16string_view Default, const TDocSource& Source) {
    const std::u16string dat(SettingsFileName);
    if ((Overlay || OverlayNames.count(LowerCase(Name))) && F.FailsafeFile() != F.FSettingsFile)
        if (auto v = Lookup(Source, F.FailsafeFile(), Name)) return *v;
    if (!F.FSettingsFile.empty())
        if (auto v = Lookup(Source, F.FSettingsFile, Name)) return *v;
    if (!F.FTempDir.empty() && F.FAppMode == amPortable) {
        bool missing = false;
        if (auto v = Lookup(Source, F.FTempDir + dat, Name, &missing)) return *v;
        if (missing) return std::u16string(Default);
    }
    if (!F.FAppDir.empty() && F.FAppMode == amSetup) {
        bool missing = false;
        if (auto v = Lookup(Source, F.FAppDir + dat, Name, &missing)) return *v;
        if (missing) return std::u16string(Default);
    }
    if (!F.FMKAppDir.empty())
        if (auto v = Lookup(Source, F.FMKAppDir + std::u16string(SuiteSettingsFile), Name)) return *v;
    return std::u16string(Default);
}

} // namespace

std::u16string TSettingsFile::Setting_Load(std::u16string_view Name, std::u16string_view Default) {
    // Every read opens the file anew, so values another program wrote meanwhile are seen.
    TIniDocument doc;
    std::vector<std::uint8_t> bytes;
    // Every path read overwrites the one local doc, so each returned pointer is valid only until
    // the next lookup; Lookup uses it before that.
    const TDocSource source =
        [&](const std::u16string& Path) -> std::pair<TFileReadStatus, const TIniDocument*> {
        const TFileReadStatus s = FFs.ReadFile(Path, bytes, MaxSettingsFileSize);
        if (s != frsOk) return {s, nullptr};
        doc = TIniDocument::Parse(bytes);
        return {s, &doc};
    };
    try {
        return LoadChain(*this, FFailsafeOverlay, FFailsafeNames, Name, Default, source);
    } catch (...) {
        return std::u16string(Default);
    }
}

// Read, merge, rewrite: names outside the batch keep their values, and a missing file starts from
// an empty document. Any exception gives false.
bool TSettingsFile::WriteValues(const std::u16string& Path, const TSettingsBatch& Batch) {
    try {
        std::vector<std::uint8_t> bytes;
        TIniDocument doc;
        switch (FFs.ReadFile(Path, bytes, MaxSettingsFileSize)) {
        case frsOk:
            doc = TIniDocument::Parse(bytes);
            break;
        case frsMissing:
            break;
        case frsError:
            // What cannot be read cannot be rewritten without losing it.
            return false;
        }
        for (const auto& [name, value] : Batch.Values())
            doc.Set(SettingsSection, name, value);
        return WriteFileReplacing(FFs, Path, doc.Serialize());
    } catch (...) {
        return false;
    }
}

// Picks the target in this order: the known settings file; in portable mode the file beside the
// executable if present, else the temp folder; in suite mode the suite file, if its Settings
// folder exists; in setup mode the app folder. Once written, the target becomes the settings file,
// and the written names leave the failsafe set because the main file now holds them.
bool TSettingsFile::SaveMain(const TSettingsBatch& Batch) {
    const std::u16string dat(SettingsFileName);
    std::u16string target;
    if (!FSettingsFile.empty()) {
        target = FSettingsFile;
    } else if (FAppMode == amPortable && !FTempDir.empty()) {
        if (!FAppDir.empty() && FFs.FileExists(FAppDir + dat))
            target = FAppDir + dat;
        else if (FFs.FolderExists(FTempDir))
            target = FTempDir + dat;
        else
            return false;
    } else if (FAppMode == amMK && !FMKAppDir.empty() && FFs.FolderExists(FMKAppDir + u"Settings\\")) {
        target = FMKAppDir + std::u16string(SuiteSettingsFile);
    } else if (FAppMode == amSetup && !FAppDir.empty() && FFs.FolderExists(FAppDir)) {
        target = FAppDir + dat;
    } else {
        return false;
    }
    if (!WriteValues(target, Batch)) return false;
    FSettingsFile = target;
    for (const auto& [name, value] : Batch.Values())
        FFailsafeNames.erase(LowerCase(name));
    return true;
}

// Names are recorded only when the failsafe is not itself the main file, so LoadChain reads them
// from the failsafe ahead of the stale main values.
bool TSettingsFile::SaveFailsafe(const TSettingsBatch& Batch) {
    if (FTempDir.empty() || !FFs.FolderExists(FTempDir)) return false;
    if (!WriteValues(FailsafeFile(), Batch)) return false;
    if (FSettingsFile != FailsafeFile())
        for (const auto& [name, value] : Batch.Values())
            FFailsafeNames.insert(LowerCase(name));
    return true;
}

// The single-value helpers return the outcome without reporting a failure.
bool TSettingsFile::Setting_Save_Main(std::u16string_view Name, std::u16string_view Value) {
    TSettingsBatch b;
    b.Add(Name, Value);
    return SaveMain(b);
}

bool TSettingsFile::Setting_Save_Failsafe(std::u16string_view Name, std::u16string_view Value) {
    TSettingsBatch b;
    b.Add(Name, Value);
    return SaveFailsafe(b);
}

// The failure is always logged, but the dialog is shown at most once, because the flag is cleared
// before the sink is asked. An exception from the admin test counts as not admin.
void TSettingsFile::ReportWriteFailure() {
    FMainLog.push_back(u"Setting_Save: failed");
    if (!FCanShowWriteError) return;
    FCanShowWriteError = false;
    if (!FSink) return;
    bool admin = false;
    try {
        admin = FIsUserAdmin && FIsUserAdmin();
    } catch (...) {
    }
    FSink->ShowSettingsWriteError(admin ? MsgCannotWrite : MsgCannotWriteNoAdmin);
}

// An empty batch counts as saved without touching any file. The failsafe is tried only after the
// main save fails, and a report follows only when both fail.
bool TSettingsFile::Settings_Write(const TSettingsBatch& Batch) {
    if (Batch.Empty()) return true;
    if (SaveMain(Batch) || SaveFailsafe(Batch)) return true;
    ReportWriteFailure();
    return false;
}

// The outcome is dropped here; Settings_Write has already reported a failure.
void TSettingsFile::Setting_Save(std::u16string_view Name, std::u16string_view Value) {
    TSettingsBatch b;
    b.Add(Name, Value);
    Settings_Write(b);
}

void TSettingsFile::Setting_Save(std::u16string_view Name, std::int64_t Value) {
    TSettingsBatch b;
    b.Add(Name, Value);
    Settings_Write(b);
}

TSettingsSnapshot TSettingsFile::Snapshot() {
    return TSettingsSnapshot(*this);
}

// Portable mode defaults to not saving and the other modes to saving; only exactly 1 allows it, so
// a stored 2 means no.
bool TSettingsFile::MaySaveSettings() {
    return Setting_Load(u"SaveSettings", FAppMode == amPortable ? 0 : 1) == 1;
}

std::vector<std::u16string> TSettingsFile::StartupLogLines(bool LoadData) {
    const auto flag = [](bool b) { return std::u16string(b ? u"1" : u"0"); };
    const char16_t* mode = FAppMode == amPortable ? u"amPortable" : FAppMode == amMK ? u"amMK" : u"amSetup";
    // Each bracket shows 1 when the folder is set and exists on disk.
    return {u"FAppDir: " + FAppDir + u" [" + flag(!FAppDir.empty() && FFs.FolderExists(FAppDir)) + u"]",
            u"FTempDir: " + FTempDir + u" [" + flag(!FTempDir.empty() && FFs.FolderExists(FTempDir)) + u"]",
            u"FLoadData: " + flag(LoadData), std::u16string(u"FAppMode: ") + mode};
}

// Yields the path beside the executable when a file exists there but the settings file in use lies
// outside the app folder, so the window can warn that the file beside the executable is not the
// one being used.
std::optional<std::u16string> TSettingsFile::SettingsFileWarningPath() {
    if (FSettingsFile.empty() || FAppDir.empty()) return std::nullopt;
    const std::u16string besideExe = FAppDir + std::u16string(SettingsFileName);
    if (StartsText(FAppDir, FolderOf(FSettingsFile)) || !FFs.FileExists(besideExe)) return std::nullopt;
    return besideExe;
}

// ---- Snapshot --------------------------------------------------------------------------------------

TSettingsSnapshot::TSettingsSnapshot(TSettingsFile& File) : FFile(File) {}

// Caches by path, failures included, so each file is read at most once per snapshot and later
// writes by anyone are not seen through it.
const TSettingsSnapshot::TCached& TSettingsSnapshot::Get(const std::u16string& Path) {
    auto it = FDocs.find(Path);
    if (it != FDocs.end()) return it->second;
    TCached c;
    std::vector<std::uint8_t> bytes;
    c.Status = FFile.FFs.ReadFile(Path, bytes, MaxSettingsFileSize);
    if (c.Status == frsOk) c.Doc = TIniDocument::Parse(bytes);
    return FDocs.emplace(Path, std::move(c)).first->second;
}

// The same chain as TSettingsFile::Setting_Load, but it reads from the cached documents, so a run
// of loads sees one consistent state.
std::u16string TSettingsSnapshot::Setting_Load(std::u16string_view Name, std::u16string_view Default) {
    const TDocSource source =
        [this](const std::u16string& Path) -> std::pair<TFileReadStatus, const TIniDocument*> {
        const TCached& c = Get(Path);
        return {c.Status, c.Status == frsOk ? &c.Doc : nullptr};
    };
    try {
        return LoadChain(FFile, FFile.FFailsafeOverlay, FFile.FFailsafeNames, Name, Default, source);
    } catch (...) {
        return std::u16string(Default);
    }
}

// Visits files in LoadChain's order but reports every name of every readable file, so a name held
// in several files is passed to F once per file.
void TSettingsSnapshot::ForEachName(const std::function<void(std::u16string_view Name)>& F) {
    const std::u16string dat(SettingsFileName);
    std::vector<std::u16string> chain;
    if (FFile.FFailsafeOverlay || !FFile.FFailsafeNames.empty()) chain.push_back(FFile.FailsafeFile());
    if (!FFile.FSettingsFile.empty()) chain.push_back(FFile.FSettingsFile);
    if (!FFile.FTempDir.empty() && FFile.FAppMode == amPortable) chain.push_back(FFile.FTempDir + dat);
    if (!FFile.FAppDir.empty() && FFile.FAppMode == amSetup) chain.push_back(FFile.FAppDir + dat);
    if (!FFile.FMKAppDir.empty()) chain.push_back(FFile.FMKAppDir + std::u16string(SuiteSettingsFile));
    for (const std::u16string& path : chain) {
        const TCached& c = Get(path);
        if (c.Status == frsOk)
            c.Doc.ForEachKey(SettingsSection,
                             [&](std::u16string_view Name, std::u16string_view) { F(Name); });
    }
}

} // namespace kw
