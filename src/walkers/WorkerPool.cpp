// Worker threads, joined as they end and all at the latest when the pool goes.
#include "walkers/WorkerPool.h"

#include <algorithm>
#include <system_error>

namespace kw {

// Joins each thread still in the pool, so destruction waits for every unfinished worker.
TWorkerPool::~TWorkerPool() {
    JoinAll();
}

// The worker moves into a shared_ptr so that both the thread's lambda and the catch block can
// reach it. If std::thread cannot start a thread, no entry is kept and the worker ends without
// running.
void TWorkerPool::Launch(std::unique_ptr<TSearchThread> Worker) {
    if (!Worker) return;
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<TSearchThread> shared(std::move(Worker));
    try {
        std::thread t([shared, done] {
            // The flag is set only after RunHere returns. The release store pairs with the acquire
            // loads in Reap and Running.
            shared->RunHere();
            done->store(true, std::memory_order_release);
        });
        FEntries.push_back({std::move(t), std::move(done)});
    } catch (const std::system_error&) {
        shared->EndWithoutRunning();
    }
}

std::size_t TWorkerPool::Reap() {
    auto ended = [](TEntry& e) { return e.Done->load(std::memory_order_acquire); };
    // Only threads whose flag is set are joined, so Reap does not wait on a worker that is still
    // running its search.
    for (auto& e : FEntries)
        if (ended(e) && e.Thread.joinable()) e.Thread.join();
    FEntries.erase(std::remove_if(FEntries.begin(), FEntries.end(),
                                  [](const TEntry& e) { return !e.Thread.joinable(); }),
                   FEntries.end());
    return FEntries.size();
}

// Counts unset flags without joining anything. A finished but unreaped thread is not counted here,
// though Reap would still count it until it is joined.
std::size_t TWorkerPool::Running() const {
    return static_cast<std::size_t>(std::count_if(FEntries.begin(), FEntries.end(), [](const TEntry& e) {
        return !e.Done->load(std::memory_order_acquire);
    }));
}

void TWorkerPool::JoinAll() {
    for (auto& e : FEntries)
        if (e.Thread.joinable()) e.Thread.join();
    FEntries.clear();
}

} // namespace kw
