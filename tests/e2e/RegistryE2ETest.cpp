// kwensa-cli.exe searching the real registry: a unique key under HKEY_CURRENT_USER\Software with
// values of every type and a few subkeys, searched with /K, /E and both, rows compared, the key
// removed whatever happens.
#include "core/CaseFolding.h"

#include <gtest/gtest.h>

#include "../support/ChildProcess.h"
#include "../support/TestRegistryKey.h"

#include <windows.h>

#include <sddl.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using kw::LowerCase;
using kw::Utf16ToUtf8;
using kw::Utf8ToUtf16;

// Reads each wchar_t as a char16_t, which holds because wchar_t is 16 bits on Windows, so the view
// passes to the UTF-8 converter without copying.
std::string U8(std::wstring_view s) {
    return Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(s.data()), s.size()));
}
// Lower-cases through UTF-16 with kw::LowerCase, the same folding Rows applies to the program's
// output, so the expected and the actual rows fold alike.
std::string Lower(const std::string& s) {
    return Utf16ToUtf8(LowerCase(Utf8ToUtf16(s)));
}

// The Linux build folder as Wine sees it, on drive Z:.
std::wstring CliPath() {
    // KW_BINARY_DIR is a Unix path; prefixing "Z:" and turning every '/' into '\\' gives the same
    // file as Wine shows it, and each byte then becomes one wide character.
    std::string p = std::string("Z:") + KW_BINARY_DIR + "/kwensa-cli.exe";
    std::replace(p.begin(), p.end(), '/', '\\');
    return std::wstring(p.begin(), p.end());
}

struct TRun {
    DWORD Exit = 0xFFFFFFFF;
    std::string Out, Err;
};

// Runs the program with exactly this command line (no shell, no quoting rewritten on the way).
TRun RunCli(const std::wstring& Args) {
    // Failures are recorded with ADD_FAILURE rather than ASSERT_*, because gtest's ASSERT macros
    // can only be used in functions returning void and this one must still return the run.
    const auto child = kw::test::RunChild(L"\"" + CliPath() + L"\" " + Args);
    if (!child.Started) ADD_FAILURE() << "cannot start kwensa-cli";
    if (child.TimedOut) ADD_FAILURE() << "kwensa-cli did not end; it printed:\n" << child.Out << child.Err;
    return {child.Exit, child.Out, child.Err};
}

// Rows of --tsv output as "type|path and name, lower-cased|value", sorted.
std::vector<std::string> Rows(const std::string& Out) {
    std::vector<std::string> rows;
    std::size_t start = 0;
    while (start < Out.size()) {
        std::size_t end = Out.find('\n', start);
        if (end == std::string::npos) end = Out.size();
        std::string line = Out.substr(start, end - start);
        start = end + 1;
        // A trailing carriage return is dropped so CRLF and LF output split alike.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        std::vector<std::string> f;
        std::size_t p = 0;
        for (;;) {
            std::size_t t = line.find('\t', p);
            f.push_back(line.substr(p, t == std::string::npos ? std::string::npos : t - p));
            if (t == std::string::npos) break;
            p = t + 1;
        }
        // The split loop pushes at least one field, so f[0] always exists here.
        if (f[0] == "ItemTypeStr") continue; // the column header
        // A line with fewer than four fields is kept, marked with "?", so it shows up in a failing
        // comparison instead of vanishing.
        if (f.size() < 4)
            rows.push_back("?" + line);
        else if (f[0].rfind("Registry entry", 0) == 0)
            rows.push_back(f[0] + "|" + Lower(f[2] + " : " + f[1]) + "|" + f[3]);
        else
            rows.push_back(f[0] + "|" + Lower(f[2] + f[1]) + "|" + f[3]);
    }
    // Sorting makes the comparison independent of the order in which the program prints its rows.
    std::sort(rows.begin(), rows.end());
    return rows;
}

using TTestKey = kw::test::TTestKey;

