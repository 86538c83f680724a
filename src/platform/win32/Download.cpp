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

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kw {

namespace {

using TClock = std::chrono::steady_clock;

constexpr std::size_t MaxTextBytes = 1u << 20;
constexpr std::uint64_t MaxFileBytes = std::uint64_t(1) << 32;
// Redirects are followed by the chain itself, so that a server that sends the program round in a
// circle is given up on, and where each one leads is checked before it is followed.
constexpr int MaxRedirects = 5;
// After the deadline or a stop, how long the caller waits for a cancelled chain to end. Windows
// ends a request whose handle is closed at once; a transport that ignores the close (Wine's
// blocked reads, the URL moniker between callbacks) is not waited for beyond this.
constexpr auto CancelGrace = std::chrono::milliseconds(300);
// Fresh from the server every time: no cache read or write, no dialogs, no cookies.
constexpr DWORD FreshFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                             INTERNET_FLAG_PRAGMA_NOCACHE | INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_COOKIES;

enum TStepResult : unsigned char { srOk, srFailed, srHttpError, srEmpty, srTargetError, srRedirect };

// What the chain's thread and the waiting caller share; the thread keeps it alive even when the
// caller has given up on it. WinINet handles are tracked so that a caller who stops waiting can
// close them, which ends a blocked request at once where the transport allows it.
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
        {
            std::lock_guard lock(FMutex);
            if (!FCancelled) {
                FHandles.push_back(H);
                return H;
            }
        }
        ::InternetCloseHandle(H);
        return nullptr;
    }
    // Closes H unless Cancel has taken it. Handles are never closed under the lock: a close may
    // take long (WinINet reads the rest of an answer it was not asked to read), and the waiting
    // caller must not wait for it.
    void Release(HINTERNET H) {
        if (!H) return;
        {
            std::lock_guard lock(FMutex);
            const auto it = std::find(FHandles.begin(), FHandles.end(), H);
            if (it == FHandles.end()) return;
            FHandles.erase(it);
        }
        ::InternetCloseHandle(H);
    }
    // The caller's half of a cancel: from now on every step gives up, and CloseAll is to follow.
    void Cancel() {
        std::lock_guard lock(FMutex);
        FCancelled = true;
        FClosePending = true;
    }
    // Closes the open requests, newest first; runs on a thread of its own, see RunBounded.
    void CloseAll() {
        std::vector<HINTERNET> handles;
        {
            std::lock_guard lock(FMutex);
            handles.swap(FHandles);
        }
        for (auto it = handles.rbegin(); it != handles.rend(); ++it)
            ::InternetCloseHandle(*it);
        std::lock_guard lock(FMutex);
        FClosePending = false;
        FDoneCv.notify_all();
    }

    // The chain's outcome; the first one given counts. A step that knows the outcome before its
    // requests are closed gives it at once: closing may take long (WinINet reads the rest of an
    // answer it was not asked to read).
    void Finish(TDownloadResult R) {
        std::lock_guard lock(FMutex);
        if (FDone) return;
        FResult = std::move(R);
        FDone = true;
        FDoneCv.notify_all();
    }
    // The last thing the chain's thread does.
    void End() {
        std::lock_guard lock(FMutex);
        FEnded = true;
        FDoneCv.notify_all();
    }
    // True when the chain finished before the deadline and before Stop.
    bool WaitDone(std::stop_token Stop) {
        std::unique_lock lock(FMutex);
        return FDoneCv.wait_until(lock, Stop, FDeadline, [this] { return FDone; });
    }
    // True when the chain's thread, and the closing of a cancel, ended within For.
    bool WaitEndedFor(TClock::duration For) {
        std::unique_lock lock(FMutex);
        return FDoneCv.wait_for(lock, For, [this] { return FEnded && !FClosePending; });
    }
    bool Ended() {
        std::lock_guard lock(FMutex);
        return FEnded && !FClosePending;
    }
    std::optional<TDownloadResult> TakeResult() {
        std::lock_guard lock(FMutex);
        if (!FDone) return std::nullopt;
        return std::move(FResult);
    }

    // The outcome of the steps so far, for the result of a chain that gets no answer.
    unsigned LastStatus = 0;
    bool SawHttpError = false;
    bool SawEmpty = false;
    bool SawRedirectLoop = false; // the URL moniker would only go round the same circle

private:
    const TClock::time_point FDeadline;
    std::atomic<bool> FCancelled{false};
    std::mutex FMutex;
    std::condition_variable_any FDoneCv;
    std::vector<HINTERNET> FHandles;
    bool FDone = false;
    bool FEnded = false;
    bool FClosePending = false;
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

TDownloadResult Failure(const TChain& C, bool Stopped) {
    TDownloadResult r;
    r.HttpStatus = C.LastStatus;
    r.Status = Stopped ? dsStopped : C.SawHttpError ? dsHttpError : C.SawEmpty ? dsEmpty : dsFailed;
    return r;
}

// An answer too large for a text ends the chain: every transport would bring the same answer.
class TTextTarget final : public ITarget {
public:
    explicit TTextTarget(TChain& C) : FChain(C) {}
    bool Reset() override {
        Bytes.clear();
        return true;
    }
    bool Write(const char* Data, DWORD Size) override {
        if (Bytes.size() + Size > MaxTextBytes) {
            FChain.Finish(Failure(FChain, false));
            return false;
        }
        Bytes.append(Data, Size);
        return true;
    }
    std::string Bytes;

private:
    TChain& FChain;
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

// Set again before every call that may block, so that no single wait outlasts the deadline: the
// transport's time-outs count from the start of each call, not of the chain.
void SetTimeouts(TChain& C, HINTERNET H) {
    DWORD ms = C.RemainingMs();
    for (DWORD option : {DWORD(INTERNET_OPTION_CONNECT_TIMEOUT), DWORD(INTERNET_OPTION_SEND_TIMEOUT),
                         DWORD(INTERNET_OPTION_RECEIVE_TIMEOUT), DWORD(INTERNET_OPTION_DATA_SEND_TIMEOUT),
                         DWORD(INTERNET_OPTION_DATA_RECEIVE_TIMEOUT)})
        ::InternetSetOptionW(H, option, &ms, sizeof ms);
}

// The Content-Length of the answer; none when it names none or not a plain number.
std::optional<std::uint64_t> ContentLength(HINTERNET Request) {
    wchar_t text[32];
    DWORD bytes = sizeof text;
    if (!::HttpQueryInfoW(Request, HTTP_QUERY_CONTENT_LENGTH, text, &bytes, nullptr)) return std::nullopt;
    const std::u16string_view digits = TrimBlanks(FromWide(std::wstring_view(text, bytes / sizeof(wchar_t))));
    if (digits.empty() || digits.size() > 15) return std::nullopt;
    std::uint64_t n = 0;
    for (char16_t c : digits) {
        if (c < u'0' || c > u'9') return std::nullopt;
        n = n * 10 + (c - u'0');
    }
    return n;
}

bool IsRedirectStatus(DWORD Status) {
    return Status == 301 || Status == 302 || Status == 303 || Status == 307 || Status == 308;
}

// The answer of a sent request to the address Url: a redirect to an address that may be fetched
// (Next), or a 2xx status and then the body. The body is read only as far as the transport says is
// there, with the deadline checked between reads: a server that sends a byte now and then keeps
// each read short, and so cannot hold the chain past its deadline.
TStepResult ReadAnswer(TChain& C, HINTERNET Request, const std::u16string& Url, ITarget& Target,
                       std::u16string& Next) {
    DWORD status = 0, len = sizeof status;
    if (!::HttpQueryInfoW(Request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &len, nullptr))
        return srFailed;
    C.LastStatus = status;
    if (IsRedirectStatus(status)) {
        std::wstring location(2048, L'\0');
        DWORD bytes = static_cast<DWORD>(location.size() * sizeof(wchar_t));
        if (!::HttpQueryInfoW(Request, HTTP_QUERY_LOCATION, location.data(), &bytes, nullptr)) {
            C.SawHttpError = true; // a redirect that leads nowhere
            return srHttpError;
        }
        location.resize(::wcsnlen(location.c_str(), location.size()));
        Next = ResolveRedirect(Url, FromWide(location));
        return IsAllowedRedirect(Url, Next) ? srRedirect : srFailed;
    }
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
    // The body is what the length says, when the server names one: bytes beyond it are not part
    // of the answer, and an answer that ends short of it is incomplete.
    const std::optional<std::uint64_t> declared = ContentLength(Request);
    std::uint64_t received = 0;
    char buf[8192];
    for (;;) {
        if (C.Over()) return srFailed;
        if (declared && received == *declared) break;
        SetTimeouts(C, Request);
        DWORD available = 0;
        if (!::InternetQueryDataAvailable(Request, &available, 0, 0)) return srFailed;
        if (available == 0) break;
        if (C.Over()) return srFailed;
        std::uint64_t want = available < sizeof buf ? available : sizeof buf;
        if (declared && want > *declared - received) want = *declared - received;
        DWORD got = 0;
        if (!::InternetReadFile(Request, buf, static_cast<DWORD>(want), &got)) return srFailed;
        if (got == 0) break;
        received += got;
        if (!Target.Write(buf, got)) return srTargetError;
    }
    if (declared && received < *declared) return srFailed;
    if (received == 0) C.SawEmpty = true;
    return received > 0 ? srOk : srEmpty;
}

HINTERNET OpenSession(TChain& C, const std::wstring& Agent, DWORD Access) {
    HINTERNET s = ::InternetOpenW(Agent.c_str(), Access, nullptr, nullptr, 0);
    if (s) SetTimeouts(C, s);
    return s;
}

// A GET of the path on a connection to the host, through the system's proxy settings; redirects
// are followed here.
TStepResult StepRequest(TChain& C, const std::u16string& Url, const std::wstring& Agent, ITarget& Target) {
    if (C.Over()) return srFailed;
    TInternetHandle session(C, OpenSession(C, Agent, INTERNET_OPEN_TYPE_PRECONFIG));
    if (!session) return srFailed;
    std::u16string current = Url;
    for (int hop = 0; hop <= MaxRedirects; ++hop) {
        const TUrlParts url = SplitUrl(current);
        if (C.Over() || !url.Valid || !Target.Reset()) return srFailed;
        SetTimeouts(C, session);
        TInternetHandle connect(C, ::InternetConnectW(session, ToWide(url.Host).c_str(), url.Port, nullptr,
                                                      nullptr, INTERNET_SERVICE_HTTP, 0, 0));
        if (!connect) return srFailed;
        const DWORD flags =
            FreshFlags | INTERNET_FLAG_NO_AUTO_REDIRECT | (url.Secure ? INTERNET_FLAG_SECURE : 0);
        TInternetHandle request(C, ::HttpOpenRequestW(connect, L"GET", ToWide(url.PathQuery).c_str(),
                                                      L"HTTP/1.0", nullptr, nullptr, flags, 0));
        if (!request) return srFailed;
        SetTimeouts(C, request);
        if (!::HttpSendRequestW(request, nullptr, 0, nullptr, 0)) return srFailed;
        std::u16string next;
        const TStepResult r = ReadAnswer(C, request, current, Target, next);
        if (r != srRedirect) return r;
        current = std::move(next);
    }
    C.SawHttpError = C.SawRedirectLoop = true; // round and round
    return srHttpError;
}

// WinINet's whole-address request, with fewer options when the fresh-copy request will not open;
// redirects are followed here too.
TStepResult StepOpenUrl(TChain& C, const std::u16string& Url, const std::wstring& Agent, DWORD Access,
                        ITarget& Target) {
    if (C.Over()) return srFailed;
    TInternetHandle session(C, OpenSession(C, Agent, Access));
    if (!session) return srFailed;
    std::u16string current = Url;
    for (int hop = 0; hop <= MaxRedirects; ++hop) {
        std::optional<TInternetHandle> request;
        for (DWORD flags : {FreshFlags, DWORD(INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_COOKIES)}) {
            if (C.Over() || !Target.Reset()) return srFailed;
            SetTimeouts(C, session);
            request.emplace(C, ::InternetOpenUrlW(session, ToWide(current).c_str(), nullptr, 0,
                                                  flags | INTERNET_FLAG_NO_AUTO_REDIRECT, 0));
            if (*request) break;
        }
        if (!*request) return srFailed;
        std::u16string next;
        const TStepResult r = ReadAnswer(C, *request, current, Target, next);
        if (r != srRedirect) return r;
        current = std::move(next);
    }
    C.SawHttpError = C.SawRedirectLoop = true;
    return srHttpError;
}

// The URL moniker's callback: it ends the download at the deadline, refuses redirects to
// addresses that may not be fetched and more of them than the other transports follow, stops a
// body larger than MaxBytes and notes the status of the answer.
class TBindCallback final : public IBindStatusCallback, public IHttpNegotiate {
public:
    TBindCallback(TChain& C, const std::wstring& Url, std::uint64_t MaxBytes)
        : FChain(C), FUrl(FromWide(Url)), FMaxBytes(MaxBytes) {}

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
    HRESULT STDMETHODCALLTYPE OnProgress(ULONG Progress, ULONG, ULONG Status, LPCWSTR Text) override {
        if (Status == BINDSTATUS_REDIRECTING) {
            const std::u16string to = Text ? ResolveRedirect(FUrl, FromWide(Text)) : std::u16string();
            if (++FRedirects > MaxRedirects || !IsAllowedRedirect(FUrl, to)) {
                FRefused = true;
                return E_ABORT;
            }
            FUrl = to;
        }
        if (Progress > FMaxBytes) {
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
    std::u16string FUrl; // where the download stands after the redirects so far
    std::uint64_t FMaxBytes;
    int FRedirects = 0;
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
TStepResult StepMoniker(TChain& C, const std::wstring& Url, const std::wstring& Path,
                        std::uint64_t MaxBytes) {
    if (C.Over()) return srFailed;
    TComApartment com;
    TBindCallback callback(C, Url, MaxBytes);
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
    const std::u16string url16(TrimBlanks(Url));
    const std::wstring url = ToWide(url16);
    TTextTarget text(C);
    // An answer too large for a text comes the same way through every transport: the first one
    // that meets it ends the chain.
    bool tooLarge = false;
    auto accept = [&](TStepResult R) {
        tooLarge = R == srTargetError;
        if (R != srOk) return false;
        if (!TrimBlanks(DecodeBody(text.Bytes)).empty()) return true;
        C.SawEmpty = true;
        return false;
    };
    for (int step = 0; step < 3 && !tooLarge; ++step) {
        const TStepResult r = step == 0   ? StepRequest(C, url16, Agent, text)
                              : step == 1 ? StepOpenUrl(C, url16, Agent, INTERNET_OPEN_TYPE_PRECONFIG, text)
                                          : StepOpenUrl(C, url16, Agent, INTERNET_OPEN_TYPE_DIRECT, text);
        if (accept(r)) return {dsOk, DecodeBody(text.Bytes), C.LastStatus};
    }

    // Last, the URL moniker into a file made for the purpose in the temporary folder.
    if (C.Over() || tooLarge || C.SawRedirectLoop) return Failure(C, false);
    wchar_t tmp[MAX_PATH + 1];
    const DWORD tl = ::GetTempPathW(MAX_PATH, tmp);
    if (tl == 0 || tl > MAX_PATH) return Failure(C, false);
    const std::wstring file = CreateUniqueFile(std::wstring(tmp, tl), L"kw_candelete_download_");
    if (file.empty()) return Failure(C, false);
    TDownloadResult r = Failure(C, false);
    if (StepMoniker(C, url, file, MaxTextBytes) == srOk) {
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
    const std::u16string url16(TrimBlanks(Url));
    const std::wstring url = ToWide(url16);
    const std::size_t slash = File.rfind(L'\\');
    const std::wstring part = CreateUniqueFile(File.substr(0, slash + 1), L"kw_download_");
    if (part.empty()) return {dsFileError, {}, 0};
    bool done = false, targetError = false;
    {
        TFileTarget target(part);
        for (int step = 0; step < 2 && !done; ++step) {
            const TStepResult r = step == 0 ? StepRequest(C, url16, Agent, target)
                                            : StepOpenUrl(C, url16, Agent, INTERNET_OPEN_TYPE_DIRECT, target);
            done = r == srOk;
            targetError |= r == srTargetError;
        }
    }
    if (!done && !C.SawRedirectLoop) done = StepMoniker(C, url, part, MaxFileBytes) == srOk;
    if (done && FileSizeOf(part) > 0 &&
        ::MoveFileExW(part.c_str(), File.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED))
        return {dsOk, {}, C.LastStatus};
    ::DeleteFileW(part.c_str());
    if (done || targetError) return {dsFileError, {}, C.LastStatus};
    return Failure(C, false);
}

// Chains whose thread did not end within the grace after they were cancelled or gave their
// outcome (a transport still closing its requests). They are joined by a later download once they
// have ended. One still running when the process ends is ended with it: the program's exit must
// not wait for a server. That is why this list is never destroyed — destroying a thread that can
// still be joined would end the program, and joining it would wait for the server.
class TGivenUpChains {
public:
    void Keep(std::shared_ptr<TChain> Chain, std::thread Thread, std::thread Closer) {
        std::lock_guard lock(FMutex);
        FChains.push_back({std::move(Chain), std::move(Thread), std::move(Closer)});
    }
    void JoinEnded() {
        std::lock_guard lock(FMutex);
        for (auto it = FChains.begin(); it != FChains.end();)
            if (it->Chain->Ended()) {
                it->Thread.join();
                if (it->Closer.joinable()) it->Closer.join();
                it = FChains.erase(it);
            } else {
                ++it;
            }
    }

private:
    struct TEntry {
        std::shared_ptr<TChain> Chain;
        std::thread Thread, Closer;
    };
    std::mutex FMutex;
    std::vector<TEntry> FChains;
};

TGivenUpChains& GivenUpChains() {
    static TGivenUpChains* chains = new TGivenUpChains; // never destroyed, see above
    return *chains;
}

// Runs the chain on a thread of its own and waits for it until the deadline or Stop. A chain that
// has not finished by then is cancelled: its open requests are closed, which ends them at once
// where the transport allows it; otherwise the caller goes on without it after a short grace.
template <class TRun> TDownloadResult RunBounded(unsigned DeadlineMs, std::stop_token Stop, TRun Run) {
    GivenUpChains().JoinEnded();
    auto chain = std::make_shared<TChain>(TClock::now() + std::chrono::milliseconds(DeadlineMs));
    // The thread owns what it uses: it may outlive this call.
    std::thread worker([chain, Run = std::move(Run)] {
        TDownloadResult r;
        try {
            r = Run(*chain);
        } catch (...) {
            r = Failure(*chain, false);
        }
        chain->Finish(std::move(r));
        chain->End();
    });
    const bool finished = chain->WaitDone(Stop);
    // The requests are closed on a thread of its own, so that a close that takes long holds
    // neither the caller nor, at exit, the program.
    std::thread closer;
    if (!finished) {
        chain->Cancel();
        closer = std::thread([chain] { chain->CloseAll(); });
    }
    if (chain->WaitEndedFor(CancelGrace)) {
        worker.join();
        if (closer.joinable()) closer.join();
    } else {
        GivenUpChains().Keep(chain, std::move(worker), std::move(closer));
    }
    TDownloadResult r = chain->TakeResult().value_or(TDownloadResult{});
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
    return RunBounded(DeadlineMs, Stop, [url = std::u16string(Url), agent = ToWide(Agent)](TChain& C) {
        return RunTextChain(C, url, agent);
    });
}

TDownloadResult DownloadToFile(std::u16string_view Url, std::u16string_view File, std::u16string_view Agent,
                               unsigned DeadlineMs, std::stop_token Stop) {
    if (!IsAllowedDownloadUrl(Url)) return {dsRefusedUrl, {}, 0};
    if (!IsDrivePath(File) || File.back() == u'\\') return {dsFileError, {}, 0};
    return RunBounded(DeadlineMs, Stop,
                      [url = std::u16string(Url), file = ToWide(File), agent = ToWide(Agent)](TChain& C) {
                          return RunFileChain(C, url, file, agent);
                      });
}

void OpenInBrowser(std::u16string_view Url) {
    const std::u16string url(TrimBlanks(Url));
    if (!SplitUrl(url).Valid) return;
    ::ShellExecuteW(nullptr, L"open", ToWide(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

} // namespace kw
