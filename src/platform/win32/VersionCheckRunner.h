// The footer's version check off the window's thread: one check at a time, its answer handed to a
// callback that the window turns into a posted message.
#pragma once

#include "platform/win32/Download.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace kw {

class TVersionCheckRunner {
public:
    // Runs on the check's own thread: post the result to the window and return.
    using TDoneFn = std::function<void(TDownloadResult)>;

    TVersionCheckRunner() = default;
    ~TVersionCheckRunner();
    TVersionCheckRunner(const TVersionCheckRunner&) = delete;
    TVersionCheckRunner& operator=(const TVersionCheckRunner&) = delete;

    // Fetches VersionCheckRequestUrl(Endpoint) within DeadlineMs. False (and nothing started) while
    // a check runs.
    bool CheckVersion(const std::u16string& Endpoint, TDoneFn Done,
                      unsigned DeadlineMs = VersionCheckDeadlineMs);
    bool Running() const { return FRunning.load(); }
    // Ends a running check at once: its callback still runs, with dsStopped, and a transport that
    // ignores the stop is not waited for beyond a moment (see DownloadText), so a closing window never
    // waits for a server.
    void Stop();

private:
    std::jthread FThread;
    std::atomic<bool> FRunning{false};
};

} // namespace kw
