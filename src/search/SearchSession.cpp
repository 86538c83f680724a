// The search session on the main thread.
#include "search/SearchSession.h"

#include "core/CaseFolding.h"
#include "core/TextCompare.h"
#include "matching/SearchEngine.h"
#include "search/SearchTexts.h"
#include "walkers/ResponsivePump.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace kw {

namespace {

std::u16string JoinLines(const TStringList& Lines) {
    std::u16string out;
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        if (i) out += u"\r\n";
        out += Lines[i];
    }
    return out;
}

std::u16string TrimText(std::u16string_view s) {
    while (!s.empty() && IsWhiteSpaceChar(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsWhiteSpaceChar(s.back()))
        s.remove_suffix(1);
    return std::u16string(s);
}

// The memo after "trim its text and write it back": leading and trailing blank lines go, the first
// and last lines lose their outer blanks.
void TrimMemo(TStringList& Lines) {
    std::u16string t = TrimText(JoinLines(Lines));
    Lines.clear();
    if (t.empty()) return;
    std::size_t start = 0;
    for (;;) {
        const auto pos = t.find(u"\r\n", start);
        Lines.push_back(t.substr(start, pos == std::u16string::npos ? t.npos : pos - start));
        if (pos == std::u16string::npos) break;
        start = pos + 2;
    }
}

std::optional<long long> ReadInt(std::u16string_view Text) {
    const std::u16string t = TrimText(Text);
    if (t.empty() || t.size() > 18) return std::nullopt;
    std::size_t i = 0;
    bool neg = false;
    if (t[0] == u'-' || t[0] == u'+') {
        neg = t[0] == u'-';
        i = 1;
    }
    if (i >= t.size()) return std::nullopt;
    long long v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < u'0' || t[i] > u'9') return std::nullopt;
        v = v * 10 + (t[i] - u'0');
    }
    return neg ? -v : v;
}

std::u16string Thousands(std::uint64_t v) {
    std::u16string digits = IntToText(static_cast<long long>(v));
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<std::size_t>(i), 1, u',');
    return digits;
}

long long RoundHalfEven(double x) {
    return static_cast<long long>(std::nearbyint(x));
}

} // namespace

TSearchSession::TSearchSession(TDeps Deps) : D(std::move(Deps)) {
    D.Loop.SetReceiver(this);
}

TSearchSession::~TSearchSession() {
    StopAllWorkers(scProgramExit);
    FWorkers.JoinAll();
    D.Loop.SetReceiver(nullptr);
}

bool TSearchSession::WorkersRunning() {
    return FWorkers.Reap() > 0;
}

void TSearchSession::StopAllWorkers(int Code) {
    if (FContext) FContext->Stop().Request(Code);
    for (const auto& c : FEarlierContexts)
        c->Stop().Request(Code);
}

void TSearchSession::SetAppState(TAppState State) {
    FAppState = State;
    D.View.StateChanged(State);
}

void TSearchSession::ShowError(const std::u16string& Message, TSearchPage Page) {
    D.View.ShowError(Message, Page);
}

int TSearchSession::Results(TListItemType Type) const {
    switch (Type) {
    case itFile:
        return FResults_File;
    case itFolder:
        return FResults_Folder;
    case itKey:
        return FResults_Key;
    case itEntry:
        return FResults_Entry;
    default:
        return 0;
    }
}

void TSearchSession::Log_Add(const std::u16string& Text, bool Force) {
    if (!Force && !FLogging) return;
    D.View.LogLine(Text);
    KeepResponsive("Log_Add");
}

// ---- Checks ---------------------------------------------------------------------------------------

