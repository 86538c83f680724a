// A deterministic event loop for session tests: messages in posting order, timers on a manual
// clock, and sleeping that only moves the clock.
#pragma once

#include "walkers/SearchThread.h"

#include <deque>
#include <map>

namespace kw::test {

class TManualEventLoop final : public ISearchEventLoop {
public:
    // Posting never fails and never delivers at once. The message waits in FQueue until the next
    // ProcessPendingMessages.
    bool PostSearchMessage(TSearchMessage Message) override {
        FQueue.push_back(std::move(Message));
        return true;
    }
    std::uint64_t TickCount() const override { return Now; }
    // Sleep only moves the clock. Queued messages and due timers wait for the next processing
    // call.
    void Sleep(unsigned Ms) override { Now += Ms; }
    void SetReceiver(ISearchMessageReceiver* Receiver) override { FReceiver = Receiver; }
    // Setting an ID that already exists restarts it, so the first firing is one Interval from now.
    // For example, with Now at 1000000 and an Interval of 500, Due becomes 1000500.
    void SetTimer(int ID, unsigned Interval) override { FTimers[ID] = {true, Interval, Now + Interval}; }
    // An ID never set gets a disabled entry with interval 0, so TimerInterval then reports 0 for
    // it.
    void KillTimer(int ID) override { FTimers[ID].Enabled = false; }
    bool TimerEnabled(int ID) const override {
        auto it = FTimers.find(ID);
        return it != FTimers.end() && it->second.Enabled;
    }
    unsigned TimerInterval(int ID) const override {
        auto it = FTimers.find(ID);
        return it == FTimers.end() ? 0 : it->second.Interval;
    }
    // The queue is drained first, and the empty check runs again each time, so messages the
    // receiver posts while draining are delivered in the same call. After that, each enabled timer
    // that is due fires at most once. Its next Due counts from Now, not from the old Due, so
    // periods that were missed are skipped rather than made up. Without a receiver, messages and
    // timer firings are dropped.
    void ProcessPendingMessages() override {
        while (!FQueue.empty()) {
            TSearchMessage m = std::move(FQueue.front());
            FQueue.pop_front();
            if (FReceiver) FReceiver->ReceiveSearchMessage(std::move(m));
        }
        for (auto& [id, t] : FTimers)
            if (t.Enabled && t.Due <= Now) {
                t.Due = Now + t.Interval;
                if (FReceiver) FReceiver->ReceiveTimer(id);
            }
    }
    // The clock moves only when the queue is empty. It jumps to the earliest due enabled timer, or
    // to Now + MaxWaitMs if that comes sooner. std::max keeps an overdue timer from moving the
    // clock back. For example, with Now at 1000000, a wait of 100 and a timer due at 1000040, Now
    // becomes 1000040 and that timer fires.
    void WaitAndProcess(unsigned MaxWaitMs) override {
        if (FQueue.empty()) {
            std::uint64_t next = Now + MaxWaitMs;
            for (auto& [id, t] : FTimers)
                if (t.Enabled && t.Due < next) next = t.Due;
            Now = std::max(Now, next);
        }
        ProcessPendingMessages();
    }
    bool IsMainThread() const override { return true; }

    // Runs the loop for Ms milliseconds of the manual clock.
    void RunFor(std::uint64_t Ms) {
        const std::uint64_t end = Now + Ms;
        while (Now < end)
            WaitAndProcess(static_cast<unsigned>(std::min<std::uint64_t>(end - Now, 1000)));
    }

    std::uint64_t Now = 1000000;

private:
    struct TTimer {
        bool Enabled = false;
        unsigned Interval = 0;
        std::uint64_t Due = 0;
    };
    std::deque<TSearchMessage> FQueue;
    std::map<int, TTimer> FTimers;
    ISearchMessageReceiver* FReceiver = nullptr;
};

} // namespace kw::test
