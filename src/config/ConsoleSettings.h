// What the console program needs of the settings beyond the window's own use: the write-error
// message on standard error and the text of --settings-info.
#pragma once

#include "config/SettingsFile.h"

#include <string>
#include <vector>

namespace kw {

// Prints the English text of the write-error message on standard error (once per run, as the
// settings file asks for it).
class TStderrWriteErrorSink final : public ISettingsWriteErrorSink {
public:
    void ShowSettingsWriteError(const TUserMessage& Message) override;
};

// "mode=...", "program_folder=...", "temp_folder=...", "suite_folder=...", "settings_file=..."
// (empty when none is in use yet), one per line.
std::vector<std::u16string> SettingsInfoLines(const TSettingsFile& File);

// A text with "{1}" replaced.
std::u16string FormatMessage(std::u16string_view Text, std::u16string_view Param);

} // namespace kw
