// What a search session needs from Windows, owned in one place for both programs: the event loop
// on a window of its own, the folder lister and the work-unit lister over it, the factory of real
// worker threads, the registry filter, the check of the temporary folder and the stored path
// counts. The window and the console each make one at start-up and build their session from it.
#pragma once

#include "config/SettingsFile.h"
#include "platform/win32/Win32Search.h"
#include "search/SearchSession.h"
#include "search/SettingsPathCounts.h"

#include <memory>

namespace kw {

class TWin32SearchHost {
public:
    // The path counts are kept in Settings, where the other program finds them too.
    explicit TWin32SearchHost(TSettingsFile& Settings);
    // The path counts are kept by Counts (borrowed), for a window over settings of its own.
    explicit TWin32SearchHost(IStoredPathCounts& Counts);
    // Makes the responsive pump wait on this host's loop for as long as it exists.
    ~TWin32SearchHost();
    TWin32SearchHost(const TWin32SearchHost&) = delete;
    TWin32SearchHost& operator=(const TWin32SearchHost&) = delete;

    // Counts are read but never stored: the picture run must not change the user's file.
    void SetReadOnly(bool ReadOnly) { FCounts.ReadOnly = ReadOnly; }

    TWin32EventLoop& Loop() { return FLoop; }
    // A session's services, its rows going to List and what it shows to View.
    TSearchSession::TDeps SessionDeps(ISearchView& View, ISearchResultsList& List);

private:
    struct TCounts final : IStoredPathCounts {
        explicit TCounts(IStoredPathCounts& Target) : Target(Target) {}
        std::uint64_t Load(const std::u16string& Path) override { return Target.Load(Path); }
        void Save(const std::u16string& Path, std::uint64_t Count) override {
            if (!ReadOnly) Target.Save(Path, Count);
        }
        bool MaySave() override { return !ReadOnly && Target.MaySave(); }
        IStoredPathCounts& Target;
        bool ReadOnly = false;
    };

    TWin32EventLoop FLoop;
    TWin32DirectoryLister FLister;
    TWin32WorkUnitLister FUnitLister{FLister};
    std::unique_ptr<TSettingsFilePathCounts> FSettingsCounts;
    TCounts FCounts;
};

} // namespace kw
