// The download chain: each transport in turn on a thread of its own, one deadline for all of them.
#include "platform/win32/Download.h"

#include "core/CaseFolding.h"
#include "core/TextCompare.h"
#include "platform/win32/Win32Search.h"
#include "services/Url.h"

#include <windows.h>

#include <shellapi.h>
#include <urlmon.h>
#include <wininet.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace kw {

namespace {

using TClock = std::chrono::steady_clock;

constexpr std::size_t MaxTextBytes = 1u << 20;
constexpr std::uint64_t MaxFileBytes = std::uint64_t(1) << 32;
// Fresh from the server every time: no cache read or write, no dialogs, no cookies.
constexpr DWORD FreshFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                             INTERNET_FLAG_PRAGMA_NOCACHE | INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_COOKIES;

enum TStepResult : unsigned char { srOk, srFailed, srHttpError, srEmpty, srTargetError };

// What the chain's thread and the waiting caller share. WinINet handles are tracked so that a
// caller who stops waiting can close them, which ends a blocked request at once.
class TChain {
public:
    explicit TChain(TClock::time_point Deadline) : FDeadline(Deadline) {}

    bool Over() const { return FCancelled.load() || TClock::now() >= FDeadline; }
    DWORD RemainingMs() const {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(FDeadline - TClock::now()).count();
        return left < 1 ? 1 : static_cast<DWORD>(left);
    }
    TClock::time_point Deadline() const { return FDeadline; }

    HINTERNET Track(HINTERNET H) {
        if (!H) return nullptr;
        std::lock_guard lock(FMutex);
        if (FCancelled) {
            ::InternetCloseHandle(H);
            return nullptr;
        }
        FHandles.push_back(H);
        return H;
    }
    // Closes H unless Cancel has closed it already.
    void Release(HINTERNET H) {
        if (!H) return;
        std::lock_guard lock(FMutex);
        for (auto it = FHandles.begin(); it != FHandles.end(); ++it)
            if (*it == H) {
                FHandles.erase(it);
                ::InternetCloseHandle(H);
                return;
            }
    }
    void Cancel() {
        std::lock_guard lock(FMutex);
        FCancelled = true;
        for (HINTERNET h : FHandles)
            ::InternetCloseHandle(h);
        FHandles.clear();
    }

    void Finish(TDownloadResult R) {
        std::lock_guard lock(FMutex);
        FResult = std::move(R);
        FDone = true;
        FDoneCv.notify_all();
    }
    // True when the chain finished before the deadline and before Stop.
    bool WaitDone(std::stop_token Stop) {
        std::unique_lock lock(FMutex);
        return FDoneCv.wait_until(lock, Stop, FDeadline, [this] { return FDone; });
    }
    TDownloadResult TakeResult() {
        std::lock_guard lock(FMutex);
        return std::move(FResult);
    }

