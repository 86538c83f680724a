// The learned per-path counts of earlier complete searches, kept in the settings file as
// "StoredPathCount_" + the salted digest of the path, so that the progress estimate survives the
// run and the window and the console share it.
#pragma once

#include "config/SettingsFile.h"

#include <cstdint>
#include <string>

namespace kw {

// The settings name of a path's count; Path is lower-cased and ends with "\".
std::u16string StoredPathCountName(std::u16string_view Path);

// Same three operations as the search session's stored-count interface, over the settings file.
class TSettingsStoredPathCounts {
public:
    explicit TSettingsStoredPathCounts(TSettingsFile& File) : FFile(File) {}
    // 0: none stored (or not a positive number).
    std::uint64_t Load(const std::u16string& Path);
    // Stored as a 32-bit integer; larger counts are capped rather than wrapped.
    void Save(const std::u16string& Path, std::uint64_t Count);
    // Counts are stored only where settings may be saved without asking ("SaveSettings").
    bool MaySave();

private:
    TSettingsFile& FFile;
};

} // namespace kw
