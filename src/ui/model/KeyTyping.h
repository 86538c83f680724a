// Typing into another program's window: the keys that walk the registry editor's tree to a key, and
// the worker that plays them one command at a time.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace kw::ui {

enum TKeyStepKind : unsigned char {
    ksKey,   // a key press; Value is the virtual-key code
    ksChar,  // a typed character; Value is the UTF-16 code unit
    ksPause, // Value milliseconds for the other program to catch up
};

struct TKeyStep {
    TKeyStepKind Kind = ksKey;
    int Value = 0;
    friend bool operator==(const TKeyStep&, const TKeyStep&) = default;
};

// The editor's tree selects a key by type-ahead: collapse to the root, open "Computer", then type
// each key name and open it with Right. TreePath is the key below "Computer\", without a trailing
// backslash ("HKEY_CURRENT_USER\Software"), so its last key is selected, not opened.
std::vector<TKeyStep> RegEditKeySteps(std::u16string_view TreePath);

// Runs one job at a time on a thread of its own. A newer job cancels the running one and waits
// for it to end before it starts, so two quick commands never interleave their keys; the
// destructor cancels and joins, so no job outlives the window that started it. Start, Cancel and
// the destructor belong to one thread (the window's).
class TOneJobWorker {
public:
    // What a running job asks: whether to stop, and a pause that a cancel cuts short.
    class TToken {
    public:
        bool Cancelled() const;
        // Waits Ms milliseconds; false, at once, when the job is cancelled.
        bool Pause(int Ms) const;

    private:
        friend class TOneJobWorker;
        explicit TToken(TOneJobWorker& Worker) : FWorker(Worker) {}
        TOneJobWorker& FWorker;
    };
    using TJob = std::function<void(const TToken&)>;

    TOneJobWorker() = default;
    ~TOneJobWorker();
    TOneJobWorker(const TOneJobWorker&) = delete;
    TOneJobWorker& operator=(const TOneJobWorker&) = delete;

    void Start(TJob Job);
    // Cancels the running job, if any, and waits for it to end.
    void Cancel();

private:
    mutable std::mutex FLock;
    mutable std::condition_variable FWake;
    bool FCancelled = false;
    std::thread FThread;
};

} // namespace kw::ui
