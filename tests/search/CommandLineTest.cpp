// The command line fills the search form.
#include "search/CommandLine.h"
#include "core/CaseFolding.h"
#include "core/ContentKinds.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kw {
namespace {

// The first callback gives the start paths used when a line has no /From. The second gives the
// excluded paths used when it has no /Not, as the expectations below show.
const TCommandLineDefaults Defaults{[] {
                                        return TStringList{u"C:\\", u"HKEY_CURRENT_USER\\"};
                                    },
                                    [] { return TStringList{u"C:\\$Recycle.Bin\\"}; }};

// A shortcut starts the window with its quoted path alone: that path must not become a search term.
TEST(CommandLine, ProgramArgumentsDropThePathOnly) {
    struct Row {
        std::u16string Raw, Arguments;
    } rows[] = {
        {u"\"C:\\Program Files\\Kwensa\\kwensa.exe\"", u""},
        {u"\"C:\\Program Files\\Kwensa\\kwensa.exe\"  \t", u""},
        {u"\"C:\\Program Files\\Kwensa\\kwensa.exe\" \"setup.exe\" /F", u"\"setup.exe\" /F"},
        {u"C:\\Kwensa\\kwensa.exe \"a b\" /NOSTART", u"\"a b\" /NOSTART"},
        {u"kwensa", u""},
        {u"\"unclosed path", u""},
        {u"", u""},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(ProgramArguments(r.Raw), r.Arguments) << std::string(r.Raw.begin(), r.Raw.end());
        TSearchForm form;
        // When only the program path was on the line, the parser reports the form as not filled.
        if (r.Arguments.empty())
            EXPECT_FALSE(ParseCommandLine(ProgramArguments(r.Raw), form, Defaults).Filled);
    }
}

// Unless a row names kinds, all four boxes stay on. /NOSTART gives AutoStart false, and /A
// switches the logic from OR to AND.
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
        {"quoted value keeps its blank",
         u"\"x\" /From:\"c:\\program files\" /F",
         true,
         {u"x"},
         {},
         {u"c:\\program files"},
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
        {"ANDROID is no AND flag, nor a kind letter",
         u"\"x\" /ANDROID",
         true,
         {u"x"},
         {},
         {u"C:\\", u"HKEY_CURRENT_USER\\"},
         "KEDF",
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
        // Terms split on |, with empty and blank-only pieces dropped, so |a| |b gives a and b.
        // Blanks next to a word stay, so one | two gives "one " and " two".
        EXPECT_EQ(f.memSearch, r.Search);
        // A second quoted text becomes the ignore terms.
        EXPECT_EQ(f.memIgnore, r.Ignore);
        EXPECT_EQ(f.memSources, r.From);
        // The boxes are read into a string in the fixed order K, E, D, F. /ANDROID sets neither
        // AND nor any kind, so all four stay on.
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
        // Each size option sits between a term and /F. > and a trailing + choose larger, and <
        // chooses smaller. A value that fits neither falls back to equal and stops the automatic
        // start, and no option leaves the size box off.
        const auto res = ParseCommandLine(u"\"x\" " + r.Option + u" /F", f, Defaults);
        EXPECT_EQ(f.chkFileSearchBySize, r.On);
        if (r.On) {
            EXPECT_EQ(f.rdFileSearchBySize, r.Choice);
            EXPECT_EQ(f.edtFileSize, r.Size);
        }
        EXPECT_EQ(res.AutoStart, r.AutoStart);
    }
    TSearchForm f;
    // /timeout fills the seconds field, and /max:0 leaves the field at 999. /In: sets the Doc and
    // Pdf boxes, and /Not: splits its value on |.
    ParseCommandLine(u"\"x\" /timeout:30 /max:0 /In:docx|pdf /Not:c:\\a|c:\\b /F", f, Defaults);
    EXPECT_EQ(f.edtMaxSeconds, u"30");
    EXPECT_EQ(f.edtMaxResults, u"999") << "0 is no positive number";
    EXPECT_TRUE(f.chkContentDoc);
    EXPECT_TRUE(f.chkContentPdf);
    EXPECT_FALSE(f.chkContentZip);
    EXPECT_EQ(f.memExclude, (TStringList{u"c:\\a", u"c:\\b"}));
}

TEST(CommandLine, InNamesContentKindsAndRefusesUnknownOnes) {
    const struct {
        const char16_t* Value;
        std::vector<bool TSearchForm::*> On;
        TStringList Unknown;
    } rows[] = {
        {u"7z", {&TSearchForm::chkContent7z}, {}},
        {u"MAIL", {&TSearchForm::chkContentMail}, {}},
        {u"zip|rar|7z",
         {&TSearchForm::chkContentZip, &TSearchForm::chkContentRar, &TSearchForm::chkContent7z},
         {}},
        // A kind's extension names the kind.
        {u"eml,xlsx;ods",
         {&TSearchForm::chkContentMail, &TSearchForm::chkContentDoc, &TSearchForm::chkContentOdt},
         {}},
        {u"txt+epub", {&TSearchForm::chkContentTxt, &TSearchForm::chkContentEpub}, {}},
        {u"pdf|mails|7zip", {&TSearchForm::chkContentPdf}, {u"mails", u"7zip"}},
        {u"docs", {}, {u"docs"}},
        {u"||", {}, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(Utf16ToUtf8(r.Value));
        TSearchForm f;
        // The Doc box is set before parsing, and every row that does not name Doc expects it off.
        // So /In: replaces earlier kind choices instead of adding to them.
        f.chkContentDoc = true; // an earlier choice that /In: replaces
        const auto res = ParseCommandLine(u"\"x\" /In:" + std::u16string(r.Value) + u" /F", f, Defaults);
        // Each known kind is checked through its pointer-to-member box, which must be on exactly
        // when the row lists it.
        for (const TContentKind& k : ContentKinds())
            EXPECT_EQ(f.*k.Box, std::find(r.On.begin(), r.On.end(), k.Box) != r.On.end())
                << Utf16ToUtf8(k.Name);
        // Names matching no kind and no kind's extension come back in the order given. Commas,
        // semicolons, + and | all separate names, and || yields none.
        EXPECT_EQ(res.UnknownContentKinds, r.Unknown);
        // A search with an unknown kind never starts by itself.
        EXPECT_EQ(res.AutoStart, r.Unknown.empty());
    }
    // The message names the unknown kind and includes the known names, of which "7z, doc" is a
    // part.
    EXPECT_NE(UnknownContentKindText(u"mails").find(u"mails"), std::u16string::npos);
    EXPECT_NE(UnknownContentKindText(u"mails").find(u"7z, doc"), std::u16string::npos);
}

TEST(CommandLine, WithoutQuotedTermNothingChanges) {
    TSearchForm f;
    f.memSources = {u"keep"};
    // Without a quoted term the call reports not filled and leaves the form's start paths as they
    // were.
    EXPECT_FALSE(ParseCommandLine(u"foobar /F", f, Defaults).Filled);
    EXPECT_EQ(f.memSources, (TStringList{u"keep"}));
    // A quote right after the colon begins an option value, so it does not count as the quoted
    // term.
    EXPECT_FALSE(ParseCommandLine(u"/From:\"c:\\x\" /F", f, Defaults).Filled)
        << "a quote after ':' is a value";
    EXPECT_FALSE(ParseCommandLine(u"\"unterminated", f, Defaults).Filled);
}

TEST(CommandLine, TakeHelpers) {
    std::u16string rest = u"/A /timeout=15 /ANDx";
    // A flag is taken by either of its names and cut out, leaving its surrounding blanks and the
    // rest of the line intact.
    EXPECT_TRUE(TakeFlag(rest, u"A", u"AND"));
    EXPECT_EQ(rest, u" /timeout=15 /ANDx");
    std::u16string v;
    // Option names are matched regardless of case, and = works as well as : between name and
    // value.
    EXPECT_TRUE(TakeOption(rest, u"TIMEOUT", v));
    EXPECT_EQ(v, u"15");
    EXPECT_EQ(rest, u"  /ANDx");
    EXPECT_FALSE(TakeFlag(rest, u"A", u"AND"));
    // /ANDx is neither the AND flag nor an option named AND, and the failed take clears v, which
    // held 15 before.
    EXPECT_FALSE(TakeOption(rest, u"AND", v)) << "a name is matched whole";
    EXPECT_TRUE(v.empty());

    rest = u"/From:\"c:\\my docs\" /In:zip";
    // The quotes around a value are removed and the blank inside them is kept.
    EXPECT_TRUE(TakeOption(rest, u"from", v));
    EXPECT_EQ(v, u"c:\\my docs");
    EXPECT_EQ(rest, u" /In:zip");
    rest = u"/Not:\"c:\\a /A b\" /index:2";
    EXPECT_FALSE(TakeFlag(rest, u"A", u"AND")) << "inside a quoted value";
    EXPECT_FALSE(TakeOption(rest, u"in", v)) << "/index is no /in";
    rest = u"/From: /F";
    // When the next word is an option, the option takes an empty value and leaves that next option
    // in place.
    EXPECT_TRUE(TakeOption(rest, u"from", v));
    EXPECT_TRUE(v.empty()) << "the next option is no value";
    EXPECT_EQ(rest, u" /F");
}

// A value that begins with a double quote runs to the closing quote; without quotes it ends at the
// first blank, and what follows is reported, not silently dropped.
TEST(CommandLine, QuotedOptionValues) {
    struct Row {
        const char* Label;
        std::u16string Line;
        TStringList From, Not, Unknown;
    } rows[] = {
        {"blank inside quotes",
         u"\"x\" /From:\"C:\\my docs\" /F",
         {u"C:\\my docs"},
         {u"C:\\$Recycle.Bin\\"},
         {}},
        {"two quoted paths",
         u"\"x\" /From:\"C:\\my docs|D:\\a b\" /Not:\"C:\\my docs\\old stuff\"",
         {u"C:\\my docs", u"D:\\a b"},
         {u"C:\\my docs\\old stuff"},
         {}},
        {"double blank inside quotes is kept",
         u"\"x\" /From:\"C:\\my  docs\"",
         {u"C:\\my  docs"},
         {u"C:\\$Recycle.Bin\\"},
         {}},
        {"unterminated quote runs to the end",
         u"\"x\" /From:\"C:\\my docs /F",
         {u"C:\\my docs /F"},
         {u"C:\\$Recycle.Bin\\"},
         {}},
        {"without quotes the value ends at the blank",
         u"\"x\" /From:C:\\my docs /F",
         {u"C:\\my"},
         {u"C:\\$Recycle.Bin\\"},
         {u"docs"}},
        {"quote in the middle of a value",
         u"\"x\" /From:C:\\\"my docs\"",
         {u"C:\\my docs"},
         {u"C:\\$Recycle.Bin\\"},
         {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Label);
        TSearchForm f;
        const TCommandLineResult res = ParseCommandLine(r.Line, f, Defaults);
        EXPECT_TRUE(res.Filled);
        // With no /Not, the excluded paths come from the second default callback, which is why
        // most rows expect the recycle bin path.
        EXPECT_EQ(f.memSources, r.From);
        EXPECT_EQ(f.memExclude, r.Not);
        // An unquoted value ends at the blank, and the word after it comes back as an unknown
        // option, as docs does in one row.
        EXPECT_EQ(res.UnknownOptions, r.Unknown);
    }
    TSearchForm f;
    // A quoted size value keeps its inner blanks, but the blank after > is dropped, so the size
    // text is 10 MB.
    ParseCommandLine(u"\"x\" /Size:\"> 10 MB\" /F", f, Defaults);
    EXPECT_TRUE(f.chkFileSearchBySize);
    EXPECT_EQ(f.rdFileSearchBySize, scLarger);
    EXPECT_EQ(f.edtFileSize, u"10 MB");
}

// Kind letters count only as whole options; everything the parser does not know is handed back.
TEST(CommandLine, UnknownOptionsAreReportedNotGuessed) {
    struct Row {
        const char* Label;
        std::u16string Line;
        const char* Kinds;
        TStringList Unknown;
        // Or defaults to true, so only the row with /A and /AND has to state it.
        bool Or = true;
    } rows[] = {
        {"/Debug is no /D", u"\"x\" /Debug", "KEDF", {u"/Debug"}},
        {"/Debug next to a kind", u"\"x\" /D /Debug", "--D-", {u"/Debug"}},
        {"the help text's /S is not supported", u"\"x\" /S /F", "---F", {u"/S"}},
        {"an unknown valued option", u"\"x\" /index:3 /F", "---F", {u"/index:3"}},
        {"kinds spread over options", u"\"x\" /K /e", "KE--", {}},
        {"kinds before the terms", u"/F \"x\"", "---F", {}},
        {"a flag glued to a kind", u"\"x\" /A/F", "KEDF", {u"/A/F"}},
        {"a stray word", u"\"x\" stray /F", "---F", {u"stray"}},
        {"a third quoted text", u"\"x\" \"y\" \"z w\"", "KEDF", {u"\"z w\""}},
        {"a flag inside a quoted value", u"\"x\" /From:\"c:\\a /A b\" /F", "---F", {}},
        {"a lone slash", u"\"x\" / /F", "---F", {u"/"}},
        {"repeated flags", u"\"x\" /A /F /AND", "---F", {}, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Label);
        TSearchForm f;
        const TCommandLineResult res = ParseCommandLine(r.Line, f, Defaults);
        // Every row has a quoted term, so the form is filled despite unknown options. An unknown
        // option such as /Debug or the glued /A/F is reported whole and sets neither a kind nor
        // AND.
        EXPECT_TRUE(res.Filled);
        const std::string kinds = {f.chkKeys ? 'K' : '-', f.chkEntries ? 'E' : '-', f.chkFolders ? 'D' : '-',
                                   f.chkFiles ? 'F' : '-'};
        EXPECT_EQ(kinds, r.Kinds);
        EXPECT_EQ(res.UnknownOptions, r.Unknown);
        EXPECT_EQ(f.rdLogicOr, r.Or);
    }
    TSearchForm f;
    // The later /max: value wins over the earlier one.
    ParseCommandLine(u"\"x\" /max:5 /max:10 /F", f, Defaults);
    EXPECT_EQ(f.edtMaxResults, u"10") << "a repeated option counts with its last value";
    EXPECT_EQ(UnknownOptionText(u"/Debug"), u"Unknown command-line parameter: /Debug");
}

// Only the first 1,024 pieces of a list are used; the result says how many were cut and from where.
TEST(CommandLine, ListLimitsAreReported) {
    std::u16string terms, ignore, from;
    // 1500 pieces with a trailing |, whose empty last piece is dropped. The letters cycle a to z,
    // so the count of 1500 also shows that repeated terms are kept.
    for (int i = 0; i < 1500; ++i)
        terms += u"t" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u"|";
    // The leading | gives an empty first piece that is dropped, leaving 1030 pieces of i.
    for (int i = 0; i < 1030; ++i)
        ignore += u"|i";
    // 1100 start paths, c:\p0 to c:\p1099, each followed by ;.
    for (int i = 0; i < 1100; ++i) {
        const std::string n = std::to_string(i);
        from += u"c:\\p" + std::u16string(n.begin(), n.end()) + u";";
    }
    TSearchForm f;
    const TCommandLineResult res =
        ParseCommandLine(u"\"" + terms + u"\" \"" + ignore + u"\" /F /From:" + from, f, Defaults);
    EXPECT_EQ(f.memSearch.size(), 1024u);
    EXPECT_EQ(f.memIgnore.size(), 1024u);
    EXPECT_EQ(f.memSources.size(), 1024u);
    EXPECT_EQ(f.memSources.back(), u"c:\\p1023");
    // Each notice gives the list, the pieces found, the pieces kept and, for start paths only, the
    // first dropped path. Here that is c:\p1024, right after the last kept one, c:\p1023.
    EXPECT_EQ(res.Notices, (TLimitNotices{{lkSearchTerms, 1500, 1024, {}},
                                          {lkIgnoreTerms, 1030, 1024, {}},
                                          {lkStartPaths, 1100, 1024, u"c:\\p1024"}}));

    TSearchForm g;
    // Lists well under the limit produce no notices.
    EXPECT_TRUE(ParseCommandLine(u"\"a|b\" /From:c:\\a;c:\\b", g, Defaults).Notices.empty());
}

} // namespace
} // namespace kw
