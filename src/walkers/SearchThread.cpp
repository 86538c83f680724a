// The worker base: construction, posting, progress and the admission test for folders and keys.
#include "walkers/SearchThread.h"

#include "core/CaseFolding.h"
#include "core/TextCompare.h"
#include "extract/ContentSearch.h"
#include "extract/ExtensionLists.h"
#include "matching/SearchEngine.h"

#include <algorithm>
#include <stdexcept>

namespace kw {

namespace {

// Appends a backslash unless one is already last; an empty string becomes a lone backslash.
std::u16string WithSlash(std::u16string s) {
    if (s.empty() || s.back() != u'\\') s += u'\\';
    return s;
}

bool IsRegistryPath(std::u16string_view s) {
    return StartsText(u"hkey_", s);
}

} // namespace

std::u16string UnitKey(std::u16string_view Path) {
    return WithSlash(TrimLower(Path));
}

// ---- TSearchThread --------------------------------------------------------------------------------

TSearchThread::TSearchThread(ISearchThreadHost& Host, const TSearchThreadParams& Params, bool RegistryWalker)
    : FHost(Host), FContext(Params.Context) {
    if (!FContext) throw std::invalid_argument("a worker needs the context of its search");
    FLogging = Params.Logging;
    FSearchDepth = Params.SearchDepth;
    FStartTime = FHost.TickCount();
    // The registry walker keeps the path without trailing backslashes, and the file walker gets
    // one appended when missing. FPath_LC always takes the lower-case, slash-ended form that
    // CanEnterPath compares against.
    if (RegistryWalker) {
        FPath = Params.Path;
        while (!FPath.empty() && FPath.back() == u'\\')
            FPath.pop_back();
    } else {
        FPath = WithSlash(Params.Path);
    }
    FPath_LC = WithSlash(LowerCase(Params.Path));
    FSearchEngine =
        std::make_unique<TSearchEngine>(Params.SearchPatterns, Params.IgnorePatterns, FContext->Match());
    std::vector<std::u16string> skip;
    // Each walker keeps only the skip paths of its own kind: hkey_ entries for the registry
    // walker, all others for the file walker.
    for (const auto& p : Params.SkipPaths)
        if (IsRegistryPath(TrimLower(p)) == RegistryWalker) skip.push_back(UnitKey(p));
    FSkipPaths = std::make_unique<TFastStringTree>(skip);
    FSearchFor = Params.Target;
    FDoneRingBuffer = std::make_unique<TFastRingBuffer>(100);
}

TSearchThread::~TSearchThread() = default;

// Stamps the search's current generation on every message, then yields the processor.
bool TSearchThread::Post(TSearchMessage Message) {
    Message.Generation = FContext->Generation();
    const bool ok = FHost.PostSearchMessage(std::move(Message));
    FHost.Sleep(0);
    return ok;
}

void TSearchThread::PostLog(std::u16string_view Text) {
    if (!FLogging) return;
    TSearchMessage m;
    m.Kind = smLog;
    m.Text.assign(Text);
    Post(std::move(m));
}

bool TSearchThread::TimeIsUp() {
    return SearchTimeIsUp(FContext->Limits(), FStartTime, FHost.TickCount());
}

void TSearchThread::PostResult(TFoundItem Item) {
    if (Terminated() || StopRequested() || TimeIsUp()) return;
    TSearchMessage m;
    m.Kind = smResult;
    m.Item = std::move(Item);
    Post(std::move(m));
}

void TSearchThread::PostProgress(bool Force) {
    Yield();
    // Returns at once when nothing was counted since the last report or a report is already in
    // progress.
    if ((FSearchKeyCount0 == 0 && FSearchDirCount0 == 0) || FIncProgLock) return;
    FIncProgLock = true;
    ++FProgIncDone;
    const std::uint64_t now = FHost.TickCount();
    // The first two calls and forced calls always report. After that a report waits 200 ms while
    // fewer than 20 calls were made, and 600 ms once more than 20; call 20 itself never waits.
    // Call 5, 150 ms after the last report, is skipped, and its counts keep adding up until
    // posted.
    if (!Force && FLastProgInc != 0 && FProgIncDone > 2) {
        const std::uint64_t e = now - FLastProgInc;
        if ((e < 200 && FProgIncDone < 20) || (e < 600 && FProgIncDone > 20)) {
            FIncProgLock = false;
            return;
        }
    }
    if (FSearchKeyCount0 > 0) {
        TSearchMessage m;
        m.Kind = smKeysDone;
        m.Count = static_cast<std::uint32_t>(FSearchKeyCount0);
        Post(std::move(m));
        FSearchKeyCount0 = 0;
    }
    if (FSearchDirCount0 > 0) {
        TSearchMessage m;
        m.Kind = smDirsDone;
        m.Count = static_cast<std::uint32_t>(FSearchDirCount0);
        Post(std::move(m));
        FSearchDirCount0 = 0;
    }
    FLastProgInc = now;
    FIncProgLock = false;
}

void TSearchThread::PostThreadEnd() {
    TSearchMessage m;
    m.Kind = smThreadEnd;
    m.Text = UnitKey(FPath);
    Post(std::move(m));
}

void TSearchThread::RecordPathCount(std::uint64_t Count) {
    FContext->PathCounts().Set(UnitKey(FPath), Count);
}

namespace {

// Against endless paths that repeat one folder name (a folder whose name repeats the three names
// before it). L is lower-case and ends with "\"; positions are 1-based as in the path rules.
bool PassesRepetitionTest(const std::u16string& L) {
    const long n = static_cast<long>(L.size());
    auto at = [&](long pos) -> char16_t { return pos >= 1 && pos <= n ? L[pos - 1] : u'\0'; };
    long i = 1;
    for (long p = n - 2; p >= 2; --p)
        if (L[p - 1] == u'\\') {
            i = p;
            break;
        }
    // i is the 1-based position of the backslash before the last component, and m is that
    // component's length.
    const long m = n - i - 1;
    if (n < 10 || i <= 6 || m <= 1) return true;
    const char16_t c = at(n - 1);
    // As a cheap first test, the last characters of the last component and of the three before it
    // (taking each as m long) must all be equal.
    if (!(at(i - 1) == c && 2 * i - n >= 1 && at(2 * i - n - 1) == c && n - 3 * (n - i) >= 1 &&
          at(n - 3 * (n - i) - 1) == c))
        return true;
    auto sub = [&](long start) {
        if (start < 1) start = 1;
        return std::u16string_view(L).substr(static_cast<std::size_t>(start - 1),
                                             static_cast<std::size_t>(m));
    };
    const auto A = sub(i + 1), B = sub(i - m), C = sub(i - 2 * m - 1), D = sub(i - 3 * m - 2);
    return !(A == B && B == C && C == D);
}

} // namespace

bool TSearchThread::CanEnterPath(std::u16string_view Path, int Depth, bool UseRing) {
    Yield();
    // Depth beyond FSearchDepth is refused silently. Only depths past MaxWalkDepth post a notice,
    // and only when FSearchDepth is above it.
    if (Terminated() || StopRequested() || Depth > FSearchDepth || TimeIsUp()) return false;
    if (Depth > MaxWalkDepth) {
        PostNotice(wnTooDeep, Path);
        return false;
    }
    const std::u16string L = WithSlash(LowerCase(Path));
    if (UseRing) {
        bool value = false;
        // The path is added before the prefix and skip tests, so a refused path is remembered too.
        // Reaching it again within the ring's last 100 additions is refused here.
        if (FDoneRingBuffer->Exists(L, value)) return false;
        FDoneRingBuffer->Add(L, true);
    }
    if (L.compare(0, FPath_LC.size(), FPath_LC) != 0 || FSkipPaths->Exists(L)) return false;
    if (Depth <= 3) return true;
    if (PassesRepetitionTest(L)) return true;
    PostNotice(wnRepeatingName, Path);
    return false;
}

void TSearchThread::PostNotice(TWalkNotice Notice, std::u16string_view Path) {
    if (Notice == wnUnreadable) {
        // Unreadable folders post only the first 20 notices. Every other kind posts once per
        // worker, tracked by one bit per enum value.
        if (FUnreadableNotices++ >= 20) return;
    } else {
        if (FNoticesSent & (1u << Notice)) return;
        FNoticesSent |= 1u << Notice;
    }
    TSearchMessage m;
    m.Kind = smNotice;
    m.Count = Notice;
    m.Text.assign(Path);
    Post(std::move(m));
}

} // namespace kw
