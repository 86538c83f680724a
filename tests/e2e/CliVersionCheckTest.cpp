// kwensa-cli --check-version against a small HTTP server on 127.0.0.1 that the test runs itself
// (answers with a newer and the same version, garbage, an error status, an answer that comes too
// late, a port nobody listens on), and --about on the Windows version Wine reports.
#include "../support/LoopbackHttpServer.h"
#include "CliRun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kw::test::Contains;
using kw::test::RefusingPort;
using kw::test::RunCli;
using kw::test::TLoopbackServer;
using kw::test::TWinsock;

std::wstring Url(unsigned short Port, const wchar_t* Path) {
    return L"http://127.0.0.1:" + std::to_wstring(Port) + Path;
}

class CliVersionCheck : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Winsock = new TWinsock; }
    static void TearDownTestSuite() {
        delete Winsock;
        Winsock = nullptr;
    }
    static inline TWinsock* Winsock = nullptr;
};

TEST_F(CliVersionCheck, AnswersGiveTheFooterText) {
    const struct {
        const char* Body;
        const char* Footer;
    } cases[] = {
        {"version [1.7] available", "Version: 1.6 - Latest version is: 1.7\n"},
        {"[1.6]", "Version: 1.6 - This is the latest version\n"},
        {"[1.5.9]", "Version: 1.6 - This is the latest version\n"},
    };
    for (const auto& c : cases) {
        TLoopbackServer server(TLoopbackServer::Answer(200, "OK", c.Body));
        ASSERT_NE(server.Port(), 0);
        const auto run = RunCli(L"--check-version=" + Url(server.Port(), L"/check"));
        EXPECT_EQ(run.Exit, 0u) << c.Body << "\n" << run.Err;
        EXPECT_EQ(run.Out, c.Footer) << c.Body;
        // One request was enough, and it carried the version, the tag and the program's agent.
        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), 1u) << c.Body;
        EXPECT_TRUE(requests[0].starts_with("GET /check?v=1.6&h=0")) << requests[0];
        EXPECT_TRUE(Contains(requests[0].substr(0, requests[0].find("\r\n")), " HTTP/1.0")) << requests[0];
        EXPECT_TRUE(Contains(requests[0], "User-Agent: Mozilla/5.0 (Windows; (Kwensa:1.6))\r\n"))
            << requests[0];
    }
}

// Garbage, an error page that even holds a bracketed version, and a port that refuses: the error
// text on standard error, nothing on standard output, exit status 2.
TEST_F(CliVersionCheck, FailuresGiveTheErrorText) {
    TLoopbackServer garbage(TLoopbackServer::Answer(200, "OK", "<html>no version here</html>"));
    TLoopbackServer notFound(TLoopbackServer::Answer(404, "Not Found", "[1.9] is not here"));
    TLoopbackServer serverError(TLoopbackServer::Answer(500, "Internal Server Error", "[2.0]"));
    const struct {
        const char* Label;
        std::wstring Url;
    } cases[] = {
        {"garbage", Url(garbage.Port(), L"/v")},
        {"404", Url(notFound.Port(), L"/v")},
        {"500", Url(serverError.Port(), L"/v")},
        {"refused", Url(RefusingPort(), L"/v")},
    };
    for (const auto& c : cases) {
        const auto run = RunCli(L"--check-version=" + c.Url);
        EXPECT_EQ(run.Exit, 2u) << c.Label << "\n" << run.Out;
        EXPECT_EQ(run.Out, "") << c.Label;
        EXPECT_TRUE(Contains(run.Err, "The latest version could not be retrieved.")) << c.Label << "\n"
                                                                                     << run.Err;
    }
    EXPECT_FALSE(notFound.Requests().empty());
}

// The server takes the request and holds its answer far beyond the deadline: the check gives up
// at the deadline instead of waiting for it.
TEST_F(CliVersionCheck, SlowAnswerEndsAtTheDeadline) {
    TLoopbackServer slow(TLoopbackServer::Answer(200, "OK", "[1.7]"), kw::test::svHold);
    const ULONGLONG start = ::GetTickCount64();
    const auto run = RunCli(L"--check-timeout-ms=1500 --check-version=" + Url(slow.Port(), L"/slow"));
    const ULONGLONG took = ::GetTickCount64() - start;
    EXPECT_EQ(run.Exit, 2u) << run.Out;
    EXPECT_TRUE(Contains(run.Err, "The latest version could not be retrieved.")) << run.Err;
    EXPECT_EQ(slow.Requests().size(), 1u);
    // The server would answer after 20 s; well before that the program must have ended.
    EXPECT_LT(took, 12000u);
}