bool TSearchSession::Search_ValidateInput() {
    TSearchForm& f = Form;
    const std::u16string searchText = TrimText(JoinLines(f.memSearch));
    if (searchText.empty()) {
        ShowError(Translate(u"Please enter at least one search term.", "Kwensa.error-no-search"), spSearch);
        return false;
    }
    TrimMemo(f.memSources);
    TrimMemo(f.memExclude);
    if (!f.chkFiles && !f.chkFolders && !f.chkEntries && !f.chkKeys) {
        ShowError(
            Translate(u"Please choose at least one data type to search for.", "Kwensa.error-no-search-type"),
            spSearch);
        return false;
    }
    const std::u16string noSource =
        Translate(u"Please enter at least one path to search from.", "Kwensa.error-no-source");
    if (TrimText(JoinLines(f.memSources)).empty()) {
        ShowError(noSource, spSearch);
        return false;
    }
    const std::u16string allTerms = JoinLines(f.memSearch);
    for (const auto& line : f.memIgnore)
        if (!TrimText(line).empty() && ContainsText(line, allTerms)) {
            ShowError(
                Translate(u"Your search terms seem to include your ignore terms.", "Kwensa.error-ignore-all"),
                spIgnore);
            return false;
        }
    if (f.chkFileSearchBySize) {
        bool err = false;
        ParseSizeText(f.edtFileSize, err);
        if (err) {
            ShowError(Translate(u"Please enter a valid file size.", "Kwensa.error-invalid-filesize"),
                      spSearch);
            return false;
        }
    }
    if (f.chkFileExt && TrimText(f.edtFileExt).empty()) f.edtFileExt = u"*";
    if (f.chkSearchByContent && f.chkContentTxt && TrimText(f.edtTextFileExts).empty())
        f.edtTextFileExts = DefaultTextFileExts;
    if (f.chkEntries && !f.chkEntryName && !f.chkEntryValue) {
        ShowError(Translate(u"Please choose at least one registry entry search mode.",
                            "Kwensa.error-no-reg-entry-mode"),
                  spSearch);
        return false;
    }
    if (f.chkEntries && f.chkEntryType &&
        !(f.chkEntryTypeRegBin || f.chkEntryTypeRegDwr || f.chkEntryTypeRegQwr || f.chkEntryTypeRegSez ||
          f.chkEntryTypeRegSmz || f.chkEntryTypeRegStr || f.chkEntryTypeRegLnk || f.chkEntryTypeRegNon)) {
        ShowError(
            Translate(u"Please choose at least one registry data type.", "Kwensa.error-no-reg-entry-type"),
            spSearch);
        return false;
    }
    const int fs = CountFileSystemSources(f.memSources);
    const int rg = CountRegistrySources(f.memSources);
    const bool fileKinds = f.chkFiles || f.chkFolders;
    const bool regKinds = f.chkKeys || f.chkEntries;
    if ((fs == 0 && rg == 0) || (fileKinds && !regKinds && fs == 0) || (regKinds && !fileKinds && rg == 0)) {
        ShowError(noSource, spSearch);
        return false;
    }
    f.edtProximity = TrimText(f.edtProximity);
    if (auto v = ReadInt(f.edtProximity); !v || *v < 1) f.edtProximity = u"3";
    f.edtSourceDepth = TrimText(f.edtSourceDepth);
    if (auto v = ReadInt(f.edtSourceDepth); v && *v < 0) f.edtSourceDepth = u"99";
    std::u16string dir;
    if (!D.View.TempDirWritable(dir))
        ShowError(
            FormatText(Translate(u"Failed to write to the system temporary data directory: {1}<br><br>Please "
                                 u"ensure you are using the program with Right Click > Run As Administrator "
                                 u"and ensure no third party software (such as an antivirus program) is "
                                 u"preventing Kwensa from running.",
                                 "Kwensa.error-temp-dir"),
                       {dir}),
            spSearch);
    return true;
}

bool TSearchSession::Search_ValidatePaths(const TStringList& Sources, const TStringList& Excludes) {
    for (const TStringList* list : {&Sources, &Excludes})
        for (const auto& p : *list)
            if (!IsValidSourcePath(p) && !IsValidFilePathOrUNC(p)) {
                ShowError(FormatText(Translate(u"Invalid path:<BR>{1}", "Kwensa.error-invalid-path-x"), {p}),
                          spSearch);
                return false;
            }
    for (const auto& a : Sources)
        for (const auto& b : Sources)
            if (&a != &b && StartsText(a, b)) {
                ShowError(FormatText(
                              Translate(u"Error: The search paths are confusing. You have asked to perform a "
                                        u"search from \"{1}\" and also \"{2}\". The first path already "
                                        u"includes the second path.",
                                        "Kwensa.error-duplicate-search-paths"),
                              {a, b}),
                          spSearch);
                return false;
            }
    return true;
}

TSearchObjects TSearchSession::AssembleTarget() const {
    const TSearchForm& f = Form;
    TSearchObjects t;
    if (f.chkFiles) t.Include(soFile);
    if (f.chkFolders) t.Include(soFolder);
    if (f.chkKeys) t.Include(soKey);
    if (f.chkEntries) {
        if (f.chkEntryName) t.Include(soEntry);
        if (f.chkEntryValue) t.Include(soData);
        const std::pair<bool, TSearchObject> types[] = {
            {f.chkEntryTypeRegBin, soEntry_REG_BINARY},   {f.chkEntryTypeRegDwr, soEntry_REG_DWORD},
            {f.chkEntryTypeRegQwr, soEntry_REG_QWORD},    {f.chkEntryTypeRegSez, soEntry_REG_EXPAND_SZ},
            {f.chkEntryTypeRegSmz, soEntry_REG_MULTI_SZ}, {f.chkEntryTypeRegStr, soEntry_REG_SZ},
            {f.chkEntryTypeRegLnk, soEntry_REG_LINK},     {f.chkEntryTypeRegNon, soEntry_REG_NONE}};
        for (auto [checked, so] : types)
            if (checked || !f.chkEntryType) t.Include(so);
    }
    return t;
}

// ---- Start ----------------------------------------------------------------------------------------

