// Win32 folder listing, event loop, default paths and worker factory.
#include "platform/win32/Win32Search.h"

#include "core/CaseFolding.h"
#include "core/TextCompare.h"
#include "platform/win32/PropertyStore.h"
#include "platform/win32/RegistryWin32.h"
#include "walkers/RegistryAccess.h"
#include "walkers/RegistryResults.h"
#include "walkers/RegistryWalker.h"

#include <windows.h>

#include <algorithm>

namespace kw {

// ---- Folder listing -------------------------------------------------------------------------------

namespace {

// Closes the find handle when the scope ends, also when Visit stops a listing early; copying is
// deleted so the handle is closed once.
class TFindHandle {
public:
    explicit TFindHandle(HANDLE h) : FHandle(h) {}
    ~TFindHandle() {
        if (Valid()) ::FindClose(FHandle);
    }
    TFindHandle(const TFindHandle&) = delete;
    TFindHandle& operator=(const TFindHandle&) = delete;
    bool Valid() const { return FHandle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return FHandle; }

private:
    HANDLE FHandle;
};

// When the system rejects the large-fetch flag with ERROR_INVALID_PARAMETER, the same search is
// repeated without it; a failed search returns INVALID_HANDLE_VALUE.
HANDLE FindFirst(const std::wstring& Pattern, WIN32_FIND_DATAW& Data) {
    HANDLE h = ::FindFirstFileExW(Pattern.c_str(), FindExInfoBasic, &Data, FindExSearchNameMatch, nullptr,
                                  FIND_FIRST_EX_LARGE_FETCH);
    if (h == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_INVALID_PARAMETER)
        h = ::FindFirstFileExW(Pattern.c_str(), FindExInfoBasic, &Data, FindExSearchNameMatch, nullptr, 0);
    return h;
}

} // namespace

// Paths of MAX_PATH - 12 units or more that are not already prefixed get the extended form:
// "\\server\share\x" becomes "\\?\UNC\server\share\x" and "C:\x" becomes "\\?\C:\x". Callers pass
// the final text, and ListFolder passes its "\*" pattern.
std::u16string LongPathForm(std::u16string_view Path) {
    if (Path.size() < MAX_PATH - 12 || Path.rfind(u"\\\\?\\", 0) == 0) return std::u16string(Path);
    if (Path.rfind(u"\\\\", 0) == 0) return u"\\\\?\\UNC\\" + std::u16string(Path.substr(2));
    return u"\\\\?\\" + std::u16string(Path);
}

// Returns false only when the first find fails, as for a missing or unreadable folder; a walk cut
// short by Visit still returns true. Whatever the system lists reaches Visit, "." and ".."
// included. One TDirEntry is reused for every entry, so Visit must copy anything it keeps.
bool TWin32DirectoryLister::ListFolder(std::u16string_view Folder,
                                       const std::function<bool(const TDirEntry&)>& Visit) {
    std::u16string pattern(Folder);
    if (pattern.empty() || pattern.back() != u'\\') pattern += u'\\';
    pattern += u'*';
    WIN32_FIND_DATAW fd;
    TFindHandle h(FindFirst(ToWide(LongPathForm(pattern)), fd));
    if (!h.Valid()) return false;
    TDirEntry e;
    do {
        e.Name.assign(reinterpret_cast<const char16_t*>(fd.cFileName));
        e.Attributes = fd.dwFileAttributes;
        // The size comes as two 32-bit halves: high 1 and low 5 give 4294967301 bytes.
        e.Size = (static_cast<std::uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
        if (!Visit(e)) break;
    } while (::FindNextFileW(h.Get(), &fd));
    return true;
}

// Looks up Path itself, not its contents, and gives 0 both for an empty file and for a path that
// is not found.
std::uint64_t TWin32DirectoryLister::FileSize(std::u16string_view Path) {
    WIN32_FIND_DATAW fd;
    TFindHandle h(FindFirst(ToWide(LongPathForm(Path)), fd));
    if (!h.Valid()) return 0;
    return (static_cast<std::uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
}

// ---- Event loop -----------------------------------------------------------------------------------

namespace {
// One window message carries every search message: its WPARAM is a heap copy of the message that
// the receiver takes over.
constexpr UINT WM_KW_SEARCH_MESSAGE = WM_APP;
constexpr UINT WM_KW_STOP_REQUEST = WM_APP + 0x20;
constexpr const wchar_t* kLoopClass = L"KwensaSearchLoop";
} // namespace

struct TWin32EventLoop::TImpl {
    HWND Wnd = nullptr;
    DWORD MainThread = 0;
    TWin32EventLoop* Owner = nullptr;

    // self is null before the constructor stores it and after the destructor clears it. Messages
    // arriving then are dropped, but the unique_ptr still frees a search message's heap copy.
    static LRESULT CALLBACK WndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
        auto* self = reinterpret_cast<TImpl*>(::GetWindowLongPtrW(Wnd, GWLP_USERDATA));
        if (Msg == WM_KW_SEARCH_MESSAGE) {
            std::unique_ptr<TSearchMessage> m(reinterpret_cast<TSearchMessage*>(WParam));
            if (m && self && self->Owner->FReceiver) self->Owner->FReceiver->ReceiveSearchMessage(std::move(*m));
            return 0;
        }
        if (Msg == WM_TIMER) {
            if (self && self->Owner->FReceiver)
                self->Owner->FReceiver->ReceiveTimer(static_cast<int>(WParam));
            return 0;
        }
        if (Msg == WM_KW_STOP_REQUEST) {
            if (self && self->Owner->OnStopRequest) self->Owner->OnStopRequest();
            return 0;
        }
        return ::DefWindowProcW(Wnd, Msg, WParam, LParam);
    }
};

// Create on the main thread: its id is what IsMainThread compares with, and the window's messages
// go to the thread that created it. If creation fails, Wnd stays null, and posting, timers and
// stop requests then do nothing.
TWin32EventLoop::TWin32EventLoop() : FImpl(std::make_unique<TImpl>()) {
    FImpl->MainThread = ::GetCurrentThreadId();
    FImpl->Owner = this;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &TImpl::WndProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = kLoopClass;
    ::RegisterClassExW(&wc); // a second loop finds the class registered already
    FImpl->Wnd =
        ::CreateWindowExW(0, kLoopClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    if (FImpl->Wnd) ::SetWindowLongPtrW(FImpl->Wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(FImpl.get()));
}

// Queued search messages hold heap copies that nothing else would free, so they are drained and
// deleted here. Userdata is cleared before DestroyWindow so that nothing dispatched meanwhile
// reaches this loop.
TWin32EventLoop::~TWin32EventLoop() {
    if (FImpl->Wnd) {
        for (auto& [id, t] : FTimers)
            if (t.first) ::KillTimer(FImpl->Wnd, static_cast<UINT_PTR>(id));
        // Texts still queued for the window are released with it.
        MSG msg;
        while (::PeekMessageW(&msg, FImpl->Wnd, WM_KW_SEARCH_MESSAGE, WM_KW_SEARCH_MESSAGE, PM_REMOVE))
            delete reinterpret_cast<TSearchMessage*>(msg.wParam);
        ::SetWindowLongPtrW(FImpl->Wnd, GWLP_USERDATA, 0);
        ::DestroyWindow(FImpl->Wnd);
    }
}

// On success, ownership of the heap copy passes through WPARAM to WndProc or to the destructor's
// drain, and release() keeps it from being freed here.
bool TWin32EventLoop::PostSearchMessage(TSearchMessage Message) {
    if (!FImpl->Wnd) return false;
    auto copy = std::make_unique<TSearchMessage>(std::move(Message));
    if (!::PostMessageW(FImpl->Wnd, WM_KW_SEARCH_MESSAGE, reinterpret_cast<WPARAM>(copy.get()), 0))
        return false; // the copy is released here; the message is lost
    copy.release();
    return true;
}

std::uint64_t TWin32EventLoop::TickCount() const {
    return ::GetTickCount64();
}

void TWin32EventLoop::Sleep(unsigned Milliseconds) {
    ::Sleep(Milliseconds);
}

// Setting an id again replaces its Win32 timer with the new interval. The record is kept even
// without a window, so TimerEnabled reports what was asked for.
void TWin32EventLoop::SetTimer(int TimerID, unsigned IntervalMs) {
    if (FImpl->Wnd) ::SetTimer(FImpl->Wnd, static_cast<UINT_PTR>(TimerID), IntervalMs, nullptr);
    FTimers[TimerID] = {true, IntervalMs};
}

// An id that was never set gets a disabled record with interval 0; a known id keeps its interval
// after the kill.
void TWin32EventLoop::KillTimer(int TimerID) {
    if (FImpl->Wnd) ::KillTimer(FImpl->Wnd, static_cast<UINT_PTR>(TimerID));
    auto& t = FTimers[TimerID];
    t.first = false;
}

bool TWin32EventLoop::TimerEnabled(int TimerID) const {
    auto it = FTimers.find(TimerID);
    return it != FTimers.end() && it->second.first;
}

unsigned TWin32EventLoop::TimerInterval(int TimerID) const {
    auto it = FTimers.find(TimerID);
    return it == FTimers.end() ? 0 : it->second.second;
}

// A null window filter dispatches every message queued for this thread, including a main window's
// messages.
void TWin32EventLoop::ProcessPendingMessages() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// Waits for input or for MaxWaitMs. MWMO_INPUTAVAILABLE also ends the wait for input that is
// already queued but was seen by an earlier peek.
void TWin32EventLoop::WaitAndProcess(unsigned MaxWaitMs) {
    ::MsgWaitForMultipleObjectsEx(0, nullptr, MaxWaitMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    ProcessPendingMessages();
}

bool TWin32EventLoop::IsMainThread() const {
    return ::GetCurrentThreadId() == FImpl->MainThread;
}

// Callable from any thread; OnStopRequest then runs on the loop's thread the next time its
// messages are processed.
void TWin32EventLoop::PostStopRequest() {
    if (FImpl->Wnd) ::PostMessageW(FImpl->Wnd, WM_KW_STOP_REQUEST, 0, 0);
}

// ---- Default paths --------------------------------------------------------------------------------

namespace {

// buf receives NUL-ended roots such as "c:\", with an extra NUL at the end. A result of 0 means
// failure, and a result not below the buffer size is the size needed; both give no roots rather
// than a cut-off list.
TStringList FixedDriveRoots() {
    TStringList roots;
    wchar_t buf[512];
    const DWORD n = ::GetLogicalDriveStringsW(static_cast<DWORD>(std::size(buf) - 1), buf);
    if (n == 0 || n >= std::size(buf)) return roots;
    for (const wchar_t* p = buf; *p; p += wcslen(p) + 1) {
        wchar_t letter = p[0];
        // "c:\" is reported as "C:\". Roots that do not start with a letter, and drives that are
        // not fixed, such as removable or network drives, are skipped.
        if (letter >= L'a' && letter <= L'z') letter = static_cast<wchar_t>(letter - L'a' + L'A');
        if (letter < L'A' || letter > L'Z' || ::GetDriveTypeW(p) != DRIVE_FIXED) continue;
        roots.push_back(std::u16string(1, static_cast<char16_t>(letter)) + u":\\");
    }
    return roots;
}

bool FolderExists(const std::u16string& Path) {
    const DWORD a = ::GetFileAttributesW(ToWide(Path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

TStringList DefaultStartPaths() {
    TStringList paths = FixedDriveRoots();
    for (const char16_t* r : {u"HKEY_CLASSES_ROOT\\", u"HKEY_LOCAL_MACHINE\\", u"HKEY_CURRENT_USER\\"})
        paths.push_back(r);
    return paths;
}

// A top-level folder is excluded when its lower-cased name contains "sandbox", "quarantine" or
// "recover", or when its name starts with '$': "$Recycle.Bin" on C: gives "C:\$Recycle.Bin\".
TStringList DefaultExcludePaths() {
    TStringList folders;
    TWin32DirectoryLister lister;
    for (const auto& root : FixedDriveRoots()) {
        lister.ListFolder(root, [&](const TDirEntry& e) {
            if (!(e.Attributes & kwAttrDirectory) || e.Name == u"." || e.Name == u"..") return true;
            const std::u16string lower = LowerCase(e.Name);
            if (lower.find(u"sandbox") != lower.npos || lower.find(u"quarantine") != lower.npos ||
                lower.find(u"recover") != lower.npos || (!e.Name.empty() && e.Name[0] == u'$'))
                folders.push_back(root + e.Name + u"\\");
            KeepResponsive("DefaultExcludePaths");
            return true;
        });
        if (root == u"C:\\" && FolderExists(root + u"Boot")) folders.push_back(root + u"Boot\\");
        for (const char16_t* name : {u"ProgramData", u"PerfLogs", u"System Volume Information"})
            if (FolderExists(root + name)) folders.push_back(root + name + u"\\");
    }
    // The list is sorted and made unique before the registry class roots are appended, so those
    // four end the list in the order written.
    SortUniqueText(folders);
    for (const char16_t* r :
         {u"HKEY_LOCAL_MACHINE\\Software\\Classes\\", u"HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Classes\\",
          u"HKEY_CURRENT_USER\\Software\\Classes\\", u"HKEY_CURRENT_USER\\Software\\Wow6432Node\\Classes\\"})
        folders.push_back(r);
    return folders;
}

// ---- Planning and workers -------------------------------------------------------------------------

TStringList TWin32WorkUnitLister::ListSubfolders(std::u16string_view Path) {
    return kw::ListSubfolders(FLister, Path);
}

TStringList TWin32WorkUnitLister::ListSubkeys(std::u16string_view Path) {
    return kw::ListSubkeys(Win32Registry(), Path);
}

// Host and Lister are captured by reference, so both must outlive the factory and every worker it
// makes. File-system units get a copy of Params whose MetaDataSource makes a new property-store
// source on each call.
TWorkerFactory MakeWin32WorkerFactory(ISearchThreadHost& Host, IDirectoryLister& Lister) {
    return [&Host, &Lister](const TSearchThreadParams& Params, bool Registry) {
        std::unique_ptr<TSearchThread> t;
        if (Registry)
            t = std::make_unique<TSearchThreadReg>(Host, Win32Registry(), Params);
        else
        {
            TSearchThreadParams p = Params;
            p.MetaDataSource = [] { return std::make_unique<TPropertyStoreMetaDataSource>(); };
            t = std::make_unique<TSearchThreadFS>(Host, Lister, p);
        }
        return t;
    };
}

// Compares in trimmed lower case. Text that starts with "hkey_" is a registry path: the part
// before the first backslash names the root, an unknown root gives false, and "HKEY_CURRENT_USER"
// alone opens with an empty subkey. Any other text is tested as a folder, so "c:" becomes "c:\".
bool Win32SourceExists(std::u16string_view Path) {
    std::u16string p = TrimLower(Path);
    if (p.rfind(u"hkey_", 0) == 0) {
        const std::size_t slash = p.find(u'\\');
        const TRegRoot root = RegRootFromName(p.substr(0, slash));
        if (root == TRegRoot::rrNone) return false;
        const std::u16string sub = slash == std::u16string::npos ? std::u16string() : p.substr(slash + 1);
        return Win32Registry().OpenRead(root, sub) != nullptr;
    }
    if (!p.empty() && p.back() != u'\\') p += u'\\';
    const DWORD a = ::GetFileAttributesW(ToWide(LongPathForm(p)).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool Win32AccessibleRegistryHit(const TFoundItem& Item) {
    return IsAccessibleRegistryHit(Win32Registry(), Item);
}

void InstallWin32EnvironmentLookup() {
    SetEnvironmentLookup([](std::u16string_view Name) -> std::u16string {
        const std::wstring n = ToWide(Name);
        // The first call gives the size including the NUL, or 0 when the variable is not set. The
        // second call gives the length without the NUL: for "ab" the size is 3 and got is 2, so 2
        // units stay. A got not below size, as when the value grew between the calls, leaves the
        // result empty.
        const DWORD size = ::GetEnvironmentVariableW(n.c_str(), nullptr, 0);
        if (size == 0) return {};
        std::wstring v(size, L'\0');
        const DWORD got = ::GetEnvironmentVariableW(n.c_str(), v.data(), size);
        v.resize(got < size ? got : 0);
        return FromWide(v);
    });
}

} // namespace kw
