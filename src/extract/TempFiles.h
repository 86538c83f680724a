// The program's temporary data folder: its place, the test that it is writable, and the start-up
// clean-up of the items earlier runs left in it. The clean-up goes through a small file-system
// interface so that it never follows a symbolic link or other reparse point, and so that a test
// can prove it with a fake file system.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kw {

// The program's temporary data folder, ending with a path separator. Set once at start-up,
// before any worker exists; read-only afterwards.
void SetTempDir(const std::u16string& Dir);
const std::u16string& TempDir();

// Writes a random number to a file in Dir, reads it back and deletes it.
bool TempDirWritable(const std::u16string& Dir);

// What a folder entry is, as seen without following it. A symbolic link, junction or any other
// reparse point is tkLink whatever it points at: the clean-up removes the link itself and never
// looks behind it.
enum TTempItemKind : std::uint8_t { tkMissing, tkFile, tkFolder, tkLink };

struct TTempItem {
    std::u16string Name; // without folder
    TTempItemKind Kind = tkMissing;
};

// The few file-system calls the clean-up needs. Paths are full paths; none of the calls may follow
// a link.
class ITempFileSystem {
public:
    virtual ~ITempFileSystem() = default;
    virtual TTempItemKind KindOf(const std::u16string& Path) = 0;
    // The entries directly inside Folder ("." and ".." left out); false when it cannot be listed.
    virtual bool List(const std::u16string& Folder, std::vector<TTempItem>& Items) = 0;
    virtual bool RemoveFile(const std::u16string& Path) = 0;
    // Removes an empty folder; fails on a folder that still holds something.
    virtual bool RemoveEmptyFolder(const std::u16string& Path) = 0;
    // Removes the link itself; its target is left as it is.
    virtual bool RemoveLink(const std::u16string& Path) = 0;
};

// "kw_candelete_" + decimal digits, + ".tmp" for a file (letters compared without case): the only
// names the program gives its temporary items, and so the only ones the clean-up touches.
bool IsTempFileName(std::u16string_view Name);
bool IsTempFolderName(std::u16string_view Name);

// Removes the temporary items directly inside TempDir: files and folders with the names above,
// and links with such names (the link only). Nothing is done when TempDir is itself a link or not
// a folder; entries with other names, and everything inside subfolders with other names, are left
// alone. Run once at start.
void CleanTempFolder(ITempFileSystem& Fs, const std::u16string& TempDir);

// Removes Dir and everything inside it, when Dir is a temporary folder directly inside TempDir
// and TempDir is a real folder. Links met on the way are removed, never entered. A file still
// open elsewhere can make one pass fail; a few more passes usually win.
void DeleteTempTree(ITempFileSystem& Fs, const std::u16string& Dir, const std::u16string& TempDir);

} // namespace kw