class RegistryCli : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FKey.Ok());
        ASSERT_NE(GetFileAttributesW(CliPath().c_str()), INVALID_FILE_ATTRIBUTES)
            << "kwensa-cli.exe is not built";
        FKey.AddSampleTree();
        // FBase ends in a backslash, so Entry and Key append the subkey path directly; it is
        // lower-cased like the middle part of every parsed row.
        FBase = Lower("HKEY_CURRENT_USER\\Software\\" + U8(FKey.Name) + "\\");
        FFrom = L"/From:HKEY_CURRENT_USER\\Software\\" + FKey.Name;
    }

    // Callers pass WantExit 1 where nothing should match and 2 where the switches should be
    // refused; rows are returned whatever the exit code.
    std::vector<std::string> Search(const std::wstring& Args, DWORD WantExit = 0) {
        TRun r = RunCli(L"--tsv " + Args);
        EXPECT_EQ(r.Exit, WantExit) << r.Err;
        return Rows(r.Out);
    }

    // Only the path and name are lower-cased; Value stays as given, matching Rows.
    std::string Entry(const std::string& Type, const std::string& Sub, const std::string& Name,
                      const std::string& Value) {
        return "Registry entry: " + Type + "|" + FBase + Lower(Sub + " : " + Name) + "|" + Value;
    }
    // A key row always has an empty value field.
    std::string Key(const std::string& Sub) { return "Registry key|" + FBase + Lower(Sub) + "|"; }

    TTestKey FKey{L"KwensaE2E_"};
    std::string FBase;
    std::wstring FFrom;
};

TEST_F(RegistryCli, KeysAndEntriesOfEveryType) {
    const std::string longText = "kwq" + std::string(125, 'L') + "...";
    std::vector<std::string> entries{
        Entry("REG_SZ", "", "@", "default value kwq"),           Entry("REG_SZ", "", "Long", longText),
        Entry("REG_MULTI_SZ", "", "Multi", "third kwq"),         Entry("REG_BINARY", "", "BinKwq", ""),
        Entry("REG_SZ", "Sub kwq\\Inner\\", "Deep", "kwq deep"),
    };
    // Sorted because Search returns sorted rows and EXPECT_EQ compares the vectors element by
    // element.
    std::sort(entries.begin(), entries.end());
    struct {
        const char* Label;
        std::wstring Kinds;
        std::vector<std::string> Want;
    } rows[] = {
        {"keys", L"/K", {Key("Sub kwq")}},
        {"entries", L"/E", entries},
        {"both", L"/KE",
         [&] {
             // The key and the entries are merged and sorted again, since the key row may sort
             // among the entry rows.
             auto all = entries;
             all.push_back(Key("Sub kwq"));
             std::sort(all.begin(), all.end());
             return all;
         }()},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.Label);
        EXPECT_EQ(Search(L"\"kwq\" " + r.Kinds + L" " + FFrom), r.Want);
    }
}

TEST_F(RegistryCli, EntryMatchAndDataTypeChoices) {
    const std::string multi = Entry("REG_MULTI_SZ", "", "Multi", "third kwq");
    const std::string bin = Entry("REG_BINARY", "", "BinKwq", "");
    const std::string deflt = Entry("REG_SZ", "", "@", "default value kwq");
    const std::string lng = Entry("REG_SZ", "", "Long", "kwq" + std::string(125, 'L') + "...");
    const std::string deep = Entry("REG_SZ", "Sub kwq\\Inner\\", "Deep", "kwq deep");
    struct {
        const char* Label;
        std::wstring Switches;
        std::vector<std::string> Want;
    } rows[] = {
        {"names only", L"--entry-match=name", {bin}},
        {"values only", L"--entry-match=value", {deflt, lng, multi, deep}},
        {"one type", L"--entry-types=REG_MULTI_SZ", {multi}},
        {"two types, any case", L"--entry-types=reg_binary,REG_MULTI_SZ", {bin, multi}},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.Label);
        // Sorted in place because the table lists rows in reading order; "two types" names bin
        // before multi, for instance.
        std::sort(r.Want.begin(), r.Want.end());
        EXPECT_EQ(Search(r.Switches + L" \"kwq\" /E " + FFrom), r.Want);
    }
    // The window's own refusals: no entry mode, no data type.
    Search(L"--entry-match= \"kwq\" /E " + FFrom, 2);
    Search(L"--entry-types= \"kwq\" /E " + FFrom, 2);
    Search(L"--entry-types=REG_TEXT \"kwq\" /E " + FFrom, 2);
}

