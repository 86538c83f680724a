// Console side of the settings: stderr message and the settings summary.
#include "config/ConsoleSettings.h"

#include "core/CaseFolding.h"

#include <cstdio>

namespace kw {

// Only the English default of the message is printed; its key is not looked up. The text goes out
// as UTF-8 bytes and is flushed so it shows before the program goes on.
void TStderrWriteErrorSink::ShowSettingsWriteError(const TUserMessage& Message) {
    const std::string text = Utf16ToUtf8(Message.Text) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

std::vector<std::u16string> SettingsInfoLines(const TSettingsFile& File) {
    // Any mode other than portable and the suite mode is reported as "setup".
    const char16_t* mode = File.FAppMode == amPortable ? u"portable"
                           : File.FAppMode == amMK     ? u"suite"
                                                       : u"setup";
    return {std::u16string(u"mode=") + mode, u"program_folder=" + File.FAppDir,
            u"temp_folder=" + File.FTempDir, u"suite_folder=" + File.FMKAppDir,
            u"settings_file=" + File.FSettingsFile};
}

// Only the first "{1}" is replaced, and a text without one comes back unchanged:
// FormatMessage(u"no \"{1}\"", u"x") gives no "x".
std::u16string FormatMessage(std::u16string_view Text, std::u16string_view Param) {
    std::u16string out(Text);
    if (const auto p = out.find(u"{1}"); p != std::u16string::npos) out.replace(p, 3, Param);
    return out;
}

} // namespace kw
