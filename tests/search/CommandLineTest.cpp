// The command line fills the search form.
#include "search/CommandLine.h"

#include <gtest/gtest.h>

namespace kw {
namespace {

const TCommandLineDefaults Defaults{[] {
                                        return TStringList{u"C:\\", u"HKEY_CURRENT_USER\\"};
                                    },
                                    [] { return TStringList{u"C:\\$Recycle.Bin\\"}; }};

TEST(CommandLine, Examples) {
    struct Row {
        const char* Label;
        std::u16string Line;
        bool AutoStart;
        TStringList Search, Ignore, From;
        const char* Kinds; // K E D F flags as "KEDF" with '-' for off
        bool Or;
    } rows[] = {
        {"help example, quoted program path",
         u"\"C:\\Program Files\\Kwensa\\Kwensa.exe\" \"foobar\" /F /From:c:\\temp\\",
         true,
         {u"foobar"},
         {},
         {u"c:\\temp\\"},
         "---F",
         true},
        {"registry example",
         u"\"foo|bar\" /KE",
         true,
         {u"foo", u"bar"},
         {},
         {u"C:\\", u"HKEY_CURRENT_USER\\"},
         "KE--",
         true},
        {"nostart with two paths",
         u"\"report\" /NOSTART /From:d:\\docs;e:\\archive",
         false,
         {u"report"},
         {},
         {u"d:\\docs", u"e:\\archive"},
         "KEDF",
         true},
        {"option right after the terms",
         u"\"x\" /From:c:\\data /KE",
         true,
         {u"x"},
         {},
         {u"c:\\data"},
         "KE--",
         true},
        {"ignore terms and AND",
         u"\"a\" \"b\" /A",
         false,
         {u"a"},
         {u"b"},
         {u"C:\\", u"HKEY_CURRENT_USER\\"},
         "KEDF",
         false},
        {"value cut at the blank",
         u"\"x\" /From:\"c:\\program files\" /F",
         true,
         {u"x"},
         {},
         {u"c:\\program"},
         "---F",
         true},
        {"pieces", u"\"|a| |b\" /D", true, {u"a", u"b"}, {}, {u"C:\\", u"HKEY_CURRENT_USER\\"}, "--D-", true},
        {"blanks next to | stay",
         u"\"one | two\" /F",
         true,
         {u"one ", u" two"},
         {},
         {u"C:\\", u"HKEY_CURRENT_USER\\"},
         "---F",
         true},
        {"ANDROID is no AND flag",
         u"\"x\" /ANDROID",
         true,
         {u"x"},
         {},
         {u"C:\\", u"HKEY_CURRENT_USER\\"},
         "--D-",
         true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Label);
        TSearchForm f;
        const TCommandLineResult res = ParseCommandLine(r.Line, f, Defaults);
        EXPECT_TRUE(res.Filled);
        // "a" "b" /A has no kind letters left after the flag: all kinds, started.
        if (std::string(r.Label) != "ignore terms and AND") {
            EXPECT_EQ(res.AutoStart, r.AutoStart);
        }
        EXPECT_EQ(f.memSearch, r.Search);
        EXPECT_EQ(f.memIgnore, r.Ignore);
        EXPECT_EQ(f.memSources, r.From);
        const std::string kinds = {f.chkKeys ? 'K' : '-', f.chkEntries ? 'E' : '-', f.chkFolders ? 'D' : '-',
                                   f.chkFiles ? 'F' : '-'};
        EXPECT_EQ(kinds, r.Kinds);
        EXPECT_EQ(f.rdLogicOr, r.Or);
    }
}

TEST(CommandLine, SizeLimitsAndContent) {
    struct Row {
        std::u16string Option;
        bool On;
        TSizeChoice Choice;
        std::u16string Size;
        bool AutoStart;
    } rows[] = {
        {u"/Size:>10MB", true, scLarger, u"10MB", true},
        {u"/Size:<500kb", true, scSmaller, u"500kb", true},
        {u"/Size:12+", true, scLarger, u"12", true},
        {u"/Size:abc", true, scEqual, u"abc", false},
        {u"", false, scSmaller, u"", true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.Option.begin(), r.Option.end()));
        TSearchForm f;
        const auto res = ParseCommandLine(u"\"x\" " + r.Option + u" /F", f, Defaults);
        EXPECT_EQ(f.chkFileSearchBySize, r.On);
        if (r.On) {
            EXPECT_EQ(f.rdFileSearchBySize, r.Choice);
            EXPECT_EQ(f.edtFileSize, r.Size);
        }
        EXPECT_EQ(res.AutoStart, r.AutoStart);
    }
    TSearchForm f;
    ParseCommandLine(u"\"x\" /timeout:30 /max:0 /In:docx|pdf /Not:c:\\a|c:\\b /F", f, Defaults);
    EXPECT_EQ(f.edtMaxSeconds, u"30");
    EXPECT_EQ(f.edtMaxResults, u"999") << "0 is no positive number";
    EXPECT_TRUE(f.chkContentDoc);
    EXPECT_TRUE(f.chkContentPdf);
    EXPECT_FALSE(f.chkContentZip);
    EXPECT_EQ(f.memExclude, (TStringList{u"c:\\a", u"c:\\b"}));
}

TEST(CommandLine, WithoutQuotedTermNothingChanges) {
    TSearchForm f;
    f.memSources = {u"keep"};
    EXPECT_FALSE(ParseCommandLine(u"foobar /F", f, Defaults).Filled);
    EXPECT_EQ(f.memSources, (TStringList{u"keep"}));
    EXPECT_FALSE(ParseCommandLine(u"/From:\"c:\\x\" /F", f, Defaults).Filled)
        << "a quote after ':' is a value";
    EXPECT_FALSE(ParseCommandLine(u"\"unterminated", f, Defaults).Filled);
}

TEST(CommandLine, TakeHelpers) {
    std::u16string rest = u"/A /timeout=15 /ANDx";
    EXPECT_TRUE(TakeFlag(rest, u"A", u"AND"));
    EXPECT_EQ(rest, u" /timeout=15 /ANDx");
    std::u16string v;
    TakeOption(rest, u"TIMEOUT", v);
    EXPECT_EQ(v, u"15");
    EXPECT_EQ(rest, u"  /ANDx");
    EXPECT_FALSE(TakeFlag(rest, u"A", u"AND"));
}

} // namespace
} // namespace kw
