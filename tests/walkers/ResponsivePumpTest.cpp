// Time gates of the responsiveness pump.
#include "walkers/ResponsivePump.h"

#include <gtest/gtest.h>

#include <functional>

namespace kw {
namespace {

// The test sets the clock through Now and counts pumps and yields. OnProcess runs code inside a
// pump.
class TFakePumpHost final : public IResponsivePumpHost {
public:
    std::uint64_t TickCount() const override { return Now; }
    bool IsMainThread() override { return Main; }
    void ProcessMessages() override {
        ++Processed;
        if (OnProcess) OnProcess();
    }
    void Yield() override { ++Yields; }
    std::uint64_t Now = 10000;
    bool Main = true;
    int Processed = 0;
    int Yields = 0;
    std::function<void()> OnProcess;
};

class ResponsivePumpTest : public ::testing::Test {
protected:
    // The pump's start time is the host's clock. TearDown unregisters the host so no later test
    // sees it.
    void SetUp() override { SetResponsivePumpHost(&Host, Host.Now); }
    void TearDown() override { SetResponsivePumpHost(nullptr, 0); }
    TFakePumpHost Host;
};

// Only 500 ms after the start, KeepResponsive does nothing, while a forced pump runs at once.
TEST_F(ResponsivePumpTest, QuietDuringTheFirstSecondUnlessForced) {
    Host.Now += 500;
    KeepResponsive("test");
    EXPECT_EQ(Host.Processed, 0);
    ResponsivePump("test", true, Host.Now);
    EXPECT_EQ(Host.Processed, 2) << "messages are processed before and after the repaint";
}

// A pump at 2000 ms. At +150 ms it is too soon, so nothing happens. At +250 ms since the last pump
// it runs again.
TEST_F(ResponsivePumpTest, MainThreadPumpsAtMostEvery200ms) {
    Host.Now += 2000;
    KeepResponsive("loop");
    EXPECT_EQ(Host.Processed, 2);
    Host.Now += 150;
    KeepResponsive("loop");
    EXPECT_EQ(Host.Processed, 2);
    Host.Now += 100;
    KeepResponsive("loop");
    EXPECT_EQ(Host.Processed, 4);
}

// The nested call made from ProcessMessages does nothing even though 300 ms passed.
TEST_F(ResponsivePumpTest, ReentrantCallInsideAPumpDoesNothing) {
    Host.Now += 2000;
    Host.OnProcess = [&] {
        Host.Now += 300;
        ResponsivePump("timer handler", false, Host.Now);
    };
    ResponsivePump("outer", false, Host.Now);
    EXPECT_EQ(Host.Processed, 2);
}

// Worker threads never process messages. They yield with the same 200 ms spacing: 150 ms is too
// soon, 250 ms is enough.
TEST_F(ResponsivePumpTest, WorkerThreadOnlyYields) {
    Host.Main = false;
    Host.Now += 2000;
    ResponsivePump("worker", false, Host.Now);
    EXPECT_EQ(Host.Yields, 1);
    ResponsivePump("worker", false, Host.Now + 150);
    EXPECT_EQ(Host.Yields, 1);
    ResponsivePump("worker", false, Host.Now + 250);
    EXPECT_EQ(Host.Yields, 2);
    EXPECT_EQ(Host.Processed, 0);
}

} // namespace
} // namespace kw
