// A small ZIP archive reader over zlib: the central directory (with comment and ZIP64), stored
// and deflated entries, UTF-8 or code page 437 names, and case-insensitive lookup. Entries are
// read into memory only, never written out.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "extract/ExtractBudget.h"

namespace kw {

class TByteSource;

struct TZipEntry {
    std::u16string Name; // as stored: "/" between folders, folders end with "/"
    std::uint64_t CompressedSize = 0;
    std::uint64_t UncompressedSize = 0;
    std::uint64_t LocalHeaderOffset = 0;
    std::uint32_t Crc32 = 0;
    std::uint16_t Method = 0;
    std::uint16_t Flags = 0;

    bool IsFolder() const { return !Name.empty() && (Name.back() == u'/' || Name.back() == u'\\'); }
    bool Encrypted() const { return Flags & 1; }
};

class TZipReader {
public:
    // The budget is polled while the directory is read and while entries inflate; it must
    // outlive the reader.
    explicit TZipReader(const TExtractBudget& Budget = TExtractBudget::NoLimits());
    ~TZipReader();
    TZipReader(const TZipReader&) = delete;
    TZipReader& operator=(const TZipReader&) = delete;

    // Reads the central directory. False when the file cannot be opened or holds no end of
    // central directory; a directory that breaks off keeps the entries read before the break.
    bool Open(const std::u16string& Path);
    bool Open(std::unique_ptr<TByteSource> Source);
    // Borrows Data, which must outlive the reader.
    bool OpenMemory(std::span<const std::uint8_t> Data);

    const std::vector<TZipEntry>& Entries() const { return FEntries; }
    // True when the central directory ended before the count it announced.
    bool Truncated() const { return FTruncated; }
    // esOk, or why the last Open or ReadEntry ended early: esTimeLimit or esStopped from the
    // budget (partial directory or data), esDamaged for a directory that broke off.
    TExtractStatus Status() const { return FStatus; }

    // Index of the entry with this name, compared without regard to case; -1 when there is none.
    int Find(std::u16string_view Name) const;

    // Receives the entry's bytes chunk by chunk; returning false stops the read.
    using TSink = std::function<bool(const std::uint8_t* Data, size_t Size)>;
    // Decompresses an entry, at most min(declared size, MaxBytes) bytes: anything beyond is cut
    // off. False when the entry cannot be read at all (bad local header, encrypted, unknown
    // method); damaged data gives what was decompressed before the damage.
    bool ReadEntry(size_t Index, const TSink& Sink, std::uint64_t MaxBytes);
    bool ReadEntry(size_t Index, std::string& Out, std::uint64_t MaxBytes);

private:
    bool ReadCentralDirectory();
    // True while the budget allows more work; otherwise notes why in FStatus.
    bool WithinBudget();

    std::unique_ptr<TByteSource> FSource;
    std::vector<TZipEntry> FEntries;
    std::uint64_t FBase = 0; // bytes prepended to the archive (self-extractors)
    bool FTruncated = false;
    const TExtractBudget* FBudget;
    TExtractStatus FStatus = esOk;
};

// An entry path with its "." and ".." segments resolved and empty segments dropped, joined by "/";
// Separators are the characters that end a segment. A ".." above the root is dropped.
std::u16string CollapseEntryPath(std::u16string_view Path, std::u16string_view Separators = u"/");

} // namespace kw
