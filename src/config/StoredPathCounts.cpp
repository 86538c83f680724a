// Stored path counts over the settings file.
#include "config/StoredPathCounts.h"

#include "config/SaltedHash.h"

#include <algorithm>

namespace kw {

std::u16string StoredPathCountName(std::u16string_view Path) {
    return u"StoredPathCount_" + SaltedHash(Path, 255);
}

std::uint64_t TSettingsStoredPathCounts::Load(const std::u16string& Path) {
    // Zero and negative stored values both read as 0, meaning no count.
    const std::int64_t v = FFile.Setting_Load(StoredPathCountName(Path), 0);
    return v > 0 ? std::uint64_t(v) : 0;
}

void TSettingsStoredPathCounts::Save(const std::u16string& Path, std::uint64_t Count) {
    // Counts above INT32_MAX are stored as 2147483647; e.g. 5000000000 is saved as 2147483647.
    FFile.Setting_Save(StoredPathCountName(Path), std::int64_t(std::min<std::uint64_t>(Count, INT32_MAX)));
}

bool TSettingsStoredPathCounts::MaySave() {
    return FFile.MaySaveSettings();
}

} // namespace kw
