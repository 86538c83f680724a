// What the settings file needs from the file system, so that the portable logic runs on the real
// Win32 calls in the program and on the standard library (or a failing fake) in tests. Paths are
// Windows paths with "\" separators.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kw {

enum TFileReadStatus : unsigned char { frsOk, frsMissing, frsError };

class ISettingsFileSystem {
public:
    virtual ~ISettingsFileSystem() = default;
    virtual bool FileExists(const std::u16string& Path) = 0;
    virtual bool FolderExists(const std::u16string& Path) = 0;
    virtual bool CreateFolder(const std::u16string& Path) = 0;
    // Whole file; frsError also for a file larger than MaxSize.
    virtual TFileReadStatus ReadFile(const std::u16string& Path, std::vector<std::uint8_t>& Bytes,
                                     std::size_t MaxSize) = 0;
    // Creates Path (it must not exist), writes all bytes and flushes them to the disk; on failure
    // the partial file is removed.
    virtual bool WriteNewFile(const std::u16string& Path, std::span<const std::uint8_t> Bytes) = 0;
    // Renames From to To, replacing To, in one step that a crash cannot leave half done.
    virtual bool ReplaceWith(const std::u16string& From, const std::u16string& To) = 0;
    // Truncates and rewrites an existing file in place.
    virtual bool RewriteInPlace(const std::u16string& Path, std::span<const std::uint8_t> Bytes) = 0;
    virtual bool RemoveFile(const std::u16string& Path) = 0;
    // Whether an existing file can be opened for writing (nothing is changed).
    virtual bool CanWriteFile(const std::u16string& Path) = 0;
};

// Writes Bytes to Path so that the old content stays whole until the new content is on the disk:
// a temporary file beside it, then an atomic replace. Where the folder refuses new files but the
// file itself is writable, the file is rewritten in place.
bool WriteFileReplacing(ISettingsFileSystem& Fs, const std::u16string& Path,
                        std::span<const std::uint8_t> Bytes);

// The folder part of a path, ending with "\" (or "/"), or empty.
std::u16string FolderOf(const std::u16string& Path);

// The standard library's file system. Native builds map "\" to "/", so tests can use Windows-form
// paths over a real folder.
class TPortableFileSystem final : public ISettingsFileSystem {
public:
    bool FileExists(const std::u16string& Path) override;
    bool FolderExists(const std::u16string& Path) override;
    bool CreateFolder(const std::u16string& Path) override;
    TFileReadStatus ReadFile(const std::u16string& Path, std::vector<std::uint8_t>& Bytes,
                             std::size_t MaxSize) override;
    bool WriteNewFile(const std::u16string& Path, std::span<const std::uint8_t> Bytes) override;
    bool ReplaceWith(const std::u16string& From, const std::u16string& To) override;
    bool RewriteInPlace(const std::u16string& Path, std::span<const std::uint8_t> Bytes) override;
    bool RemoveFile(const std::u16string& Path) override;
    bool CanWriteFile(const std::u16string& Path) override;
};

} // namespace kw