bool TSearchSession::btnStartXClick() {
    if (FAppState == asSearching) return false;
    if (!Search_ValidateInput()) return false;
    TSearchForm& f = Form;
    TSearchRequest r;
    if (!TrimText(JoinLines(f.memIgnore)).empty()) r.IgnoreTerms = f.memIgnore;
    r.SearchTerms = f.memSearch;
    if (TrimText(JoinLines(r.SearchTerms)).empty()) {
        ShowError(Translate(u"Please enter at least one search term.", "Kwensa.error-no-search"), spSearch);
        return false;
    }
    r.Sources = f.memSources;
    r.Excludes = f.memExclude;
    NormalizePathList(r.Sources);
    NormalizePathList(r.Excludes);
    if (!Search_ValidatePaths(r.Sources, r.Excludes)) return false;
    ReducePathList(r.Sources);
    const int dirs = CountFileSystemSources(r.Sources);
    const int keys = CountRegistrySources(r.Sources);
    const bool fileKinds = f.chkFiles || f.chkFolders;
    const bool regKinds = f.chkKeys || f.chkEntries;
    if ((dirs == 0 && keys == 0) || (fileKinds && !regKinds && dirs == 0) ||
        (regKinds && !fileKinds && keys == 0)) {
        ShowError(Translate(u"Please enter at least one path to search from.", "Kwensa.error-no-source"),
                  spSearch);
        return false;
    }

    // The logic and the options that the engine is built from, read before anything changes so that
    // an invalid mask or expression is refused here, naming the term, with the window untouched.
    r.Match.LogicOR = !(f.LogicShown && !f.rdLogicOr);
    r.Match.ProximitySearch = 0;
    if (f.LogicShown && !f.rdLogicOr && f.ProximityShown && f.chkProximity &&
        !TrimText(f.edtProximity).empty())
        r.Match.ProximitySearch =
            static_cast<int>(std::clamp<long long>(ReadInt(f.edtProximity).value_or(0), 0, 1000000));
    r.Match.IgnoreSpecialChars = f.chkIgnoreSpecialChars;
    r.Match.IgnoreAccents = f.chkIgnoreAccents;
    r.Match.Lemmatize = f.chkLemmatize;
    {
        TStringList pos = r.SearchTerms, neg = r.IgnoreTerms;
        PrepareTermList(pos);
        PrepareTermList(neg);
        try {
            TSearchEngine probe(pos, neg, r.Match);
        } catch (const EPatternError& e) {
            ShowError(FormatText(Translate(u"Invalid search term: {1}<BR>{2}", "Kwensa.error-invalid-term"),
                                 {e.Term(), Utf8ToUtf16(e.what())}),
                      spSearch);
            return false;
        } catch (const std::exception& e) {
            // A term list too large to hold: refused like a bad term rather than ending the program.
            ShowError(FormatText(Translate(u"Invalid search term: {1}<BR>{2}", "Kwensa.error-invalid-term"),
                                 {u"", Utf8ToUtf16(e.what())}),
                      spSearch);
            return false;
        }
    }

    FSourceCount_Dirs = dirs;
    FSourceCount_Keys = keys;
    FTypeNames.File = Translate(u"File", "Kwensa.types-file");
    FTypeNames.Folder = Translate(u"Folder", "Kwensa.types-folder");
    FTypeNames.Key = Translate(u"Registry key", "Kwensa.types-key");
    FTypeNames.Entry = Translate(u"Registry entry", "Kwensa.types-entry");

    FStartTime = D.Loop.TickCount();
    FRuntime = 0;
    SetAppState(asSearching);
    FLogging = true;
    FSearchFinished = false;
    FLastResultsUpdate = 0;
    FResults_Folder = FResults_File = FResults_Key = FResults_Entry = 0;
    FLock_tmrSearch = FLock_tmrQueueProcess = FLock_tmrUpdSeaProg = false;
    FLock_Search_ProcessIncomingQueue = FLock_UI_SetFooterLbl = false;
    FSearch_ProcessIncomingQueueLast = FStartTime;
    FThreadStatusTable.clear();
    FProgressValue = 0;
    FResultsQueue.clear();
    D.View.ClearLog();
    D.List.Clear();
    UI_SetFooterLbl();
    D.Loop.ProcessPendingMessages();
    StoredPathCounts_Load();
    Log_Add(Translate(u"Search started!", "Kwensa.log-start") + u"\r\n");
    FSearched_Dirs = 0;
    FSearched_Keys = 0;

    r.Target = AssembleTarget();
    FLock_tmrQueueProcess = false;
    D.Loop.SetTimer(tmrQueueProcess, 100);
    D.Loop.SetTimer(tmrUpdateProgress, 700);

    TSearchLimits& lim = r.Limits;
    auto v = ReadInt(f.edtMaxSeconds);
    lim.MaxSearchSeconds = v ? static_cast<int>(std::clamp<long long>(*v, -1, 100000000)) : 120;
    f.edtMaxSeconds = IntToText(lim.MaxSearchSeconds);
    v = ReadInt(f.edtMaxResults);
    lim.MaxSearchResults = v ? static_cast<int>(std::min<long long>(*v, 4999)) : 999;
    f.edtMaxResults = IntToText(lim.MaxSearchResults);
    v = ReadInt(f.edtMaxTimePerFile);
    lim.MaxSecondsPerFile = v ? static_cast<int>(std::clamp<long long>(*v, -1, 100000000)) : 9;
    f.edtMaxTimePerFile = IntToText(lim.MaxSecondsPerFile);
    bool err = false;
    std::uint64_t size = ParseSizeText(f.edtMaxSizeDoc, err);
    lim.MaxSizeDoc = err ? 31457280 : size;
    size = ParseSizeText(f.edtMaxSizeZip, err);
    lim.MaxSizeZip = err ? 629145600 : size;

    D.View.SaveSettings();

    FSearchDirs.clear();
    for (const auto& s : r.Sources)
        FSearchDirs.push_back(PathWithSlashLower(s));

    if (auto d = ReadInt(f.edtSourceDepth))
        r.SearchDepth = static_cast<int>(std::clamp<long long>(*d, 0, 100000));
    else
        r.SearchDepth = 99;
    r.FileSearchMode = fsmNone;
    r.FileSearchSize = 0;
    if (f.chkFileSearchBySize) {
        r.FileSearchMode = f.rdFileSearchBySize == scSmaller  ? fsmOnlySmaller
                           : f.rdFileSearchBySize == scLarger ? fsmOnlyBigger
                                                              : fsmOnlyEqual;
        r.FileSearchSize = ParseSizeText(f.edtFileSize, err);
    }
    if (f.chkSearchByContent) {
        const std::pair<bool, TSearchInsideFile> kinds[] = {
            {f.chkContentZip, sifZip}, {f.chkContentRar, sifRar}, {f.chkContentDoc, sifDoc},
            {f.chkContentOdt, sifOdt}, {f.chkContentPdf, sifPdf}, {f.chkContentEpub, sifEpub},
            {f.chkContentTxt, sifText}};
        for (auto [on, k] : kinds)
            if (on) r.SearchInsideFiles.Include(k);
    }
    if (r.SearchInsideFiles.Contains(sifText)) {
        r.SearchInsideTextFiles = TrimText(f.edtTextFileExts);
        if (r.SearchInsideTextFiles.empty()) r.SearchInsideTextFiles = DefaultTextFileExts;
    }
    r.FileExts = f.chkFileExt ? TrimText(f.edtFileExt) : u"*";
    if (r.FileExts.empty()) r.FileExts = u"*";
    r.MetaData = f.chkMetaData;
    r.SearchByFilename = f.chkSearchByFilename;

    D.Loop.ProcessPendingMessages();
    StartSearchThreads(r);
    D.Loop.SetTimer(tmrSearch, 1000);
    D.Loop.ProcessPendingMessages();
    D.Loop.Sleep(100);
    return true;
}

