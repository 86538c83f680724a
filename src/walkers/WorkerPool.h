// The threads the workers run on. Every thread is joined, never detached: a worker can then never
// outlive the lister, registry or event loop it borrows, and a program ends only after its workers.
#pragma once

#include "walkers/SearchThread.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

namespace kw {

class TWorkerPool {
public:
    TWorkerPool() = default;
    TWorkerPool(const TWorkerPool&) = delete;
    TWorkerPool& operator=(const TWorkerPool&) = delete;
    // Joins every thread; callers stop their searches first so that this does not wait long.
    ~TWorkerPool();

    // Runs the worker on a thread of its own; the thread owns it. When no thread can be made, the
    // worker's unit ends at once (its end message is posted here) so that its search can finish.
    void Launch(std::unique_ptr<TSearchThread> Worker);

    // Joins the threads whose workers have ended and gives the number still running.
    std::size_t Reap();
    std::size_t Running() const;

    void JoinAll();

private:
    struct TEntry {
        std::thread Thread;
        std::shared_ptr<std::atomic<bool>> Done;
    };
    std::vector<TEntry> FEntries;
};

} // namespace kw
