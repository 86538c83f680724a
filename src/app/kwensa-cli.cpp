// Console entry point: fills the search form from the command line, runs the search with the same
// session, timers and limits as the window, prints the rows on standard output and the search log
// on standard error.
#include "app/CliSettings.h"
#include "core/CaseFolding.h"
#include "core/ContentKinds.h"
#include "core/TextCompare.h"
#include "platform/win32/ConsoleLanguage.h"
#include "platform/win32/ProgramStart.h"
#include "platform/win32/ServicesConsole.h"
#include "platform/win32/Win32SearchHost.h"
#include "results/ConsoleResults.h"
#include "search/CommandLine.h"
#include "search/ConsoleSwitches.h"
#include "search/SearchSession.h"
#include "search/SearchTexts.h"
#include "services/VersionCheck.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <string>

using namespace kw;

namespace {

void WriteOut(FILE* f, const std::u16string& s) {
    const std::string u = Utf16ToUtf8(s);
    std::fwrite(u.data(), 1, u.size(), f);
}

// Error boxes and log lines as plain text: "<br>" becomes a line break, CR LF a line feed.
std::u16string PlainText(std::u16string s) {
    for (const char16_t* tag : {u"<br>", u"<BR>", u"<Br>", u"<bR>"}) {
        std::size_t pos;
        while ((pos = s.find(tag)) != std::u16string::npos)
            s.replace(pos, 4, 1, u'\n');
    }
    std::size_t pos;
    while ((pos = s.find(u"\r\n")) != std::u16string::npos)
        s.erase(pos, 1);
    return s;
}

class TConsoleView final : public ISearchView {
public:
    void ShowError(const std::u16string& Message, TSearchPage) override {
        WriteOut(stderr, PlainText(Message) + u"\n");
        std::fflush(stderr);
        ErrorShown = true;
    }
    void LogLine(const std::u16string& Line) override {
        WriteOut(stderr, PlainText(Line) + u"\n");
        std::fflush(stderr);
    }
    void ClearLog() override {}
    bool ErrorShown = false;
};

std::atomic<TWin32EventLoop*> GLoop{nullptr};
std::atomic<bool> GCtrlC{false};

BOOL WINAPI CtrlHandler(DWORD Type) {
    if (Type != CTRL_C_EVENT && Type != CTRL_BREAK_EVENT) return FALSE;
    GCtrlC = true;
    if (TWin32EventLoop* loop = GLoop.load()) loop->PostStopRequest();
    return TRUE;
}

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

// Shells and Wine rewrite inner quotes; a command line with no quote at all takes its words before
// the first /option as the quoted search terms.
std::u16string QuoteBareTerms(const std::u16string& Rest) {
    if (Rest.find(u'"') != std::u16string::npos) return Rest;
    std::size_t end = Rest.find(u" /");
    if (!Rest.empty() && Rest[0] == u'/') return Rest;
    if (end == std::u16string::npos) end = Rest.size();
    std::u16string terms = Rest.substr(0, end);
    while (!terms.empty() && IsBlank(terms.back()))
        terms.pop_back();
    if (terms.empty()) return Rest;
    return u"\"" + terms + u"\"" + Rest.substr(end);
}

// The words of a comma- or bar-separated list, trimmed and upper-cased.
std::vector<std::u16string> ListWords(const std::u16string& Text) {
    std::vector<std::u16string> out;
    std::u16string word;
    for (std::size_t i = 0; i <= Text.size(); ++i) {
        if (i == Text.size() || Text[i] == u',' || Text[i] == u'|') {
            if (const std::u16string_view w = TrimBlanks(word); !w.empty()) out.push_back(UpperCase(w));
            word.clear();
        } else {
            word += Text[i];
        }
    }
    return out;
}

// The data-type check boxes of the registry entry options. An empty choice is left to Start,
// which refuses it with the window's own message.
bool SetEntryTypes(TSearchForm& Form, const std::u16string& Text) {
    const struct {
        const char16_t* Name;
        bool TSearchForm::*Box;
    } types[] = {
        {u"REG_BINARY", &TSearchForm::chkEntryTypeRegBin},
        {u"REG_DWORD", &TSearchForm::chkEntryTypeRegDwr},
        {u"REG_QWORD", &TSearchForm::chkEntryTypeRegQwr},
        {u"REG_EXPAND_SZ", &TSearchForm::chkEntryTypeRegSez},
        {u"REG_MULTI_SZ", &TSearchForm::chkEntryTypeRegSmz},
        {u"REG_SZ", &TSearchForm::chkEntryTypeRegStr},
        {u"REG_LINK", &TSearchForm::chkEntryTypeRegLnk},
        {u"REG_NONE", &TSearchForm::chkEntryTypeRegNon},
    };
    Form.chkEntryType = true;
    for (const auto& t : types)
        Form.*t.Box = false;
    for (const std::u16string& word : ListWords(Text)) {
        bool known = false;
        for (const auto& t : types)
            if (word == t.Name) known = Form.*t.Box = true;
        if (!known) return false;
    }
    return true;
}

bool SetEntryMatch(TSearchForm& Form, const std::u16string& Text) {
    Form.chkEntryName = Form.chkEntryValue = false;
    for (const std::u16string& word : ListWords(Text)) {
        if (word == u"NAME")
            Form.chkEntryName = true;
        else if (word == u"VALUE")
            Form.chkEntryValue = true;
        else
            return false;
    }
    return true;
}

int Refuse(const std::u16string& Message) {
    WriteOut(stderr, Message + u"\n");
    return 2;
}

} // namespace