void TSearchSession::StartSearchThreads(TSearchRequest Request) {
    // A new context: workers of an earlier search keep their own, already stopped, token and
    // generation, so nothing they still do reaches this search.
    if (FContext) {
        FContext->Stop().Request(scUser);
        FEarlierContexts.push_back(FContext);
    }
    FWorkers.Reap();
    FEarlierContexts.erase(std::remove_if(FEarlierContexts.begin(), FEarlierContexts.end(),
                                          [](const TSearchContextPtr& c) { return c.use_count() == 1; }),
                           FEarlierContexts.end());
    FContext = std::make_shared<TSearchContext>(++FGeneration, Request.Limits, Request.Match);
    FLaunchState = 1;
    FThreadStatusTable.clear();
    FRunningUnits = 0;
    FRequest = Request;
    TSearchRequest& r = FRequest;
    if (r.Sources.empty()) return;
    PrepareTermList(r.SearchTerms);
    if (r.SearchTerms.empty()) return;
    PrepareTermList(r.IgnoreTerms);
    const bool fileKinds = r.Target.Contains(soFile) || r.Target.Contains(soFolder);
    const bool regKinds = r.Target.Contains(soKey) || r.Target.Contains(soEntry) || r.Target.Contains(soData);
    TStringList units = BuildWorkUnits(r.SearchDepth, r.Sources, r.Excludes, fileKinds, regKinds, D.Lister);
    PruneWorkUnits(units, r.SearchTerms, r.IgnoreTerms);
    for (const auto& unit : units) {
        TSearchThreadParams p;
        p.Context = FContext;
        p.Path = unit;
        p.Logging = true;
        p.Target = r.Target;
        p.SearchPatterns = r.SearchTerms;
        p.SkipPaths = BuildSkipList(unit, r.Excludes, units);
        p.IgnorePatterns = r.IgnoreTerms;
        p.SearchDepth = r.SearchDepth;
        p.MetaData = r.MetaData;
        p.FileSearchMode = r.FileSearchMode;
        p.FileSearchSize = r.FileSearchSize;
        p.SearchByFilename = r.SearchByFilename;
        p.FileExts = r.FileExts;
        p.SearchInsideFiles = r.SearchInsideFiles;
        p.SearchInsideTextFiles = r.SearchInsideTextFiles;
        const std::u16string key = UnitKey(unit);
        FThreadStatusTable[key] = tsCreated;
        try {
            ++FRunningUnits;
            FWorkers.Launch(D.Factory(p, IsRegistryUnit(unit)));
        } catch (const std::exception& e) {
            // Start has already tried the terms, so this is a worker that could not be built at all:
            // its unit ends here and the search goes on without it.
            FThreadStatusTable[key] = tsCompleted;
            --FRunningUnits;
            Log_Add(FormatText(u"Search aborted: {1}", {key}) + u" (" + Utf8ToUtf16(e.what()) + u")", true);
        }
        D.Loop.ProcessPendingMessages();
        D.Loop.Sleep(100);
        if (FRunningUnits > 10) D.Loop.Sleep(500);
        D.Loop.ProcessPendingMessages();
        if (StopCode() > 0) break;
    }
    D.Loop.Sleep(500);
    if (StopCode() == 0) FLaunchState = 2;
}

