// Reported items become rows.
#include "search/ResultQueue.h"

#include <gtest/gtest.h>

namespace kw {
namespace {

// Each row pairs a found item with the row the results list should show for it. The Item braces
// hold, in order: the kind, the path, the entry name and value that the entry rows fill, and the
// path inside an archive that the archive row fills.
TEST(ResultQueue, RecordsFromReportedItems) {
    const TResultTypeNames names;
    // Every size is 42, so a row that expects 42 shows the size was taken from the callback.
    // Folder, key and entry rows expect 0, so only file items are sized.
    auto size = [](std::u16string_view) -> std::uint64_t { return 42; };
    struct Row {
        const char* Label;
        TFoundItem Item;
        std::u16string Name, Path, Value, Type;
        int Icon;
        std::uint64_t Size;
    } rows[] = {
        {"archive hit",
         {soFile, u"c:\\dir\\pack.zip", {}, {}, u"docs\\inner.txt"},
         u"inner.txt",
         u"C:\\Dir\\Pack.zip => Docs\\",
         u"",
         u"File: TXT",
         0,
         42},
        {"file",
         {soFile, u"c:\\dir\\report.txt", {}, {}, {}},
         u"report.txt",
         u"C:\\Dir\\",
         u"",
         u"File: TXT",
         0,
         42},
        {"file without extension",
         {soFile, u"c:\\dir\\README", {}, {}, {}},
         u"README",
         u"C:\\Dir\\",
         u"",
         u"File",
         0,
         42},
        {"folder", {soFolder, u"c:\\dir\\sub\\", {}, {}, {}}, u"sub", u"C:\\Dir\\", u"", u"Folder", 1, 0},
        {"folder of two words",
         {soFolder, u"c:\\program files\\my folder\\", {}, {}, {}},
         u"my Folder",
         u"C:\\Program Files\\",
         u"",
         u"Folder",
         1,
         0},
        {"key",
         {soKey, u"HKEY_CURRENT_USER\\Software\\Sample\\", {}, {}, {}},
         u"sample",
         u"HKEY_CURRENT_USER\\Software\\",
         u"",
         u"Registry key",
         2,
         0},
        {"typed entry",
         {soEntry_REG_SZ, u"HKEY_CURRENT_USER\\Software\\Sample\\", u"Version", u"1.2", {}},
         u"Version",
         u"HKEY_CURRENT_USER\\Software\\Sample\\",
         u"1.2",
         u"Registry entry: REG_SZ",
         3,
         0},
        {"default entry",
         {soEntry_REG_DWORD, u"hkey_users\\x\\", u"@", u"0x1", {}},
         u"@",
         u"HKEY_USERS\\X\\",
         u"0x1",
         u"Registry entry: REG_DWORD",
         3,
         0},
        {"entry without a key",
         {soEntry_REG_NONE, u"", u"garbage", {}, {}},
         u"garbage",
         u"",
         u"",
         u"Registry entry: REG_NONE",
         3,
         0},
    };
    // SCOPED_TRACE tags each failure with the row's label, because the loop itself gives no hint
    // of which row failed.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Label);
        const TSearchResult res = MakeSearchResult(r.Item, names, size);
        EXPECT_EQ(res.Name, r.Name);
        EXPECT_EQ(res.Path, r.Path);
        EXPECT_EQ(res.EntryValue, r.Value);
        EXPECT_EQ(res.ItemTypeStr, r.Type);
        EXPECT_EQ(res.IconIndex, r.Icon);
        EXPECT_EQ(res.FileSize, r.Size);
    }
    // The display form capitalises the first letter of each word in a file path ("my app" becomes
    // "My App"), while a registry hive name is written fully in upper case.
    EXPECT_EQ(DisplayPath(u"c:\\program files\\my app\\"), u"C:\\Program Files\\My App\\");
    EXPECT_EQ(DisplayPath(u"hkey_current_user\\software\\foo\\"), u"HKEY_CURRENT_USER\\Software\\Foo\\");
    // ParentPath keeps the trailing backslash of the parent. A bare drive such as "c:" has no
    // parent, so the result is empty.
    EXPECT_EQ(ParentPath(u"c:\\dir\\sub\\"), u"c:\\dir\\");
    EXPECT_EQ(ParentPath(u"c:"), u"");
    // A trailing space after the last backslash is ignored, so the name of the last real segment
    // comes back.
    EXPECT_EQ(LastPathName(u"c:\\dir\\sub\\ "), u"sub");
}

} // namespace
} // namespace kw
