// Registry entry data as text, result texts taken apart, the write-protection filter and the
// buffer-growing reads, on the in-memory registry.
#include "../support/MemoryRegistry.h"
#include "core/CaseFolding.h"
#include "walkers/RegistryResults.h"
#include "walkers/RegistryWalker.h"

#include <gtest/gtest.h>

namespace kw {
namespace {

// Converts to UTF-8 so that EXPECT_EQ compares std::string values, which gtest can print readably
// when a check fails.
std::string U8(std::u16string_view s) {
    return Utf16ToUtf8(s);
}

// Truncates each int to 8 bits, so rows can write characters, zeros and small numbers inline as
// raw value bytes.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> b) {
    std::vector<std::uint8_t> v;
    for (int x : b)
        v.push_back(static_cast<std::uint8_t>(x));
    return v;
}

// Case-insensitive substring match with "skip" as an ignore word, enough to drive the data rules.
TMatchKind ContainsQuery(std::u16string_view s, std::u16string_view term) {
    // The subject is lowercased and checked for "skip" before the term, so a subject that contains
    // both gives Match_Ignore, not Match_Search.
    std::u16string l = LowerCase(s);
    if (l.find(u"skip") != std::u16string::npos) return Match_Ignore;
    return l.find(LowerCase(term)) != std::u16string::npos ? Match_Search : Match_None;
}

// All eight entry-type objects are chosen, so in rows that use AllTypes only the query and the
// data decide the outcome.
const TSearchObjects AllTypes{soEntry_REG_BINARY,    soEntry_REG_DWORD,    soEntry_REG_QWORD,
                              soEntry_REG_EXPAND_SZ, soEntry_REG_MULTI_SZ, soEntry_REG_SZ,
                              soEntry_REG_LINK,      soEntry_REG_NONE};

// Rows map Windows registry type numbers to result kinds. Types 1, 2, 3, 4, 6, 7 and 11 each get
// their own kind. Type 0, types 5 and 8, and an out-of-range type such as 0xFFFF all fall to kind
// 12.
TEST(RegistryData, TypeToKind) {
    struct {
        std::uint32_t Type;
        int Kind;
    } rows[] = {{1, 10}, {2, 8},  {3, 5},  {4, 6},  {6, 11},     {7, 9},
                {11, 7}, {0, 12}, {5, 12}, {8, 12}, {0xFFFF, 12}};
    for (auto& r : rows) {
        SCOPED_TRACE(r.Type);
        EXPECT_EQ(RegTypeToKind(r.Type), r.Kind);
    }
}

TEST(RegistryData, CleanValueText) {
    // s128 sits exactly at the 128-unit limit, and s200 is 72 units over it.
    std::u16string s128(128, u'a'), s200(200, u'b');
    // The surrogate pair takes units 127 and 128. A cut after 128 units would split it, so the
    // whole pair is dropped, leaving 127 'c' before the ellipsis.
    std::u16string pairAtEnd = std::u16string(127, u'c') + u"\U0001F600" + u"tail";
    struct {
        const char* Label;
        std::u16string In, Out;
    } rows[] = {
        {"trimmed", u"  \t value \r\n", u"value"},
        {"controls inside removed", u"a\u0001b\u007Fc\u0085d\tz", u"abcdz"},
        {"128 characters unchanged", s128, s128},
        {"200 characters cut to 128 and an ellipsis", s200, std::u16string(128, u'b') + u"..."},
        {"surrogate pair not split", pairAtEnd, std::u16string(127, u'c') + u"..."},
        {"empty", u"", u""},
    };
    // Leading and trailing whitespace is trimmed. Control characters inside the text (U+0001,
    // U+007F, U+0085, tab) are removed without leaving a space.
    for (auto& r : rows) {
        SCOPED_TRACE(r.Label);
        EXPECT_EQ(U8(CleanValueText(r.In)), U8(r.Out));
    }
}

// RegDataString reads little-endian UTF-16 units only within the buffer. It stops at the first
// zero unit and drops a trailing odd byte, so {'a',0,'b',0,'c'} gives "ab". Fewer than two bytes
// give "".
TEST(RegistryData, StringsStayInsideTheData) {
    // no terminator, odd length, embedded zero
    EXPECT_EQ(U8(RegDataString(Bytes({'a', 0, 'b', 0}))), "ab");
    EXPECT_EQ(U8(RegDataString(Bytes({'a', 0, 'b', 0, 'c'}))), "ab");
    EXPECT_EQ(U8(RegDataString(Bytes({'a', 0, 0, 0, 'b', 0}))), "a");
    EXPECT_EQ(U8(RegDataString({})), "");
    EXPECT_EQ(U8(RegDataString(Bytes({'x'}))), "");

    // The empty third string ends the list, so "four" is never returned and only "one" and "two"
    // remain.
    auto list = RegDataStrings(TMemoryRegistry::MultiStringData({u"one", u"two", u"", u"four"}));
    ASSERT_EQ(list.size(), 2u) << "the list ends at the first empty string";
    EXPECT_EQ(U8(list[1]), "two");
    // A list whose last string has no terminator ends with the data.
    list = RegDataStrings(Bytes({'a', 0, 0, 0, 'b', 0}));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(U8(list[1]), "b");
    std::vector<std::u16string> many(1500, u"x");
    // 1500 strings go in, but only 1000 come out: the list is capped at 1000 strings.
    EXPECT_EQ(RegDataStrings(TMemoryRegistry::MultiStringData(many)).size(), 1000u);
    EXPECT_TRUE(RegDataStrings({}).empty());

    // DWORD data is shown as an unsigned decimal, so all-ones is 4294967295, not -1.
    EXPECT_EQ(U8(RegDataDword(TMemoryRegistry::DwordData(4294967295u))), "4294967295");
    EXPECT_EQ(U8(RegDataDword(TMemoryRegistry::DwordData(0))), "0");
    EXPECT_EQ(U8(RegDataDword(Bytes({1, 2, 0}))), "") << "short DWORD data has no number";
    // Only the first four bytes are read, little-endian: bytes 1,0,0,0 give 1 and the fifth byte
    // is ignored.
    EXPECT_EQ(U8(RegDataDword(Bytes({1, 0, 0, 0, 9}))), "1");
}

// EntryDataText returns the match kind and fills the display text, cut like CleanValueText. An
// expandable string is tried as stored first, then expanded through reg. The text shows the form
// that matched, or the stored form when neither matched. Multi-strings are tried in order and the
// first string with a non-None result decides. Binary and QWORD data, and unchosen types, never
// match and leave the text empty.
TEST(RegistryData, EntryDataTextQueryRules) {
    TMemoryRegistry reg;
    // Expansion reads variables from the in-memory registry passed as the last argument, so
    // %SystemRoot% becomes C:\windows.
    reg.SetEnvironment(u"SystemRoot", u"C:\\windows");
    using M = TMemoryRegistry;
    struct {
        const char* Label;
        std::uint32_t Type;
        std::vector<std::uint8_t> Data;
        std::u16string Term;
        TSearchObjects SearchFor;
        TMatchKind Want;
        std::u16string Text;
    } rows[] = {
        {"string", rdtString, M::StringData(u"C:\\Tools"), u"tools", AllTypes, Match_Search, u"C:\\Tools"},
        {"string not matching keeps its text", rdtString, M::StringData(u"abc"), u"zzz", AllTypes, Match_None,
         u"abc"},
        {"expandable matched as stored", rdtExpandString, M::StringData(u"%SystemRoot%\\notepad.exe"),
         u"systemroot", AllTypes, Match_Search, u"%SystemRoot%\\notepad.exe"},
        {"expandable matched expanded", rdtExpandString, M::StringData(u"%SystemRoot%\\notepad.exe"),
         u"windows\\notepad", AllTypes, Match_Search, u"C:\\windows\\notepad.exe"},
        {"expandable with unknown variable", rdtExpandString, M::StringData(u"%Nope%\\x"), u"zzz", AllTypes,
         Match_None, u"%Nope%\\x"},
        {"multi-string third string decides", rdtMultiString, M::MultiStringData({u"one", u"two", u"needle"}),
         u"needle", AllTypes, Match_Search, u"needle"},
        {"multi-string ignored string decides", rdtMultiString,
         M::MultiStringData({u"one", u"skip me", u"x"}), u"x", AllTypes, Match_Ignore, u"skip me"},
        {"multi-string beyond the empty string unseen", rdtMultiString,
         M::MultiStringData({u"one", u"", u"needle"}), u"needle", AllTypes, Match_None, u""},
        {"dword decimal", rdtDword, M::DwordData(4294967295u), u"4294967295", AllTypes, Match_Search,
         u"4294967295"},
        {"binary never by data", rdtBinary, Bytes({'a', 0, 'b', 0}), u"a", AllTypes, Match_None, u""},
        {"qword never by data", rdtQword, Bytes({1, 0, 0, 0, 0, 0, 0, 0}), u"1", AllTypes, Match_None, u""},
        {"type not chosen", rdtString, M::StringData(u"C:\\Tools"), u"tools",
         TSearchObjects{soEntry_REG_DWORD}, Match_None, u""},
        {"long text cut", rdtString, M::StringData(std::u16string(200, u'q')), u"q", AllTypes, Match_Search,
         std::u16string(128, u'q') + u"..."},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.Label);
        std::u16string term = r.Term;
        // q binds ContainsQuery to this row's term. It captures the local copy by reference, which
        // lives through the call.
        TRegQuery q = [&term](std::u16string_view s) { return ContainsQuery(s, term); };
        std::u16string text;
        EXPECT_EQ(EntryDataText(r.Type, r.Data, text, true, r.SearchFor, q, reg), r.Want);
        EXPECT_EQ(U8(text), U8(r.Text));
    }
}