TEST_F(RegistryCli, NumbersAndExpandedStrings) {
    // 4294967295 is 2^32-1, the largest value a REG_DWORD holds.
    EXPECT_EQ(Search(L"\"4294967295\" /E " + FFrom),
              std::vector<std::string>{Entry("REG_DWORD", "", "Max", "4294967295")});
    wchar_t root[MAX_PATH];
    // The return is the length without the terminator, or 0 when the variable is missing.
    DWORD n = GetEnvironmentVariableW(L"SystemRoot", root, MAX_PATH);
    ASSERT_GT(n, 0u);
    // The expected value is built from this process's SystemRoot, so the test holds wherever the
    // Windows folder lies.
    EXPECT_EQ(Search(L"\"windows\\notepad\" /E " + FFrom),
              std::vector<std::string>{
                  Entry("REG_EXPAND_SZ", "", "Editor", U8(std::wstring_view(root, n)) + "\\notepad.exe")});
    // The stored form matches too, and is then shown as stored.
    EXPECT_EQ(Search(L"\"%SystemRoot%\\notepad\" /E " + FFrom),
              std::vector<std::string>{Entry("REG_EXPAND_SZ", "", "Editor", "%SystemRoot%\\notepad.exe")});
    // A search with no match ends with exit 1 and prints no rows.
    EXPECT_TRUE(Search(L"\"nothing-like-this\" /KE " + FFrom, 1).empty());
}

// HKEY_USERS is searched like the other hives: the current user's tree is reached through its SID.
TEST_F(RegistryCli, UsersHiveIsSearched) {
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    BYTE buf[256];
    DWORD len = 0;
    // TokenUser fills a TOKEN_USER followed by the SID it points to, both inside buf.
    BOOL ok = GetTokenInformation(token, TokenUser, buf, sizeof buf, &len);
    CloseHandle(token);
    ASSERT_TRUE(ok);
    wchar_t* sid = nullptr;
    ASSERT_TRUE(ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buf)->User.Sid, &sid));
    const std::wstring users = L"HKEY_USERS\\" + std::wstring(sid) + L"\\Software\\" + FKey.Name;
    LocalFree(sid);
    HKEY probe = nullptr;
    // substr(11) drops "HKEY_USERS\\" (ten letters and a backslash), leaving the path relative to
    // HKEY_USERS.
    if (RegOpenKeyExW(HKEY_USERS, users.substr(11).c_str(), 0, KEY_READ, &probe) != ERROR_SUCCESS)
        GTEST_SKIP() << "the current user's key is not visible below HKEY_USERS here";
    RegCloseKey(probe);
    // The expected path comes from the full HKEY_USERS path, lower-cased, plus the one key the
    // sample tree names with "kwq".
    EXPECT_EQ(Search(L"\"kwq\" /K /From:" + users),
              std::vector<std::string>{"Registry key|" + Lower(U8(users)) + "\\sub kwq|"});
}

TEST_F(RegistryCli, IgnoreTermSkipsAKeyAndItsSubtree) {
    // Five of the six rows that "kwq" finds with /KE: ignoring "inner" drops Sub kwq\\Inner and
    // with it the Deep entry below it.
    EXPECT_EQ(Search(L"\"kwq\" \"inner\" /KE " + FFrom).size(), 5u);
    // "deep" matches only the Deep entry, and ignoring "sub" removes the Sub kwq subtree that
    // holds it, so nothing is left and the exit code is 1.
    EXPECT_EQ(Search(L"\"deep\" \"sub\" /KE " + FFrom, 1), std::vector<std::string>{});
}

TEST_F(RegistryCli, WriteProtectedResultsHiddenOnRequest) {
    if (!FKey.Lock(L"Locked kwq"))
        GTEST_SKIP() << "this system does not enforce a key's access list for the current user";
    // Without the switch the locked key is listed like any other.
    EXPECT_EQ(Search(L"\"kwq\" /K " + FFrom), (std::vector<std::string>{Key("Locked kwq"), Key("Sub kwq")}));
    EXPECT_EQ(Search(L"--hide-write-protected \"kwq\" /K " + FFrom),
              std::vector<std::string>{Key("Sub kwq")});
}

} // namespace
