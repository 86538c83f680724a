// The file-system walker: the worker for one folder work unit. It walks the unit's tree depth
// first, matches folder and file names, applies the size and extension filters, and hands files to
// the content and metadata searches on its own thread.
#pragma once

#include "walkers/DirectoryLister.h"
#include "walkers/SearchThread.h"

namespace kw {

class TSearchThreadFS : public TSearchThread {
public:
    TSearchThreadFS(ISearchThreadHost& Host, IDirectoryLister& Lister, const TSearchThreadParams& Params);
    ~TSearchThreadFS() override;

    bool MatchesExtFilter(std::u16string_view FileName, std::u16string& Ext) const;
    bool MatchesSizeFilter(std::u16string_view FullPath, std::uint64_t ListedSize) const;

protected:
    void Execute() override;

private:
    class TContentHost;
    friend class TContentHost;

    void SearchFolder(const std::u16string& Path, int Depth);
    bool SearchFileContent(const std::u16string& FullPath, const std::u16string& Ext, std::uint64_t Size,
                           TContentHit& Hit);
    // The metadata decision for one file; false when the content search should still look at it.
    bool SearchFileMetaData(const std::u16string& FullPath, const std::u16string& Ext);

    IDirectoryLister& FLister;
    TFileSizeSearchMode FFileSearchMode = fsmNone;
    std::uint64_t FFileSearchSize = 0;
    std::vector<std::u16string> FFileExts;
    TSearchInsideFiles FSearchInsideFiles;
    std::vector<std::u16string> FSearchInsideFilesExts;
    std::vector<std::u16string> FNoHitSearchContent;
    bool FSearchMetaData = false;
    bool FSearchByFilename = true;
    std::function<std::unique_ptr<IMetaDataSource>()> FMakeMetaDataSource;
    std::unique_ptr<IMetaDataSource> FMetaDataSource; // made and freed on the worker's thread
};

} // namespace kw
