// The settings catalogue: keys, encodings and defaults, and the bulk load and save over the form.
#include "config/SettingsCatalogue.h"

#include "config/SettingsText.h"
#include "core/CaseFolding.h"
#include "core/ContentKinds.h"
#include "core/FormFields.h"
#include "core/TextCompare.h"

#include <algorithm>

namespace kw {

namespace {

std::u16string Decimal(std::int64_t v) {
    const std::string s = std::to_string(v);
    return {s.begin(), s.end()};
}

std::u16string JoinTrimmed(const std::vector<std::u16string>& Lines) {
    // Joins the memo lines and trims the whole text, so the surrounding blank lines drop out.
    return TrimSetting(JoinMemoLines(Lines));
}

// The extension box as the content search parses it: separators are white space, ",",
// ";" and "|"; leading "*" and "." go.
std::vector<std::u16string> ExtensionEntries(std::u16string_view Text) {
    std::vector<std::u16string> out;
    std::u16string word;
    // Strips the leading "*" and "." characters and keeps the rest. "*.txt" becomes "txt", and a
    // word made only of those characters adds nothing.
    auto flush = [&] {
        std::size_t i = 0;
        while (i < word.size() && (word[i] == u'*' || word[i] == u'.'))
            ++i;
        if (i < word.size()) out.push_back(word.substr(i));
        word.clear();
    };
    for (char16_t c : Text) {
        // Every code unit up to a space is a separator, including tab, CR and LF. "*.doc;
        // pdf|.txt" yields doc, pdf and txt.
        if (c == u',' || c == u';' || c == u'|' || c <= u' ')
            flush();
        else
            word += c;
    }
    flush();
    return out;
}

bool HasEntry(const std::vector<std::u16string>& Entries, std::u16string_view Ext) {
    // The comparison ignores case, so "PDF" matches "pdf".
    for (const auto& e : Entries)
        if (SameText(e, Ext)) return true;
    return false;
}

// The settings key of a memo.
std::u16string_view MemoKey(std::vector<std::u16string> TSearchForm::*Memo) {
    return FormFieldOf(Memo)->SettingsKey;
}

// One field from the settings file; what the file lacks or cannot read gives the initial value.
void LoadSetting(ISettingsReader& R, TSearchForm& F, const TFormField& Field) {
    const TSearchForm& initial = InitialForm();
    const std::u16string_view key = Field.SettingsKey;
    switch (Field.Kind) {
    case ffFlag:
        // Flags marked non-zero-on are read as integers, and any positive value means on. The
        // default passed in is 1 or 0, taken from the initial form.
        F.*(Field.Flag) = Field.Has(frSettingsNonZeroOn)
                              ? R.Setting_Load(key, initial.*(Field.Flag) ? 1 : 0) > 0
                              : R.LoadBool(key, initial.*(Field.Flag));
        break;
    case ffText: {
        const std::u16string v = R.Setting_Load(key, std::u16string_view(initial.*(Field.Text)));
        F.*(Field.Text) = Field.Has(frTrimmed) ? TrimSetting(v) : v;
        break;
    }
    case ffNumber: {
        // The default is the initial text parsed as an integer, or 0 if it does not parse. A
        // positive NumberMax caps the value, so a stored 5000 with a maximum of 999 gives "999".
        // The value is written back in decimal.
        std::int64_t v = R.Setting_Load(key, ParseSettingInteger(initial.*(Field.Text)).value_or(0));
        if (Field.NumberMax > 0) v = std::min(v, Field.NumberMax);
        F.*(Field.Text) = Decimal(v);
        break;
    }
    case ffSizeMode:
        SetSizeMode(F, Field, R.Setting_Load(key, 0));
        break;
    case ffLines: // a memo follows an option of its own
        break;
    }
}

// A group's fields from the settings file: the boxes first, then the values that depend on them,
// taken only while their box, as just loaded, is on.
void LoadSettings(ISettingsReader& R, TSearchForm& F, TSettingsGroup Group) {
    const std::vector<const TFormField*> fields = SettingsFields(Group);
    // The field list is built once and walked twice: ungated fields first, then the gated ones
    // that are active.
    for (const bool gated : {false, true})
        for (const TFormField* f : fields)
            if (f->Has(frSettingsLoadGated) == gated && (!gated || FormFieldActive(F, *f)))
                LoadSetting(R, F, *f);
}

void SaveSettings(TSettingsBatch& B, const TSearchForm& F, TSettingsGroup Group) {
    for (const TFormField* f : SettingsFields(Group)) {
        // A gated field whose box is off is not written, so the file keeps its earlier value.
        if (f->Has(frSettingsSaveGated) && !FormFieldActive(F, *f)) continue;
        switch (f->Kind) {
        case ffFlag:
            B.Add(f->SettingsKey, F.*(f->Flag));
            break;
        case ffText:
        case ffNumber: {
            const std::u16string& v = F.*(f->Text);
            // A must-not-be-blank field left blank is not written, so the stored value survives.
            if (f->Has(frSettingsNotBlank) && TrimSetting(v).empty()) break;
            B.Add(f->SettingsKey, f->Has(frTrimmed) ? TrimSetting(v) : v);
            break;
        }
        case ffSizeMode:
            B.Add(f->SettingsKey, SizeModeCode(F, *f));
            break;
        case ffLines:
            // Memos are written by the callers under their own options.
            break;
        }
    }
}

} // namespace

std::u16string MemoText(const std::vector<std::u16string>& Lines) {
    return JoinTrimmed(Lines);
}

void SetMemoText(std::vector<std::u16string>& Lines, std::u16string_view Text) {
    Lines = SplitLines(Text);
}

// For each root, a listed folder is excluded when its name contains "sandbox", "quarantine" or
// "recover" in any case, or starts with "$". Each fixed probe that exists is excluded too. The
// listing uses the root as given, but the output uses it upper-cased. A callback that throws only
// loses that step for that root.
std::vector<std::u16string> ComputeExcludedFolders(
    const std::vector<std::u16string>& Roots,
    const std::function<std::vector<std::u16string>(const std::u16string& Root)>& ListRootFolders,
    const std::function<bool(const std::u16string& Path)>& FolderExists) {
    std::vector<std::u16string> out;
    for (const std::u16string& r : Roots) {
        const std::u16string root = UpperCase(r);
        try {
            for (const std::u16string& name : ListRootFolders(r)) {
                const std::u16string lower = LowerCase(name);
                if (lower.find(u"sandbox") != lower.npos || lower.find(u"quarantine") != lower.npos ||
                    lower.find(u"recover") != lower.npos || (!name.empty() && name[0] == u'$'))
                    out.push_back(root + name + u"\\");
            }
        } catch (...) {
        }
        std::vector<std::u16string> probes;
        // "Boot" is probed only on the C: root; the other three probes apply to every root.
        if (SameText(root, u"C:\\")) probes.push_back(u"Boot");
        for (const char16_t* p : {u"ProgramData", u"PerfLogs", u"System Volume Information"})
            probes.push_back(p);
        for (const std::u16string& p : probes) {
            try {
                if (FolderExists(root + p)) out.push_back(root + p + u"\\");
            } catch (...) {
            }
        }
    }
    // Sorting by the lower-cased text puts paths that differ only in case next to each other, so
    // unique with SameText can drop the later ones.
    std::sort(out.begin(), out.end(),
              [](const std::u16string& a, const std::u16string& b) { return LowerCase(a) < LowerCase(b); });
    out.erase(std::unique(out.begin(), out.end(),
                          [](const std::u16string& a, const std::u16string& b) { return SameText(a, b); }),
              out.end());
    return out;
}

void InitSearchOptions(TSearchForm& F, TWindowSettings& W) {
    // Every search option goes back; the limits and the Settings page's option stay.
    const TSearchForm& initial = InitialForm();
    for (const TFormField& f : FormFields()) {
        if (f.Settings == sgLimits || f.Settings == sgOptionsPage) continue;
        switch (f.Kind) {
        case ffFlag:
            F.*(f.Flag) = initial.*(f.Flag);
            break;
        case ffText:
        case ffNumber:
            F.*(f.Text) = initial.*(f.Text);
            break;
        case ffLines:
            F.*(f.Lines) = initial.*(f.Lines);
            break;
        case ffSizeMode:
            F.*(f.Choice) = initial.*(f.Choice);
            break;
        }
    }
    // The result view's filters are cleared, all four result kinds are shown and sorting goes back
    // to the first name order.
    W.edtFilterInclude.clear();
    W.edtFilterExclude.clear();
    W.chkShowFolders = W.chkShowFiles = W.chkShowKeys = W.chkShowEntries = true;
    W.rdSortName1 = true;
}

// Works only when file content search and the extension box are on. It returns true only if the
// box was rewritten.
bool CompleteContentExtensions(TSearchForm& F) {
    if (!(F.chkFiles && F.chkSearchByContent && F.chkFileExt)) return false;
    std::vector<std::u16string> entries = ExtensionEntries(F.edtFileExt);
    const std::size_t before = entries.size();
    for (const TContentKind& kind : ContentKinds()) {
        if (!(F.*kind.Box)) continue;
        if (kind.Kind == sifText) {
            // The text list is the user's own; "txt" in the box says it was completed already.
            if (HasEntry(entries, u"txt")) continue;
            std::vector<std::u16string> list = ExtensionEntries(F.edtTextFileExts);
            // When the user's text list is empty, DefaultTextFileExts supplies the text
            // extensions.
            if (list.empty()) list = ExtensionEntries(DefaultTextFileExts);
            for (const std::u16string& e : list)
                if (!HasEntry(entries, e)) entries.push_back(e);
            continue;
        }
        // One extension of a kind in the box is taken as the user's choice: "docx" alone stays so.
        const bool any = std::any_of(kind.Extensions.begin(), kind.Extensions.end(),
                                     [&](std::u16string_view e) { return HasEntry(entries, e); });
        if (!any)
            for (std::u16string_view e : kind.Extensions)
                entries.emplace_back(e);
    }
    // When nothing was added, the box keeps its exact text. Otherwise it is rewritten as a ",
    // "-separated list without any leading "*" or ".".
    if (entries.size() == before) return false;
    std::u16string text;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i) text += u", ";
        text += entries[i];
    }
    F.edtFileExt = text;
    return true;
}