// ---- Stop -----------------------------------------------------------------------------------------

void TSearchSession::UI_StopSearch(const char*, int Code) {
    if (FContext) FContext->Stop().Request(Code);
    FThreadStatusTable.clear();
}

std::u16string TSearchSession::AbortText(int Code) const {
    switch (Code) {
    case 1:
        return Translate(u"Search aborted - timeout!", "Kwensa.log-abort-timeout");
    case 2:
        return Translate(u"Search aborted - too many results!", "Kwensa.log-abort-maxres");
    case 10:
        return Translate(u"Search aborted - Stop button clicked!", "Kwensa.log-abort-user");
    default:
        return Translate(u"Search aborted!", "Kwensa.log-abort");
    }
}

void TSearchSession::btnStopXClick() {
    for (const auto& [key, status] : FThreadStatusTable)
        if (status != tsCompleted)
            Log_Add(FormatText(Translate(u"Search aborted: {1}", "Kwensa.log-search-abort"), {key}));
    FShowProgress = false;
    D.View.SetProgress(false, FProgressValue);
    D.Loop.KillTimer(tmrSearch);
    D.Loop.KillTimer(tmrQueueProcess);
    FResultsQueue.clear();
    SetAppState(asResults);
    const int code = StopCode();
    D.View.SetFooter(code == 1 ? AbortText(1)
                     : code == 2
                         ? AbortText(2)
                         : Translate(u"Search aborted - Stop button clicked!", "Kwensa.log-abort-user"));
    UI_StopSearch("btnStopClicked", scUser);
}

// ---- Completion -----------------------------------------------------------------------------------

void TSearchSession::tmrSearchTimer() {
    if (FLock_tmrSearch) return;
    FLock_tmrSearch = true;
    FWorkers.Reap();
    if (FAppState == asSearching && Search_Completed_IsFinished()) Search_Finish();
    FLock_tmrSearch = false;
}

bool TSearchSession::Search_Completed_IsFinished() {
    KeepResponsive("Search_Completed_IsFinished");
    if (FLaunchState == 0 || FStartTime < 10 || !FContext) return false;
    const TSearchLimits& lim = FContext->Limits();
    const std::uint64_t now = D.Loop.TickCount();
    if (now - FStartTime < 2000) return false;
    const std::u16string maxResLine =
        u"\r\n" + Translate(u"Maximum search results reached. Stopping search ...", "Kwensa.timeout1");
    if (StopCode() > 0) {
        if (FResultsQueue.empty()) return true;
        D.Loop.SetTimer(tmrQueueProcess, 10);
        return false;
    }
    if (D.List.Count() >= lim.MaxSearchResults) {
        Log_Add(maxResLine);
        UI_StopSearch("Search_Completed_IsFinished-1", 2);
        btnStopXClick();
        FLogging = false;
        return true;
    }
    if (SearchTimeIsUp(lim, FStartTime, now)) {
        Log_Add(u"\r\n" + Translate(u"Maximum search time reached. Stopping search ...", "Kwensa.timeout2"));
        UI_StopSearch("Search_Completed_IsFinished-2", 1);
        btnStopXClick();
        FLogging = false;
        return true;
    }
    if (static_cast<long long>(D.List.Count()) + static_cast<long long>(FResultsQueue.size()) >=
        lim.MaxSearchResults) {
        Log_Add(maxResLine);
        UI_StopSearch("Search_Completed_IsFinished-1", 3);
        D.Loop.SetTimer(tmrQueueProcess, 10);
        FLogging = false;
        return false;
    }
    if (!FResultsQueue.empty()) {
        if (!D.Loop.TimerEnabled(tmrQueueProcess))
            D.Loop.SetTimer(tmrQueueProcess, D.Loop.TimerInterval(tmrQueueProcess)
                                                 ? D.Loop.TimerInterval(tmrQueueProcess)
                                                 : 100);
        return false;
    }
    if (FLaunchState < 2) return false;
    for (const auto& [key, status] : FThreadStatusTable)
        if (status != tsCompleted) return false;
    return true;
}

