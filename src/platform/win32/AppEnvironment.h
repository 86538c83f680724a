// The Win32 side of the application environment: the settings file's file system (temporary file,
// flush, atomic replace), the executable's path and the user's temporary folder, the per-user
// single-instance mutexes, administrator membership and the drive roots behind the default paths.
#pragma once

#include "config/SettingsCatalogue.h"
#include "config/SettingsFile.h"
#include "config/SettingsStorage.h"

#include <memory>
#include <string>

namespace kw {

class TWin32SettingsFileSystem final : public ISettingsFileSystem {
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

std::u16string ExecutablePath();
std::u16string UserTempFolder();
// The executable's path and the user's temporary folder, for Init_AppDirs.
TAppDirsInput Win32AppDirsInput();

// Membership of the local Administrators group; false when the test fails.
bool IsUserAdmin();

// A named mutex "Local\" + Identifier (the user session's namespace) that only the current user
// and SYSTEM may open. Acquired() is false when it already exists or when another user's instance
// in this session holds it (access denied).
class TSingleInstance {
public:
    explicit TSingleInstance(std::u16string_view Identifier);
    ~TSingleInstance();
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;
    bool Acquired() const { return FAcquired; }

private:
    void* FHandle = nullptr;
    bool FAcquired = false;
};

// The start-up check: true when this is the only instance; the mutex then stays held for the life of
// the process unless CloseAfterCheck.
bool CheckSingleInstance(std::u16string_view Identifier, bool CloseAfterCheck);

// Fixed drive roots ("C:\") in the system's order, and the default path source over them (the
// folder listing keeps the window responsive).
std::vector<std::u16string> Win32FixedDriveRoots();
TDefaultPathSource Win32DefaultPathSource();

// Height of the primary screen's work area in pixels (0 when unknown).
int WorkAreaHeight();

} // namespace kw
