// The console program's language switch on Windows.
#include "platform/win32/ConsoleLanguage.h"

#include "core/CaseFolding.h"
#include "platform/win32/AppEnvironment.h"

#include <windows.h>

#include <cstdio>

namespace kw {

namespace {

void WriteUtf8(FILE* F, const std::u16string& Text) {
    const std::string bytes = Utf16ToUtf8(Text);
    std::fwrite(bytes.data(), 1, bytes.size(), F);
    std::fflush(F);
}

// A console shows bytes in its output code page; the program writes UTF-8, so the console is
// switched for the life of the process and given its own code page back at exit.
class TUtf8Console {
public:
    TUtf8Console() : FOld(::GetConsoleOutputCP()) {
        DWORD mode = 0;
        if (FOld != 0 && FOld != CP_UTF8 &&
            (::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) ||
             ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode)))
            FChanged = ::SetConsoleOutputCP(CP_UTF8) != 0;
    }
    ~TUtf8Console() {
        if (FChanged) ::SetConsoleOutputCP(FOld);
    }
    TUtf8Console(const TUtf8Console&) = delete;
    TUtf8Console& operator=(const TUtf8Console&) = delete;

private:
    UINT FOld;
    bool FChanged = false;
};

} // namespace

TStoredLanguage Win32StoredLanguage() {
    TWin32SettingsFileSystem fs;
    // Reading never writes, so no write error can arise to be shown.
    TSettingsFile settings(fs, nullptr, &IsUserAdmin);
    settings.Init_AppDirs(Win32AppDirsInput());
    settings.Init_AppMode();
    TStoredLanguage stored;
    stored.Translation = settings.Setting_Load(u"Translation", u"English");
    stored.SuiteMode = settings.FAppMode == amMK;
    stored.SuiteDir = std::filesystem::path(settings.FMKAppDir);
    return stored;
}

std::optional<int> TakeConsoleLanguage(std::vector<std::pair<std::u16string, std::u16string>>& Switches) {
    static TUtf8Console console;
    std::optional<std::u16string> requested;
    std::erase_if(Switches, [&](const auto& S) {
        if (S.first != u"lang") return false;
        requested = S.second;
        return true;
    });
    std::u16string text;
    switch (ChooseConsoleLanguage(Translations(), requested, Win32StoredLanguage(), text)) {
    case lcLoaded:
        return std::nullopt;
    case lcListed:
        WriteUtf8(stdout, text);
        return 0;
    case lcUnknown:
        WriteUtf8(stderr, text + u"\n");
        return 2;
    }
    return 2;
}

} // namespace kw