void TSearchSession::Search_Finish() {
    D.Loop.KillTimer(tmrSearch);
    D.Loop.KillTimer(tmrQueueProcess);
    D.Loop.KillTimer(tmrUpdateProgress);
    if (FSearchFinished) return;
    FSearchFinished = true;
    FRuntime = (D.Loop.TickCount() - FStartTime) / 1000;
    FLock_tmrQueueProcess = true;
    StoredPathCounts_Save();
    if (!FLogging) {
        SetAppState(asResults);
        UI_UpdateSearchProgress(true);
        UI_SetFooterLbl();
        return;
    }
    FLogging = false;
    SetAppState(asResults);
    UI_UpdateSearchProgress(true);
    const std::u16string gt = u" > ";
    Log_Add(u"\r\n" + Translate(u"Search completed!", "Kwensa.log-end") + u"\r\n", true);
    FSearched_Dirs = std::max<std::uint64_t>(FSearched_Dirs, static_cast<std::uint64_t>(FSourceCount_Dirs));
    FSearched_Keys = std::max<std::uint64_t>(FSearched_Keys, static_cast<std::uint64_t>(FSourceCount_Keys));
    if (FSourceCount_Dirs == 0) FSearched_Dirs = 0;
    if (FSourceCount_Keys == 0) FSearched_Keys = 0;
    auto n = [](std::uint64_t v) { return IntToText(static_cast<long long>(v)); };
    const std::u16string folders = Translate(u"Folders: {1}", "Kwensa.log-folders");
    const std::u16string keys = Translate(u"Registry keys: {1}", "Kwensa.log-keys");
    const std::u16string total = Translate(u"Total: {1}", "Kwensa.log-total");
    Log_Add(Translate(u"Analyzed:", "Kwensa.log-analyzed"), true);
    Log_Add(gt + FormatText(folders, {n(FSearched_Dirs)}), true);
    Log_Add(gt + FormatText(keys, {n(FSearched_Keys)}), true);
    Log_Add(gt + FormatText(total, {n(FSearched_Dirs + FSearched_Keys)}), true);
    Log_Add(u"\r\n" + Translate(u"Results:", "Kwensa.log-results"), true);
    Log_Add(gt + FormatText(folders, {n(FResults_Folder)}), true);
    Log_Add(gt + FormatText(Translate(u"Files: {1}", "Kwensa.log-files"), {n(FResults_File)}), true);
    Log_Add(gt + FormatText(keys, {n(FResults_Key)}), true);
    Log_Add(gt + FormatText(Translate(u"Registry entries: {1}", "Kwensa.log-entries"), {n(FResults_Entry)}),
            true);
    Log_Add(gt + FormatText(total, {n(static_cast<std::uint64_t>(D.List.Count()))}), true);
    Log_Add(u"\r\n" + Translate(u"Search performance:", "Kwensa.log-performance"), true);
    Log_Add(gt + FormatText(Translate(u"Total search time: {1} seconds", "Kwensa.log-time"), {n(FRuntime)}),
            true);
    if (FRuntime > 0) {
        const double speed =
            static_cast<double>(FSearched_Dirs + FSearched_Keys) / static_cast<double>(FRuntime);
        Log_Add(
            gt + FormatText(Translate(u"Search speed: {1} paths per second", "Kwensa.log-paths-per-second"),
                            {IntToText(RoundHalfEven(speed))}),
            true);
    }
    UI_SetFooterLbl();
}

// ---- Messages -------------------------------------------------------------------------------------

void TSearchSession::ReceiveTimer(int TimerID) {
    switch (TimerID) {
    case tmrSearch:
        tmrSearchTimer();
        break;
    case tmrQueueProcess:
        tmrQueueProcessTimer();
        break;
    case tmrUpdateProgress:
        tmrUpdateProgressTimer();
        break;
    default:
        break;
    }
}

