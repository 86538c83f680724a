// Time gates of the responsiveness pump.
#include "walkers/ResponsivePump.h"

#include <atomic>

namespace kw {

namespace {

struct TPumpState {
    std::atomic<IResponsivePumpHost*> Host{nullptr};
    std::atomic<std::uint64_t> StartStamp{0};
    std::atomic<std::uint64_t> LastGateCall{0};
    std::atomic<bool> GateBusy{false};
    std::atomic<std::uint64_t> MainStamp{0};
    std::atomic<std::uint64_t> WorkerStamp{0};
    std::atomic<std::uint64_t> LastMainPump{0};
    std::atomic<std::uint64_t> LastWorkerYield{0};
};

TPumpState& State() {
    static TPumpState s;
    return s;
}

// Clears a stamp on every way out of the pump.
struct TStampGuard {
    std::atomic<std::uint64_t>& Stamp;
    ~TStampGuard() { Stamp.store(0); }
};

} // namespace

// Resets every stamp so a newly installed host starts without history. A null host stores a zero
// start stamp, which the gate treats as switched off.
void SetResponsivePumpHost(IResponsivePumpHost* Host, std::uint64_t StartStamp) {
    TPumpState& s = State();
    s.Host.store(Host);
    s.StartStamp.store(Host ? StartStamp : 0);
    s.LastGateCall.store(0);
    s.GateBusy.store(false);
    s.MainStamp.store(0);
    s.WorkerStamp.store(0);
    s.LastMainPump.store(0);
    s.LastWorkerYield.store(0);
}

void KeepResponsive(const char* CallerID) {
    TPumpState& s = State();
    IResponsivePumpHost* host = s.Host.load();
    // GateBusy lets one caller through at a time. A nested or concurrent call returns at once
    // instead of waiting.
    if (!host || s.StartStamp.load() == 0 || s.GateBusy.exchange(true)) return;
    const std::uint64_t now = host->TickCount();
    const std::uint64_t last = s.LastGateCall.load();
    // A LastGateCall of 10 or less counts as never set. Otherwise 200 ms must pass: with last at
    // 5000, now 5150 skips and now 5200 pumps.
    if (last <= 10 || now - last >= 200) {
        s.LastGateCall.store(now);
        ResponsivePump(CallerID, false, now);
    }
    s.GateBusy.store(false);
}

void ResponsivePump(const char*, bool Force, std::uint64_t Now) {
    TPumpState& s = State();
    IResponsivePumpHost* host = s.Host.load();
    const std::uint64_t start = s.StartStamp.load();
    if (!host || start < 10) return;
    // Unless forced, nothing happens in the first second after the start stamp: start 3000 and Now
    // 3500 return here.
    if (!Force && Now < start + 1000) return;
    if (host->IsMainThread()) {
        const std::uint64_t stamp = s.MainStamp.load();
        if (stamp != 0 && Now - stamp < 1000) return; // a pump is already under way further up the call stack
        s.MainStamp.store(Now);
        TStampGuard guard{s.MainStamp};
        const std::uint64_t lastPump = s.LastMainPump.load();
        // With no earlier pump the interval counts as a full 200 ms, so the first pump is never
        // held back.
        const std::uint64_t interval = lastPump == 0 ? 200 : Now - lastPump;
        if (!Force && interval < 200) return;
        try {
            host->ProcessMessages();
            host->Repaint();
            host->ProcessMessages();
        } catch (...) {
            // A failing handler must not take the caller's loop down with it.
        }
        // Taken after pumping, so the next 200 ms gap counts from the end of this pump rather than
        // from Now.
        s.LastMainPump.store(host->TickCount());
        return;
    }
    const std::uint64_t stamp = s.WorkerStamp.load();
    // The guard clears WorkerStamp on every return. A non-zero stamp therefore means a yield is
    // under way elsewhere, and it blocks only while the last yield is under 1000 ms old.
    if (stamp != 0 && Now - s.LastWorkerYield.load() < 1000) return;
    s.WorkerStamp.store(Now);
    TStampGuard guard{s.WorkerStamp};
    const std::uint64_t lastYield = s.LastWorkerYield.load();
    if (!Force && lastYield != 0 && Now - lastYield <= 200) return;
    s.LastWorkerYield.store(Now);
    host->Yield();
}

} // namespace kw
