// The download chain against a server on 127.0.0.1: files are written only from 2xx answers and
// an existing file survives a failed download; a stopped download ends without its answer; the version
// check runs off the caller's thread, one at a time.
#include "platform/win32/Download.h"
#include "platform/win32/VersionCheckRunner.h"
#include "platform/win32/Win32Search.h"

#include "../support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <stop_token>
#include <string>
#include <thread>

namespace kw {
namespace {

using test::TLoopbackServer;

std::u16string Url(unsigned short Port, std::u16string_view Path) {
    const std::string p = std::to_string(Port);
    return u"http://127.0.0.1:" + std::u16string(p.begin(), p.end()) + std::u16string(Path);
}

std::string ReadAll(const std::filesystem::path& P) {
    std::ifstream in(P, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class Download : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Winsock = new test::TWinsock; }
    static void TearDownTestSuite() {
        delete Winsock;
        Winsock = nullptr;
    }
    void SetUp() override {
        wchar_t tmp[MAX_PATH + 1];
        ::GetTempPathW(MAX_PATH, tmp);
        Dir = std::filesystem::path(tmp) / (L"kw_download_" + std::to_wstring(::GetCurrentProcessId()) +
                                            L"_" + std::to_wstring(::GetTickCount64()));
        std::filesystem::create_directories(Dir);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }
    std::u16string Target(const wchar_t* Name) const { return FromWide((Dir / Name).wstring()); }
    static inline test::TWinsock* Winsock = nullptr;
    std::filesystem::path Dir;
};

TEST_F(Download, FileFromATwoHundredAnswer) {
    const std::string body(20000, 'x');
    TLoopbackServer server(TLoopbackServer::Answer(200, "OK", body));
    const auto r = DownloadToFile(Url(server.Port(), u"/f"), Target(L"got.bin"), VersionCheckUserAgent, 5000);
    EXPECT_EQ(r.Status, dsOk);
    EXPECT_EQ(r.HttpStatus, 200u);
    EXPECT_EQ(ReadAll(Dir / L"got.bin"), body);
    // Nothing but the target is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir), {}), 1);
}

TEST_F(Download, FailedDownloadKeepsTheExistingFile) {
    std::ofstream(Dir / L"keep.txt", std::ios::binary) << "old content";
    TLoopbackServer notFound(TLoopbackServer::Answer(404, "Not Found", "an error page"));
    const auto r =
        DownloadToFile(Url(notFound.Port(), u"/f"), Target(L"keep.txt"), VersionCheckUserAgent, 5000);
    EXPECT_EQ(r.Status, dsHttpError);
    EXPECT_EQ(r.HttpStatus, 404u);
    EXPECT_EQ(ReadAll(Dir / L"keep.txt"), "old content");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir), {}), 1);

    const auto refused =
        DownloadToFile(Url(test::RefusingPort(), u"/f"), Target(L"keep.txt"), VersionCheckUserAgent, 5000);
    EXPECT_EQ(refused.Status, dsFailed);
    EXPECT_EQ(ReadAll(Dir / L"keep.txt"), "old content");
}

TEST_F(Download, RefusedAddressesAndTargets) {
    EXPECT_EQ(DownloadText(u"http://kwensa.example.org/x", VersionCheckUserAgent).Status, dsRefusedUrl);
    EXPECT_EQ(DownloadText(u"file:///c:/windows/win.ini", VersionCheckUserAgent).Status, dsRefusedUrl);
    EXPECT_EQ(DownloadToFile(u"http://127.0.0.1:9/x", u"relative.txt", VersionCheckUserAgent).Status,
              dsFileError);
}

TEST_F(Download, EmptyAnswerIsNoText) {
    TLoopbackServer empty(TLoopbackServer::Answer(200, "OK", "  \r\n"));
    const auto r = DownloadText(Url(empty.Port(), u"/e"), VersionCheckUserAgent, 5000);
    EXPECT_NE(r.Status, dsOk);
    EXPECT_TRUE(r.Text.empty());
}