void TSearchSession::ReceiveSearchMessage(TSearchMessage&& m) {
    // A worker of an earlier search may still be finishing; none of what it sends belongs here.
    if (m.Generation != FGeneration) return;
    switch (m.Kind) {
    case smLog: {
        const std::u16string line = TrimText(m.Text);
        if (StopCode() > 0 || line.empty() || line[0] != u'<') return;
        auto pathAfter = [&](std::size_t n) {
            std::u16string p = TrimText(std::u16string_view(line).substr(std::min(n, line.size())));
            if (p.empty() || p.back() != u'\\') p += u'\\';
            return p;
        };
        auto inSearchDirs = [&](const std::u16string& key) {
            return std::any_of(FSearchDirs.begin(), FSearchDirs.end(),
                               [&](const std::u16string& d) { return SameText(d, key); });
        };
        if (StartsText(u"<start>", line)) {
            const std::u16string path = pathAfter(7);
            const std::u16string key = LowerCase(path);
            auto it = FThreadStatusTable.find(key);
            if (it != FThreadStatusTable.end() && it->second != tsCompleted && inSearchDirs(key))
                Log_Add(FormatText(Translate(u"Starting to search: {1}", "Kwensa.log-search-start"), {path}));
        } else if (StartsText(u"<end>", line)) {
            const std::u16string path = pathAfter(5);
            const std::u16string key = LowerCase(path);
            if (inSearchDirs(key))
                Log_Add(FormatText(Translate(u"Search completed: {1}", "Kwensa.log-search-done"), {path}));
            auto it = FThreadStatusTable.find(key);
            if (it != FThreadStatusTable.end()) it->second = tsCompleted;
        }
        return;
    }
    case smResult:
        if (StopCode() >= 1) return;
        if (Form.chkHideBadRegHits && D.AccessibleRegistryHit && !D.AccessibleRegistryHit(m.Item)) return;
        QueueSearchResult(m.Item);
        return;
    case smThreadEnd:
        if (FRunningUnits > 0) --FRunningUnits;
        FThreadStatusTable[m.Text] = tsCompleted;
        D.Loop.SetTimer(tmrSearch, 1000);
        return;
    case smKeysDone:
    case smDirsDone:
        if (StopCode() > 0 || FSearchFinished) return;
        (m.Kind == smKeysDone ? FSearched_Keys : FSearched_Dirs) += m.Count;
        return;
    }
}

void TSearchSession::QueueSearchResult(const TFoundItem& Item) {
    FResultsQueue.push_back(MakeSearchResult(Item, FTypeNames, D.FileSize));
}

void TSearchSession::tmrQueueProcessTimer() {
    if (FLock_tmrQueueProcess) return;
    const std::uint64_t now = D.Loop.TickCount();
    if (now - FLastResultsUpdate < D.Loop.TimerInterval(tmrQueueProcess)) return;
    FLastResultsUpdate = now;
    FLock_tmrQueueProcess = true;
    Search_ProcessIncomingQueue();
    if (FAppState != asSearching) D.Loop.KillTimer(tmrQueueProcess);
    FLock_tmrQueueProcess = false;
}

void TSearchSession::Search_ProcessIncomingQueue() {
    if (FLock_Search_ProcessIncomingQueue || FResultsQueue.empty()) return;
    const std::uint64_t interval = D.Loop.TimerInterval(tmrQueueProcess);
    if (D.Loop.TickCount() - FSearch_ProcessIncomingQueueLast < interval) return;
    FLock_Search_ProcessIncomingQueue = true;
    const std::uint64_t start = D.Loop.TickCount();
    const int maxResults = FContext ? FContext->Limits().MaxSearchResults : 0;
    if (D.List.Count() >= maxResults) FResultsQueue.clear();
    D.List.BeginUpdate("Search_ProcessIncomingQueue");
    const std::size_t rounds = FResultsQueue.size();
    for (std::size_t i = 0; i < rounds; ++i) {
        KeepResponsive("Search_ProcessIncomingQueue");
        if (FResultsQueue.empty()) break;
        if (StopCode() == 0 && D.Loop.TickCount() - start > 500) break;
        TSearchResult item = std::move(FResultsQueue.front());
        FResultsQueue.pop_front();
        switch (item.ItemType) {
        case itFile:
            ++FResults_File;
            break;
        case itFolder:
            ++FResults_Folder;
            break;
        case itKey:
            ++FResults_Key;
            break;
        case itEntry:
            ++FResults_Entry;
            break;
        default:
            break;
        }
        if (item.ItemType != itEntry) item.EntryValue.clear();
        D.List.Add(item, item.ItemType == itEntry, item.ItemType == itFile);
        KeepResponsive("Search_ProcessIncomingQueue");
        if (D.List.Count() >= maxResults) {
            FResultsQueue.clear();
            break;
        }
    }
    UI_SetFooterLbl();
    FSearch_ProcessIncomingQueueLast = D.Loop.TickCount();
    D.List.EndUpdate("Search_ProcessIncomingQueue");
    FLock_Search_ProcessIncomingQueue = false;
}

// ---- Progress -------------------------------------------------------------------------------------

void TSearchSession::tmrUpdateProgressTimer() {
    if (FLock_tmrUpdSeaProg) return;
    FLock_tmrUpdSeaProg = true;
    if (FAppState == asSearching) {
        UI_UpdateSearchProgress(false);
        UI_SetFooterLbl();
    }
    FLock_tmrUpdSeaProg = false;
}