// Hostile version servers: whatever the server does, the check ends with the error text, and by
// its deadline at the latest (plus the program's start and exit), never when the server lets go.
TEST_F(CliVersionCheck, HostileServersEndByTheDeadline) {
    using kw::test::svCloseEarly;
    using kw::test::svDrip;
    using kw::test::svHold;
    constexpr unsigned Deadline = 3000;
    // Starting and ending the program under Wine on a busy machine; generous, since it only has
    // to tell "ended at the deadline" from "ended when the server let go" (20 s and more).
    constexpr unsigned Slack = 4000;
    const std::string redirect = "HTTP/1.0 302 Found\r\nConnection: close\r\nContent-Length: 0\r\n";
    const struct {
        const char* Label;
        std::string Response;
        kw::test::TServe Mode;
        unsigned MaxMs; // from the start of the program to its end
    } cases[] = {
        {"drip", TLoopbackServer::Answer(200, "OK", "[1.7]"), svDrip, Deadline + Slack},
        {"silent", TLoopbackServer::Answer(200, "OK", "[1.7]"), svHold, Deadline + Slack},
        {"redirect loop", redirect + "Location: /again\r\n\r\n", kw::test::svAnswer, Slack},
        {"redirect to file", redirect + "Location: file:///c:/windows/win.ini\r\n\r\n", kw::test::svAnswer,
         Slack},
        {"3xx without Location", redirect + "\r\n", kw::test::svAnswer, Slack},
        {"403", TLoopbackServer::Answer(403, "Forbidden", "[1.9]"), kw::test::svAnswer, Slack},
        {"503", TLoopbackServer::Answer(503, "Service Unavailable", "[1.9]"), kw::test::svAnswer, Slack},
        {"50 MB", TLoopbackServer::Answer(200, "OK", "[1.7]" + std::string(50u << 20, ' ')),
         kw::test::svAnswer, Slack},
        {"closed early", "", svCloseEarly, Slack},
        // Neither body holds a whole version: what is read must be what the length allows.
        {"Content-Length beyond the body",
         TLoopbackServer::Answer(200, "OK", "[1.7", "Content-Length: 100000\r\n"), kw::test::svAnswer, Slack},
        {"Content-Length short of the body",
         TLoopbackServer::Answer(200, "OK", "[1.7]", "Content-Length: 2\r\n"), kw::test::svAnswer, Slack},
    };
    for (const auto& c : cases) {
        TLoopbackServer server(c.Response, c.Mode);
        ASSERT_NE(server.Port(), 0);
        const ULONGLONG start = ::GetTickCount64();
        const auto run = RunCli(L"--check-timeout-ms=" + std::to_wstring(Deadline) + L" --check-version=" +
                                Url(server.Port(), L"/v"));
        const ULONGLONG took = ::GetTickCount64() - start;
        EXPECT_EQ(run.Exit, 2u) << c.Label << "\n" << run.Out;
        EXPECT_EQ(run.Out, "") << c.Label;
        EXPECT_TRUE(Contains(run.Err, "The latest version could not be retrieved.")) << c.Label << "\n"
                                                                                     << run.Err;
        EXPECT_LT(took, c.MaxMs) << c.Label;
        EXPECT_FALSE(server.Requests().empty()) << c.Label;
    }
}

// Plain http leaves this machine never; nothing is sent.
TEST_F(CliVersionCheck, PlainHttpOffThisMachineIsRefused) {
    const auto run = RunCli(L"--check-version=http://kwensa.example.org/version.php");
    EXPECT_EQ(run.Exit, 2u);
    EXPECT_TRUE(Contains(run.Err, "http://kwensa.example.org/version.php")) << run.Err;
    EXPECT_TRUE(Contains(run.Err, "only https")) << run.Err;
}

TEST(CliAbout, TextsOnThisSystem) {
    const auto run = RunCli(L"--about");
    ASSERT_EQ(run.Exit, 0u) << run.Err;
    const auto rows = run.Rows();
    ASSERT_GE(rows.size(), 8u) << run.Out;

    wchar_t name[64];
    DWORD size = 64;
    ASSERT_TRUE(::GetComputerNameW(name, &size));
    using TRtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOEXW*);
    OSVERSIONINFOEXW v{};
    v.dwOSVersionInfoSize = sizeof v;
    auto rtl = reinterpret_cast<TRtlGetVersion>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    ASSERT_TRUE(rtl && rtl(&v) == 0);
    MEMORYSTATUSEX mem{};
    mem.dwLength = sizeof mem;
    ASSERT_TRUE(::GlobalMemoryStatusEx(&mem));
    const unsigned long long gb = (mem.ullTotalPhys + (1ull << 29)) >> 30;

    const std::string prefix = "This is Kwensa version 1.6 running in a computer called " +
                               kw::test::Narrow(std::wstring(name, size)) + " with operating system ";
    const std::string& self = rows[0];
    ASSERT_TRUE(self.starts_with(prefix)) << self;
    if (v.wProductType == 1) {
        std::string windows;
        if (v.dwMajorVersion == 10) windows = v.dwBuildNumber >= 20000 ? "Windows 11 " : "Windows 10 ";
        if (v.dwMajorVersion == 6)
            windows = v.dwMinorVersion == 0   ? "Windows Vista "
                      : v.dwMinorVersion == 1 ? "Windows 7 "
                      : v.dwMinorVersion == 2 ? "Windows 8 "
                                              : "Windows 8.1 ";
        EXPECT_TRUE(self.substr(prefix.size()).starts_with(windows)) << self;
    }
    // A 64-bit program on 64-bit Windows: the system's architecture, not "x32".
    EXPECT_TRUE(Contains(self, " (x64) and " + std::to_string(gb) + " GB of RAM.")) << self;
    EXPECT_TRUE(Contains(rows[1], "administrative rights")) << rows[1];
    EXPECT_TRUE(Contains(run.Out, "\nOfficial website: https://")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "\nTo provide feedback and bug reports: https://")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "\nSupported command line parameters:\n")) << run.Out;
    EXPECT_FALSE(Contains(run.Out, "<br>"));
}

} // namespace
