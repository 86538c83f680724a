// The start of both programs.
#include "platform/win32/ProgramStart.h"

#include "extract/TempFiles.h"
#include "extract/metadata/PropertyNames.h"
#include "platform/win32/TempFileSystemWin32.h"
#include "platform/win32/Win32Search.h"

#include <windows.h>

namespace kw {

void StartProgram(const TSettingsFile& Settings) {
    InstallWin32EnvironmentLookup();
    BuildPropertyNames();
    // The settings file already made "Kwensa\" in the user's temporary folder, or fell back to the
    // folder itself when it could not: extraction and the failsafe settings file share that choice.
    SetTempDir(Settings.FTempDir);
}

void CleanTempFolderOfEarlierRuns() {
    if (TempDir().empty()) return;
    TWin32TempFileSystem fs;
    CleanTempFolder(fs, TempDir());
}

void ShowStartError(std::u16string_view Text) {
    ::MessageBoxW(nullptr, ToWide(Text).c_str(), L"Kwensa", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

} // namespace kw