void SelectOnlyKind(TSearchForm& F, int Tag) {
    // Tags 1 to 4 select one kind; any other tag clears all four.
    F.chkFolders = Tag == 1;
    F.chkFiles = Tag == 2;
    F.chkKeys = Tag == 3;
    F.chkEntries = Tag == 4;
}

void SelectOnlyEntryType(TSearchForm& F, int Tag) {
    // Only tags 1 to 4 and 20, 21, 23 and 24 select a type; any other tag clears all eight.
    F.chkEntryTypeRegStr = Tag == 1;
    F.chkEntryTypeRegSez = Tag == 2;
    F.chkEntryTypeRegSmz = Tag == 3;
    F.chkEntryTypeRegBin = Tag == 4;
    F.chkEntryTypeRegDwr = Tag == 20;
    F.chkEntryTypeRegQwr = Tag == 21;
    F.chkEntryTypeRegLnk = Tag == 23;
    F.chkEntryTypeRegNon = Tag == 24;
}

void FollowObjectKinds(const TSearchForm& F, std::vector<std::u16string>& Box, const std::u16string& ALL,
                       const std::u16string& FS, const std::u16string& REG) {
    const std::u16string t = JoinTrimmed(Box);
    const bool files = F.chkFolders || F.chkFiles;
    const bool reg = F.chkKeys || F.chkEntries;
    auto follow = [&](const std::u16string& Target, const std::u16string& Other1,
                      const std::u16string& Other2) {
        // The box is replaced only when it is empty or holds exactly one of the other two
        // defaults, so the user's own paths stay. For example, with folders on and keys off, a box
        // showing ALL switches to FS.
        if (t != Target && (t.empty() || t == Other1 || t == Other2)) SetMemoText(Box, Target);
    };
    if (files && reg)
        follow(ALL, FS, REG);
    else if (files)
        follow(FS, ALL, REG);
    else if (reg)
        follow(REG, ALL, FS);
    else if (t == ALL || t == FS || t == REG)
        Box.clear();
}

