// The file-system walker.
#include "walkers/FileSystemWalker.h"

#include "core/CaseFolding.h"
#include "core/TextCompare.h"
#include "extract/ContentSearch.h"
#include "extract/ExtensionLists.h"
#include "extract/metadata/MetaDataSearch.h"
#include "matching/SearchEngine.h"

namespace kw {

// What the content search borrows from this worker, on this worker's thread.
class TSearchThreadFS::TContentHost final : public IContentSearchHost {
public:
    // Lives on the stack for one SearchFileContent call and keeps a reference to that call's path,
    // so it must not outlive it.
    TContentHost(TSearchThreadFS& Owner, const std::u16string& Path, std::uint64_t Size)
        : FOwner(Owner), FPath(Path), FSize(Size) {}
    TSearchEngine& SearchEngine() override { return *FOwner.FSearchEngine; }
    TSearchInsideFiles SearchInsideFiles() const override { return FOwner.FSearchInsideFiles; }
    const std::vector<std::u16string>& SearchInsideFilesExts() const override {
        return FOwner.FSearchInsideFilesExts;
    }
    std::vector<std::u16string>& NoHitSearchContent() override { return FOwner.FNoHitSearchContent; }
    // Builds a fresh budget on each call from the worker's stop flag, its limits, its host and the
    // walk's start time, so every file is measured against the same start.
    TExtractBudget FileBudget() override {
        return TExtractBudget(FOwner.FContext->Stop(), FOwner.FContext->Limits(), FOwner.FHost,
                              FOwner.FStartTime);
    }
    // The file under search reuses the size the listing already gave. Any other path the content
    // search asks about, such as a companion file, goes to the lister.
    std::uint64_t FileSize(const std::u16string& Path) override {
        return Path == FPath ? FSize : FOwner.FLister.FileSize(Path);
    }
    void PostResult(const TFoundItem& Item) override { FOwner.PostResult(Item); }
    void FlushProgress() override { FOwner.PostProgress(true); }

private:
    TSearchThreadFS& FOwner;
    // A reference to the caller's string, not a copy; it is valid only while SearchFileContent
    // runs.
    const std::u16string& FPath;
    std::uint64_t FSize;
};

TSearchThreadFS::TSearchThreadFS(ISearchThreadHost& Host, IDirectoryLister& Lister,
                                 const TSearchThreadParams& Params)
    : TSearchThread(Host, Params, false), FLister(Lister) {
    FFileSearchMode = Params.FileSearchMode;
    FFileSearchSize = Params.FileSearchSize;
    FSearchInsideFiles = Params.SearchInsideFiles;
    FSearchMetaData = Params.MetaData;
    FMakeMetaDataSource = Params.MetaDataSource;
    FSearchByFilename = Params.SearchByFilename;
    // The list of text extensions is parsed only when text content search is chosen; otherwise it
    // stays empty.
    if (Params.SearchInsideFiles.Contains(sifText))
        FSearchInsideFilesExts = ParseExtensionList(Params.SearchInsideTextFiles);
    const std::u16string exts = TrimLower(Params.FileExts);
    // A blank extension list or a lone "*" leaves FFileExts empty, and MatchesExtFilter then
    // accepts every file.
    if (!exts.empty() && exts != u"*") FFileExts = ParseExtensionList(Params.FileExts);
}

TSearchThreadFS::~TSearchThreadFS() = default;

bool TSearchThreadFS::MatchesExtFilter(std::u16string_view FileName, std::u16string& Ext) const {
    Ext.clear();
    // Once a stop is requested every file fails here, so the listing callback skips the remaining
    // files cheaply.
    if (StopRequested()) return false;
    const auto dot = FileName.rfind(u'.');
    // Only a dot after the first character starts an extension: "Report.PDF" gives "pdf", while
    // ".gitignore" and "README" give "". Ext is filled before the filter test because the metadata
    // and content searches need it later.
    if (dot != std::u16string_view::npos && dot >= 1) Ext = TrimLower(FileName.substr(dot + 1));
    if (FFileExts.empty()) return true;
    return SameTextAny(Ext, FFileExts);
}

// Tests only the size the listing reported; the name is not used. Example with FFileSearchSize
// 1000: fsmOnlyBigger rejects 1000 and accepts 1001.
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
                                        std::uint64_t Size, TContentHit& Hit) {
    TContentHost host(*this, FullPath, Size);
    return kw::SearchFileContent(host, FullPath, Ext, nullptr, &Hit);
}

