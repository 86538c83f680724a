// The settings file on the real Win32 file system (temporary file, atomic replace, a locked file, a
// write that fails half-way), a portable copy's folders, the single-instance mutexes, the default
// path source, two console searches at once, and a timing of the bulk saves (disabled; run it with
// --gtest_also_run_disabled_tests --gtest_filter=*SettingsSaveBenchmark*).
#include "platform/win32/AppEnvironment.h"
#include "config/SavedSearches.h"
#include "config/SettingsText.h"
#include "core/CaseFolding.h"

#include <gtest/gtest.h>

#include "../support/ChildProcess.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

namespace kw {
namespace {

// Converts to UTF-8 so that failure messages print paths readably.
std::string U8(std::u16string_view s) {
    return Utf16ToUtf8(s);
}

// A unique folder under the user's temporary folder, removed afterwards.
class TWinFolder {
public:
    // A random number makes the folder name unique. The folder path ends in a backslash, so
    // callers append relative names directly. The result of CreateDirectoryW is not checked.
    TWinFolder() {
        std::random_device rd;
        FPath = UserTempFolder() + u"kwcfg_" + Utf8ToUtf16(std::to_string(rd())) + u"\\";
        ::CreateDirectoryW(Wide(FPath).c_str(), nullptr);
    }
    // Deletes the whole tree, including whatever the settings code created under the folder.
    ~TWinFolder() { Remove(FPath); }
    const std::u16string& Path() const { return FPath; }
    void MakeFolder(const std::u16string& Rel) const {
        ::CreateDirectoryW(Wide(FPath + Rel).c_str(), nullptr);
    }
    // Writes the raw bytes in binary mode. The fatal assertion returns from this helper only, not
    // from the calling test.
    void Write(const std::u16string& Rel, const std::string& Bytes) const {
        FILE* f = _wfopen(Wide(FPath + Rel).c_str(), L"wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(Bytes.data(), 1, Bytes.size(), f);
        std::fclose(f);
    }
    // A file that cannot be opened reads as "<missing>", so tests compare absence as a plain
    // string.
    std::string Read(const std::u16string& Rel) const {
        std::string out;
        FILE* f = _wfopen(Wide(FPath + Rel).c_str(), L"rb");
        if (!f) return "<missing>";
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            out.append(buf, n);
        std::fclose(f);
        return out;
    }
    // The code units are copied one by one, which relies on wchar_t being 16-bit UTF-16 on
    // Windows.
    static std::wstring Wide(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }
    // Lists the names of the plain files directly in Rel; sub-folders are skipped. Rel must be
    // empty or end in a backslash, because "*" is appended. The list is empty when the folder is
    // missing.
    std::vector<std::u16string> Files(const std::u16string& Rel) const {
        std::vector<std::u16string> out;
        WIN32_FIND_DATAW fd;
        HANDLE h = ::FindFirstFileW(Wide(FPath + Rel + u"*").c_str(), &fd);
        if (h == INVALID_HANDLE_VALUE) return out;
        do {
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                out.emplace_back(reinterpret_cast<const char16_t*>(fd.cFileName));
        } while (::FindNextFileW(h, &fd));
        ::FindClose(h);
        return out;
    }

private:
    // Depth first: the entries of a folder are deleted before RemoveDirectoryW, which fails on a
    // folder that is not empty. Skipping "." and ".." keeps the recursion from reaching the folder
    // itself or its parent.
    static void Remove(const std::u16string& Dir) {
        WIN32_FIND_DATAW fd;
        HANDLE h = ::FindFirstFileW(Wide(Dir + u"*").c_str(), &fd);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring n = fd.cFileName;
                if (n == L"." || n == L"..") continue;
                const std::u16string p = Dir + std::u16string(n.begin(), n.end());
                if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    Remove(p + u"\\");
                else
                    ::DeleteFileW(Wide(p).c_str());
            } while (::FindNextFileW(h, &fd));
            ::FindClose(h);
        }
        ::RemoveDirectoryW(Wide(Dir).c_str());
    }
    std::u16string FPath;
};

// The Win32 file system whose writes into one folder fail half-way through, and whose in-place
// rewrite fails there too: a full disk.
class THalfWriteFileSystem final : public ISettingsFileSystem {
public:
    // Folder is a path prefix; every path that starts with it behaves like a full disk.
    explicit THalfWriteFileSystem(std::u16string Folder) : FFolder(std::move(Folder)) {}
    bool FileExists(const std::u16string& P) override { return FReal.FileExists(P); }
    bool FolderExists(const std::u16string& P) override { return FReal.FolderExists(P); }
    bool CreateFolder(const std::u16string& P) override { return FReal.CreateFolder(P); }
    TFileReadStatus ReadFile(const std::u16string& P, std::vector<std::uint8_t>& B, std::size_t M) override {
        return FReal.ReadFile(P, B, M);
    }
    // Inside the folder, half the bytes are written, the partial file is then deleted, and failure
    // is reported. Elsewhere the real file system answers.
    bool WriteNewFile(const std::u16string& P, std::span<const std::uint8_t> B) override {
        if (!Hit(P)) return FReal.WriteNewFile(P, B);
        FReal.WriteNewFile(P, B.first(B.size() / 2));
        FReal.RemoveFile(P);
        return false;
    }
    bool ReplaceWith(const std::u16string& F, const std::u16string& T) override {
        return FReal.ReplaceWith(F, T);
    }
    // In-place rewriting also fails inside the folder, without touching the file, so the settings
    // code cannot reach the target that way either.
    bool RewriteInPlace(const std::u16string& P, std::span<const std::uint8_t> B) override {
        return !Hit(P) && FReal.RewriteInPlace(P, B);
    }
    bool RemoveFile(const std::u16string& P) override { return FReal.RemoveFile(P); }
    bool CanWriteFile(const std::u16string& P) override { return FReal.CanWriteFile(P); }

private:
    // A case-sensitive prefix compare, so paths must be spelled as the test builds them.
    bool Hit(const std::u16string& P) const { return P.compare(0, FFolder.size(), FFolder) == 0; }
    std::u16string FFolder;
    TWin32SettingsFileSystem FReal;
};

// Collects the key of every write-error message. The tests expect the list to stay empty.
class TNoSink final : public ISettingsWriteErrorSink {
public:
    void ShowSettingsWriteError(const TUserMessage& M) override { Keys.emplace_back(M.Key); }
    std::vector<std::string> Keys;
};

// The program path, the temporary folder and a folder named nosuite are set first. Init_AppMode
// then picks the mode from them.
std::unique_ptr<TSettingsFile> StartAt(ISettingsFileSystem& Fs, ISettingsWriteErrorSink& Sink,
                                       const TWinFolder& Root, const std::u16string& ExeRel) {
    auto f = std::make_unique<TSettingsFile>(Fs, &Sink, &IsUserAdmin);
    f->Init_AppDirs({Root.Path() + ExeRel, Root.Path() + u"temp", Root.Path() + u"nosuite\\"});
    f->Init_AppMode();
    return f;
}

TEST(AppEnvironment, ProgramAndTempFolders) {
    const std::u16string exe = ExecutablePath();
    EXPECT_TRUE(exe.size() > 4 && exe.substr(exe.size() - 4) == u".exe") << U8(exe);
    const std::u16string temp = UserTempFolder();
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.back(), u'\\');
    TWin32SettingsFileSystem fs;
    EXPECT_TRUE(fs.FolderExists(temp));
}

