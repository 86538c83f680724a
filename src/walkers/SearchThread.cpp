// The worker base (construction, posting, progress, admission) and the file-system walker.
#include "walkers/SearchThread.h"

#include "core/CaseFolding.h"
#include "core/TextCompare.h"
#include "extract/ContentSearch.h"
#include "extract/ExtensionLists.h"
#include "matching/SearchEngine.h"

#include <algorithm>
#include <system_error>
#include <thread>

namespace kw {

namespace {

std::u16string WithSlash(std::u16string s) {
    if (s.empty() || s.back() != u'\\') s += u'\\';
    return s;
}

bool IsRegistryPath(std::u16string_view s) {
    return StartsText(u"hkey_", s);
}

} // namespace

std::u16string UnitKey(std::u16string_view Path) {
    return WithSlash(TrimLower(Path));
}

// ---- TSearchThread --------------------------------------------------------------------------------

TSearchThread::TSearchThread(ISearchThreadHost& Host, const TSearchThreadParams& Params, bool RegistryWalker)
    : FHost(Host) {
    FLogging = Params.Logging;
    FSearchDepth = Params.SearchDepth;
    FStartTime = FHost.TickCount();
    if (RegistryWalker) {
        FPath = Params.Path;
        while (!FPath.empty() && FPath.back() == u'\\')
            FPath.pop_back();
    } else {
        FPath = WithSlash(Params.Path);
    }
    FPath_LC = WithSlash(LowerCase(Params.Path));
    FSearchEngine = std::make_unique<TSearchEngine>(
        Params.SearchPatterns, Params.IgnorePatterns, SearchLogicOR, Params.ProximitySearch,
        Params.IgnoreSpecialChars, Params.IgnoreAccents, Params.Lemmatize);
    std::vector<std::u16string> skip;
    for (const auto& p : Params.SkipPaths)
        if (IsRegistryPath(TrimLower(p)) == RegistryWalker) skip.push_back(UnitKey(p));
    FSkipPaths = std::make_unique<TFastStringTree>(skip);
    FSearchFor = Params.Target;
    FDoneRingBuffer = std::make_unique<TFastRingBuffer>(100);
    LiveWorkerCount.fetch_add(1);
}

TSearchThread::~TSearchThread() {
    LiveWorkerCount.fetch_sub(1);
}

void TSearchThread::Launch(std::unique_ptr<TSearchThread> Thread) {
    TSearchThread* raw = Thread.release();
    try {
        std::thread([raw] {
            std::unique_ptr<TSearchThread> t(raw);
            t->Execute();
        }).detach();
    } catch (const std::system_error&) {
        // No thread for this unit: it still has to end as the session sees it.
        std::unique_ptr<TSearchThread> t(raw);
        t->PostThreadEnd();
    }
}

bool TSearchThread::PostStringMessage(std::uint32_t Msg, std::u16string_view Text, std::int32_t LParam) {
    TSearchMessage m;
    m.Msg = Msg;
    m.Text.assign(Text);
    m.Kind = LParam;
    const bool ok = FHost.PostSearchMessage(std::move(m));
    FHost.Sleep(0);
    return ok;
}

void TSearchThread::PostLog(std::u16string_view Text) {
    if (FLogging) PostStringMessage(WM_SEARCH_LOG, Text, 0);
}

bool TSearchThread::TimeIsUp() {
    const int limit = MaxSearchSeconds;
    if (limit < 0) return true;
    const std::uint64_t now = FHost.TickCount();
    const std::uint64_t elapsed = now > FStartTime ? (now - FStartTime) / 1000 : 0;
    return elapsed > static_cast<std::uint64_t>(limit);
}

void TSearchThread::PostResult(std::uint8_t Kind, std::u16string_view Text) {
    if (Terminated() || StopRequested() || TimeIsUp()) return;
    PostStringMessage(WM_SEARCH_RESULT, Text, Kind);
}

void TSearchThread::PostProgress(bool Force) {
    Yield();
    if ((FSearchKeyCount0 == 0 && FSearchDirCount0 == 0) || FIncProgLock) return;
    FIncProgLock = true;
    ++FProgIncDone;
    const std::uint64_t now = FHost.TickCount();
    if (!Force && FLastProgInc != 0 && FProgIncDone > 2) {
        const std::uint64_t e = now - FLastProgInc;
        if ((e < 200 && FProgIncDone < 20) || (e < 600 && FProgIncDone > 20)) {
            FIncProgLock = false;
            return;
        }
    }
    if (FSearchKeyCount0 > 0) {
        TSearchMessage m;
        m.Msg = WM_SEARCH_KEYS_DONE;
        m.Count = static_cast<std::uint32_t>(FSearchKeyCount0);
        FHost.PostSearchMessage(std::move(m));
        FSearchKeyCount0 = 0;
        Yield();
    }
    if (FSearchDirCount0 > 0) {
        TSearchMessage m;
        m.Msg = WM_SEARCH_DIRS_DONE;
        m.Count = static_cast<std::uint32_t>(FSearchDirCount0);
        FHost.PostSearchMessage(std::move(m));
        FSearchDirCount0 = 0;
        Yield();
    }
    FLastProgInc = now;
    FIncProgLock = false;
}

void TSearchThread::PostThreadEnd() {
    PostStringMessage(WM_SEARCH_THREAD_END, UnitKey(FPath), 0);
}

void TSearchThread::RecordPathCount(std::uint64_t Count) {
    PathCountTable.Set(UnitKey(FPath), Count);
}

namespace {

// Against endless paths that repeat one folder name (a folder whose name repeats the three names
// before it). L is lower-case and ends with "\"; positions are 1-based as in the path rules.
bool PassesRepetitionTest(const std::u16string& L) {
    const long n = static_cast<long>(L.size());
    auto at = [&](long pos) -> char16_t { return pos >= 1 && pos <= n ? L[pos - 1] : u'\0'; };
    long i = 1;
    for (long p = n - 2; p >= 2; --p)
        if (L[p - 1] == u'\\') {
            i = p;
            break;
        }
    const long m = n - i - 1;
    if (n < 10 || i <= 6 || m <= 1) return true;
    const char16_t c = at(n - 1);
    if (!(at(i - 1) == c && 2 * i - n >= 1 && at(2 * i - n - 1) == c && n - 3 * (n - i) >= 1 &&
          at(n - 3 * (n - i) - 1) == c))
        return true;
    auto sub = [&](long start) {
        if (start < 1) start = 1;
        return std::u16string_view(L).substr(static_cast<std::size_t>(start - 1),
                                             static_cast<std::size_t>(m));
    };
    const auto A = sub(i + 1), B = sub(i - m), C = sub(i - 2 * m - 1), D = sub(i - 3 * m - 2);
    return !(A == B && B == C && C == D);
}

} // namespace

bool TSearchThread::CanEnterPath(std::u16string_view Path, int Depth, bool UseRing) {
    Yield();
    if (Terminated() || StopRequested() || Depth > 66 || Depth > FSearchDepth || TimeIsUp()) return false;
    const std::u16string L = WithSlash(LowerCase(Path));
    if (UseRing) {
        bool value = false;
        if (FDoneRingBuffer->Exists(L, value)) return false;
        FDoneRingBuffer->Add(L, true);
    }
    if (L.compare(0, FPath_LC.size(), FPath_LC) != 0 || FSkipPaths->Exists(L)) return false;
    if (Depth <= 3) return true;
    return PassesRepetitionTest(L);
}

// ---- TSearchThreadFS ------------------------------------------------------------------------------

// What the content search borrows from this worker, on this worker's thread. Until the worker
// holds its search's context, the budget is built from the process-wide limits and stop code.
class TSearchThreadFS::TContentHost final : public IContentSearchHost, private IClock {
public:
    TContentHost(TSearchThreadFS& Owner, const std::u16string& Path, std::uint64_t Size)
        : FOwner(Owner), FPath(Path), FSize(Size) {}
    TSearchEngine& SearchEngine() override { return *FOwner.FSearchEngine; }
    TSearchInsideFiles SearchInsideFiles() const override { return FOwner.FSearchInsideFiles; }
    const std::vector<std::u16string>& SearchInsideFilesExts() const override {
        return FOwner.FSearchInsideFilesExts;
    }
    std::vector<std::u16string>& NoHitSearchContent() override { return FOwner.FNoHitSearchContent; }
    TExtractBudget FileBudget() override {
        if (StopRequested()) FStop.Request(scUser);
        TSearchLimits limits;
        limits.MaxSearchSeconds = MaxSearchSeconds;
        limits.MaxSecondsPerFile = MaxSecondsPerFile;
        limits.MaxSizeDoc = MaxSizeDoc;
        limits.MaxSizeZip = MaxSizeZip;
        return TExtractBudget(FStop, limits, *this, FOwner.FStartTime);
    }
    std::uint64_t FileSize(const std::u16string& Path) override {
        return Path == FPath ? FSize : FOwner.FLister.FileSize(Path);
    }
    void PostResult(const TFoundItem& Item) override {
        FOwner.PostResult(Item.Kind,
                          Item.InnerName.empty() ? Item.Path : Item.Path + u" => " + Item.InnerName);
    }
    void FlushProgress() override { FOwner.PostProgress(true); }

private:
    // Every budget check reads the clock after the stop token: mirroring the process-wide stop
    // code here lets the next check see it.
    std::uint64_t TickCount() const override {
        if (StopRequested()) FStop.Request(scUser);
        return FOwner.FHost.TickCount();
    }

