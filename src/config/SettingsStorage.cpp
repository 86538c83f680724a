// The atomic replace shared by every settings write, and the standard-library file system.
#include "config/SettingsStorage.h"

#include "core/CaseFolding.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

namespace kw {

namespace fs = std::filesystem;

// The folder keeps its trailing separator so that a file name can be appended directly. The last
// "\" or "/" counts, so "C:\x\y.dat" gives "C:\x\" and a bare "y.dat" gives the empty text.
std::u16string FolderOf(const std::u16string& Path) {
    const auto slash = Path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? std::u16string() : Path.substr(0, slash + 1);
}

// There are two tries, in order: a fresh temporary file beside Path that then replaces it, and
// only if that fails, an in-place rewrite of an existing, writable Path. False means neither try
// stored the bytes.
bool WriteFileReplacing(ISettingsFileSystem& Fs, const std::u16string& Path,
                        std::span<const std::uint8_t> Bytes) {
    // A name of its own per write: two processes saving at once never share a temporary file.
    std::random_device rd;
    const std::uint64_t r = (std::uint64_t(rd()) << 32) ^ rd();
    char suffix[32];
    // Only the low 48 bits are kept, printed as exactly 12 zero-padded hex digits. "Kwensa.dat"
    // thus gets a temporary such as "Kwensa.dat.00ab12cd34ef.tmp" in its own folder, so the
    // replace stays a rename within one folder.
    std::snprintf(suffix, sizeof suffix, ".%012llx.tmp",
                  static_cast<unsigned long long>(r & 0xFFFFFFFFFFFFull));
    const std::u16string temp =
        Path + std::u16string(suffix, suffix + std::char_traits<char>::length(suffix));
    if (Fs.WriteNewFile(temp, Bytes)) {
        if (Fs.ReplaceWith(temp, Path)) return true;
        // A temporary that could not replace Path is removed before the fallback. A failed
        // WriteNewFile removes its own partial file, so nothing is left behind in that case
        // either.
        Fs.RemoveFile(temp);
    }
    // The in-place rewrite is tried only for a file that already exists and opens for writing, so
    // a missing settings file is never created this way.
    return Fs.FileExists(Path) && Fs.CanWriteFile(Path) && Fs.RewriteInPlace(Path, Bytes);
}

namespace {

fs::path NativePath(const std::u16string& Path) {
#ifdef _WIN32
    // On Windows, wchar_t is a 16-bit unit, so each char16_t carries over unchanged.
    return fs::path(std::wstring(Path.begin(), Path.end()));
#else
    std::u16string p = Path;
    for (char16_t& c : p)
        if (c == u'\\') c = u'/';
    // Elsewhere the path goes through UTF-8, after "\" has become "/", so that non-ASCII names
    // reach the native file system.
    const std::string u = Utf16ToUtf8(p);
    return fs::path(std::u8string(u.begin(), u.end()));
#endif
}

bool WriteAll(const fs::path& P, std::span<const std::uint8_t> Bytes, std::ios::openmode Mode) {
    std::ofstream f(P, Mode | std::ios::binary);
    if (!f) return false;
    f.write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
    f.flush();
    // Testing the stream after flush reports a failed write or flush, not only a failed open.
    return bool(f);
}

} // namespace

bool TPortableFileSystem::FileExists(const std::u16string& Path) {
    std::error_code ec;
    return fs::is_regular_file(NativePath(Path), ec);
}

bool TPortableFileSystem::FolderExists(const std::u16string& Path) {
    std::error_code ec;
    return fs::is_directory(NativePath(Path), ec);
}

bool TPortableFileSystem::CreateFolder(const std::u16string& Path) {
    std::error_code ec;
    return fs::create_directory(NativePath(Path), ec);
}

TFileReadStatus TPortableFileSystem::ReadFile(const std::u16string& Path, std::vector<std::uint8_t>& Bytes,
                                              std::size_t MaxSize) {
    Bytes.clear();
    const fs::path p = NativePath(Path);
    std::error_code ec;
    // A failed existence check gives frsError rather than frsMissing, so callers can tell an
    // unreadable location from an absent file.
    if (!fs::exists(p, ec)) return ec ? frsError : frsMissing;
    if (!fs::is_regular_file(p, ec)) return frsError;
    std::ifstream f(p, std::ios::binary);
    if (!f) return frsError;
    char buf[65536];
    // The last short block fails the read but still has gcount() > 0, so its tail is kept. The
    // next pass reads nothing and ends the loop.
    while (f.read(buf, sizeof buf) || f.gcount() > 0) {
        // The size check runs before the append, so a file of exactly MaxSize bytes is read, and
        // one byte more gives frsError.
        if (Bytes.size() + std::size_t(f.gcount()) > MaxSize) return frsError;
        Bytes.insert(Bytes.end(), buf, buf + f.gcount());
    }
    // End of file sets eof and fail, which are expected here; only bad marks a real read error.
    return f.bad() ? frsError : frsOk;
}

bool TPortableFileSystem::WriteNewFile(const std::u16string& Path, std::span<const std::uint8_t> Bytes) {
    const fs::path p = NativePath(Path);
    std::error_code ec;
    // An existing path, or one whose existence cannot be checked, is refused, so this never
    // overwrites a file.
    if (fs::exists(p, ec) || ec) return false;
    if (WriteAll(p, Bytes, std::ios::out | std::ios::trunc)) return true;
    fs::remove(p, ec);
    return false;
}

bool TPortableFileSystem::ReplaceWith(const std::u16string& From, const std::u16string& To) {
    std::error_code ec;
    fs::rename(NativePath(From), NativePath(To), ec);
    return !ec;
}

bool TPortableFileSystem::RewriteInPlace(const std::u16string& Path, std::span<const std::uint8_t> Bytes) {
    return WriteAll(NativePath(Path), Bytes, std::ios::out | std::ios::trunc);
}

bool TPortableFileSystem::RemoveFile(const std::u16string& Path) {
    std::error_code ec;
    return fs::remove(NativePath(Path), ec);
}

bool TPortableFileSystem::CanWriteFile(const std::u16string& Path) {
    // Opening with in|out neither truncates nor creates, so a missing or read-only file gives
    // false and nothing changes.
    std::ofstream f(NativePath(Path), std::ios::in | std::ios::out | std::ios::binary);
    return bool(f);
}

} // namespace kw
