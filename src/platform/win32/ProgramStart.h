// The start of both programs, kwensa.exe and kwensa-cli.exe, in one place: the process-wide lookups
// and tables that searches read are filled before any worker exists, the temporary folder is the
// one the settings file settled on, and what earlier runs left in that folder is removed once the
// program is ready for it (the console at once, the window after it is shown).
#pragma once

#include "config/SettingsFile.h"

#include <string_view>

namespace kw {

// Once per process, after the settings file has found its folders and before the first search:
// %NAME% expansion from the process environment, the display names of metadata properties, and
// Settings' temporary folder as the one extraction writes to.
void StartProgram(const TSettingsFile& Settings);

// Removes the temporary items an earlier run left behind (a crash, a worker cut off at exit).
void CleanTempFolderOfEarlierRuns();

// An error box of the program's own, owned by no window: for what goes wrong before there is one.
void ShowStartError(std::u16string_view Text);

} // namespace kw