// ---- TSettingsCatalogue ------------------------------------------------------------------------------

TSettingsCatalogue::TSettingsCatalogue(TSettingsFile& File, TSearchForm& Form, TWindowSettings& Window,
                                       TDefaultPathSource Source, int WorkAreaHeight)
    : FFile(File), FForm(Form), FWindow(Window), FSource(std::move(Source)), FWorkAreaHeight(WorkAreaHeight) {
}

void TSettingsCatalogue::ComputeIncludes() {
    // The result is cached for the life of the catalogue. A missing or throwing root source leaves
    // IncludesFS empty, and then ALL equals REG.
    if (FIncludesComputed) return;
    std::vector<std::u16string> roots;
    try {
        if (FSource.FixedDriveRoots) roots = FSource.FixedDriveRoots();
    } catch (...) {
    }
    FDefaults.IncludesFS = JoinTrimmed(roots);
    FDefaults.IncludesREG = DefaultIncludesREG;
    // ALL is the FS part, then CR LF, then the REG part.
    FDefaults.IncludesALL = FDefaults.IncludesFS.empty()
                                ? FDefaults.IncludesREG
                                : FDefaults.IncludesFS + u"\r\n" + FDefaults.IncludesREG;
    FIncludesComputed = true;
}

void TSettingsCatalogue::ComputeExcludes() {
    // The result is cached for the life of the catalogue. A missing or throwing source leaves
    // ExcludesFS empty, and then ALL equals REG.
    if (FExcludesComputed) return;
    std::vector<std::u16string> folders;
    try {
        if (FSource.ExcludedFolders) folders = FSource.ExcludedFolders();
    } catch (...) {
    }
    FDefaults.ExcludesFS = JoinTrimmed(folders);
    FDefaults.ExcludesREG = DefaultExcludesREG;
    FDefaults.ExcludesALL = FDefaults.ExcludesFS.empty()
                                ? FDefaults.ExcludesREG
                                : FDefaults.ExcludesFS + u"\r\n" + FDefaults.ExcludesREG;
    FExcludesComputed = true;
}

