// The registry editor's key steps and the one-job worker.
#include "ui/model/KeyTyping.h"

#include "ui/model/Keyboard.h"

#include <algorithm>
#include <chrono>

namespace kw::ui {

std::vector<TKeyStep> RegEditKeySteps(std::u16string_view TreePath) {
    std::vector<TKeyStep> steps(30, TKeyStep{ksKey, vkLeft});
    steps.push_back({ksPause, 500});
    steps.push_back({ksKey, vkRight});
    steps.push_back({ksPause, 500});
    // Key names are at most 255 characters; a path beyond a few of them is not typed.
    const std::size_t n = std::min<std::size_t>(TreePath.size(), 1024);
    for (std::size_t i = 0; i < n; ++i) {
        if (TreePath[i] == u'\\') {
            steps.push_back({ksKey, vkRight});
            steps.push_back({ksPause, 500});
        } else {
            steps.push_back({ksChar, static_cast<int>(TreePath[i])});
        }
    }
    return steps;
}

bool TOneJobWorker::TToken::Cancelled() const {
    std::lock_guard<std::mutex> lock(FWorker.FLock);
    return FWorker.FCancelled;
}

bool TOneJobWorker::TToken::Pause(int Ms) const {
    std::unique_lock<std::mutex> lock(FWorker.FLock);
    return !FWorker.FWake.wait_for(lock, std::chrono::milliseconds(std::max(Ms, 0)),
                                   [this] { return FWorker.FCancelled; });
}

TOneJobWorker::~TOneJobWorker() {
    Cancel();
}

void TOneJobWorker::Start(TJob Job) {
    Cancel();
    {
        std::lock_guard<std::mutex> lock(FLock);
        FCancelled = false;
    }
    FThread = std::thread([this, Job = std::move(Job)] {
        // Nothing that fails while typing may leave this thread.
        try {
            Job(TToken(*this));
        } catch (...) {
        }
    });
}

void TOneJobWorker::Cancel() {
    {
        std::lock_guard<std::mutex> lock(FLock);
        FCancelled = true;
    }
    FWake.notify_all();
    if (FThread.joinable()) FThread.join();
}

} // namespace kw::ui
