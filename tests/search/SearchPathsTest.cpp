// Size texts, term lists, path lists and path syntax.
#include "search/SearchPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kw {
namespace {

// Units are powers of 1024: 10 MB is 10 × 1048576 = 10485760, and 500kb is 500 × 1024 = 512000.
// Case is ignored, and surrounding spaces, a leading '>' and a trailing '+' are accepted. A bare
// number counts as bytes, but a "b" or "bytes" suffix, a fraction, empty text and non-numeric text
// are refused. A value past 64 bits is also refused: 20000000 × 2^40 is about 2.2e19, which is
// more than 2^64 (about 1.8e19).
TEST(ParseSizeText, Table) {
    struct Row {
        std::u16string Text;
        std::uint64_t Value;
        bool Error;
    } rows[] = {
        {u"10 MB", 10485760, false},
        {u"10MB", 10485760, false},
        {u"10mb", 10485760, false},
        {u" >10 mb+ ", 10485760, false},
        {u"1024", 1024, false},
        {u"0", 0, false},
        {u"500kb", 512000, false},
        {u"2 GB", 2147483648ull, false},
        {u"1 tb", 1099511627776ull, false},
        {u"100b", 0, true},
        {u"100 bytes", 0, true},
        {u"1.5 MB", 0, true},
        {u"", 0, true},
        {u"abc", 0, true},
        {u"99999999999999999999999", 0, true},
        {u"20000000 tb", 0, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.Text.begin(), r.Text.end()));
        bool err = false;
        const std::uint64_t v = ParseSizeText(r.Text, err);
        // The returned value is checked only for accepted rows. For a refused text, only the error
        // flag matters.
        EXPECT_EQ(err, r.Error);
        if (!r.Error) {
            EXPECT_EQ(v, r.Value);
        }
    }
}

// With more than one term, terms are lowercased, sorted and deduplicated ignoring case. A word
// term that contains another term is dropped ("report 2023" holds "report"). A single term is kept
// as typed. Masks, paths and slash-delimited patterns keep their case and sort by code unit: '*'
// comes before '/', which comes before 'C', which comes before 'x'.
TEST(PrepareTermList, ReducesWordsAndKeepsPatterns) {
    struct Row {
        const char* Label;
        TStringList In, Out;
    } rows[] = {
        {"contained term dropped", {u"Report", u"report 2023"}, {u"report"}},
        {"single term kept as typed", {u"Report 2023"}, {u"Report 2023"}},
        {"blank lines dropped", {u"b", u"", u"  ", u"A"}, {u"a", u"b"}},
        {"masks and paths kept",
         {u"*.TXT", u"C:\\Dir", u"x", u"/Re.*/"},
         {u"*.TXT", u"/Re.*/", u"C:\\Dir", u"x"}},
        {"duplicates ignoring case", {u"foo", u"FOO", u"bar"}, {u"bar", u"foo"}},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.Label);
        PrepareTermList(r.In);
        EXPECT_EQ(r.In, r.Out);
    }
}

// The Windows runtime has no setenv, so _putenv_s sets the variable there instead.
TEST(PathLists, NormalizeAndReduce) {
#ifdef _WIN32
    _putenv_s("KW_TEST_DIR", "C:\\Expanded");
#else
    setenv("KW_TEST_DIR", "C:\\Expanded", 1);
#endif
    TStringList p = {u"  \"C:\\Data\"", u"%KW_TEST_DIR%\\temp", u"c:\\data\\", u"",
                     u"%KW_NOT_SET_ANYWHERE%x:\\y"};
    // Expected result: quotes and spaces are trimmed, text is lowercased and a trailing backslash
    // is added. %KW_TEST_DIR% is expanded, and an unset variable expands to nothing. "C:\\Data"
    // and "c:\\data\\" merge into one entry. The empty line becomes "\\", which sorts first.
    NormalizePathList(p);
    EXPECT_EQ(p, (TStringList{u"\\", u"c:\\data\\", u"c:\\expanded\\temp\\", u"x:\\y\\"}));

    TStringList s = {u"c:\\data\\old\\", u"c:\\data\\", u"d:\\x\\\\y\\", u"\\\\server\\share\\", u"c:"};
    ReducePathList(s);
    EXPECT_EQ(s, (TStringList{u"c:\\data\\", u"d:\\x\\y\\", u"\\\\server\\share\\"}));
    // Only drive and UNC roots that end in a backslash count as file-system sources, so "c:" does
    // not count. A registry hive counts with or without a trailing backslash.
    EXPECT_EQ(
        CountFileSystemSources({u"c:\\", u"\\\\srv\\s\\", u"hkey_users\\", u"HKEY_CURRENT_USER\\x", u"c:"}),
        2);
    EXPECT_EQ(CountRegistrySources({u"c:\\", u"hkey_users\\", u"HKEY_CURRENT_USER\\x"}), 2);
}