// A stop ends a download that waits for a silent server. Windows ends the blocked request when
// its handle is closed; where that does not interrupt it (Wine), the transport's own time-outs,
// set to the time left, still end it by the deadline rather than when the server answers.
TEST_F(Download, StopEndsAWaitingDownload) {
    TLoopbackServer slow(TLoopbackServer::Answer(200, "OK", "[1.7]"), test::svHold);
    std::stop_source stop;
    auto pending = std::async(std::launch::async, [&] {
        return DownloadText(Url(slow.Port(), u"/slow"), VersionCheckUserAgent, 2000, stop.get_token());
    });
    // Stop once the server holds the request.
    while (slow.Requests().empty() &&
           pending.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
    }
    stop.request_stop();
    // The server would answer after 20 s.
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(12)), std::future_status::ready);
    EXPECT_EQ(pending.get().Status, dsStopped);
}

// The window stops a running check when it closes. A server that drips its answer keeps the
// transport busy whether or not its handle is closed; the stop still returns at once, with the
// callback run, and the server is not waited for.
TEST_F(Download, StoppingACheckNeverWaitsForTheServer) {
    for (const test::TServe mode : {test::svDrip, test::svHold}) {
        TLoopbackServer server(TLoopbackServer::Answer(200, "OK", "[1.7]"), mode);
        std::atomic<int> calls{0};
        std::atomic<int> status{-1};
        TVersionCheckRunner runner;
        ASSERT_TRUE(runner.CheckVersion(
            Url(server.Port(), u"/v"),
            [&](TDownloadResult r) {
                status = r.Status;
                ++calls;
            },
            60000));
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (server.Requests().empty() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_FALSE(server.Requests().empty()) << mode;
        std::this_thread::sleep_for(std::chrono::milliseconds(1500)); // well into the answer
        const auto start = std::chrono::steady_clock::now();
        runner.Stop();
        // A few seconds for a loaded machine; the server would keep it for a minute.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << mode;
        EXPECT_FALSE(runner.Running()) << mode;
        EXPECT_EQ(calls.load(), 1) << mode;
        EXPECT_EQ(status.load(), dsStopped) << mode;
    }
}

// The deadline holds against a server that sends a byte a second: each read is short, so the
// transport's own time-outs never fire, and the chain must count the time itself.
TEST_F(Download, DripFedAnswerEndsAtTheDeadline) {
    TLoopbackServer drip(TLoopbackServer::Answer(200, "OK", "[1.7]" + std::string(200, ' ')), test::svDrip);
    const auto start = std::chrono::steady_clock::now();
    const auto r = DownloadText(Url(drip.Port(), u"/v"), VersionCheckUserAgent, 2000);
    EXPECT_EQ(r.Status, dsTimedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(Download, VersionCheckRunsOneAtATimeOffTheCallersThread) {
    TLoopbackServer slow(TLoopbackServer::Answer(200, "OK", "[1.7]"), test::svHold);
    TLoopbackServer answer(TLoopbackServer::Answer(200, "OK", "[1.7]"));
    std::mutex m;
    std::condition_variable cv;
    std::vector<TDownloadResult> results;
    std::thread::id caller = std::this_thread::get_id(), callbackThread;
    auto done = [&](TDownloadResult r) {
        std::lock_guard lock(m);
        callbackThread = std::this_thread::get_id();
        results.push_back(std::move(r));
        cv.notify_all();
    };
    TVersionCheckRunner runner;
    ASSERT_TRUE(runner.CheckVersion(Url(slow.Port(), u"/v"), done, 60000));
    EXPECT_TRUE(runner.Running());
    EXPECT_FALSE(runner.CheckVersion(Url(answer.Port(), u"/v"), done)); // a click while a check runs
    runner.Stop();
    EXPECT_FALSE(runner.Running());
    {
        std::lock_guard lock(m);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].Status, dsStopped);
        EXPECT_NE(callbackThread, caller);
    }

    ASSERT_TRUE(runner.CheckVersion(Url(answer.Port(), u"/v"), done, 10000));
    std::unique_lock lock(m);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return results.size() == 2; }));
    EXPECT_EQ(results[1].Status, dsOk);
    EXPECT_EQ(results[1].Text, u"[1.7]");
    const auto requests = answer.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].starts_with("GET /v?v=1.6&h=0")) << requests[0];
}

} // namespace
} // namespace kw