const TDefaultPaths& TSettingsCatalogue::DefaultPaths() {
    ComputeIncludes();
    ComputeExcludes();
    return FDefaults;
}

void TSettingsCatalogue::InitSources(ISettingsReader& R, bool ForceDefaults, bool KeepSaved) {
    // Saved sources are used only while their flag is set and defaults are not forced. KeepSaved
    // leaves the box untouched. A saved empty text, unlike excludes, falls through to the
    // defaults.
    if (!ForceDefaults && R.LoadBool(u"SearchSource_Saved", false)) {
        if (KeepSaved) return;
        const std::u16string saved =
            TrimSetting(Setting_DecodeText(R.Setting_Load(MemoKey(&TSearchForm::memSources), u"")));
        if (!saved.empty()) {
            SetMemoText(FForm.memSources, saved);
            return;
        }
    }
    ComputeIncludes();
    FollowObjectKinds(FForm, FForm.memSources, FDefaults.IncludesALL, FDefaults.IncludesFS,
                      FDefaults.IncludesREG);
}

void TSettingsCatalogue::InitExcludes(ISettingsReader& R, bool ForceDefaults, bool KeepSaved) {
    // Defaults follow the kinds when forced or when no exclude list was saved. A saved list
    // replaces the box unless KeepSaved.
    if (ForceDefaults || !R.LoadBool(u"SearchExclude_Saved", false)) {
        ComputeExcludes();
        FollowObjectKinds(FForm, FForm.memExclude, FDefaults.ExcludesALL, FDefaults.ExcludesFS,
                          FDefaults.ExcludesREG);
    } else if (!KeepSaved) {
        // A saved empty list stays empty: the user removed every exclude path.
        SetMemoText(FForm.memExclude,
                    TrimSetting(Setting_DecodeText(R.Setting_Load(MemoKey(&TSearchForm::memExclude), u""))));
    }
}

