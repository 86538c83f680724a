// Content search of one file for the file-system worker: plain text, zip-based and other
// documents, and the inner names of zip and rar archives. Also the small services around it:
// reading text files, extension lists, and the temporary files the extractors leave behind.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Clock.h"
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

    // What analysing one file may spend; its per-file clock starts at the call.
    virtual TExtractBudget FileBudget() = 0;

    // Size as the directory listing reports it; 0 when the file cannot be found.
    virtual std::uint64_t FileSize(const std::u16string& Path) = 0;

    // Posts a result unless the worker is stopping or its search time is up.
    virtual void PostResult(const TFoundItem& Item) = 0;
    // Posts the pending folder and key counts at once.
    virtual void FlushProgress() = 0;
};

// True when the file matches by content and the caller should report the file itself. Archives
// post their matching inner names here ("archive => inner name") and give false. Ext is the
// lower-cased extension without the dot. Never throws.
bool SearchFileContent(IContentSearchHost& Host, const std::u16string& Path, const std::u16string& Ext);

// Key of the no-hit cache: decimal size, ":", the trimmed lower-cased file name without folder.
std::u16string NoHitKey(std::uint64_t Size, std::u16string_view Path);

// The whole file as text: a byte-order mark picks UTF-8 or UTF-16; without one, valid UTF-8 is
// read as UTF-8 and anything else as Windows-1252. Drive-letter and UNC paths alike. Empty on
// any error.
std::u16string ReadTextFile(const std::u16string& Path);

// "txt, *.LOG;.nfo|csv" -> txt, LOG, nfo, csv. Splits at white space , ; | and drops leading
// "*" and "."; only the first 666 characters are read.
std::vector<std::u16string> ParseExtensionList(std::u16string_view Text);

// Case-insensitive membership in a list such as the one ParseExtensionList gives.
bool ListContainsText(const std::vector<std::u16string>& List, std::u16string_view Item);

// The program's temporary data folder, ending with a path separator. Set once at start-up,
// before any worker exists; read-only afterwards.
void SetTempDir(const std::u16string& Dir);
const std::u16string& TempDir();

// A pseudo-random number from 0 to 2,147,483,646 for temporary names.
std::uint32_t TempNumber();
// TempDir() + "kw_candelete_" + n + ".tmp" and TempDir() + "kw_candelete_" + n + separator.
std::u16string NewTempFileName();
std::u16string NewTempFolderName();

// Writes a random number to a file in Dir, reads it back and deletes it.
bool TempDirWritable(const std::u16string& Dir);

// Removes every file and folder under TempDir whose path contains "kw_candelete". Run at start.
void CleanTempFolder(const std::u16string& TempDir);

// Removes Dir and everything under it, but only when Dir lies strictly inside TempDir.
void DeleteTempTree(const std::u16string& Dir, const std::u16string& TempDir);

} // namespace kw