    TSearchThreadFS& FOwner;
    const std::u16string& FPath;
    std::uint64_t FSize;
    mutable TStopToken FStop;
};

TSearchThreadFS::TSearchThreadFS(ISearchThreadHost& Host, IDirectoryLister& Lister,
                                 const TSearchThreadParams& Params)
    : TSearchThread(Host, Params, false), FLister(Lister) {
    FFileSearchMode = Params.FileSearchMode;
    FFileSearchSize = Params.FileSearchSize;
    FSearchInsideFiles = Params.SearchInsideFiles;
    FSearchMetaData = Params.MetaData;
    FSearchByFilename = Params.SearchByFilename;
    if (Params.SearchInsideFiles.Contains(sifText))
        FSearchInsideFilesExts = ParseExtensionList(Params.SearchInsideTextFiles);
    const std::u16string exts = TrimLower(Params.FileExts);
    if (!exts.empty() && exts != u"*") FFileExts = ParseExtensionList(Params.FileExts);
}

TSearchThreadFS::~TSearchThreadFS() = default;

bool TSearchThreadFS::MatchesExtFilter(std::u16string_view FileName, std::u16string& Ext) const {
    Ext.clear();
    if (StopRequested()) return false;
    const auto dot = FileName.rfind(u'.');
    if (dot != std::u16string_view::npos && dot >= 1) Ext = TrimLower(FileName.substr(dot + 1));
    if (FFileExts.empty()) return true;
    return SameTextAny(Ext, FFileExts);
}

bool TSearchThreadFS::MatchesSizeFilter(std::u16string_view, std::uint64_t ListedSize) const {
    if (StopRequested()) return false;
    switch (FFileSearchMode) {
    case fsmOnlyBigger:
        return ListedSize > FFileSearchSize;
    case fsmOnlySmaller:
        return ListedSize < FFileSearchSize;
    case fsmOnlyEqual:
        return ListedSize == FFileSearchSize;
    case fsmNone:
        break;
    }
    return true;
}

bool TSearchThreadFS::SearchFileContent(const std::u16string& FullPath, const std::u16string& Ext,
                                        std::uint64_t Size) {
    TContentHost host(*this, FullPath, Size);
    return kw::SearchFileContent(host, FullPath, Ext);
}

void TSearchThreadFS::Execute() {
    RunningThreadCount.fetch_add(1);
    FSearchDirCount = 0;
    FSearchDirCount0 = 0;
    try {
        if (FSearchEngine->Query(FPath) != Match_Ignore) {
            PostLog(u"<start> " + FPath);
            FHost.Sleep(500);
            SearchFolder(FPath, 0);
            FHost.Sleep(500);
            PostLog(u"<end> " + FPath);
        }
        RecordPathCount(FSearchDirCount);
        PostProgress(true);
    } catch (...) {
        // Whatever went wrong stays in this worker; the unit still ends below.
    }
    PostThreadEnd();
}

void TSearchThreadFS::SearchFolder(const std::u16string& Path, int Depth) {
    Yield();
    if (!CanEnterPath(Path, Depth, true)) return;
    ++FSearchDirCount;
    ++FSearchDirCount0;
    PostProgress(false);
    const bool wantFolders = FSearchFor.Contains(soFolder);
    const bool wantFiles = FSearchFor.Contains(soFile);
    std::u16string ext;
    FLister.ListFolder(Path, [&](const TDirEntry& e) -> bool {
        Yield();
        if (StopRequested()) return false;
        if (e.Name.empty() || e.Name == u"." || e.Name == u".." || (e.Attributes & kwAttrReparsePoint))
            return true;
        if (TimeIsUp()) return false;
        if (e.Attributes & kwAttrDirectory) {
            std::u16string sub = Path + e.Name + u'\\';
            if (wantFolders) {
                const TMatchKind k = FSearchEngine->Query(e.Name);
                if (k == Match_Ignore) return true;
                if (k == Match_Search) PostResult(soFolder, sub);
            }
            if (CanEnterPath(sub, Depth + 1, false)) SearchFolder(sub, Depth + 1);
            return true;
        }
        if (!wantFiles) return true;
        if (!MatchesExtFilter(e.Name, ext)) return true;
        TMatchKind k = Match_None;
        if (FSearchByFilename) k = FSearchEngine->Query(e.Name);
        if (k == Match_Ignore) return true;
        const bool s = MatchesSizeFilter(e.Name, e.Size);
        if (!s) return true;
        const std::u16string full = Path + e.Name;
        if (k == Match_Search) {
            PostResult(soFile, full);
            return true;
        }
        // The metadata search joins here once its extractor exists; until then files are matched
        // by name and content only.
        if (!FSearchInsideFiles.Empty() && SearchFileContent(full, ext, e.Size)) PostResult(soFile, full);
        return true;
    });
}

// ---- Listing helpers ------------------------------------------------------------------------------

std::vector<std::u16string> ListSubfolders(IDirectoryLister& Lister, std::u16string_view Folder) {
    std::u16string base(Folder);
    if (base.empty() || base.back() != u'\\') base += u'\\';
    std::vector<std::u16string> out;
    Lister.ListFolder(base, [&](const TDirEntry& e) {
        if ((e.Attributes & kwAttrDirectory) && !e.Name.empty() && e.Name != u"." && e.Name != u"..")
            out.push_back(base + e.Name + u'\\');
        return true;
    });
    return out;
}

} // namespace kw