void TSettingsCatalogue::UI_Init_Sources(bool ForceDefaults, bool KeepSaved) {
    TSettingsSnapshot s = FFile.Snapshot();
    InitSources(s, ForceDefaults, KeepSaved);
}

void TSettingsCatalogue::UI_Init_Excludes(bool ForceDefaults, bool KeepSaved) {
    TSettingsSnapshot s = FFile.Snapshot();
    InitExcludes(s, ForceDefaults, KeepSaved);
}

void TSettingsCatalogue::FollowKinds() {
    // With KeepSaved set, only paths that have no saved flag follow the kinds.
    TSettingsSnapshot s = FFile.Snapshot();
    InitSources(s, false, true);
    InitExcludes(s, false, true);
}

void TSettingsCatalogue::LoadSearchOptions(ISettingsReader& R) {
    // The path boxes follow the kinds the form has before these options are loaded.
    InitSources(R, false, false);
    InitExcludes(R, false, false);
    LoadSettings(R, FForm, sgSearchOptions);
}

void TSettingsCatalogue::Settings_Load(bool CanLoadFromFile) {
    TSettingsSnapshot r = FFile.Snapshot();
    TSearchForm& F = FForm;
    TWindowSettings& W = FWindow;

    // Only the value 1 keeps the filters. Any other value clears both and resets sorting to the
    // first name order.
    if (r.Setting_Load(u"SaveFilters", 0) == 1) {
        W.edtFilterInclude = r.Setting_Load(u"SearchPos", u"");
        W.edtFilterExclude = r.Setting_Load(u"SearchNeg", u"");
    } else {
        W.rdSortName1 = true;
        W.edtFilterInclude.clear();
        W.edtFilterExclude.clear();
    }

    LoadSettings(r, F, sgOptionsPage);
    W.chkSaveWindowPos = r.LoadBool(u"SaveWinPos", false);
    // Tips are hidden by default when the work area is under 900 pixels high.
    W.FHideTipsDefVal = FWorkAreaHeight < 900;
    W.chkHideTips = r.LoadBool(u"HideTips", W.FHideTipsDefVal);
    W.chkHideCounts = r.LoadBool(u"HideCounts", false);
    W.chkSaveSearch = r.LoadBool(u"SaveSearch", false);
    W.chkSaveSearchEx = r.LoadBool(u"SaveSearchEx", false);
    W.chkSaveIgnore = r.LoadBool(u"SaveIgnore", false);
    W.chkUseBigSearch = r.LoadBool(u"BigSearch", false);
    W.chkUseCustomFontSize = r.LoadBool(u"CustomFontSize", false);
    // The font size defaults to 9 and is kept between 7 and 14.
    W.trackFontSize = int(std::clamp<std::int64_t>(r.Setting_Load(u"CustomFontSizeEx", 9), 7, 14));
    W.chkUseNormalWindow = r.LoadBool(u"NormalFrame", false);
    W.FUseStandardWindow = W.chkUseNormalWindow;
    LoadSettings(r, F, sgLimits);
    const std::int64_t dbl = r.Setting_Load(u"DblClickMode", 2);
    // A value of 1 or less opens the path. A value above 3 leaves the mode as it was.
    if (dbl <= 1) W.DblClickMode = dcOpenPath;
    if (dbl == 2) W.DblClickMode = dcOpenFile;
    if (dbl == 3) W.DblClickMode = dcCopy;

    // The path boxes are filled before FSettingsLoaded is set, and Settings_Save_Sources waits for
    // that flag.
    InitSources(r, false, false);
    InitExcludes(r, false, false);
    W.FSettingsLoaded = true;

    if (!CanLoadFromFile) return;
    // When the key is absent, portable mode defaults to 0 and so loads no saved search data; other
    // modes default to 1.
    W.FLoadData = r.Setting_Load(u"SaveSettings", FFile.FAppMode == amPortable ? 0 : 1) == 1;
    if (!W.FLoadData) return;
    if (W.chkSaveSearch)
        SetMemoText(F.memSearch, Setting_DecodeText(r.Setting_Load(MemoKey(&TSearchForm::memSearch), u"")));
    // LoadSearchOptions lets the path boxes follow the current kinds again before the options
    // load.
    if (W.chkSaveSearchEx) LoadSearchOptions(r);
    if (W.chkSaveIgnore)
        SetMemoText(F.memIgnore, Setting_DecodeText(r.Setting_Load(MemoKey(&TSearchForm::memIgnore), u"")));
}