bool TSearchThreadFS::SearchFileMetaData(const std::u16string& FullPath, const std::u16string& Ext) {
    // An extension the metadata search does not handle returns false, so the content search still
    // sees the file.
    if (!IsMetaDataExtension(Ext)) return false;
    // The source is made on the first metadata file, from the injected factory when there is one.
    // Execute frees it on this same thread.
    if (!FMetaDataSource)
        FMetaDataSource =
            FMakeMetaDataSource ? FMakeMetaDataSource() : std::make_unique<TReaderMetaDataSource>();
    const TExtractBudget budget(FContext->Stop(), FContext->Limits(), FHost, FStartTime);
    const TMetaDataOutcome o = SearchMetaData(*FSearchEngine, FullPath, Ext, budget, *FMetaDataSource);
    if (o.Decision == mdMatched) PostResult({soFile, o.Path, {}, {}, o.Value});
    // Any decision other than mdNoDecision ends the work on this file. A metadata file that was
    // decided but did not match therefore skips the content search.
    return o.Decision != mdNoDecision;
}

void TSearchThreadFS::Execute() {
    FSearchDirCount = 0;
    FSearchDirCount0 = 0;
    try {
        // The unit's root path is queried too. Match_Ignore skips the whole walk, but progress and
        // the thread end are still posted below.
        if (FSearchEngine->Query(FPath) != Match_Ignore) {
            PostLog(u"<start> " + FPath);
            FHost.Sleep(500);
            SearchFolder(FPath, 0);
            FHost.Sleep(500);
            // The end line is logged only when the walk ran to completion, not when it was stopped
            // or ran out of time.
            if (WalkComplete()) PostLog(u"<end> " + FPath);
        }
        // A walk cut short is neither reported complete nor a measure for later progress estimates.
        if (WalkComplete())
            RecordPathCount(FSearchDirCount);
        else if (!StopRequested())
            PostNotice(wnTimeLimit, FPath);
        PostProgress(true);
    } catch (...) {
        // Whatever went wrong stays in this worker; the unit still ends below.
    }
    // Freed before PostThreadEnd so the source is released on the worker's thread, even after an
    // exception.
    FMetaDataSource.reset();
    PostThreadEnd();
}

void TSearchThreadFS::SearchFolder(const std::u16string& Path, int Depth) {
    Yield();
    // The folder being entered is checked with true. Subfolders are first tested with false in the
    // callback before the recursive call.
    if (!CanEnterPath(Path, Depth, true)) return;
    // FSearchDirCount is what RecordPathCount stores once the walk is complete.
    ++FSearchDirCount;
    ++FSearchDirCount0;
    PostProgress(false);
    const bool wantFolders = FSearchFor.Contains(soFolder);
    const bool wantFiles = FSearchFor.Contains(soFile);
    std::u16string ext;
    // Recursion happens inside this callback, so the walk is depth first. Returning false ends the
    // listing of this folder only, and the callers above stop on their own checks.
    const bool listed = FLister.ListFolder(Path, [&](const TDirEntry& e) -> bool {
        Yield();
        if (StopRequested()) return false;
        // Reparse points are neither reported nor entered, so links and junctions are never
        // followed.
        if (e.Name.empty() || e.Name == u"." || e.Name == u".." || (e.Attributes & kwAttrReparsePoint))
            return true;
        // The time check runs after the cheap skips; once it fails, this listing stops.
        if (TimeIsUp()) return false;
        if (e.Attributes & kwAttrDirectory) {
            std::u16string sub = Path + e.Name + u'\\';
            if (wantFolders) {
                const TMatchKind k = FSearchEngine->Query(e.Name);
                // Ignore on a folder name drops its whole subtree. Folder names are queried only
                // when folders are searched; otherwise every subfolder is entered.
                if (k == Match_Ignore) return true;
                if (k == Match_Search) PostResult({soFolder, sub, {}, {}, {}});
            }
            if (CanEnterPath(sub, Depth + 1, false)) SearchFolder(sub, Depth + 1);
            return true;
        }
        if (!wantFiles) return true;
        // Fills ext, which the metadata and content searches below depend on.
        if (!MatchesExtFilter(e.Name, ext)) return true;
        TMatchKind k = Match_None;
        // With filename search off, k stays Match_None and every file that passes the filters goes
        // on to the metadata and content checks.
        if (FSearchByFilename) k = FSearchEngine->Query(e.Name);
        if (k == Match_Ignore) return true;
        const bool s = MatchesSizeFilter(e.Name, e.Size);
        if (!s) return true;
        const std::u16string full = Path + e.Name;
        // A name match is reported at once, without opening the file.
        if (k == Match_Search) {
            PostResult({soFile, full, {}, {}, {}});
            return true;
        }
        // A metadata decision, matched or not, means the content search is skipped.
        if (FSearchMetaData && SearchFileMetaData(full, ext)) return true;
        TContentHit hit;
        if (!FSearchInsideFiles.Empty() && SearchFileContent(full, ext, e.Size, hit))
            PostResult({soFile, full, {}, {}, {}, std::move(hit)});
        return true;
    });
    // Posted when ListFolder returns false, after any entries it did visit.
    if (!listed) PostNotice(wnUnreadable, Path);
}

} // namespace kw