void TSearchSession::UI_UpdateSearchProgress(bool Final) {
    KeepResponsive("UI_UpdateSearchProgress");
    if (!FShowProgress || FProgressValue >= 100) return;
    const std::uint64_t total = FMaxCount_Dirs + FMaxCount_Keys;
    if (total == 0) {
        FShowProgress = false;
        D.View.SetProgress(false, FProgressValue);
        return;
    }
    if (Final) {
        const int step = std::max(1, (100 - FProgressValue) / 5);
        for (int i = 0; i < 5; ++i) {
            FProgressValue += step;
            D.View.SetProgress(true, FProgressValue);
            if (FProgressValue + step > 100) break;
            D.Loop.ProcessPendingMessages();
            D.Loop.Sleep(100);
        }
        FProgressValue = 100;
        D.View.SetProgress(true, FProgressValue);
        UI_SetFooterLbl();
        return;
    }
    const std::uint64_t done = FSearched_Dirs + FSearched_Keys;
    const long long pct = RoundHalfEven(static_cast<double>(done) / static_cast<double>(total) * 100.0);
    if (pct < FProgressValue) return;
    long long next = FProgressValue + std::min<long long>(pct - FProgressValue, 5);
    if (next >= 100) next = 90;
    if (next < FProgressValue) return;
    FProgressValue = static_cast<int>(next);
    D.View.SetProgress(true, FProgressValue);
}

void TSearchSession::UI_SetFooterLbl() {
    if (FLock_UI_SetFooterLbl) return;
    FLock_UI_SetFooterLbl = true;
    std::u16string text;
    if (FAppState == asSearching) {
        const std::uint64_t d = FSearched_Dirs, k = FSearched_Keys;
        if (d > 0 && k > 0)
            text = FormatText(Translate(u"Searched {1} folders and {2} registry keys so far ...",
                                        "Kwensa.log-search-paths-ex"),
                              {Thousands(d), Thousands(k)});
        else if (k > 0)
            text =
                FormatText(Translate(u"Searched {1} registry keys so far ...", "Kwensa.log-search-paths-ex2"),
                           {Thousands(k)});
        else if (d > 0)
            text = FormatText(Translate(u"Searched {1} folders so far ...", "Kwensa.log-search-paths-ex1"),
                              {Thousands(d)});
    } else if (FAppState == asResults) {
        const std::u16string paths = Thousands(FSearched_Dirs + FSearched_Keys);
        const std::u16string secs = IntToText(static_cast<long long>(FRuntime));
        const std::u16string found = IntToText(D.List.Count());
        if (D.List.VisibleCount() < D.List.Count() && D.List.FilterActive())
            text = FormatText(
                Translate(u"Searched {1} paths in {2} seconds and found {3} results - {4} results "
                          u"hidden with filters",
                          "Kwensa.log-footer-ex"),
                {paths, secs, found, IntToText(std::max(0, D.List.Count() - D.List.VisibleCount()))});
        else
            text = FormatText(
                Translate(u"Searched {1} paths in {2} seconds and found {3} results", "Kwensa.log-footer"),
                {paths, secs, found});
        if (StopCode() > 0 && FResultsQueue.empty()) text += u" - " + AbortText(StopCode());
    }
    if (!text.empty()) D.View.SetFooter(text);
    FLock_UI_SetFooterLbl = false;
}

// ---- Stored path counts ---------------------------------------------------------------------------

void TSearchSession::StoredPathCounts_Load() {
    FMaxCount_Dirs = 0;
    FMaxCount_Keys = 0;
    for (const auto& line : Form.memSources) {
        const std::u16string p = PathWithSlashLower(line);
        if (p.size() <= 2) continue;
        auto known = FKnownPathCounts.find(p);
        std::uint64_t v = known == FKnownPathCounts.end() ? 0 : known->second;
        if (v == 0) {
            v = D.Counts.Load(p);
            if (v == 0) {
                FShowProgress = false;
                return;
            }
            FKnownPathCounts[p] = v;
        }
        if (p[0] == u'\\' || p[1] == u':')
            FMaxCount_Dirs += v;
        else
            FMaxCount_Keys += v;
    }
    FShowProgress = true;
}

void TSearchSession::StoredPathCounts_Save() {
    if (!FContext || StopCode() > 0) return;
    // Counts of complete walks serve the progress estimate of later searches in this run.
    for (const auto& [key, count] : FContext->PathCounts().Snapshot())
        FKnownPathCounts[key] = count;
    if (!D.Counts.MaySave()) return;
    if (Form.memSources.size() == 1) {
        const std::u16string p = PathWithSlashLower(Form.memSources.front());
        if (p.size() > 2) D.Counts.Save(p, static_cast<std::uint32_t>(FSearched_Dirs + FSearched_Keys));
        return;
    }
    for (const auto& line : Form.memSources) {
        const std::u16string p = PathWithSlashLower(line);
        auto known = FKnownPathCounts.find(p);
        if (p.size() > 2 && known != FKnownPathCounts.end()) D.Counts.Save(p, known->second);
    }
}

} // namespace kw
