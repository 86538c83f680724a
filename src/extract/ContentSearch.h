// Content search of one file for the file-system worker: which reader a file goes to (plain
// text, zip-based and other documents, the inner names of zip and rar archives), the size limits
// and the no-hit cache, and the results it posts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/SearchTypes.h"
#include "extract/ExtractBudget.h"

namespace kw {

class TSearchEngine;

// What the file-system worker lends to the content search. Everything is called on the
// worker's own thread.
class IContentSearchHost {
public:
    virtual ~IContentSearchHost() = default;

    virtual TSearchEngine& SearchEngine() = 0;
    virtual TSearchInsideFiles SearchInsideFiles() const = 0;
    // Text-file extensions without the dot (ParseExtensionList); compared case-insensitively.
    virtual const std::vector<std::u16string>& SearchInsideFilesExts() const = 0;
    // Documents already extracted without a hit: "size:name" keys, lower-case, kept sorted here.
    virtual std::vector<std::u16string>& NoHitSearchContent() = 0;

    // A fresh budget for one file: the search's stop token and limits, with the per-file clock
    // starting now.
    virtual TExtractBudget FileBudget() = 0;

    // Size as the directory listing reports it; 0 when the file cannot be found.
    virtual std::uint64_t FileSize(const std::u16string& Path) = 0;

    // Posts one result unless the worker is stopping or its search time is up. Archive hits come
    // as Kind soFile, Path the archive and InnerName the entry's name.
    virtual void PostResult(const TFoundItem& Item) = 0;
    // Posts the pending folder and key counts at once.
    virtual void FlushProgress() = 0;
};

// True when the file matches by content and the caller should report the file itself. Archives
// post their matching inner names here and give false. Ext is the lower-cased extension without
// the dot. Status, when given, receives why the reader ended (esOk when it read everything or
// the file was not searched at all). Hit, when given, receives where the file matched first
// (worked out only when it matched, from the text already read). Never throws.
bool SearchFileContent(IContentSearchHost& Host, const std::u16string& Path, const std::u16string& Ext,
                       TExtractStatus* Status = nullptr, TContentHit* Hit = nullptr);

// The place of a hit at Offset in a document's text, from the units its reader marked.
void SetHitPlace(TContentHit& Hit, const std::vector<TTextUnit>& Units, std::size_t Offset);

// Whether an extension of a content kind (lower case, without the dot) has a reader or lister here.
bool HasContentReader(std::u16string_view Ext);

// Key of the no-hit cache: decimal size, ":", the trimmed lower-cased file name without folder.
std::u16string NoHitKey(std::uint64_t Size, std::u16string_view Path);

} // namespace kw
