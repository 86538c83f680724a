// The Windows file system behind the temporary-folder clean-up. Reparse points (symbolic links,
// junctions, mount points) are reported as links from their own attributes and removed as
// such; nothing here opens or lists what they point at.
#pragma once

#include "extract/TempFiles.h"

namespace kw {

class TWin32TempFileSystem final : public ITempFileSystem {
public:
    TTempItemKind KindOf(const std::u16string& Path) override;
    bool List(const std::u16string& Folder, std::vector<TTempItem>& Items) override;
    bool RemoveFile(const std::u16string& Path) override;
    bool RemoveEmptyFolder(const std::u16string& Path) override;
    bool RemoveLink(const std::u16string& Path) override;
};

} // namespace kw