void TSettingsCatalogue::SaveSearchOptions(TSettingsBatch& B) {
    SaveSettings(B, FForm, sgSearchOptions);
}

void TSettingsCatalogue::Settings_Save_Sources(TSettingsBatch& B) {
    // Only once the boxes have been filled from the settings or the defaults: before that they are
    // empty, not chosen. (Waiting for the computed defaults instead would never save the start paths
    // again once the exclude paths were saved, since those are then not computed.)
    if (!FWindow.FSettingsLoaded || !FWindow.chkSaveSearchEx) return;
    // Both flags are written true, even for empty lists. On loading, an empty exclude list then
    // stays empty, while empty sources fall back to the defaults.
    B.Add(u"SearchSource_Saved", true);
    B.Add(MemoKey(&TSearchForm::memSources), Setting_EncodeText(JoinTrimmed(FForm.memSources)));
    B.Add(u"SearchExclude_Saved", true);
    B.Add(MemoKey(&TSearchForm::memExclude), Setting_EncodeText(JoinTrimmed(FForm.memExclude)));
}

bool TSettingsCatalogue::Settings_Save(bool ForcedSave, bool ReloadSettings) {
    // The decision is logged whether or not anything is saved. Without a forced save or
    // permission, nothing is written and false is returned.
    const bool saving = ForcedSave || FFile.MaySaveSettings();
    FFile.FMainLog.push_back(std::u16string(u"Settings_Save: ") + (saving ? u"1" : u"0"));
    if (!saving) return false;
    const TSearchForm& F = FForm;
    const TWindowSettings& W = FWindow;
    TSettingsBatch b;
    b.Add(u"SaveSettings", true);
    SaveSettings(b, F, sgOptionsPage);
    b.Add(u"SaveWinPos", W.chkSaveWindowPos);
    b.Add(u"HideTips", W.chkHideTips);
    b.Add(u"HideCounts", W.chkHideCounts);
    b.Add(u"SaveSearch", W.chkSaveSearch);
    b.Add(u"SaveSearchEx", W.chkSaveSearchEx);
    b.Add(u"SaveIgnore", W.chkSaveIgnore);
    b.Add(u"BigSearch", W.chkUseBigSearch);
    b.Add(u"CustomFontSize", W.chkUseCustomFontSize);
    b.Add(u"CustomFontSizeEx", W.trackFontSize);
    b.Add(u"NormalFrame", W.chkUseNormalWindow);
    if (W.chkSaveSearch)
        b.Add(MemoKey(&TSearchForm::memSearch), Setting_EncodeText(JoinTrimmed(F.memSearch)));
    if (W.chkSaveIgnore)
        b.Add(MemoKey(&TSearchForm::memIgnore), Setting_EncodeText(JoinTrimmed(F.memIgnore)));
    if (W.chkSaveSearchEx) SaveSearchOptions(b);
    SaveSettings(b, F, sgLimits);
    Settings_Save_Sources(b);
    // Maximized writes only the flag; any earlier bounds stay in the file. A window with no size
    // writes no placement keys.
    if (W.WindowMaximized) {
        b.Add(u"WindowMaximized", 1);
    } else if (W.Bounds.Width > 0 && W.Bounds.Height > 0) {
        // A save by a program without a window (the console's) keeps the window's own placement.
        b.Add(u"WindowWidth", W.Bounds.Width);
        b.Add(u"WindowHeight", W.Bounds.Height);
        b.Add(u"WindowLeft", W.Bounds.Left);
        b.Add(u"WindowTop", W.Bounds.Top);
        b.Add(u"WindowMaximized", 0);
    }
    if (!W.Translation.empty()) b.Add(u"Translation", W.Translation);
    // Codes: 2 means always, 3 means never and 1 means system, the same codes
    // LoadColourAndLanguage reads.
    b.Add(u"DarkMode", int(W.DarkMode == dmAlways ? 2 : W.DarkMode == dmNever ? 3 : 1));
    // Codes: 2 opens the file, 3 copies and 1 opens the path, matching the reading in
    // Settings_Load.
    b.Add(u"DblClickMode", int(W.DblClickMode == dcOpenFile ? 2 : W.DblClickMode == dcCopy ? 3 : 1));
    const bool written = FFile.Settings_Write(b);
    // The reload happens even when the write failed.
    if (ReloadSettings) Settings_Load(true);
    return written;
}

