// Real threads: workers of a stopped search end and are joined, and a pool never lets one outlive it.
#include "MemoryTree.h"

#include "walkers/FileSystemWalker.h"
#include "walkers/WorkerPool.h"

#include <gtest/gtest.h>

#include <thread>

namespace kw {
namespace {

// A host that any thread may post to, whose sleeps really sleep (briefly) so that workers overlap.
class TThreadedHost final : public ISearchThreadHost {
public:
    bool PostSearchMessage(TSearchMessage Message) override {
        std::lock_guard<std::mutex> g(FLock);
        if (Message.Kind == smThreadEnd) ++Ended;
        if (Message.Kind == smResult) ++Results;
        return true;
    }
    std::uint64_t TickCount() const override { return SteadyTickMs(); }
    void Sleep(unsigned Ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(Ms ? 1 : 0)); }
    int EndedCount() {
        std::lock_guard<std::mutex> g(FLock);
        return Ended;
    }

private:
    std::mutex FLock;
    int Ended = 0;
    int Results = 0;
};

TEST(WorkerPool, StoppedWorkersEndAndAreJoined) {
    test::TMemoryTree tree;
    for (int i = 0; i < 200; ++i)
        tree.AddFile(u"c:\\data\\f" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u"\\hit.txt");
    TThreadedHost host;
    auto context = std::make_shared<TSearchContext>(7, TSearchLimits{}, TMatchOptions{});
    TWorkerPool pool;
    for (int i = 0; i < 4; ++i) {
        TSearchThreadParams p;
        p.Context = context;
        p.Path = u"c:\\data";
        p.Target = TSearchObjects{soFile, soFolder};
        p.SearchPatterns = {u"hit"};
        pool.Launch(std::make_unique<TSearchThreadFS>(host, tree, p));
    }
    context->Stop().Request(scUser);
    pool.JoinAll();
    EXPECT_EQ(pool.Reap(), 0u);
    EXPECT_EQ(host.EndedCount(), 4) << "every worker posts its end, stopped or not";
}

} // namespace
} // namespace kw