// A row is valid if either check accepts it. Each invalid row breaks one rule: a hive name that is
// not first, an unknown hive, a lone backslash, a bare drive, an empty segment, a segment ending
// in a space, "..", a wildcard, a digit as the drive letter, or a quote.
TEST(PathSyntax, Table) {
    struct Row {
        std::u16string Path;
        bool Valid; // IsValidSourcePath or IsValidFilePathOrUNC, as the path check asks
    } rows[] = {
        {u"c:\\", true},
        {u"c:\\data\\", true},
        {u"Z:\\usr\\share\\doc\\", true},
        {u"\\\\server\\share\\docs\\", true},
        {u"hkey_current_user\\software\\", true},
        {u"HKEY_USERS\\", true},
        {u"hkey_current_user\\hkey_users\\", false},
        {u"hkey_nowhere\\software\\", false},
        {u"\\", false},
        {u"c:", false},
        {u"c:\\\\data", false},
        {u"c:\\data \\x\\", false},
        {u"c:\\a\\..\\b\\", false},
        {u"c:\\a*b\\", false},
        {u"1:\\x\\", false},
        {u"c:\\a\"b\\", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.Path.begin(), r.Path.end()));
        EXPECT_EQ(IsValidSourcePath(r.Path) || IsValidFilePathOrUNC(r.Path), r.Valid);
    }
}

// Start caps the result limit; a cut limit comes with a notice that names both numbers.
TEST(ResultLimit, CapIsReported) {
    // Text above 4999 is cut to 4999 with one notice. Empty, non-numeric or overflowing text gives
    // 999 with no notice. A sign is accepted, so "+7" gives 7 and "-1" gives -1.
    struct Row {
        std::u16string Text;
        int Limit;
        bool Notice;
    } rows[] = {
        {u"50", 50, false},    {u" 4999 ", 4999, false},
        {u"5000", 4999, true}, {u"20000", 4999, true},
        {u"", 999, false},     {u"ten", 999, false},
        {u"-1", -1, false},    {u"+7", 7, false},
        {u"-", 999, false},    {u"1234567890123456789", 999, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.Text.begin(), r.Text.end()));
        TLimitNotices notices;
        EXPECT_EQ(ReadResultLimit(r.Text, notices), r.Limit);
        EXPECT_EQ(notices.size(), r.Notice ? 1u : 0u);
    }
    TLimitNotices notices;
    ReadResultLimit(u"20000", notices);
    ASSERT_EQ(notices.size(), 1u);
    // The notice names both the limit asked for and the limit used.
    EXPECT_EQ(LimitNoticeText(notices[0]),
              u"The result limit 20000 is above the largest allowed; 4999 is used.");
}

// Each limit kind has its own wording. The two path kinds also name the first path left out, here
// the entry at index 1024, which is the 1025th path.
TEST(LimitNotice, TextsNameCountsAndPaths) {
    EXPECT_EQ(LimitNoticeText({lkSearchTerms, 1500, 1024, {}}),
              u"Only the first 1024 of 1500 search terms are used.");
    EXPECT_EQ(LimitNoticeText({lkIgnoreTerms, 1030, 1024, {}}),
              u"Only the first 1024 of 1030 ignore terms are used.");
    EXPECT_EQ(LimitNoticeText({lkStartPaths, 1100, 1024, u"c:\\p1024"}),
              u"Only the first 1024 of 1100 start paths are searched; not searched from: c:\\p1024");
    EXPECT_EQ(LimitNoticeText({lkExcludePaths, 1100, 1024, u"c:\\p1024"}),
              u"Only the first 1024 of 1100 exclude paths are used; not excluded from: c:\\p1024");
}

} // namespace
} // namespace kw
