// kwensa-cli.exe and the settings file.
#include "app/CliSettings.h"

#include "config/ConsoleSettings.h"
#include "config/SavedSearches.h"
#include "core/CaseFolding.h"
#include "core/ContentKinds.h"
#include "core/TextCompare.h"
#include "i18n/Translation.h"

#include <cstdio>

namespace kw {

namespace {

// Each line is converted to UTF-8 and flushed as soon as it is written, so it is out before any
// later line on the other stream.
void PrintLine(FILE* F, std::u16string_view Text) {
    const std::string u = Utf16ToUtf8(Text) + "\n";
    std::fwrite(u.data(), 1, u.size(), F);
    std::fflush(F);
}

std::u16string Tr(const TUserMessage& M, std::initializer_list<std::u16string_view> Params = {}) {
    return Translate(M.Text, M.Key, Params);
}

// Prints the translated message on standard error and returns 2, the exit code every refusal and
// failed write in this file uses.
int Refuse(const TUserMessage& M, std::initializer_list<std::u16string_view> Params = {}) {
    PrintLine(stderr, Tr(M, Params));
    return 2;
}

// The one write-error message of the run, translated, on standard error.
class TCliWriteErrorSink final : public ISettingsWriteErrorSink {
public:
    void ShowSettingsWriteError(const TUserMessage& Message) override { PrintLine(stderr, Tr(Message)); }
};

// True only for a non-empty run of ASCII digits, so "", "+5", "-1" and " 7" are rejected; "0"
// passes, and the callers exclude it themselves.
bool IsWholeNumber(std::u16string_view S) {
    if (S.empty()) return false;
    for (char16_t c : S)
        if (c < u'0' || c > u'9') return false;
    return true;
}

} // namespace

// The settings file is given its folders and then its mode here, before any load or save in this
// class touches it.
TCliSettings::TCliSettings(const TCliSwitches& Switches)
    : FSink(std::make_unique<TCliWriteErrorSink>()), FFile(FFs, FSink.get(), [] { return IsUserAdmin(); }),
      FSwitches(Switches) {
    FFile.Init_AppDirs(Win32AppDirsInput());
    FFile.Init_AppMode();
}

TCliSettings::~TCliSettings() = default;

// Scans every switch and keeps the last match, so "saved=a saved=b" yields b; null when the switch
// is absent.
const std::u16string* TCliSettings::Value(std::u16string_view Name) const {
    const std::u16string* found = nullptr;
    for (const auto& [name, value] : FSwitches)
        if (name == Name) found = &value; // the last one counts
    return found;
}

// Must run first: FillFromSaved, AfterCommandLine and SaveRequested do nothing while FCatalogue is
// null. It keeps the stored hide flag for SaveRequested and copies of the loaded sources and
// excludes for CommandLineDefaults.
void TCliSettings::LoadDefaults(TSearchForm& Form) {
    FForm = &Form;
    FCatalogue = std::make_unique<TSettingsCatalogue>(FFile, Form, FWindow, Win32DefaultPathSource(),
                                                      WorkAreaHeight());
    InitSearchOptions(Form, FWindow);
    FCatalogue->Settings_Load(true);
    // The filter is the window's results-page option; a script asks for it with its own switch.
    FLoadedHideBadReg = Form.chkHideBadRegHits;
    Form.chkHideBadRegHits = false;
    FSettingsSources = Form.memSources;
    FSettingsExcludes = Form.memExclude;
}

// Switches run in command-line order, and the first unknown name stops the run with 2 even if
// earlier commands already printed. A bare "saved" only checks the name and leaves done false, so
// the search goes on; nullopt means continue.
std::optional<int> TCliSettings::RunCommands() {
    TSavedSearches saved(FFile);
    bool done = false;
    for (const auto& [name, value] : FSwitches) {
        if (name == u"settings-info") {
            for (const std::u16string& line : SettingsInfoLines(FFile))
                PrintLine(stdout, line);
            done = true;
        } else if (name == u"list-saved") {
            for (const TSavedSearchEntry& e : saved.SavedSearch_Load())
                PrintLine(stdout, e.Name);
            done = true;
        } else if (name == u"delete-search") {
            if (saved.SavedSearch_Search(value) < 0) return Refuse(MsgUnknownSavedSearch, {value});
            if (!saved.SavedSearch_Delete(value)) return 2; // the settings file printed why
            done = true;
        } else if (name == u"saved") {
            if (saved.SavedSearch_Search(value) < 0) return Refuse(MsgUnknownSavedSearch, {value});
        }
    }
    if (done) return 0;
    return std::nullopt;
}

bool TCliSettings::FillFromSaved(std::u16string Rest, TCommandLineResult& Result) {
    const std::u16string* name = Value(u"saved");
    if (!name || !FCatalogue) return false;
    TSavedSearches(FFile).SavedSearch_LoadInto(*name, *FCatalogue);
    Result = {};
    Result.Filled = true;
    // Every repeated flag is consumed. A timeout or max that is not a non-zero whole number is
    // dropped, and the saved search's own value stays.
    while (TakeFlag(Rest, u"NOSTART", u"NOAUTO"))
        Result.NoStart = true;
    std::u16string v;
    while (TakeOption(Rest, u"timeout", v))
        if (IsWholeNumber(v) && v != u"0") FForm->edtMaxSeconds = v;
    while (TakeOption(Rest, u"max", v))
        if (IsWholeNumber(v) && v != u"0") FForm->edtMaxResults = v;
    // The saved search is the whole request: anything else on the line is refused, not mixed in.
    std::u16string word;
    // Running to i == Rest.size() flushes the last word, so "  a\tb" yields the unknown options a
    // and b.
    for (std::size_t i = 0; i <= Rest.size(); ++i) {
        if (i == Rest.size() || Rest[i] == u' ' || Rest[i] == u'\t') {
            if (!word.empty()) Result.UnknownOptions.push_back(word);
            word.clear();
        } else {
            word += Rest[i];
        }
    }
    Result.AutoStart = !Result.NoStart;
    return true;
}

// The lambdas capture this and read the members when called, so this object must outlive the
// defaults it returns.
TCommandLineDefaults TCliSettings::CommandLineDefaults() {
    return {[this] { return FSettingsSources; }, [this] { return FSettingsExcludes; }};
}

// Once the command line is applied, content search is switched off if no content kind is left
// selected.
void TCliSettings::AfterCommandLine() {
    if (!FCatalogue) return;
    FCatalogue->FollowKinds();
    TSearchForm& F = *FForm;
    if (!AnyContentKind(F)) F.chkSearchByContent = false;
}

// Settings are saved before a search, and both can be requested in one run. Returns 2 on a refusal
// or failed write. Returns 0 when something was saved and no saved search filled the request,
// which ends the run. Otherwise nullopt, and the run goes on.
std::optional<int> TCliSettings::SaveRequested(bool Filled, const std::function<bool()>& Validate) {
    if (!FCatalogue) return std::nullopt;
    TSearchForm& F = *FForm;
    bool saved = false;
    if (Value(u"save-settings")) {
        // The window's own values as they are stored, so that saving the form changes nothing else.
        FWindow.chkSaveSearchEx = true;
        std::optional<TWindowBounds> bounds;
        FCatalogue->LoadWindowPlacement(FWindow.WindowMaximized, bounds);
        FWindow.Bounds = bounds.value_or(TWindowBounds{});
        FCatalogue->LoadColourAndLanguage();
        FWindow.Translation = FFile.Setting_Load(u"Translation", u"");
        // The flag is stored as the switch or the loaded value, then put back so that this run
        // keeps its own filter.
        const bool hide = F.chkHideBadRegHits;
        F.chkHideBadRegHits = Value(u"hide-write-protected") ? true : FLoadedHideBadReg;
        const bool ok = FCatalogue->Settings_Save(true, false);
        F.chkHideBadRegHits = hide;
        if (!ok) return 2;
        saved = true;
    }
    if (const std::u16string* name = Value(u"save-search")) {
        if (!ValidSavedSearchName(*name)) return Refuse(MsgSavedNameLength);
        // Validate runs only after the name passes, and only for save-search.
        if (!Validate()) return 2;
        switch (TSavedSearches(FFile).SavedSearch_Save(*name, F)) {
        case ssrSaved:
            break;
        case ssrDuplicate:
            return Refuse(MsgDuplicateSavedSearch);
        case ssrBadName:
            return Refuse(MsgSavedNameLength);
        case ssrWriteFailed:
            return 2;
        }
        saved = true;
    }
    if (saved && !Filled) return 0;
    return std::nullopt;
}

} // namespace kw
