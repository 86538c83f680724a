// The Win32 search host.
#include "platform/win32/Win32SearchHost.h"

#include "extract/TempFiles.h"
#include "walkers/ResponsivePump.h"

namespace kw {

// FSettingsCounts is declared before FCounts, so it already exists when FCounts wraps it.
TWin32SearchHost::TWin32SearchHost(TSettingsFile& Settings)
    : FSettingsCounts(std::make_unique<TSettingsFilePathCounts>(Settings)), FCounts(*FSettingsCounts) {
    // The pump waits through this loop from now on; the destructor unregisters it before the loop
    // member is destroyed.
    SetResponsivePumpHost(&FLoop, FLoop.TickCount());
}

TWin32SearchHost::TWin32SearchHost(IStoredPathCounts& Counts) : FCounts(Counts) {
    SetResponsivePumpHost(&FLoop, FLoop.TickCount());
}

TWin32SearchHost::~TWin32SearchHost() {
    SetResponsivePumpHost(nullptr, 0);
}

// The file-size function captures this, so the host must outlive any session built from these
// services.
TSearchSession::TDeps TWin32SearchHost::SessionDeps(ISearchView& View, ISearchResultsList& List) {
    return {FLoop,
            View,
            List,
            FUnitLister,
            FCounts,
            MakeWin32WorkerFactory(FLoop, FLister),
            [this](std::u16string_view Path) { return FLister.FileSize(Path); },
            &Win32AccessibleRegistryHit,
            [](std::u16string& Dir) {
                // The temporary folder is reported through Dir, and the answer is whether it can
                // be written.
                Dir = TempDir();
                return kw::TempDirWritable(Dir);
            }};
}

} // namespace kw