// The first engine lives in its own block, so it is gone before the empty file beside the program
// is created.
TEST(AppEnvironment, PortableCopyKeepsItsSettingsInTheTempFolderThenBesideIt) {
    TWinFolder root;
    root.MakeFolder(u"temp");
    root.MakeFolder(u"portable");
    TWin32SettingsFileSystem fs;
    TNoSink sink;
    {
        const auto f = StartAt(fs, sink, root, u"portable\\kwensa.exe");
        ASSERT_EQ(f->FAppMode, amPortable);
        f->Setting_Save(u"HideTips", true);
        // With no settings file beside the program, the save goes to Kwensa\Kwensa.dat in the
        // temporary folder and creates nothing beside the program.
        EXPECT_EQ(U8(f->FSettingsFile), U8(root.Path()) + "temp\\Kwensa\\Kwensa.dat");
        EXPECT_EQ(root.Read(u"portable\\Kwensa.dat"), "<missing>");
    }
    // An empty Kwensa.dat beside the program is enough to make it the target of later saves, which
    // are written as UTF-8 with a BOM and CRLF line ends.
    root.Write(u"portable\\Kwensa.dat", "");
    const auto f = StartAt(fs, sink, root, u"portable\\kwensa.exe");
    f->Setting_Save(u"HideCounts", true);
    EXPECT_EQ(root.Read(u"portable\\Kwensa.dat"), "\xEF\xBB\xBF[Settings]\r\nHideCounts=1\r\n");
    // A key missing beside the program is still looked up in the temporary-folder file.
    EXPECT_EQ(f->Setting_Load(u"HideTips", 0), 1);
    EXPECT_TRUE(sink.Keys.empty());
}