// With the query flag false, q is never called and the result is always Match_None, but the
// display text is still built. A string is trimmed, an expandable string stays unexpanded, and a
// multi-string shows its first string. Binary and link data give empty text.
TEST(RegistryData, EntryDataTextWithoutQuery) {
    TMemoryRegistry reg;
    reg.SetEnvironment(u"SystemRoot", u"C:\\windows");
    using M = TMemoryRegistry;
    int calls = 0;
    TRegQuery q = [&calls](std::u16string_view) {
        ++calls;
        return Match_Search;
    };
    struct {
        const char* Label;
        std::uint32_t Type;
        std::vector<std::uint8_t> Data;
        std::u16string Text;
    } rows[] = {
        {"string", rdtString, M::StringData(u" padded "), u"padded"},
        {"expandable as stored", rdtExpandString, M::StringData(u"%SystemRoot%\\a"), u"%SystemRoot%\\a"},
        {"dword", rdtDword, M::DwordData(7), u"7"},
        {"multi-string first", rdtMultiString, M::MultiStringData({u"first", u"second"}), u"first"},
        {"binary empty", rdtBinary, Bytes({'a', 0}), u""},
        {"link empty", rdtLink, M::StringData(u"x"), u""},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.Label);
        std::u16string text;
        EXPECT_EQ(EntryDataText(r.Type, r.Data, text, false, AllTypes, q, reg), Match_None);
        EXPECT_EQ(U8(text), U8(r.Text));
    }
    EXPECT_EQ(calls, 0);
}

