// The registry editor's key walk as data, and the worker that plays one walk at a time: a second
// "Open key" cancels the first before its own keys start, and the worker's end cancels and joins.
#include "ui/model/KeyTyping.h"

#include "ui/model/Keyboard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace kw::ui {
namespace {

// The steps after the fixed start (30 x Left, pause, Right, pause) as a short text: "c" a typed
// character, ">" Right, "." a pause.
std::string Walk(std::u16string_view TreePath) {
    const std::vector<TKeyStep> steps = RegEditKeySteps(TreePath);
    std::string out;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (i < 33) {
            const TKeyStep want = i < 30    ? TKeyStep{ksKey, vkLeft}
                                  : i == 31 ? TKeyStep{ksKey, vkRight}
                                            : TKeyStep{ksPause, 500};
            EXPECT_EQ(steps[i], want) << "step " << i;
            continue;
        }
        const TKeyStep& s = steps[i];
        if (s.Kind == ksChar) out += static_cast<char>(s.Value);
        if (s.Kind == ksKey) out += s.Value == vkRight ? ">" : "?";
        if (s.Kind == ksPause) out += s.Value == 500 ? "." : "?";
    }
    return out;
}

TEST(KeyTyping, RegEditWalkOpensEachKeyButTheLast) {
    EXPECT_EQ(Walk(u""), "");
    EXPECT_EQ(Walk(u"HKEY_USERS"), "HKEY_USERS");
    EXPECT_EQ(Walk(u"HKEY_CURRENT_USER\\Software\\Kw"), "HKEY_CURRENT_USER>.Software>.Kw");
    // A path beyond any real key is cut rather than typed for minutes.
    const std::u16string longPath(5000, u'a');
    EXPECT_EQ(RegEditKeySteps(longPath).size(), 33u + 1024u);
}

// Every event of the jobs in the order they happened.
struct TJournal {
    std::mutex Lock;
    std::vector<std::string> Events;
    void Add(std::string E) {
        std::lock_guard<std::mutex> l(Lock);
        Events.push_back(std::move(E));
    }
    std::vector<std::string> Get() {
        std::lock_guard<std::mutex> l(Lock);
        return Events;
    }
};

// A walk: a key, a long pause, a key. Cancelled in its pause it types nothing more.
TOneJobWorker::TJob Job(TJournal& J, std::string Name, std::atomic<bool>* Started = nullptr) {
    return [&J, Name, Started](const TOneJobWorker::TToken& T) {
        J.Add(Name + " key 1");
        if (Started) *Started = true;
        if (!T.Pause(60000)) {
            J.Add(Name + " cancelled");
            return;
        }
        J.Add(Name + " key 2");
    };
}

TEST(KeyTyping, ANewerCommandCancelsTheOlderBeforeItsOwnKeys) {
    TJournal j;
    const auto start = std::chrono::steady_clock::now();
    {
        TOneJobWorker w;
        std::atomic<bool> firstStarted{false};
        w.Start(Job(j, "first", &firstStarted));
        while (!firstStarted)
            std::this_thread::yield();
        w.Start(Job(j, "second"));
        // The worker's end cancels the second walk in its pause, and waits for it.
    }
    EXPECT_EQ(j.Get(), (std::vector<std::string>{"first key 1", "first cancelled", "second key 1",
                                                 "second cancelled"}));
    // Bounds a hang only: both walks would pause for a minute each if nothing cut them short.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

// Waits for Flag, bounding a hang (the jobs below take microseconds).
bool WaitFor(const std::atomic<int>& Flag) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Flag == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return Flag != 0;
}

TEST(KeyTyping, EachJobStartsAfreshRunsToItsEndAndKeepsItsFailure) {
    TOneJobWorker w;
    std::atomic<int> state{0}; // 1: not cancelled, 2: cancelled
    w.Start([](const TOneJobWorker::TToken&) { throw std::runtime_error("editor window gone"); });
    w.Start([&state](const TOneJobWorker::TToken& T) { state = T.Cancelled() ? 2 : 1; });
    ASSERT_TRUE(WaitFor(state));
    EXPECT_EQ(state, 1) << "a new job does not inherit the cancel of the one before";
    std::atomic<int> paused{0}; // 1: the pause ran its course
    w.Start([&paused](const TOneJobWorker::TToken& T) { paused = T.Pause(5) ? 1 : 2; });
    ASSERT_TRUE(WaitFor(paused));
    EXPECT_EQ(paused, 1);
}

} // namespace
} // namespace kw::ui
