// The registry walker and the write-protection filter on the real registry (Wine or Windows): a
// unique key under HKEY_CURRENT_USER\Software with values of every type, removed whatever happens.
#include "platform/win32/RegistryWin32.h"
#include "core/CaseFolding.h"
#include "walkers/RegistryResults.h"
#include "walkers/RegistryWalker.h"

#include "../walkers/MemoryTree.h"

#include <gtest/gtest.h>

// After the program headers: it brings <windows.h>, whose macros (Yield) they must not meet.
#include "../support/TestRegistryKey.h"

#include <windows.h>

#include <aclapi.h>

#include <algorithm>
#include <string>

namespace kw {
namespace {

using test::TTestKey;

// The wide-string overload reinterprets wchar_t as char16_t, which holds on Windows, where wchar_t
// is 16 bits.
std::string U8(std::u16string_view s) {
    return Utf16ToUtf8(s);
}
std::string U8(std::wstring_view s) {
    return Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(s.data()), s.size()));
}

// Every value type, so the first search considers data of any type.
const TSearchObjects AllTypes{soEntry_REG_BINARY,    soEntry_REG_DWORD,    soEntry_REG_QWORD,
                              soEntry_REG_EXPAND_SZ, soEntry_REG_MULTI_SZ, soEntry_REG_SZ,
                              soEntry_REG_LINK,      soEntry_REG_NONE};

class RegistryWin32 : public ::testing::Test {
protected:
    // ASSERT in SetUp stops the test before its body when the key could not be made. FUnit is the
    // lower-cased root handed to the walker. FUpper is the upper-cased prefix that the expected
    // rows start with, followed by subkey names in their stored case.
    void SetUp() override {
        ASSERT_TRUE(FKey.Ok());
        FKey.AddSampleTree();
        FUnit =
            u"hkey_current_user\\software\\" + LowerCase(std::u16string(FKey.Name.begin(), FKey.Name.end()));
        FUpper = "HKEY_CURRENT_USER\\SOFTWARE\\" +
                 U8(UpperCase(std::u16string(FKey.Name.begin(), FKey.Name.end()))) + "\\";
    }

    // Runs one search over the test key on this thread through RunHere, with a fresh context each
    // time. It records the key count of this run in FKeys and returns the rows in the order the
    // host received them.
    std::vector<std::string> Run(std::vector<std::u16string> Terms, TSearchObjects Target) {
        TSearchThreadParams p;
        p.Context = std::make_shared<TSearchContext>(1, TSearchLimits{}, TMatchOptions{});
        p.Path = FUnit + u"\\";
        p.Target = Target;
        p.SearchPatterns = std::move(Terms);
        test::TRecordingHost host;
        TSearchThreadReg walker(host, Win32Registry(), p);
        walker.RunHere();
        FKeys = walker.SearchKeyCount();
        return host.ResultRows();
    }

    std::string Entry(int Kind, const std::string& Sub, const std::string& Name, const std::string& Data) {
        // For example, Entry(6, "", "Max", "4294967295") gives "6|" + FUpper + " :
        // Max\t4294967295", since FUpper already ends with a backslash.
        return std::to_string(Kind) + "|" + FUpper + Sub + " : " + Name + "\t" + Data;
    }

    TTestKey FKey;
    std::u16string FUnit;
    std::string FUpper;
    std::uint64_t FKeys = 0;
};