// The hive name is matched case-insensitively, and the key path keeps its trailing backslash. An
// entry name follows " : " and ends at the tab, keeping inner blanks. "@" stands for the default
// entry and gives an empty name. HKEY_CURRENT_CONFIG is not a recognised root.
TEST(RegistryResults, ParseRegistryResult) {
    struct {
        const char* Label;
        std::u16string Text;
        bool Ok;
        TRegRoot Root;
        std::u16string KeyPath, EntryName;
    } rows[] = {
        {"key", u"HKEY_CURRENT_USER\\Software\\Sample\\", true, TRegRoot::rrCurrentUser,
         u"Software\\Sample\\", u""},
        {"entry", u"HKEY_CURRENT_USER\\Software\\Sample\\ : Version\t1.2", true, TRegRoot::rrCurrentUser,
         u"Software\\Sample\\", u"Version"},
        {"default entry", u"hkey_local_machine\\Software\\ : @\tx", true, TRegRoot::rrLocalMachine,
         u"Software\\", u""},
        {"entry name with blanks", u"HKEY_USERS\\S-1\\ : a b\t", true, TRegRoot::rrUsers, u"S-1\\", u"a b"},
        {"classes root", u"HKEY_CLASSES_ROOT\\.txt\\", true, TRegRoot::rrClassesRoot, u".txt\\", u""},
        {"unknown hive", u"HKEY_CURRENT_CONFIG\\x\\", false, TRegRoot::rrNone, u"", u""},
        {"file path", u"c:\\dir\\file.txt", false, TRegRoot::rrNone, u"", u""},
        {"no backslash", u"HKEY_CURRENT_USER", false, TRegRoot::rrNone, u"", u""},
        {"separator at the very end", u"HKEY_CURRENT_USER\\a\\ :", true, TRegRoot::rrCurrentUser, u"a\\",
         u""},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.Label);
        TRegRoot root;
        std::u16string key, entry;
        EXPECT_EQ(ParseRegistryResult(r.Text, root, key, entry), r.Ok);
        // Outputs of a failed parse are not checked.
        if (!r.Ok) continue;
        EXPECT_EQ(root, r.Root);
        EXPECT_EQ(U8(key), U8(r.KeyPath));
        EXPECT_EQ(U8(entry), U8(r.EntryName));
    }
}

