// The Win32 side of a search: folder listing with FindFirstFileExW, the event loop on a window
// (message-only for the console program), the default start and exclude paths, and the factory
// that starts one real thread per work unit.
#pragma once

#include "platform/win32/WideText.h"
#include "search/SearchSession.h"
#include "walkers/DirectoryLister.h"
#include "walkers/FileSystemWalker.h"
#include "walkers/SearchThread.h"
#include "walkers/ResponsivePump.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace kw {

// Stateless; one instance serves every worker thread. Paths longer than the classic limit are
// listed through their "\\?\" form.
class TWin32DirectoryLister final : public IDirectoryLister {
public:
    bool ListFolder(std::u16string_view Folder, const std::function<bool(const TDirEntry&)>& Visit) override;
    std::uint64_t FileSize(std::u16string_view Path) override;
};

// "c:\x\*" -> "\\?\c:\x\*" and "\\server\share\*" -> "\\?\UNC\server\share\*" when the path is too
// long for the plain form; shorter paths stay as they are.
std::u16string LongPathForm(std::u16string_view Path);

// Messages and timers through a window of its own: a message-only window unless the caller hands
// in the main window's handle (as an opaque pointer) later. Create on the main thread.
class TWin32EventLoop final : public ISearchEventLoop, public IResponsivePumpHost {
public:
    TWin32EventLoop();
    ~TWin32EventLoop() override;
    TWin32EventLoop(const TWin32EventLoop&) = delete;
    TWin32EventLoop& operator=(const TWin32EventLoop&) = delete;

    bool PostSearchMessage(TSearchMessage Message) override;
    std::uint64_t TickCount() const override;
    void Sleep(unsigned Milliseconds) override;
    void SetReceiver(ISearchMessageReceiver* Receiver) override { FReceiver = Receiver; }
    void SetTimer(int TimerID, unsigned IntervalMs) override;
    void KillTimer(int TimerID) override;
    bool TimerEnabled(int TimerID) const override;
    unsigned TimerInterval(int TimerID) const override;
    void ProcessPendingMessages() override;
    void WaitAndProcess(unsigned MaxWaitMs) override;
    bool IsMainThread() const override;

    // IResponsivePumpHost
    bool IsMainThread() override { return static_cast<const TWin32EventLoop*>(this)->IsMainThread(); }
    void ProcessMessages() override { ProcessPendingMessages(); }
    void Yield() override { Sleep(0); }

    // A stop request from any thread (the console's Ctrl+C handler), run on the main thread.
    void PostStopRequest();
    std::function<void()> OnStopRequest;

    struct TImpl;

private:
    std::unique_ptr<TImpl> FImpl;
    ISearchMessageReceiver* FReceiver = nullptr;
    std::map<int, std::pair<bool, unsigned>> FTimers;
};

// Fixed drives ("C:\", ...) then the three registry roots.
TStringList DefaultStartPaths();
// Folders under each fixed drive that are never worth entering, then the registry class roots.
TStringList DefaultExcludePaths();

// Whether a start path exists: a folder or share that can be reached, or a registry key that opens.
bool Win32SourceExists(std::u16string_view Path);

class TWin32WorkUnitLister final : public IWorkUnitLister {
public:
    explicit TWin32WorkUnitLister(IDirectoryLister& Lister) : FLister(Lister) {}
    TStringList ListSubfolders(std::u16string_view Path) override;
    TStringList ListSubkeys(std::u16string_view Path) override;
    bool Exists(std::u16string_view Path) override { return Win32SourceExists(Path); }

private:
    IDirectoryLister& FLister;
};

// Builds the worker of each unit (the session runs it on a thread of its pool): file-system units
// over Lister, registry units over the Windows registry.
TWorkerFactory MakeWin32WorkerFactory(ISearchThreadHost& Host, IDirectoryLister& Lister);

// The registry filter behind "Hide write protected registry search results".
bool Win32AccessibleRegistryHit(const TFoundItem& Item);


// %NAME% expansion from the process environment.
void InstallWin32EnvironmentLookup();

} // namespace kw
