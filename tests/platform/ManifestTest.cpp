// The programs' resources: both executables carry the application manifest as resource 1, the icon
// and the version information; and the manifest does what it is there for. This test program is
// built with the same manifest, so the checks of the running process are the programs' own.
#include "../support/ChildProcess.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>

namespace {

// Builds the Windows form of a path to a built program: "Z:" is put before the build directory,
// each forward slash becomes a backslash and each byte is widened to one wide character. For
// example, a directory "/b/out" with File "kwensa.exe" gives "Z:\b\out\kwensa.exe".
std::wstring BinaryPath(const wchar_t* File) {
    std::wstring p = L"Z:";
    for (char c : std::string(KW_BINARY_DIR))
        p += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    return p + L"\\" + File;
}

// Loads an executable only as a data file and resource image, so its resources can be read without
// running any of its code. Copying is deleted so FreeLibrary runs once, and only when the load
// succeeded; H stays null on failure.
struct TModule {
    explicit TModule(const std::wstring& Path)
        : H(::LoadLibraryExW(Path.c_str(), nullptr,
                             LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
    ~TModule() {
        if (H) ::FreeLibrary(H);
    }
    TModule(const TModule&) = delete;
    TModule& operator=(const TModule&) = delete;
    HMODULE H;
};

// Returns the raw bytes of resource Id of the given Type, or an empty string when it is missing or
// cannot be loaded or locked. An empty manifest therefore makes every substring check below fail
// instead of crashing. The bytes are copied into the string.
std::string Resource(HMODULE Module, LPCWSTR Type, int Id) {
    HRSRC r = ::FindResourceW(Module, MAKEINTRESOURCEW(Id), Type);
    if (!r) return {};
    HGLOBAL g = ::LoadResource(Module, r);
    const void* p = g ? ::LockResource(g) : nullptr;
    return p ? std::string(static_cast<const char*>(p), ::SizeofResource(Module, r)) : std::string();
}

// Reads the version block from the file on disk, not from a loaded module. It returns an empty
// string if there is no block, if the read fails, or if Name is absent or empty. Only the string
// table under the key 040904B0 is looked in.
std::wstring VersionString(const std::wstring& Path, const wchar_t* Name) {
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(Path.c_str(), &ignored);
    if (size == 0) return {};
    std::string block(size, '\0');
    if (!::GetFileVersionInfoW(Path.c_str(), 0, size, block.data())) return {};
    void* value = nullptr;
    UINT len = 0;
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + Name;
    if (!::VerQueryValueW(block.data(), key.c_str(), &value, &len) || len == 0) return {};
    // The value points into block, so it is copied into the returned string before block goes out
    // of scope; the copy stops at the first null character.
    return static_cast<const wchar_t*>(value);
}

TEST(Manifest, BothProgramsCarryManifestIconAndVersion) {
    const std::wstring version(KW_PROJECT_VERSION, KW_PROJECT_VERSION + std::strlen(KW_PROJECT_VERSION));
    for (const wchar_t* file : {L"kwensa.exe", L"kwensa-cli.exe"}) {
        SCOPED_TRACE(std::string(file, file + wcslen(file)));
        const std::wstring path = BinaryPath(file);
        TModule exe(path);
        // An ASSERT inside the loop ends the whole test, so when the first program fails to load,
        // the second is not checked.
        ASSERT_NE(exe.H, nullptr);
        const std::string manifest = Resource(exe.H, RT_MANIFEST, 1);
        // Each part is looked for as an exact substring, so attribute order, quoting and spacing
        // inside a part must match the manifest text exactly.
        for (const char* part :
             {"<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2, "
              "PerMonitor</dpiAwareness>",
              ">true/pm</dpiAware>", "level=\"asInvoker\"",
              "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
              "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", "{e2011457-1546-43c5-a5fe-008deee3d3f0}"})
            EXPECT_NE(manifest.find(part), std::string::npos) << "manifest lacks " << part;
        // The icon is loaded from the module at 32 by 32 and destroyed straight away; only its
        // presence is checked.
        HANDLE icon = ::LoadImageW(exe.H, MAKEINTRESOURCEW(1), IMAGE_ICON, 32, 32, 0);
        EXPECT_NE(icon, nullptr);
        if (icon) ::DestroyIcon(static_cast<HICON>(icon));
        EXPECT_EQ(VersionString(path, L"ProductName"), L"Kwensa");
        EXPECT_EQ(VersionString(path, L"ProductVersion"), version);
        // The file name itself is the expected OriginalFilename, so a program renamed after it was
        // built would fail here.
        EXPECT_EQ(VersionString(path, L"OriginalFilename"), file);
    }
}

// Without the supported-system entries, Windows 8.1 and later give GetVersionExW the answer of
// Windows 8 (6.2), while the kernel's RtlGetVersion always tells the truth.
void ExpectTruthfulVersion() {
    using TRtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
    // RtlGetVersion is looked up by name in ntdll at run time rather than called through a
    // declaration.
    const auto rtlGetVersion = reinterpret_cast<TRtlGetVersion>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    ASSERT_NE(rtlGetVersion, nullptr);
    OSVERSIONINFOW real{};
    real.dwOSVersionInfoSize = sizeof(real);
    // RtlGetVersion returns a status code, and 0 means success.
    ASSERT_EQ(rtlGetVersion(&real), 0);
    OSVERSIONINFOW told{};
    told.dwOSVersionInfoSize = sizeof(told);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // The deprecated call is the point of the check, so its warning is silenced only around it.
    ASSERT_TRUE(::GetVersionExW(&told));
#pragma GCC diagnostic pop
    EXPECT_EQ(told.dwMajorVersion, real.dwMajorVersion);
    EXPECT_EQ(told.dwMinorVersion, real.dwMinorVersion);
    EXPECT_EQ(told.dwBuildNumber, real.dwBuildNumber);
    // In the child, Wine was told to act as Windows 10. This check proves the setting took effect;
    // without it, a child still acting as Windows 7 would pass the comparisons above trivially.
    if (::GetEnvironmentVariableW(L"KW_MANIFEST_PROBE", nullptr, 0) != 0) {
        EXPECT_EQ(real.dwMajorVersion, 10u) << "the probe should run as Windows 10";
    }
}

// Wine is recognised by an ntdll export that Windows does not have.
bool UnderWine() {
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

TEST(Manifest, VersionQueryTellsTheTruth) {
    // On Windows, and in the probe child, the check runs directly. Only the parent process under
    // Wine starts a child.
    if (!UnderWine() || ::GetEnvironmentVariableW(L"KW_MANIFEST_PROBE", nullptr, 0) != 0) {
        ExpectTruthfulVersion();
        return;
    }
    // The test prefix plays Windows 7, which hides nothing from anyone. So this test runs again in a
    // child that Wine takes for Windows 10, where a program without the entries is told 6.2.
    const wchar_t* const key = L"Software\\Wine\\AppDefaults\\kw_platform_tests.exe";
    // sizeof includes the terminating null, which REG_SZ data must carry. The key is named after
    // this test program, so the setting applies only to it.
    const wchar_t version[] = L"win10";
    ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, key, L"Version", REG_SZ, version, sizeof(version)),
              ERROR_SUCCESS);
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    ::SetEnvironmentVariableW(L"KW_MANIFEST_PROBE", L"1");
    // The child inherits KW_MANIFEST_PROBE. Both the variable and the registry key are removed
    // before any assertion, so a failing check cannot leave them in place for later tests.
    const auto child = kw::test::RunChild(
        L"\"" + std::wstring(self) + L"\" --gtest_filter=Manifest.VersionQueryTellsTheTruth --gtest_brief=1");
    ::SetEnvironmentVariableW(L"KW_MANIFEST_PROBE", nullptr);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, key);
    ASSERT_TRUE(child.Started);
    EXPECT_EQ(child.Exit, 0u) << child.Out << child.Err;
    // Exit code 0 alone would also come from a filter that ran nothing; the passed line shows that
    // this exact test ran.
    EXPECT_NE(child.Out.find("[  PASSED  ] 1 test"), std::string::npos) << child.Out;
}

TEST(Manifest, ProcessIsPerMonitorDpiAwareWithCommonControls6) {
    // Nothing in the program sets the awareness, so the value must come from the manifest.
    EXPECT_EQ(::GetAwarenessFromDpiAwarenessContext(::GetThreadDpiAwarenessContext()),
              DPI_AWARENESS_PER_MONITOR_AWARE);

    // Version 6 is a side-by-side assembly; only the manifest's dependency makes the loader take it.
    HMODULE comctl = ::LoadLibraryW(L"comctl32.dll");
    ASSERT_NE(comctl, nullptr);
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(comctl, path, MAX_PATH);
    // Lower-cased because the case of the side-by-side folder name is not fixed; the loaded
    // comctl32 must come from that assembly's version-6 folder.
    std::wstring lower(path);
    for (auto& c : lower)
        c = static_cast<wchar_t>(towlower(c));
    EXPECT_NE(lower.find(L"microsoft.windows.common-controls_6595b64144ccf1df_6.0."), std::wstring::npos)
        << std::string(lower.begin(), lower.end());
    ::FreeLibrary(comctl);
}

} // namespace