// Kinds 0 and 1 pass whatever their text. Kind 2 needs a parsable text naming an existing,
// writable key and no entry. Kind 10 needs an existing entry, where "@" is the default, in a
// writable key. Key paths are matched case-insensitively ("SOFTWARE\OPEN").
TEST(RegistryResults, AccessibleHits) {
    TMemoryRegistry reg;
    reg.SetString(TRegRoot::rrCurrentUser, u"Software\\Open", u"Name", u"v");
    reg.SetString(TRegRoot::rrCurrentUser, u"Software\\Open", u"", u"default");
    reg.SetString(TRegRoot::rrCurrentUser, u"Software\\Locked", u"Name", u"v");
    // DenyWrite makes Locked write-protected while it stays readable, so only the write check
    // rejects it.
    reg.Key(TRegRoot::rrCurrentUser, u"Software\\Locked").DenyWrite = true;
    struct {
        const char* Label;
        int Kind;
        std::u16string Text;
        bool Want;
    } rows[] = {
        {"file", 0, u"c:\\x.txt", true},
        {"folder", 1, u"garbage", true},
        {"writable key", 2, u"HKEY_CURRENT_USER\\SOFTWARE\\OPEN\\", true},
        {"write-protected key", 2, u"HKEY_CURRENT_USER\\Software\\Locked\\", false},
        {"missing key", 2, u"HKEY_CURRENT_USER\\Software\\Gone\\", false},
        {"key result naming an entry", 2, u"HKEY_CURRENT_USER\\Software\\Open\\ : Name\tv", false},
        {"existing entry", 10, u"HKEY_CURRENT_USER\\Software\\Open\\ : Name\tv", true},
        {"default entry", 10, u"HKEY_CURRENT_USER\\Software\\Open\\ : @\tdefault", true},
        {"vanished entry", 10, u"HKEY_CURRENT_USER\\Software\\Open\\ : Other\tv", false},
        {"entry of a write-protected key", 10, u"HKEY_CURRENT_USER\\Software\\Locked\\ : Name\tv", false},
        {"unparsable", 10, u"nothing here", false},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.Label);
        EXPECT_EQ(IsAccessibleRegistryHit(reg, static_cast<std::uint8_t>(r.Kind), r.Text), r.Want);
    }
    // Every key opened by the checks has been closed again.
    EXPECT_EQ(reg.OpenKeys(), 0);
}