TEST_F(RegistryWin32, EveryDataTypeFromTheRealRegistry) {
    wchar_t root[MAX_PATH];
    // The returned length excludes the terminating null, so it serves directly as the view's
    // length.
    DWORD n = GetEnvironmentVariableW(L"SystemRoot", root, MAX_PATH);
    ASSERT_GT(n, 0u);
    const std::string notepad = U8(std::wstring_view(root, n)) + "\\notepad.exe";
    // "kwq" plus 125 letters is 128 characters, after which the shown data of Long is cut and
    // "..." appended.
    const std::string longText = "kwq" + std::string(125, 'L') + "...";

    EXPECT_EQ(Run({u"kwq"},
                  [] {
                      // The target is built in a lambda that is called at once: every value type,
                      // plus keys, entry names and data.
                      TSearchObjects t = AllTypes;
                      t.Include(soKey);
                      t.Include(soEntry);
                      t.Include(soData);
                      return t;
                  }()),
              (std::vector<std::string>{
                  Entry(10, "", "@", "default value kwq"),
                  Entry(10, "", "Long", longText),
                  Entry(10, "Sub kwq\\Inner\\", "Deep", "kwq deep"),
                  "2|" + FUpper + "Sub kwq\\",
                  Entry(5, "", "BinKwq", ""),
                  Entry(9, "", "Multi", "third kwq"),
              }));
    // The root, Plain, Sub kwq and Sub kwq\Inner make four keys walked.
    EXPECT_EQ(FKeys, 4u);
    EXPECT_EQ(Run({u"4294967295"}, TSearchObjects{soData, soEntry_REG_DWORD}),
              std::vector<std::string>{Entry(6, "", "Max", "4294967295")});
    // The expected data is SystemRoot plus \notepad.exe, so REG_EXPAND_SZ data is shown, and
    // matched, after its variables are expanded.
    EXPECT_EQ(Run({u"windows\\notepad"}, TSearchObjects{soData, soEntry_REG_EXPAND_SZ}),
              std::vector<std::string>{Entry(8, "", "Editor", notepad)});
    // Only the chosen data types are considered, by name and by data alike.
    EXPECT_EQ(Run({u"kwq"}, TSearchObjects{soEntry, soData, soEntry_REG_MULTI_SZ, soEntry_REG_BINARY}),
              (std::vector<std::string>{Entry(5, "", "BinKwq", ""), Entry(9, "", "Multi", "third kwq")}));
    // Keys only: entries are neither read nor reported.
    EXPECT_EQ(Run({u"kwq"}, TSearchObjects{soKey}), std::vector<std::string>{"2|" + FUpper + "Sub kwq\\"});
}

TEST_F(RegistryWin32, SubkeysListedForThePlanner) {
    // Immediate subkeys come back with a trailing backslash, the caller's prefix and the stored
    // case of each name. They are sorted here because enumeration order is not relied on. A
    // missing key gives an empty list rather than an error.
    auto list = ListSubkeys(Win32Registry(), FUnit + u"\\");
    std::sort(list.begin(), list.end());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(U8(list[0]), U8(FUnit) + "\\Plain\\");
    EXPECT_EQ(U8(list[1]), U8(FUnit) + "\\Sub kwq\\");
    EXPECT_TRUE(ListSubkeys(Win32Registry(), FUnit + u"\\missing\\").empty());
}

TEST_F(RegistryWin32, WriteProtectedResultsAreHidden) {
    const std::u16string key = Utf8ToUtf16(FUpper);
    // The filter takes the row kind and the row text. It accepts keys and values that exist,
    // including the default value @, and rejects a value (Gone) or key (Missing) that does not
    // exist.
    EXPECT_TRUE(IsAccessibleRegistryHit(Win32Registry(), 2, key + u"Plain\\"));
    EXPECT_TRUE(IsAccessibleRegistryHit(Win32Registry(), 10, key + u"Plain\\ : Nothing\tnothing"));
    EXPECT_TRUE(IsAccessibleRegistryHit(Win32Registry(), 10, key + u" : @\tdefault value kwq"));
    EXPECT_FALSE(IsAccessibleRegistryHit(Win32Registry(), 10, key + u"Plain\\ : Gone\t"));
    EXPECT_FALSE(IsAccessibleRegistryHit(Win32Registry(), 2, key + u"Missing\\"));
    // When locking fails, the rest of the test cannot show anything, so it is skipped rather than
    // failed.
    if (!FKey.Lock(L"Locked"))
        GTEST_SKIP() << "this system does not enforce a key's access list for the current user";
    FKey.SetString(L"", L"Unused", L"x");
    EXPECT_FALSE(IsAccessibleRegistryHit(Win32Registry(), 2, key + u"Locked\\"));
    // Still readable: the walker finds it, the filter hides it.
    EXPECT_EQ(Run({u"locked"}, TSearchObjects{soKey}), std::vector<std::string>{"2|" + FUpper + "Locked\\"});
}

} // namespace
} // namespace kw