int wmain(int, wchar_t**) {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);

    std::u16string rest = ProgramArguments(FromWide(::GetCommandLineW()));
    auto switches = TakeConsoleSwitches(rest);
    if (const auto end = TakeConsoleLanguage(switches)) return *end;

    TCliSettings settings(switches);
    StartProgram(settings.File());
    CleanTempFolderOfEarlierRuns();
    TWin32SearchHost host(settings.File());
    TWin32EventLoop& loop = host.Loop();
    // The vendor addresses are settings, so the version check and About read the same file.
    if (const int status = RunServicesConsoleSwitches(switches, &settings.File()); status >= 0) return status;
    TConsoleView view;
    // The result switches (sort, filter, export, tsv...) shape the list, so they are read first.
    TConsoleResultOptions resultOptions;
    std::u16string resultError;
    bool badResultSwitch = false;
    for (const auto& [name, value] : switches)
        if (TakeConsoleResultSwitch(name, value, resultOptions, resultError) == swBadValue) {
            badResultSwitch = true;
            break;
        }
    const bool tsv = resultOptions.Tsv;
    TConsoleResults list(
        resultOptions, [](std::u16string_view s) { WriteOut(stdout, std::u16string(s)); },
        [] { std::fflush(stdout); });

    TSearchSession session(host.SessionDeps(view, list));
    TSearchForm& form = session.Form;
    settings.LoadDefaults(form);
    if (const auto exit = settings.RunCommands()) return *exit;
    TCommandLineResult parsed;
    if (!settings.FillFromSaved(rest, parsed)) {
        parsed = ParseCommandLine(QuoteBareTerms(rest), form, settings.CommandLineDefaults());
        if (parsed.Filled) settings.AfterCommandLine();
    }
    if (AnyContentKind(form)) form.chkSearchByContent = true;

    for (const auto& [name, value] : switches) {
        TConsoleResultOptions taken;
        std::u16string ignored;
        if (name != u"help" && TakeConsoleResultSwitch(name, value, taken, ignored) != swNotMine) {
            if (badResultSwitch) return Refuse(resultError);
            continue;
        }
        if (name == u"help") {
            std::fputs(ConsoleHelpText().c_str(), stdout);
            return 0;
        } else if (name == u"depth") {
            form.edtSourceDepth = value;
        } else if (name == u"proximity") {
            form.rdLogicOr = false;
            form.chkProximity = true;
            form.edtProximity = value;
        } else if (name == u"ignore-special-chars") {
            form.chkIgnoreSpecialChars = true;
        } else if (name == u"ignore-accents") {
            form.chkIgnoreAccents = true;
        } else if (name == u"lemmatize") {
            form.chkLemmatize = true;
        } else if (name == u"metadata") {
            form.chkMetaData = true;
        } else if (name == u"no-names") {
            form.chkSearchByFilename = false;
        } else if (name == u"ext") {
            form.chkFileExt = true;
            form.edtFileExt = value;
        } else if (name == u"text-exts") {
            form.edtTextFileExts = value;
        } else if (name == u"per-file-seconds") {
            form.edtMaxTimePerFile = value;
        } else if (name == u"max-doc-size") {
            form.edtMaxSizeDoc = value;
        } else if (name == u"max-zip-size") {
            form.edtMaxSizeZip = value;
        } else if (name == u"hide-write-protected") {
            form.chkHideBadRegHits = true;
        } else if (name == u"entry-types") {
            if (!SetEntryTypes(form, value))
                return Refuse(
                    Translate(u"Unknown registry data type in: {1}", "Kwensa.cli-bad-entry-types", {value}));
        } else if (name == u"entry-match") {
            if (!SetEntryMatch(form, value))
                return Refuse(Translate(u"--entry-match takes name, value or both: {1}",
                                        "Kwensa.cli-bad-entry-match", {value}));
        } else if (!FindConsoleSwitch(name)) {
            // The switches of the services, the settings and the language were taken earlier.
            return Refuse(
                Translate(u"Unknown switch: --{1} (see --help)", "Kwensa.cli-unknown-switch", {name}));
        }
    }

    if (!parsed.UnknownOptions.empty() || !parsed.UnknownContentKinds.empty()) {
        for (const auto& o : parsed.UnknownContentKinds)
            WriteOut(stderr, UnknownContentKindText(o) + u"\n");
        for (const auto& o : parsed.UnknownOptions)
            WriteOut(stderr, UnknownOptionText(o) + u"\n");
        return 2;
    }
    if (const auto exit =
            settings.SaveRequested(parsed.Filled, [&] { return session.Search_ValidateInput(); }))
        return *exit;
    session.PendingNotices = parsed.Notices;
    if (parsed.NoStart) {
        for (const auto& [name, value] : DescribeForm(form)) {
            std::fputs(name.c_str(), stdout);
            WriteOut(stdout, u"=" + value + u"\n");
        }
        return 0;
    }
    if (!parsed.Filled && rest.find_first_not_of(u" \t") == std::u16string::npos) {
        std::fputs(ConsoleHelpText().c_str(), stderr);
        return 2;
    }

    bool userStop = false;
    loop.OnStopRequest = [&] {
        if (session.AppState() == asSearching) {
            userStop = true;
            session.btnStopXClick();
        }
    };
    GLoop = &loop;
    ::SetConsoleCtrlHandler(&CtrlHandler, TRUE);

    if (tsv) std::fputs("ItemTypeStr\tName\tPath\tEntryValue\tSize\tHit\n", stdout);
    int status = 0;
    if (!session.btnStartXClick()) {
        status = userStop ? 130 : 2;
    } else {
        while (session.AppState() == asSearching)
            loop.WaitAndProcess(100);
        if (userStop || GCtrlC)
            status = 130;
        else if (session.StopCode() >= scTimeLimit && session.StopCode() <= scResultLimitQueued)
            status = 3;
        else
            status = (resultOptions.AfterSearch() ? list.VisibleCount() : list.Count()) > 0 ? 0 : 1;
        // Sorted or filtered rows and the export come once the search is over.
        THtmlExportInfo info{};
        info.SearchLines = form.memSearch;
        info.IgnoreLines = form.memIgnore;
        info.Website = LoadVendorAddresses(settings.File()).HomePage; // as the About page shows it
        info.NameCaption = Translate(u"Name", "Kwensa.columns-name");
        info.PathCaption = Translate(u"Path", "Kwensa.columns-path");
        info.TypeCaption = Translate(u"Type", "Kwensa.columns-type");
        info.HitCaption = Translate(u"Hit", "Kwensa.columns-hit");
        SYSTEMTIME now{};
        ::GetLocalTime(&now);
        SetExportDate(info, now.wYear, now.wMonth, now.wDay);
        std::u16string exportError;
        if (!list.Finish(info, exportError)) {
            WriteOut(stderr, exportError + u"\n");
            status = 2;
        }
    }
    std::fflush(stdout);

    // Workers of a stopped search end on their own within moments, but one may sit in a call that
    // blocks (a slow share, a file another program holds). The program waits for every one while it
    // keeps serving their messages, so that none is cut off holding a file and none outlives the
    // loop, lister and session it uses.
    session.StopAllWorkers(scWindowClosing);
    while (session.WorkersRunning())
        loop.WaitAndProcess(50);
    ::SetConsoleCtrlHandler(&CtrlHandler, FALSE);
    GLoop = nullptr;
    return status;
}
