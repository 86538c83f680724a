// Win32 implementations of the application environment.
#include "platform/win32/AppEnvironment.h"

#include "walkers/ResponsivePump.h"

#include <windows.h>

#include <sddl.h>

#include <memory>
#include <mutex>
#include <vector>

namespace kw {

namespace {

std::wstring W(const std::u16string& s) {
    return std::wstring(s.begin(), s.end());
}
std::u16string U(std::wstring_view s) {
    return std::u16string(s.begin(), s.end());
}

struct THandleCloser {
    void operator()(HANDLE h) const {
        if (h && h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    }
};
using THandle = std::unique_ptr<void, THandleCloser>;

// Maps INVALID_HANDLE_VALUE to a null THandle, so callers can test success with a plain bool check
// and the closer never sees the invalid value.
THandle Open(const std::u16string& Path, DWORD Access, DWORD Share, DWORD Disposition) {
    HANDLE h =
        ::CreateFileW(W(Path).c_str(), Access, Share, nullptr, Disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    return THandle(h == INVALID_HANDLE_VALUE ? nullptr : h);
}

// Writes in chunks of at most 1 MiB, so each WriteFile length fits a DWORD. A zero-byte write
// counts as failure, which keeps the loop from spinning forever. The data is flushed to disk
// before success is reported.
bool WriteAll(HANDLE h, std::span<const std::uint8_t> Bytes) {
    std::size_t done = 0;
    while (done < Bytes.size()) {
        const DWORD chunk = DWORD(std::min<std::size_t>(Bytes.size() - done, 1u << 20));
        DWORD written = 0;
        if (!::WriteFile(h, Bytes.data() + done, chunk, &written, nullptr) || written == 0) return false;
        done += written;
    }
    return ::FlushFileBuffers(h) != 0;
}

} // namespace

bool TWin32SettingsFileSystem::FileExists(const std::u16string& Path) {
    const DWORD a = ::GetFileAttributesW(W(Path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool TWin32SettingsFileSystem::FolderExists(const std::u16string& Path) {
    const DWORD a = ::GetFileAttributesW(W(Path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool TWin32SettingsFileSystem::CreateFolder(const std::u16string& Path) {
    return ::CreateDirectoryW(W(Path).c_str(), nullptr) != 0;
}

// Bytes is cleared first, so on any failure the caller gets an empty buffer. A file larger than
// MaxSize is refused before anything is allocated.
TFileReadStatus TWin32SettingsFileSystem::ReadFile(const std::u16string& Path,
                                                   std::vector<std::uint8_t>& Bytes, std::size_t MaxSize) {
    Bytes.clear();
    THandle h =
        Open(Path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
    if (!h) {
        const DWORD e = ::GetLastError();
        // Only a missing file or folder counts as frsMissing. Sharing violations, access denied
        // and every other open error give frsError.
        return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? frsMissing : frsError;
    }
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(h.get(), &size) || size.QuadPart < 0 || std::uint64_t(size.QuadPart) > MaxSize)
        return frsError;
    Bytes.resize(std::size_t(size.QuadPart));
    std::size_t done = 0;
    while (done < Bytes.size()) {
        DWORD got = 0;
        if (!::ReadFile(h.get(), Bytes.data() + done, DWORD(Bytes.size() - done), &got, nullptr))
            return frsError;
        // The size was taken before reading, so a file cut short meanwhile ends the loop early.
        // The final resize then keeps only the bytes actually read.
        if (got == 0) break; // shrank meanwhile
        done += got;
    }
    Bytes.resize(done);
    return frsOk;
}

bool TWin32SettingsFileSystem::WriteNewFile(const std::u16string& Path, std::span<const std::uint8_t> Bytes) {
    // CREATE_NEW fails when Path already exists, so an existing file is never overwritten here.
    THandle h = Open(Path, GENERIC_WRITE, 0, CREATE_NEW);
    if (!h) return false;
    if (WriteAll(h.get(), Bytes)) return true;
    // The handle was opened with no sharing, so it must be closed before the half-written file can
    // be deleted.
    h.reset();
    ::DeleteFileW(W(Path).c_str());
    return false;
}

bool TWin32SettingsFileSystem::ReplaceWith(const std::u16string& From, const std::u16string& To) {
    return ::MoveFileExW(W(From).c_str(), W(To).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool TWin32SettingsFileSystem::RewriteInPlace(const std::u16string& Path,
                                              std::span<const std::uint8_t> Bytes) {
    // Writes from the start of the existing file. SetEndOfFile then cuts off whatever the old
    // content had beyond the new bytes. For example, 10 new bytes over a 30-byte file leaves a
    // 10-byte file.
    THandle h = Open(Path, GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
    if (!h) return false;
    return WriteAll(h.get(), Bytes) && ::SetEndOfFile(h.get()) != 0;
}

bool TWin32SettingsFileSystem::RemoveFile(const std::u16string& Path) {
    return ::DeleteFileW(W(Path).c_str()) != 0;
}

// Opens the file for writing and closes it at once; nothing is written.
bool TWin32SettingsFileSystem::CanWriteFile(const std::u16string& Path) {
    return bool(
        Open(Path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING));
}

std::u16string ExecutablePath() {
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        // GetModuleFileNameW returns the full buffer size when the path was truncated. The buffer
        // then doubles (260, 520, 1040, …) until the path fits, giving up once it reaches 32768
        // units.
        const DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), DWORD(buf.size()));
        if (n == 0) return {};
        if (n < buf.size()) return U(std::wstring_view(buf.data(), n));
        if (buf.size() >= 32768) return {};
        buf.resize(buf.size() * 2);
    }
}

std::u16string UserTempFolder() {
    wchar_t buf[MAX_PATH + 2];
    // A return value above the buffer length is the size the path would need, so it is treated
    // like a failure and yields an empty string.
    const DWORD n = ::GetTempPathW(MAX_PATH + 1, buf);
    return n == 0 || n > MAX_PATH + 1 ? std::u16string() : U(std::wstring_view(buf, n));
}

TAppDirsInput Win32AppDirsInput() {
    TAppDirsInput in;
    in.ExePath = ExecutablePath();
    in.UserTempDir = UserTempFolder();
    return in;
}

bool IsUserAdmin() {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID admins = nullptr;
    if (!::AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                                    0, 0, &admins))
        return false;
    BOOL member = FALSE;
    // A null token makes CheckTokenMembership test the calling thread's own token.
    const bool ok = ::CheckTokenMembership(nullptr, admins, &member) != 0;
    ::FreeSid(admins);
    return ok && member;
}

namespace {

// "D:P(A;;GA;;;<current user>)(A;;GA;;;SY)": nobody else may open, hold or signal the mutex.
std::wstring OwnerOnlyDescriptor() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    THandle t(token);
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size == 0) return {};
    std::vector<std::uint8_t> buf(size);
    if (!::GetTokenInformation(token, TokenUser, buf.data(), size, &size)) return {};
    wchar_t* sid = nullptr;
    if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buf.data())->User.Sid, &sid)) return {};
    std::wstring sddl = L"D:P(A;;GA;;;" + std::wstring(sid) + L")(A;;GA;;;SY)";
    ::LocalFree(sid);
    return sddl;
}

} // namespace

TSingleInstance::TSingleInstance(std::u16string_view Identifier) {
    // In the session's own namespace: one instance per user session, so that another user signed
    // in on the same machine runs a copy of their own.
    const std::wstring name = L"Local\\" + std::wstring(Identifier.begin(), Identifier.end());
    PSECURITY_DESCRIPTOR sd = nullptr;
    const std::wstring sddl = OwnerOnlyDescriptor();
    if (!sddl.empty())
        ::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &sd, nullptr);
    SECURITY_ATTRIBUTES sa{sizeof sa, sd, FALSE};
    HANDLE h = ::CreateMutexW(sd ? &sa : nullptr, TRUE, name.c_str());
    // The error is read right after CreateMutexW, before LocalFree can overwrite the thread's last
    // error.
    const DWORD err = ::GetLastError();
    if (sd) ::LocalFree(sd);
    if (!h) {
        // Access denied: the name exists and belongs to someone else, so an instance runs. Any other
        // failure must not keep the program from starting.
        FAcquired = err != ERROR_ACCESS_DENIED;
        return;
    }
    // The mutex is opened even when it already exists. The handle is closed and FAcquired stays
    // false, so this instance does not count as the first.
    if (err == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(h);
        return;
    }
    FHandle = h;
    FAcquired = true;
}

TSingleInstance::~TSingleInstance() {
    // FHandle is set only when this object created the mutex, which it owns from creation; that
    // ownership is released here.
    if (FHandle) {
        ::ReleaseMutex(FHandle);
        ::CloseHandle(FHandle);
    }
}

bool CheckSingleInstance(std::u16string_view Identifier, bool CloseAfterCheck) {
    // The held mutexes live as long as the process: that is what keeps a second start out.
    static std::mutex lock;
    static std::vector<std::unique_ptr<TSingleInstance>> held;
    // With CloseAfterCheck the instance is destroyed on return, which releases the mutex again, so
    // the call only tests. The static lock guards only the vector, for callers on several threads.
    auto instance = std::make_unique<TSingleInstance>(Identifier);
    const bool acquired = instance->Acquired();
    if (acquired && !CloseAfterCheck) {
        std::lock_guard<std::mutex> g(lock);
        held.push_back(std::move(instance));
    }
    return acquired;
}

std::vector<std::u16string> Win32FixedDriveRoots() {
    std::vector<std::u16string> roots;
    wchar_t buf[512];
    // One unit is held back from the buffer size. A return value at or above the buffer size means
    // the list did not fit, and then no roots are returned.
    const DWORD n = ::GetLogicalDriveStringsW(DWORD(std::size(buf) - 1), buf);
    if (n == 0 || n >= std::size(buf)) return roots;
    // The drive strings are a run of null-terminated entries ended by an empty one, such as "C:\",
    // "D:\", then "".
    for (const wchar_t* p = buf; *p; p += wcslen(p) + 1) {
        wchar_t letter = p[0];
        if (letter >= L'a' && letter <= L'z') letter = wchar_t(letter - L'a' + L'A');
        // Entries whose first unit is not a letter, and drives that are not fixed (removable,
        // network, optical), are skipped.
        if (letter < L'A' || letter > L'Z' || ::GetDriveTypeW(p) != DRIVE_FIXED) continue;
        roots.push_back(std::u16string(1, char16_t(letter)) + u":\\");
    }
    return roots;
}

namespace {

std::vector<std::u16string> ListRootFolders(const std::u16string& Root) {
    std::vector<std::u16string> out;
    WIN32_FIND_DATAW fd;
    HANDLE h =
        ::FindFirstFileExW(W(Root + u"*").c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr, 0);
    if (h == INVALID_HANDLE_VALUE) return out;
    do {
        // Called once per entry, so a root holding many folders does not stall the window.
        KeepResponsive("DefaultExcludePaths");
        const std::wstring_view name(fd.cFileName);
        if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != L"." && name != L"..")
            out.push_back(U(name));
    } while (::FindNextFileW(h, &fd));
    ::FindClose(h);
    return out;
}

} // namespace

TDefaultPathSource Win32DefaultPathSource() {
    // The excluded folders are computed only when the second member is called. The file system
    // object lives for that call and is captured by reference only within it.
    return {&Win32FixedDriveRoots, [] {
                TWin32SettingsFileSystem fs;
                return ComputeExcludedFolders(Win32FixedDriveRoots(), &ListRootFolders,
                                              [&fs](const std::u16string& p) { return fs.FolderExists(p); });
            }};
}

int WorkAreaHeight() {
    RECT r;
    // Returns 0 when SystemParametersInfoW fails.
    return ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0) ? int(r.bottom - r.top) : 0;
}

} // namespace kw
