// Stored path counts kept in memory, for tests of the session and of the window that must not
// touch a settings file.
#pragma once

#include "search/SearchSession.h"

#include <cstdint>
#include <map>
#include <string>

namespace kw {

class TMemoryStoredPathCounts final : public IStoredPathCounts {
public:
    std::uint64_t Load(const std::u16string& Path) override {
        auto it = FCounts.find(Path);
        return it == FCounts.end() ? 0 : it->second;
    }
    void Save(const std::u16string& Path, std::uint64_t Count) override { FCounts[Path] = Count; }
    bool MaySave() override { return FMaySave; }
    bool FMaySave = true;
    std::map<std::u16string, std::uint64_t> FCounts;
};

} // namespace kw