// The buffers are sized from QueryInfo taken before the value grew, so a successful read shows
// that ReadValueGrowing enlarges both buffers and retries.
TEST(RegistryAccess, ReadsGrowWhenAValueChangedAfterTheQuery) {
    TMemoryRegistry reg;
    reg.SetString(TRegRoot::rrCurrentUser, u"K", u"v", u"short");
    auto key = reg.OpenRead(TRegRoot::rrCurrentUser, u"K");
    ASSERT_TRUE(key);
    TRegKeyInfo info;
    ASSERT_EQ(key->QueryInfo(info), RegOk);
    // The +1 leaves room for the name's terminator.
    std::vector<char16_t> name(info.MaxValueNameLen + 1);
    std::vector<std::uint8_t> data(info.MaxValueLen);
    // The value and its name grow after the buffers were sized.
    auto& node = reg.Key(TRegRoot::rrCurrentUser, u"K");
    node.Values[0].Name = u"a much longer value name";
    node.Values[0].Data = TMemoryRegistry::StringData(std::u16string(5000, u'z'));
    std::uint32_t nameLen = 0, type = 0, dataLen = 0;
    ASSERT_EQ(ReadValueGrowing(*key, 0, name, nameLen, type, data, dataLen), RegOk);
    EXPECT_EQ(U8(std::u16string_view(name.data(), nameLen)), "a much longer value name");
    // StringData stores the 5000 units plus a terminator: 5001 × 2 = 10002 bytes.
    EXPECT_EQ(dataLen, 10002u);
    // An index past the last value gives RegNoMoreItems rather than an error.
    EXPECT_EQ(ReadValueGrowing(*key, 1, name, nameLen, type, data, dataLen), RegNoMoreItems);

    reg.Key(TRegRoot::rrCurrentUser, u"K\\ab");
    // A one-unit buffer cannot hold "ab" and a terminator, so the subkey read must grow it.
    std::vector<char16_t> sub(1);
    ASSERT_EQ(ReadSubkeyNameGrowing(*key, 0, sub, nameLen), RegOk);
    EXPECT_EQ(U8(std::u16string_view(sub.data(), nameLen)), "ab");
}

// ListSubkeys returns only direct children: Deeper is not listed. Each child's stored name and a
// backslash are appended to the path as typed, lowercase prefix included. A missing key or a
// non-registry path gives an empty list. A bare root lists HKLM's only child, Software.
TEST(RegistryAccess, SplitPathAndListSubkeys) {
    TMemoryRegistry reg;
    reg.Key(TRegRoot::rrLocalMachine, u"Software\\A");
    reg.Key(TRegRoot::rrLocalMachine, u"Software\\B\\Deeper");
    auto list = ListSubkeys(reg, u"hkey_local_machine\\software\\");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(U8(list[0]), "hkey_local_machine\\software\\A\\");
    EXPECT_EQ(U8(list[1]), "hkey_local_machine\\software\\B\\");
    EXPECT_TRUE(ListSubkeys(reg, u"hkey_local_machine\\missing\\").empty());
    EXPECT_TRUE(ListSubkeys(reg, u"c:\\windows\\").empty());
    EXPECT_EQ(ListSubkeys(reg, u"HKEY_LOCAL_MACHINE").size(), 1u);

    TRegRoot root;
    std::u16string key;
    // Surrounding blanks are trimmed and a trailing backslash is added to the key path.
    EXPECT_TRUE(SplitRegistryPath(u" HKEY_USERS\\s-1-5 ", root, key));
    EXPECT_EQ(root, TRegRoot::rrUsers);
    EXPECT_EQ(U8(key), "s-1-5\\");
    EXPECT_FALSE(SplitRegistryPath(u"hkey_nothing\\x", root, key));
    // ListSubkeys closes every key it opens, including on the failing paths.
    EXPECT_EQ(reg.OpenKeys(), 0);
}

} // namespace
} // namespace kw
