// One check at a time on a thread of its own.
#include "platform/win32/VersionCheckRunner.h"

namespace kw {

TVersionCheckRunner::~TVersionCheckRunner() {
    Stop();
}

bool TVersionCheckRunner::CheckVersion(const std::u16string& Endpoint, TDoneFn Done, unsigned DeadlineMs) {
    if (FRunning.exchange(true)) return false;
    // The previous check has ended (FRunning was false), so this join returns at once.
    if (FThread.joinable()) FThread.join();
    const std::u16string url = VersionCheckRequestUrl(Endpoint);
    FThread = std::jthread([this, url, Done = std::move(Done), DeadlineMs](std::stop_token Stop) {
        TDownloadResult r;
        try {
            r = DownloadText(url, VersionCheckUserAgent, DeadlineMs, Stop);
        } catch (...) {
            r = {};
        }
        try {
            if (Done) Done(std::move(r));
        } catch (...) {
        }
        FRunning = false;
    });
    return true;
}

void TVersionCheckRunner::Stop() {
    if (!FThread.joinable()) return;
    FThread.request_stop();
    FThread.join();
}

} // namespace kw