void TSettingsCatalogue::Init_Search_Settings_UI() {
    // The options are reset first, so the forced path defaults follow the reset kinds.
    InitSearchOptions(FForm, FWindow);
    UI_Init_Sources(true, false);
    UI_Init_Excludes(true, false);
}

void TSettingsCatalogue::RestoreDefaultSettings() {
    TSearchForm& F = FForm;
    TWindowSettings& W = FWindow;
    F.chkHideBadRegHits = true;
    W.chkSaveWindowPos = W.chkSaveSearch = W.chkSaveSearchEx = W.chkSaveIgnore = false;
    W.chkUseBigSearch = W.chkUseCustomFontSize = W.chkUseNormalWindow = false;
    W.FUseStandardWindow = false;
    W.chkHideTips = false;
    W.chkHideCounts = false;
    W.DarkMode = dmSystem;
    W.DblClickMode = dcOpenFile;
    W.trackFontSize = 9;
    F.edtMaxSeconds = u"120";
    F.edtMaxResults = u"999";
    F.edtMaxTimePerFile = u"9";
    F.edtMaxSizeDoc = u"30 MB";
    F.edtMaxSizeZip = u"600 MB";
    F.edtSourceDepth = u"99";
    // The paths are forced to the defaults before the save. The save writes only if permitted and
    // then reloads. FollowKinds runs last.
    UI_Init_Sources(true, false);
    UI_Init_Excludes(true, false);
    Settings_Save(false, true);
    FollowKinds();
}

void TSettingsCatalogue::btnRestoreSourcesClick() {
    // Clearing first matters: FollowObjectKinds replaces only an empty box or a default, so custom
    // paths would otherwise stay.
    FForm.memSources.clear();
    UI_Init_Sources(true, false);
}

void TSettingsCatalogue::btnRestoreExcludesClick() {
    FForm.memExclude.clear();
    UI_Init_Excludes(true, false);
}