    // The outcome of the steps so far, for the result of a chain that gets no answer.
    unsigned LastStatus = 0;
    bool SawHttpError = false;
    bool SawEmpty = false;

private:
    const TClock::time_point FDeadline;
    std::atomic<bool> FCancelled{false};
    std::mutex FMutex;
    std::condition_variable_any FDoneCv;
    std::vector<HINTERNET> FHandles;
    bool FDone = false;
    TDownloadResult FResult;
};

class TInternetHandle {
public:
    TInternetHandle(TChain& C, HINTERNET H) : FChain(C), FHandle(C.Track(H)) {}
    ~TInternetHandle() { FChain.Release(FHandle); }
    TInternetHandle(const TInternetHandle&) = delete;
    TInternetHandle& operator=(const TInternetHandle&) = delete;
    operator HINTERNET() const { return FHandle; }
    explicit operator bool() const { return FHandle != nullptr; }

private:
    TChain& FChain;
    HINTERNET FHandle;
};

struct THandleCloser {
    void operator()(HANDLE H) const {
        if (H && H != INVALID_HANDLE_VALUE) ::CloseHandle(H);
    }
};
using TFileHandle = std::unique_ptr<void, THandleCloser>;

// Where a step's body goes; emptied before each step.
class ITarget {
public:
    virtual ~ITarget() = default;
    virtual bool Reset() = 0;
    virtual bool Write(const char* Data, DWORD Size) = 0;
};

class TTextTarget final : public ITarget {
public:
    bool Reset() override {
        Bytes.clear();
        return true;
    }
    bool Write(const char* Data, DWORD Size) override {
        if (Bytes.size() + Size > MaxTextBytes) return false;
        Bytes.append(Data, Size);
        return true;
    }
    std::string Bytes;
};

class TFileTarget final : public ITarget {
public:
    explicit TFileTarget(const std::wstring& Path) : FPath(Path) {}
    bool Open() {
        FFile.reset(::CreateFileW(FPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
        return FFile.get() != INVALID_HANDLE_VALUE;
    }
    void Close() { FFile.reset(); }
    bool Reset() override {
        if (!FFile || FFile.get() == INVALID_HANDLE_VALUE) return Open();
        FWritten = 0;
        return ::SetFilePointer(FFile.get(), 0, nullptr, FILE_BEGIN) == 0 && ::SetEndOfFile(FFile.get());
    }
    bool Write(const char* Data, DWORD Size) override {
        if (FWritten + Size > MaxFileBytes) return false;
        DWORD n = 0;
        if (!::WriteFile(FFile.get(), Data, Size, &n, nullptr) || n != Size) return false;
        FWritten += Size;
        return true;
    }

private:
    std::wstring FPath;
    TFileHandle FFile;
    std::uint64_t FWritten = 0;
};

std::u16string DecodeBody(const std::string& Bytes) {
    std::string_view b = Bytes;
    if (b.starts_with("\xEF\xBB\xBF")) b.remove_prefix(3);
    if (b.empty()) return {};
    const int n = static_cast<int>(b.size());
    // UTF-8 when the bytes are valid UTF-8, the system code page otherwise.
    for (UINT cp : {UINT(CP_UTF8), UINT(CP_ACP)}) {
        const DWORD flags = cp == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
        const int len = ::MultiByteToWideChar(cp, flags, b.data(), n, nullptr, 0);
        if (len <= 0) continue;
        std::wstring w(static_cast<std::size_t>(len), L'\0');
        ::MultiByteToWideChar(cp, flags, b.data(), n, w.data(), len);
        return FromWide(w);
    }
    return {};
}

void SetTimeouts(TChain& C, HINTERNET H) {
    DWORD ms = C.RemainingMs();
    for (DWORD option : {DWORD(INTERNET_OPTION_CONNECT_TIMEOUT), DWORD(INTERNET_OPTION_SEND_TIMEOUT),
                         DWORD(INTERNET_OPTION_RECEIVE_TIMEOUT), DWORD(INTERNET_OPTION_DATA_SEND_TIMEOUT),
                         DWORD(INTERNET_OPTION_DATA_RECEIVE_TIMEOUT)})
        ::InternetSetOptionW(H, option, &ms, sizeof ms);
}

// The answer of a sent request: a 2xx status, an address after redirects that may still be
// fetched, then the body.
TStepResult ReadAnswer(TChain& C, HINTERNET Request, ITarget& Target) {
    DWORD status = 0, len = sizeof status;
    if (!::HttpQueryInfoW(Request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &len, nullptr))
        return srFailed;
    C.LastStatus = status;
    if (status < 200 || status > 299) {
        C.SawHttpError = true;
        return srHttpError;
    }
    std::wstring finalUrl(2048, L'\0');
    DWORD urlBytes = static_cast<DWORD>(finalUrl.size() * sizeof(wchar_t));
    if (::InternetQueryOptionW(Request, INTERNET_OPTION_URL, finalUrl.data(), &urlBytes)) {
        finalUrl.resize(::wcsnlen(finalUrl.c_str(), finalUrl.size()));
        if (!IsAllowedDownloadUrl(FromWide(finalUrl))) return srFailed;
    }
    char buf[8192];
    bool any = false;
    for (;;) {
        if (C.Over()) return srFailed;
        DWORD got = 0;
        if (!::InternetReadFile(Request, buf, sizeof buf, &got)) return srFailed;
        if (got == 0) break;
        any = true;
        if (!Target.Write(buf, got)) return srTargetError;
    }
    if (!any) C.SawEmpty = true;
    return any ? srOk : srEmpty;
}

HINTERNET OpenSession(TChain& C, const std::wstring& Agent, DWORD Access) {
    HINTERNET s = ::InternetOpenW(Agent.c_str(), Access, nullptr, nullptr, 0);
    if (s) SetTimeouts(C, s);
    return s;
}

// A GET of the path on a connection to the host, through the system's proxy settings.
TStepResult StepRequest(TChain& C, const TUrlParts& Url, const std::wstring& Agent, ITarget& Target) {
    if (C.Over() || !Target.Reset()) return srFailed;
    TInternetHandle session(C, OpenSession(C, Agent, INTERNET_OPEN_TYPE_PRECONFIG));
    if (!session) return srFailed;
    TInternetHandle connect(C, ::InternetConnectW(session, ToWide(Url.Host).c_str(), Url.Port, nullptr,
                                                  nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    if (!connect) return srFailed;
    const DWORD flags = FreshFlags | (Url.Secure ? INTERNET_FLAG_SECURE : 0);
    TInternetHandle request(C, ::HttpOpenRequestW(connect, L"GET", ToWide(Url.PathQuery).c_str(), L"HTTP/1.0",
                                                  nullptr, nullptr, flags, 0));
    if (!request) return srFailed;
    SetTimeouts(C, request);
    if (!::HttpSendRequestW(request, nullptr, 0, nullptr, 0)) return srFailed;
    return ReadAnswer(C, request, Target);
}

// WinINet's whole-address request, with fewer options when the fresh-copy request will not open.
TStepResult StepOpenUrl(TChain& C, const std::wstring& Url, const std::wstring& Agent, DWORD Access,
                        ITarget& Target) {
    if (C.Over()) return srFailed;
    TInternetHandle session(C, OpenSession(C, Agent, Access));
    if (!session) return srFailed;
    for (DWORD flags : {FreshFlags, DWORD(INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_COOKIES)}) {
        if (C.Over() || !Target.Reset()) return srFailed;
        TInternetHandle request(C, ::InternetOpenUrlW(session, Url.c_str(), nullptr, 0, flags, 0));
        if (request) return ReadAnswer(C, request, Target);
    }
    return srFailed;
}

// The URL moniker's callback: it ends the download at the deadline, refuses redirects to
// addresses that may not be fetched and notes the status of the answer.
class TBindCallback final : public IBindStatusCallback, public IHttpNegotiate {
public:
    explicit TBindCallback(TChain& C) : FChain(C) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Iid, void** Out) override {
        if (!Out) return E_POINTER;
        if (IsEqualIID(Iid, IID_IUnknown) || IsEqualIID(Iid, IID_IBindStatusCallback))
            *Out = static_cast<IBindStatusCallback*>(this);
        else if (IsEqualIID(Iid, IID_IHttpNegotiate))
            *Out = static_cast<IHttpNegotiate*>(this);
        else {
            *Out = nullptr;
            return E_NOINTERFACE;
        }
        return S_OK;
    }
    // Lives on the stack of the step, which outlasts the synchronous download.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD, IBinding*) override { return Check(); }
    HRESULT STDMETHODCALLTYPE GetPriority(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnLowResource(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnProgress(ULONG, ULONG, ULONG Status, LPCWSTR Text) override {
        if (Status == BINDSTATUS_REDIRECTING && (!Text || !IsAllowedDownloadUrl(FromWide(Text)))) {
            FRefused = true;
            return E_ABORT;
        }
        return Check();
    }
    HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD* Flags, BINDINFO*) override {
        if (Flags)
            *Flags |= BINDF_GETNEWESTVERSION | BINDF_NOWRITECACHE | BINDF_PRAGMA_NO_CACHE | BINDF_NO_UI;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*) override {
        return Check();
    }
    HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID, IUnknown*) override { return S_OK; }

    HRESULT STDMETHODCALLTYPE BeginningTransaction(LPCWSTR, LPCWSTR, DWORD, LPWSTR* Extra) override {
        if (Extra) *Extra = nullptr;
        return Check();
    }
    HRESULT STDMETHODCALLTYPE OnResponse(DWORD Code, LPCWSTR, LPCWSTR, LPWSTR* Extra) override {
        if (Extra) *Extra = nullptr;
        FStatus = Code;
        return Code >= 200 && Code <= 299 ? Check() : E_ABORT;
    }

    DWORD FStatus = 0;
    bool FRefused = false;

private:
    HRESULT Check() const { return FChain.Over() ? E_ABORT : S_OK; }
    TChain& FChain;
};

std::uint64_t FileSizeOf(const std::wstring& Path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(Path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (std::uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

class TComApartment {
public:
    TComApartment() : FInit(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~TComApartment() {
        if (FInit) ::CoUninitialize();
    }
    TComApartment(const TComApartment&) = delete;
    TComApartment& operator=(const TComApartment&) = delete;

private:
    bool FInit;
};

// The system's URL-to-file download into Path (created anew by it).
TStepResult StepMoniker(TChain& C, const std::wstring& Url, const std::wstring& Path) {
    if (C.Over()) return srFailed;
    TComApartment com;
    TBindCallback callback(C);
    const HRESULT hr = ::URLDownloadToFileW(nullptr, Url.c_str(), Path.c_str(), 0, &callback);
    if (callback.FStatus != 0) C.LastStatus = callback.FStatus;
    if (callback.FStatus != 0 && (callback.FStatus < 200 || callback.FStatus > 299)) {
        C.SawHttpError = true;
        return srHttpError;
    }
    // Without a 2xx status seen the body may be anything (a proxy's page, a cached copy).
    if (FAILED(hr) || callback.FRefused || callback.FStatus == 0 || C.Over()) return srFailed;
    if (FileSizeOf(Path) == 0) {
        C.SawEmpty = true;
        return srEmpty;
    }
    return srOk;
}

TDownloadResult Failure(const TChain& C, bool Stopped) {
    TDownloadResult r;
    r.HttpStatus = C.LastStatus;
    r.Status = Stopped ? dsStopped : C.SawHttpError ? dsHttpError : C.SawEmpty ? dsEmpty : dsFailed;
    return r;
}

// A new empty file in Folder (ending in "\") with a name no other program chose. Its attributes
// stay normal: a download's part file becomes the target by a rename.
std::wstring CreateUniqueFile(const std::wstring& Folder, const std::wstring& Prefix) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring path = Folder + Prefix + std::to_wstring(::GetCurrentProcessId()) + L"_" +
                                  std::to_wstring(::GetTickCount64()) + L"_" + std::to_wstring(attempt) +
                                  L".tmp";
        HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                 nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            ::CloseHandle(h);
            return path;
        }
        if (::GetLastError() != ERROR_FILE_EXISTS && ::GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    return {};
}

bool IsDrivePath(std::u16string_view P) {
    return P.size() >= 4 && ((P[0] | 0x20) >= u'a' && (P[0] | 0x20) <= u'z') && P[1] == u':' && P[2] == u'\\';
}

TDownloadResult RunTextChain(TChain& C, const std::u16string& Url, const std::wstring& Agent) {
    const TUrlParts parts = SplitUrl(Url);
    const std::wstring url = ToWide(TrimBlanks(Url));
    TTextTarget text;
    auto accept = [&](TStepResult R) {
        if (R != srOk) return false;
        if (!TrimBlanks(DecodeBody(text.Bytes)).empty()) return true;
        C.SawEmpty = true;
        return false;
    };
    if (accept(StepRequest(C, parts, Agent, text)) ||
        accept(StepOpenUrl(C, url, Agent, INTERNET_OPEN_TYPE_PRECONFIG, text)) ||
        accept(StepOpenUrl(C, url, Agent, INTERNET_OPEN_TYPE_DIRECT, text)))
        return {dsOk, DecodeBody(text.Bytes), C.LastStatus};

    // Last, the URL moniker into a file made for the purpose in the temporary folder.
    if (C.Over()) return Failure(C, false);
    wchar_t tmp[MAX_PATH + 1];
    const DWORD tl = ::GetTempPathW(MAX_PATH, tmp);
    if (tl == 0 || tl > MAX_PATH) return Failure(C, false);
    const std::wstring file = CreateUniqueFile(std::wstring(tmp, tl), L"kw_candelete_download_");
    if (file.empty()) return Failure(C, false);
    TDownloadResult r = Failure(C, false);
    if (StepMoniker(C, url, file) == srOk) {
        std::string bytes;
        if (HANDLE h = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                     nullptr);
            h != INVALID_HANDLE_VALUE) {
            TFileHandle f(h);
            char buf[8192];
            DWORD got = 0;
            while (bytes.size() <= MaxTextBytes && ::ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0)
                bytes.append(buf, got);
        }
        if (bytes.size() <= MaxTextBytes && !TrimBlanks(DecodeBody(bytes)).empty())
            r = {dsOk, DecodeBody(bytes), C.LastStatus};
    }
    ::DeleteFileW(file.c_str());
    return r;
}

TDownloadResult RunFileChain(TChain& C, const std::u16string& Url, const std::wstring& File,
                             const std::wstring& Agent) {
    const TUrlParts parts = SplitUrl(Url);
    const std::wstring url = ToWide(TrimBlanks(Url));
    const std::size_t slash = File.rfind(L'\\');
    const std::wstring part = CreateUniqueFile(File.substr(0, slash + 1), L"kw_download_");
    if (part.empty()) return {dsFileError, {}, 0};
    bool done = false, targetError = false;
    {
        TFileTarget target(part);
        for (int step = 0; step < 2 && !done; ++step) {
            const TStepResult r = step == 0 ? StepRequest(C, parts, Agent, target)
                                            : StepOpenUrl(C, url, Agent, INTERNET_OPEN_TYPE_DIRECT, target);
            done = r == srOk;
            targetError |= r == srTargetError;
        }
    }
    if (!done) done = StepMoniker(C, url, part) == srOk;
    if (done && FileSizeOf(part) > 0 &&
        ::MoveFileExW(part.c_str(), File.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED))
        return {dsOk, {}, C.LastStatus};
    ::DeleteFileW(part.c_str());
    if (done || targetError) return {dsFileError, {}, C.LastStatus};
    return Failure(C, false);
}

// Runs Chain on a thread of its own and waits for it until the deadline or Stop. A chain that has
// not finished by then is cancelled: its open requests are closed, which ends them at once.
template <class TRun> TDownloadResult RunBounded(unsigned DeadlineMs, std::stop_token Stop, TRun Run) {
    TChain chain(TClock::now() + std::chrono::milliseconds(DeadlineMs));
    std::thread worker([&chain, &Run] {
        TDownloadResult r;
        try {
            r = Run(chain);
        } catch (...) {
            r = Failure(chain, false);
        }
        chain.Finish(std::move(r));
    });
    const bool finished = chain.WaitDone(Stop);
    if (!finished) chain.Cancel();
    worker.join();
    TDownloadResult r = chain.TakeResult();
    if (!finished && r.Status != dsOk) {
        r.Status = Stop.stop_requested() ? dsStopped : dsTimedOut;
        r.Text.clear();
    }
    return r;
}

} // namespace

TDownloadResult DownloadText(std::u16string_view Url, std::u16string_view Agent, unsigned DeadlineMs,
                             std::stop_token Stop) {
    if (!IsAllowedDownloadUrl(Url)) return {dsRefusedUrl, {}, 0};
    const std::u16string url(Url);
    const std::wstring agent = ToWide(Agent);
    return RunBounded(DeadlineMs, Stop, [&](TChain& C) { return RunTextChain(C, url, agent); });
}

TDownloadResult DownloadToFile(std::u16string_view Url, std::u16string_view File, std::u16string_view Agent,
                               unsigned DeadlineMs, std::stop_token Stop) {
    if (!IsAllowedDownloadUrl(Url)) return {dsRefusedUrl, {}, 0};
    if (!IsDrivePath(File) || File.back() == u'\\') return {dsFileError, {}, 0};
    const std::u16string url(Url);
    const std::wstring file = ToWide(File), agent = ToWide(Agent);
    return RunBounded(DeadlineMs, Stop, [&](TChain& C) { return RunFileChain(C, url, file, agent); });
}

void OpenInBrowser(std::u16string_view Url) {
    const std::u16string url(TrimBlanks(Url));
    if (!SplitUrl(url).Valid) return;
    ::ShellExecuteW(nullptr, L"open", ToWide(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

} // namespace kw