TEST(AppEnvironment, ReplaceKeepsOtherContentAndLeavesNoTemporaryFile) {
    TWinFolder root;
    root.MakeFolder(u"app");
    // A UTF-16 little-endian file with a BOM whose first line is a comment.
    root.Write(u"app\\Kwensa.dat", std::string("\xFF\xFE;\0x\0\r\0\n\0", 10));
    TWin32SettingsFileSystem fs;
    TNoSink sink;
    const auto f = StartAt(fs, sink, root, u"app\\kwensa.exe");
    // Twenty saves, each a full replace, would leave behind any temporary file a replace forgets
    // to remove.
    for (int i = 0; i < 20; ++i)
        f->Setting_Save(u"Count", i);
    EXPECT_EQ(f->Setting_Load(u"Count", -1), 19);
    const std::string text = root.Read(u"app\\Kwensa.dat");
    EXPECT_EQ(text.substr(0, 10), std::string("\xFF\xFE;\0x\0\r\0\n\0", 10)); // UTF-16 kept, comment first
    EXPECT_EQ(root.Files(u"app\\"), std::vector<std::u16string>{u"Kwensa.dat"});
}

TEST(AppEnvironment, WriteInterruptedHalfWayLeavesTheOldFileIntact) {
    TWinFolder root;
    root.MakeFolder(u"app");
    root.MakeFolder(u"temp");
    const std::string original = "[Settings]\r\nA=old\r\nSavedSearch_Count=1\r\n";
    root.Write(u"app\\Kwensa.dat", original);
    THalfWriteFileSystem fs(root.Path() + u"app\\");
    TNoSink sink;
    const auto f = StartAt(fs, sink, root, u"app\\kwensa.exe");
    f->Setting_Save(u"A", u"new");
    EXPECT_EQ(root.Read(u"app\\Kwensa.dat"), original);
    EXPECT_EQ(root.Files(u"app\\"), std::vector<std::u16string>{u"Kwensa.dat"});
    EXPECT_EQ(U8(f->Setting_Load(u"A", u"")), "new"); // from the failsafe file
    EXPECT_TRUE(sink.Keys.empty());
}

