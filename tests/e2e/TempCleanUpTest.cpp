// The start-up clean-up of the temporary folder never follows a link: a Unix symbolic link inside
// kwensa-cli's temporary folder, named like a temporary item, points at a folder of files that
// must all survive a run of the program.
#include "../support/ChildProcess.h"
#include "core/CaseFolding.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::wstring CliPath() {
    std::wstring p = L"Z:";
    for (char c : std::string(KW_BINARY_DIR))
        p += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    return p + L"\\kwensa-cli.exe";
}

// The Unix name of a Windows path, through Wine's own export; empty outside Wine.
std::string UnixPath(const std::wstring& Path) {
    using TFn = char*(CDECL*)(LPCWSTR);
    const auto fn = reinterpret_cast<TFn>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!fn) return {};
    char* unix = fn(Path.c_str());
    if (!unix) return {};
    std::string r(unix);
    ::HeapFree(::GetProcessHeap(), 0, unix);
    return r;
}

std::wstring Quoted(const std::string& Unix) {
    std::wstring r = L"\"";
    for (char c : Unix)
        r += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return r + L"\"";
}

// A Unix symbolic link Link -> Target, made by the system's ln, which Wine starts as a Unix
// program (Wine's CreateSymbolicLinkW does nothing).
bool MakeUnixLink(const std::wstring& Target, const std::wstring& Link) {
    const std::string target = UnixPath(Target), link = UnixPath(Link);
    if (target.empty() || link.empty()) return false;
    const auto run = kw::test::RunChild(L"/bin/ln -s " + Quoted(target) + L" " + Quoted(link), 20000);
    if (!run.Started) return false;
    // Wine may report a Unix program ended before it has: wait for the link to appear.
    for (int i = 0; i < 100; ++i) {
        if (::GetFileAttributesW(Link.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
        ::Sleep(50);
    }
    return false;
}

// Removes the link itself with the system's rm (no -r: never what it points at).
void RemoveUnixLink(const std::wstring& Link) {
    const std::string link = UnixPath(Link);
    if (!link.empty()) kw::test::RunChild(L"/bin/rm -f " + Quoted(link), 20000);
}

void Write(const std::filesystem::path& P, const std::string& Text) {
    std::filesystem::create_directories(P.parent_path());
    std::ofstream(P, std::ios::binary) << Text;
}

std::string Read(const std::filesystem::path& P) {
    std::ifstream f(P, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

} // namespace

TEST(CliTempCleanUp, ALinkInTheTemporaryFolderLeavesItsTargetIntact) {
    wchar_t tmp[MAX_PATH + 1];
    ::GetTempPathW(MAX_PATH, tmp);
    const std::wstring base(tmp);
    const std::wstring own = base + L"Kwensa\\";
    ::CreateDirectoryW(own.c_str(), nullptr);
    const std::wstring tag =
        std::to_wstring(::GetCurrentProcessId()) + L"_" + std::to_wstring(::GetTickCount64() % 100000);

    // The user's folder, holding among others names the clean-up would delete in its own folder.
    const std::filesystem::path target = base + L"kw_e2e_user_" + tag;
    Write(target / "thesis.txt", "chapter one");
    Write(target / "kw_candelete_1.tmp", "not a temporary file");
    Write(target / "kw_candelete_2" / "notes.txt", "inside a folder named like a temporary one");

    const std::wstring tempLink = own + L"kw_candelete_" + tag.substr(0, tag.find(L'_'));
    const std::wstring otherLink = own + L"user_docs_" + tag;
    ASSERT_TRUE(MakeUnixLink(target.wstring(), tempLink)) << "cannot make a Unix symbolic link";
    ASSERT_TRUE(MakeUnixLink(target.wstring(), otherLink));
    // Wine shows a link to a folder as a reparse point, as Windows shows a junction.
    ASSERT_NE(::GetFileAttributesW(tempLink.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    // A real temporary file beside them is still cleaned.
    const std::wstring leftover = own + L"kw_candelete_" + tag.substr(0, tag.find(L'_')) + L"1.tmp";
    Write(leftover, "left by a crash");

    const auto run = kw::test::RunChild(L"\"" + CliPath() + L"\" --help");
    ASSERT_TRUE(run.Started);
    EXPECT_EQ(run.Exit, 0u) << run.Err;

    EXPECT_EQ(Read(target / "thesis.txt"), "chapter one");
    EXPECT_EQ(Read(target / "kw_candelete_1.tmp"), "not a temporary file");
    EXPECT_EQ(Read(target / "kw_candelete_2" / "notes.txt"), "inside a folder named like a temporary one");
    EXPECT_EQ(::GetFileAttributesW(leftover.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(::GetFileAttributesW(otherLink.c_str()), INVALID_FILE_ATTRIBUTES);

    // Links first, so that removing the user's folder can never reach through them.
    RemoveUnixLink(tempLink);
    RemoveUnixLink(otherLink);
    std::error_code ec;
    if (::GetFileAttributesW(tempLink.c_str()) == INVALID_FILE_ATTRIBUTES &&
        ::GetFileAttributesW(otherLink.c_str()) == INVALID_FILE_ATTRIBUTES)
        std::filesystem::remove_all(target, ec);
}
