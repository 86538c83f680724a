// The walkers' view of the file system: list one folder, read one file's size. The program backs
// it with FindFirstFileExW; tests use an in-memory tree.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kw {

inline constexpr std::uint32_t kwAttrDirectory = 0x10;
inline constexpr std::uint32_t kwAttrReparsePoint = 0x400;

struct TDirEntry {
    std::u16string Name; // without path
    std::uint32_t Attributes = 0;
    std::uint64_t Size = 0;
};

class IDirectoryLister {
public:
    virtual ~IDirectoryLister() = default;
    // Calls Visit for each entry of Folder (ending with "\") in the platform's order, "." and ".."
    // included when the platform reports them, until Visit returns false. False when the folder
    // cannot be listed.
    virtual bool ListFolder(std::u16string_view Folder,
                            const std::function<bool(const TDirEntry&)>& Visit) = 0;
    // Size of the first entry matching Path; 0 when there is none or it cannot be read.
    virtual std::uint64_t FileSize(std::u16string_view Path) = 0;
};

// Full paths of the immediate subfolders of Folder, each ending with "\", hidden and system
// folders included. Empty when the folder cannot be listed.
std::vector<std::u16string> ListSubfolders(IDirectoryLister& Lister, std::u16string_view Folder);

} // namespace kw