bool SettingsDiffer(const TSearchForm& F, const TWindowSettings& W) {
    // Compares against the values RestoreDefaultSettings sets, plus all four kinds selected and OR
    // logic.
    const bool unchanged =
        W.lbTranslationsIndex == W.FDefaultTranslationIdx && F.chkHideBadRegHits && !W.chkSaveWindowPos &&
        !W.chkSaveSearch && !W.chkSaveSearchEx && !W.chkSaveIgnore && !W.chkUseBigSearch &&
        W.chkHideTips == W.FHideTipsDefVal && !W.chkHideCounts && !W.chkUseCustomFontSize &&
        !W.chkUseNormalWindow && F.chkFolders && F.chkFiles && F.chkKeys && F.chkEntries && F.rdLogicOr &&
        W.DblClickMode == dcOpenFile && W.DarkMode == dmSystem && F.edtMaxSeconds == u"120" &&
        F.edtMaxResults == u"999" && F.edtMaxTimePerFile == u"9" && F.edtMaxSizeDoc == u"30 MB" &&
        F.edtMaxSizeZip == u"600 MB";
    return !unchanged;
}

bool PathsDifferFromKinds(const TSearchForm& F, const std::vector<std::u16string>& Box,
                          const std::u16string& ALL, const std::u16string& FS, const std::u16string& REG) {
    const bool files = F.chkFolders || F.chkFiles;
    const bool reg = F.chkKeys || F.chkEntries;
    // With no kind selected there is no default, so the restore button stays hidden.
    const std::u16string* d = files && reg ? &ALL : files ? &FS : reg ? &REG : nullptr;
    return d && JoinTrimmed(Box) != *d;
}

bool TSettingsCatalogue::SettingsChanged() {
    FWindow.FSettingsChanged = SettingsDiffer(FForm, FWindow);
    return FWindow.FSettingsChanged;
}

bool TSettingsCatalogue::RestoreSourcesVisible() {
    ComputeIncludes();
    return PathsDifferFromKinds(FForm, FForm.memSources, FDefaults.IncludesALL, FDefaults.IncludesFS,
                                FDefaults.IncludesREG);
}

bool TSettingsCatalogue::RestoreExcludesVisible() {
    ComputeExcludes();
    return PathsDifferFromKinds(FForm, FForm.memExclude, FDefaults.ExcludesALL, FDefaults.ExcludesFS,
                                FDefaults.ExcludesREG);
}

void TSettingsCatalogue::LoadWindowPlacement(bool& Maximized, std::optional<TWindowBounds>& Bounds) {
    TSettingsSnapshot r = FFile.Snapshot();
    Maximized = r.Setting_Load(u"WindowMaximized", 0) == 1;
    Bounds.reset();
    const auto l = ParseSettingInteger(r.Setting_Load(u"WindowLeft", u""));
    const auto t = ParseSettingInteger(r.Setting_Load(u"WindowTop", u""));
    const auto w = ParseSettingInteger(r.Setting_Load(u"WindowWidth", u""));
    const auto h = ParseSettingInteger(r.Setting_Load(u"WindowHeight", u""));
    auto fits = [](const std::optional<std::int64_t>& v) { return v && *v >= INT32_MIN && *v <= INT32_MAX; };
    // Bounds are set only when all four values parse and fit in 32 bits. Maximized is read as true
    // only for exactly 1.
    if (fits(l) && fits(t) && fits(w) && fits(h)) Bounds = TWindowBounds{int(*l), int(*t), int(*w), int(*h)};
}

void TSettingsCatalogue::LoadColourAndLanguage() {
    TSettingsSnapshot r = FFile.Snapshot();
    const std::int64_t dark = r.Setting_Load(u"DarkMode", 1);
    // A missing or unknown dark-mode code gives the system mode.
    FWindow.DarkMode = dark == 2 ? dmAlways : dark == 3 ? dmNever : dmSystem;
    FWindow.Translation = r.Setting_Load(u"Translation", u"English");
}

} // namespace kw
