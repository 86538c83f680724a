// The session's stored path counts kept in the settings file, so that a later search of the same
// paths, in this program or the other one, estimates its progress from real counts.
#pragma once

#include "config/StoredPathCounts.h"
#include "search/SearchSession.h"

namespace kw {

class TSettingsFilePathCounts final : public IStoredPathCounts {
public:
    explicit TSettingsFilePathCounts(TSettingsFile& File) : FCounts(File) {}
    std::uint64_t Load(const std::u16string& Path) override { return FCounts.Load(Path); }
    void Save(const std::u16string& Path, std::uint64_t Count) override { FCounts.Save(Path, Count); }
    bool MaySave() override { return FCounts.MaySave(); }

private:
    TSettingsStoredPathCounts FCounts;
};

} // namespace kw
