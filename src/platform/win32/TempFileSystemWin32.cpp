// Temporary-folder file system on Win32: attributes and listings taken without following
// reparse points, and links removed with the call that removes the link itself.
#include "platform/win32/TempFileSystemWin32.h"

#include <windows.h>

#include <memory>

namespace kw {

namespace {

std::wstring Wide(const std::u16string& s) {
    return std::wstring(s.begin(), s.end());
}

TTempItemKind KindFromAttributes(DWORD Attr) {
    if (Attr == INVALID_FILE_ATTRIBUTES) return tkMissing;
    if (Attr & FILE_ATTRIBUTE_REPARSE_POINT) return tkLink;
    return (Attr & FILE_ATTRIBUTE_DIRECTORY) ? tkFolder : tkFile;
}

struct TFindCloser {
    void operator()(HANDLE h) const {
        if (h != INVALID_HANDLE_VALUE) ::FindClose(h);
    }
};
using TFindHandle = std::unique_ptr<void, TFindCloser>;

} // namespace

TTempItemKind TWin32TempFileSystem::KindOf(const std::u16string& Path) {
    // The attributes of the entry itself: for a link they carry FILE_ATTRIBUTE_REPARSE_POINT.
    return KindFromAttributes(::GetFileAttributesW(Wide(Path).c_str()));
}

bool TWin32TempFileSystem::List(const std::u16string& Folder, std::vector<TTempItem>& Items) {
    Items.clear();
    std::wstring pattern = Wide(Folder);
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW fd;
    HANDLE raw = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr, 0);
    if (raw == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
    TFindHandle h(raw);
    do {
        const std::wstring_view name(fd.cFileName);
        if (name == L"." || name == L"..") continue;
        Items.push_back({std::u16string(name.begin(), name.end()), KindFromAttributes(fd.dwFileAttributes)});
    } while (::FindNextFileW(raw, &fd));
    return true;
}

bool TWin32TempFileSystem::RemoveFile(const std::u16string& Path) {
    const std::wstring p = Wide(Path);
    if (::DeleteFileW(p.c_str())) return true;
    // A read-only temporary file is still ours to remove.
    const DWORD attr = ::GetFileAttributesW(p.c_str());
    if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_READONLY) &&
        !(attr & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) &&
        ::SetFileAttributesW(p.c_str(), attr & ~DWORD{FILE_ATTRIBUTE_READONLY}))
        return ::DeleteFileW(p.c_str()) != 0;
    return false;
}

bool TWin32TempFileSystem::RemoveEmptyFolder(const std::u16string& Path) {
    return ::RemoveDirectoryW(Wide(Path).c_str()) != 0;
}

bool TWin32TempFileSystem::RemoveLink(const std::u16string& Path) {
    const std::wstring p = Wide(Path);
    const DWORD attr = ::GetFileAttributesW(p.c_str());
    if (attr == INVALID_FILE_ATTRIBUTES) return true;
    if (!(attr & FILE_ATTRIBUTE_REPARSE_POINT)) return false; // no longer a link: not ours to touch
    // A directory link goes with RemoveDirectoryW, a file link with DeleteFileW; both act on the
    // link, never on its target. Wine cannot remove a Unix link to a folder this way: it stays,
    // harmless, and what it points at is never touched.
    if (attr & FILE_ATTRIBUTE_DIRECTORY) return ::RemoveDirectoryW(p.c_str()) != 0;
    return ::DeleteFileW(p.c_str()) != 0;
}

} // namespace kw