TEST(AppEnvironment, FileLockedByAnotherProgramIsNotOverwritten) {
    TWinFolder root;
    root.MakeFolder(u"app");
    root.MakeFolder(u"temp");
    const std::string original = "[Settings]\r\nA=old\r\n";
    root.Write(u"app\\Kwensa.dat", original);
    TWin32SettingsFileSystem fs;
    TNoSink sink;
    const auto f = StartAt(fs, sink, root, u"app\\kwensa.exe");
    // Share mode 0 denies every other open until the handle is closed, so the settings file can be
    // neither read nor replaced.
    HANDLE lock = ::CreateFileW(TWinFolder::Wide(root.Path() + u"app\\Kwensa.dat").c_str(), GENERIC_READ, 0,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    // Unreadable, the file gives the default value rather than "old".
    EXPECT_EQ(U8(f->Setting_Load(u"A", u"default")), "default");
    f->Setting_Save(u"A", u"new");
    ::CloseHandle(lock);
    EXPECT_EQ(root.Read(u"app\\Kwensa.dat"), original);
    // The new value goes to the temporary-folder file instead.
    EXPECT_EQ(root.Read(u"temp\\Kwensa\\Kwensa.dat"), "\xEF\xBB\xBF[Settings]\r\nA=new\r\n");
}

TEST(AppEnvironment, SingleInstancePerIdentifierAndUserSession) {
    std::random_device rd;
    // A random identifier avoids clashing with a running copy or an earlier run.
    const std::u16string id = u"kwensa_test_" + Utf8ToUtf16(std::to_string(rd()));
    {
        TSingleInstance first(id);
        ASSERT_TRUE(first.Acquired());
        // The temporary second instance fails to acquire while first still holds the mutex.
        EXPECT_FALSE(TSingleInstance(id).Acquired());
        EXPECT_FALSE(CheckSingleInstance(id, false));
        // Only this user and SYSTEM are admitted.
        HANDLE h = ::OpenMutexW(SYNCHRONIZE, FALSE, (L"Local\\" + TWinFolder::Wide(id)).c_str());
        EXPECT_NE(h, nullptr);
        if (h) ::CloseHandle(h);
        // Per user session, not per machine: the machine-wide name stays free for another
        // session's user.
        h = ::OpenMutexW(SYNCHRONIZE, FALSE, (L"Global\\" + TWinFolder::Wide(id)).c_str());
        EXPECT_EQ(h, nullptr);
        if (h) ::CloseHandle(h);
    }
    EXPECT_TRUE(CheckSingleInstance(id, true));  // closed at once
    EXPECT_TRUE(CheckSingleInstance(id, false)); // held from now on
    // The mutex kept by the call above makes this call fail within the same process.
    EXPECT_FALSE(CheckSingleInstance(id, false));
}

// Assumes a machine where C: is a fixed drive. The excluded folders must come sorted by their
// lower-case form.
TEST(AppEnvironment, DefaultPathsOfTheFixedDrives) {
    const auto roots = Win32FixedDriveRoots();
    ASSERT_FALSE(roots.empty());
    EXPECT_NE(std::find(roots.begin(), roots.end(), u"C:\\"), roots.end());
    const auto excluded = Win32DefaultPathSource().ExcludedFolders();
    EXPECT_NE(std::find(excluded.begin(), excluded.end(), u"C:\\ProgramData\\"), excluded.end());
    EXPECT_TRUE(std::is_sorted(excluded.begin(), excluded.end(),
                               [](const auto& a, const auto& b) { return LowerCase(a) < LowerCase(b); }));
}

// KW_BINARY_DIR is a build path with forward slashes. It is turned into a Windows path on drive Z:
// with backslashes.
std::wstring CliPath() {
    std::wstring p = L"Z:";
    for (char c : std::string(KW_BINARY_DIR))
        p += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    return p + L"\\kwensa-cli.exe";
}

// Both children search the same tree at the same time. Each must exit with 0 and list both files,
// within 120000 ms.
TEST(AppEnvironment, TwoConsoleSearchesRunAtOnce) {
    TWinFolder root;
    root.MakeFolder(u"tree");
    root.Write(u"tree\\alpha-target.txt", "x");
    root.Write(u"tree\\beta-target.log", "x");
    const std::wstring cmd =
        L"\"" + CliPath() + L"\" \"target\" /F /From:\"" + TWinFolder::Wide(root.Path()) + L"tree\\\"";
    test::TChildRun a, b;
    // The threads write a and b by reference; both are joined before the results are read.
    std::thread ta([&] { a = test::RunChild(cmd, 120000); });
    std::thread tb([&] { b = test::RunChild(cmd, 120000); });
    ta.join();
    tb.join();
    for (const test::TChildRun* r : {&a, &b}) {
        ASSERT_TRUE(r->Started);
        EXPECT_EQ(r->Exit, 0u) << r->Err;
        EXPECT_NE(r->Out.find("alpha-target.txt"), std::string::npos);
        EXPECT_NE(r->Out.find("beta-target.log"), std::string::npos);
    }
}

TEST(AppEnvironment, DISABLED_SettingsSaveBenchmark) {
    TWinFolder root;
    root.MakeFolder(u"app");
    TWin32SettingsFileSystem fs;
    TNoSink sink;
    const auto f = StartAt(fs, sink, root, u"app\\kwensa.exe");
    TSearchForm form;
    TWindowSettings window;
    window.chkSaveSearch = window.chkSaveSearchEx = window.chkSaveIgnore = true;
    form.memSearch = {u"invoice", u"report"};
    form.chkSearchByContent = form.chkContentTxt = form.chkContentPdf = true;
    form.chkEntryType = true;
    // The catalogue reads from and writes to f, form and window.
    TSettingsCatalogue cat(*f, form, window, Win32DefaultPathSource(), 1080);
    cat.Settings_Load(true);
    // A lived-in file: 200 stored path counts and 20 saved searches.
    TSettingsBatch fill;
    // Two hundred keys with long names, written in one batch through Settings_Write.
    for (int i = 0; i < 200; ++i)
        fill.Add(u"StoredPathCount_" + Utf8ToUtf16(std::to_string(1000000 + i)) +
                     u"0123456789abcdef0123456789abcdef",
                 i);
    f->Settings_Write(fill);
    TSavedSearches saved(*f);
    for (int i = 0; i < 20; ++i)
        saved.SavedSearch_Save(u"Saved search " + Utf8ToUtf16(std::to_string(i)), form);

    using clock = std::chrono::steady_clock;
    // Turns a clock duration into milliseconds as a double.
    const auto ms = [](clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    constexpr int rounds = 50;
    auto t0 = clock::now();
    for (int i = 0; i < rounds; ++i)
        cat.Settings_Save(true, false);
    const double save = ms(clock::now() - t0) / rounds;
    t0 = clock::now();
    for (int i = 0; i < rounds; ++i)
        cat.Settings_Load(true);
    const double load = ms(clock::now() - t0) / rounds;
    clock::duration recordTime{};
    // Only the save is timed. The delete after it keeps the file at twenty saved searches in every
    // round.
    for (int i = 0; i < rounds; ++i) {
        t0 = clock::now();
        saved.SavedSearch_Save(u"Benchmark record", form);
        recordTime += clock::now() - t0;
        saved.SavedSearch_Delete(u"Benchmark record");
    }
    const double record = ms(recordTime) / rounds;
    // The old way: one rewrite per key.
    t0 = clock::now();
    // Sixty separate saves, reported as a total, not averaged.
    for (int i = 0; i < 60; ++i)
        f->Setting_Save(u"Key" + Utf8ToUtf16(std::to_string(i)), i);
    const double perKey = ms(clock::now() - t0);
    // Read after every step above, so this is the size of the file the later saves rewrote.
    const std::size_t size = root.Read(u"app\\Kwensa.dat").size();
    std::printf("Settings_Save (whole catalogue, one rewrite): %.2f ms\n", save);
    std::printf("Settings_Load (whole catalogue, one parse per file): %.2f ms\n", load);
    std::printf("SavedSearch_Save (one record, one rewrite): %.2f ms\n", record);
    std::printf("60 single-key saves (one rewrite each): %.2f ms\n", perKey);
    std::printf("File size: %zu bytes\n", size);
}

} // namespace
} // namespace kw
