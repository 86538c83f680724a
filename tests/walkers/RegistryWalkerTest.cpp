// The registry walker on the in-memory registry: what it reports for keys and entries of every data
// type, the data-type and kind choices, skip lists, depth, ignore terms, failures and the messages
// around the walk.
#include "walkers/RegistryWalker.h"
#include "../support/MemoryRegistry.h"
#include "core/CaseFolding.h"

#include "MemoryTree.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kw {
namespace {

std::string U8(std::u16string_view s) {
    return Utf16ToUtf8(s);
}

const TSearchObjects AllTypes{soEntry_REG_BINARY,    soEntry_REG_DWORD,    soEntry_REG_QWORD,
                              soEntry_REG_EXPAND_SZ, soEntry_REG_MULTI_SZ, soEntry_REG_SZ,
                              soEntry_REG_LINK,      soEntry_REG_NONE};

// Returns a copy of s with each listed object added.
TSearchObjects With(TSearchObjects s, std::initializer_list<TSearchObject> more) {
    for (TSearchObject o : more)
        s.Include(o);
    return s;
}

// Copies every object whose ordinal, 0 to 15, is in more.
TSearchObjects With(TSearchObjects s, TSearchObjects more) {
    for (int o = 0; o < 16; ++o)
        if (more.Contains(static_cast<TSearchObject>(o))) s.Include(static_cast<TSearchObject>(o));
    return s;
}

class RegistryWalker : public ::testing::Test {
protected:
    // The fixture builds Sample with values of six kinds, including a default, an expandable and a
    // binary value. It adds a string three key levels below Sample, and a sibling key
    // Other\ToolsToo, so "tools" can hit keys, names and data.
    void SetUp() override {
        const TRegRoot cu = TRegRoot::rrCurrentUser;
        FReg.SetEnvironment(u"SystemRoot", u"C:\\windows");
        FReg.SetString(cu, u"Software\\Sample", u"InstallPath", u"C:\\Tools");
        FReg.SetString(cu, u"Software\\Sample", u"", u"the default");
        FReg.SetString(cu, u"Software\\Sample", u"Editor", u"%SystemRoot%\\notepad.exe", rdtExpandString);
        FReg.SetMultiString(cu, u"Software\\Sample", u"List", {u"alpha", u"beta", u"needle here"});
        FReg.SetDword(cu, u"Software\\Sample", u"Max", 4294967295u);
        FReg.SetValue(cu, u"Software\\Sample", u"BinaryTools", rdtBinary, {'t', 0, 'o', 0});
        FReg.Key(cu, u"Software\\Sample\\Tools Folder\\Deep\\Deeper");
        FReg.SetString(cu, u"Software\\Sample\\Tools Folder\\Deep\\Deeper", u"Bottom",
                       u"tools at the bottom");
        FReg.Key(cu, u"Software\\Other\\ToolsToo");
    }

    // Runs one worker over Path and returns its results as "kind|text".
    std::vector<std::string> Run(std::u16string Path, std::vector<std::u16string> Terms,
                                 TSearchObjects Target, std::vector<std::u16string> Ignore = {},
                                 std::vector<std::u16string> Skip = {}, int Depth = 99) {
        TSearchThreadParams p;
        // Each run gets a fresh context. When FStopped is set, the stop is requested before the
        // walk begins.
        p.Context = std::make_shared<TSearchContext>(1, FLimits, TMatchOptions{});
        if (FStopped) p.Context->Stop().Request(scUser);
        p.Path = std::move(Path);
        p.Target = Target;
        p.SearchPatterns = std::move(Terms);
        p.IgnorePatterns = std::move(Ignore);
        p.SkipPaths = std::move(Skip);
        p.SearchDepth = Depth;
        // Messages are cleared so that Logs and the message checks see this run only.
        FHost.Messages.clear();
        TSearchThreadReg walker(FHost, FReg, p);
        walker.RunHere();
        FKeyCount = walker.SearchKeyCount();
        return FHost.ResultRows();
    }

    // Keeps only the texts of smLog messages.
    std::vector<std::string> Logs() const {
        std::vector<std::string> out;
        for (const TSearchMessage& m : FHost.Messages)
            if (m.Kind == smLog) out.push_back(U8(m.Text));
        return out;
    }

    TMemoryRegistry FReg;
    test::TRecordingHost FHost;
    TSearchLimits FLimits;
    bool FStopped = false;
    std::uint64_t FKeyCount = 0;
};

// The start path appears upper-cased in results, while names found below it keep their stored
// case.
const char* const SampleKey = "HKEY_CURRENT_USER\\SOFTWARE\\SAMPLE\\";

// Builds the expected row in the same "key : name<TAB>data" shape that ParseRegistryResult takes
// apart.
std::string Entry(int Kind, const std::string& Key, const std::string& Name, const std::string& Data) {
    return std::to_string(Kind) + "|" + Key + " : " + Name + "\t" + Data;
}

// When only DWORD is chosen, the InstallPath string is skipped by name and by data alike. A match
// by name shows the data unmatched, so List shows its first string, "alpha". The default entry is
// shown as "@", and an expandable string that matched expanded shows its expanded form.
TEST_F(RegistryWalker, EntriesByDataOfEveryType) {
    const std::string k = SampleKey;
    struct {
        const char* Label;
        std::u16string Term;
        TSearchObjects Target;
        std::vector<std::string> Want;
    } rows[] = {
        {"string by data",
         u"tools",
         With(TSearchObjects{soData}, {soEntry_REG_SZ}),
         {Entry(10, k, "InstallPath", "C:\\Tools"),
          Entry(10, k + "Tools Folder\\Deep\\Deeper\\", "Bottom", "tools at the bottom")}},
        {"only DWORD chosen: name and data of a string ignored",
         u"install",
         TSearchObjects{soEntry, soData, soEntry_REG_DWORD},
         {}},
        {"expandable through its expanded form",
         u"windows\\notepad",
         With(TSearchObjects{soData}, {soEntry_REG_EXPAND_SZ}),
         {Entry(8, k, "Editor", "C:\\windows\\notepad.exe")}},
        {"dword as unsigned decimal",
         u"4294967295",
         With(TSearchObjects{soData}, {soEntry_REG_DWORD}),
         {Entry(6, k, "Max", "4294967295")}},
        {"multi-string third string",
         u"needle",
         With(TSearchObjects{soData}, {soEntry_REG_MULTI_SZ}),
         {Entry(9, k, "List", "needle here")}},
        {"binary by name with empty text",
         u"binarytools",
         With(TSearchObjects{soEntry}, AllTypes),
         {Entry(5, k, "BinaryTools", "")}},
        {"binary never by data", u"t", With(TSearchObjects{soData}, {soEntry_REG_BINARY}), {}},
        {"default entry named @",
         u"default",
         With(TSearchObjects{soData}, {soEntry_REG_SZ}),
         {Entry(10, k, "@", "the default")}},
        {"name match shows the data unmatched",
         u"list",
         With(TSearchObjects{soEntry}, AllTypes),
         {Entry(9, k, "List", "alpha")}},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.Label);
        // The path is given in lower case, while the expected keys are upper case, so start-path
        // case does not matter.
        EXPECT_EQ(Run(u"hkey_current_user\\software\\sample\\", {r.Term}, r.Target), r.Want);
    }
}

// Seven keys are entered: Software, Other, ToolsToo, Sample, Tools Folder, Deep and Deeper.
TEST_F(RegistryWalker, KeysByName) {
    EXPECT_EQ(Run(u"hkey_current_user\\software\\", {u"tools"}, TSearchObjects{soKey}),
              (std::vector<std::string>{"2|HKEY_CURRENT_USER\\SOFTWARE\\Other\\ToolsToo\\",
                                        "2|HKEY_CURRENT_USER\\SOFTWARE\\Sample\\Tools Folder\\"}));
    // Keys only: no entry is read, yet every key is entered.
    EXPECT_EQ(FKeyCount, 7u);
}

// "folder" ignores the Tools Folder key, and since keys are searched, Bottom below it is never
// reached.
TEST_F(RegistryWalker, IgnoredKeySkipsItsSubtree) {
    const TSearchObjects target = With(TSearchObjects{soKey, soEntry, soData}, AllTypes);
    EXPECT_EQ(Run(u"hkey_current_user\\software\\sample\\", {u"bottom"}, target, {u"folder"}),
              std::vector<std::string>{});
    // With keys not searched the ignore term does not stop the descent.
    EXPECT_EQ(Run(u"hkey_current_user\\software\\sample\\", {u"bottom"},
                  With(TSearchObjects{soEntry}, AllTypes), {u"folder"}),
              std::vector<std::string>{Entry(10, std::string(SampleKey) + "Tools Folder\\Deep\\Deeper\\",
                                             "Bottom", "tools at the bottom")});
    // An ignored entry name is not matched by data either.
    EXPECT_EQ(Run(u"hkey_current_user\\software\\sample\\", {u"tools"}, target, {u"installpath"}).size(), 3u);
}

// Without soEntry, BinaryTools cannot match, and binary data never matches, so "tools" gives four
// results. The skip path is written in other case and without a trailing backslash, and still
// applies. The file path in the skip list has no effect here.
TEST_F(RegistryWalker, SkipListAndDepth) {
    const TSearchObjects target = With(TSearchObjects{soKey, soData}, AllTypes);
    auto all = Run(u"hkey_current_user\\software\\", {u"tools"}, target);
    auto skipped = Run(u"hkey_current_user\\software\\", {u"tools"}, target, {},
                       {u"HKEY_CURRENT_USER\\Software\\Sample\\Tools Folder", u"c:\\windows\\"});
    EXPECT_EQ(all.size(), 4u);
    EXPECT_EQ(skipped,
              (std::vector<std::string>{"10|HKEY_CURRENT_USER\\SOFTWARE\\Sample\\ : InstallPath\tC:\\Tools",
                                        "2|HKEY_CURRENT_USER\\SOFTWARE\\Other\\ToolsToo\\",
                                        "2|HKEY_CURRENT_USER\\SOFTWARE\\Sample\\Tools Folder\\"}))
        << "the skipped key is still reported by name, but not entered";
    // Depth 1 reaches "Tools Folder" but not the entry three levels below the unit.
    auto shallow = Run(u"hkey_current_user\\software\\", {u"tools"}, target, {}, {}, 1);
    EXPECT_EQ(shallow, skipped);
    // At depth 1 only Software, Other and Sample are entered. ToolsToo and Tools Folder are
    // reported by name without being entered.
    EXPECT_EQ(FKeyCount, 3u);
}

TEST_F(RegistryWalker, ValueThatGrewAfterTheQueryIsStillRead) {
    auto& node = FReg.Key(TRegRoot::rrCurrentUser, u"Software\\Sample");
    // AfterQuery runs after the walker sized its buffers, so the InstallPath data outgrows them.
    node.AfterQuery = [&node] {
        for (auto& v : node.Values)
            if (v.Name == u"InstallPath")
                v.Data = TMemoryRegistry::StringData(u"C:\\Tools\\" + std::u16string(300, u'x'));
    };
    auto r = Run(u"hkey_current_user\\software\\sample\\", {u"installpath"},
                 With(TSearchObjects{soEntry}, AllTypes));
    ASSERT_EQ(r.size(), 1u);
    // The full value is read and then cut: "C:\Tools\" is 9 units, plus 119 'x' makes 128,
    // followed by "...".
    EXPECT_EQ(r[0], Entry(10, SampleKey, "InstallPath", "C:\\Tools\\" + std::string(119, 'x') + "..."));
}

TEST_F(RegistryWalker, UnreadableKeysAndFailedQueries) {
    // With Other unreadable, neither it nor ToolsToo is visited. Tools Folder is still reported by
    // name from its parent, but its failing query hides Bottom and is logged with the error in hex
    // and decimal.
    FReg.Key(TRegRoot::rrCurrentUser, u"Software\\Other").DenyRead = true;
    FReg.Key(TRegRoot::rrCurrentUser, u"Software\\Sample\\Tools Folder").QueryError = RegAccessDenied;
    auto r = Run(u"hkey_current_user\\software\\", {u"tools"}, With(TSearchObjects{soKey, soData}, AllTypes));
    EXPECT_EQ(r,
              (std::vector<std::string>{"10|HKEY_CURRENT_USER\\SOFTWARE\\Sample\\ : InstallPath\tC:\\Tools",
                                        "2|HKEY_CURRENT_USER\\SOFTWARE\\Sample\\Tools Folder\\"}));
    // Software, Sample and the failing key were entered; the unreadable one was not counted.
    EXPECT_EQ(FKeyCount, 3u);
    auto logs = Logs();
    EXPECT_NE(
        std::find(
            logs.begin(), logs.end(),
            "REGISTRY> ERROR 0x00000005 (5) searching \"HKEY_CURRENT_USER\\SOFTWARE\\Sample\\Tools Folder\""),
        logs.end());
    // Both failure paths close the keys they opened.
    EXPECT_EQ(FReg.OpenKeys(), 0);
}

TEST_F(RegistryWalker, MessagesAroundTheWalk) {
    // The path has no trailing backslash. The start log shows it upper-cased with one added, and
    // the thread-end message shows it as typed plus the backslash.
    Run(u"hkey_current_user\\software\\sample", {u"tools"}, TSearchObjects{soKey});
    const auto& m = FHost.Messages;
    ASSERT_GE(m.size(), 4u);
    EXPECT_EQ(m.front().Kind, smLog);
    EXPECT_EQ(U8(m.front().Text), "<start> HKEY_CURRENT_USER\\SOFTWARE\\SAMPLE\\");
    EXPECT_EQ(m.back().Kind, smThreadEnd);
    EXPECT_EQ(U8(m.back().Text), "hkey_current_user\\software\\sample\\");
    std::uint64_t keys = 0;
    bool sawEnd = false;
    for (const auto& msg : m) {
        if (msg.Kind == smKeysDone) keys += msg.Count;
        if (msg.Kind == smLog && U8(msg.Text) == "<end> HKEY_CURRENT_USER\\SOFTWARE\\SAMPLE\\") sawEnd = true;
    }
    EXPECT_TRUE(sawEnd);
    // The four keys entered are Sample, Tools Folder, Deep and Deeper.
    EXPECT_EQ(keys, 4u) << "progress adds up to the keys entered";
    EXPECT_EQ(FReg.OpenKeys(), 0);
    // Open keys never exceed the nesting depth, so each level releases its handle before the walk
    // returns upward.
    EXPECT_LE(FReg.MaxOpenKeys(), 4) << "one open key per level";
}

// Results under HKEY_USERS and HKEY_CLASSES_ROOT are found. HKEY_CURRENT_CONFIG gives nothing, yet
// the worker still posts its end.
TEST_F(RegistryWalker, EveryHiveIsWalkedAndOtherRootsAreNot) {
    FReg.Key(TRegRoot::rrUsers, u"S-1-5-21\\Software\\ToolsUser");
    FReg.Key(TRegRoot::rrClassesRoot, u".tools");
    FReg.Key(TRegRoot::rrLocalMachine, u"Software\\ToolsMachine");
    EXPECT_EQ(Run(u"hkey_users\\", {u"tools"}, TSearchObjects{soKey}),
              std::vector<std::string>{"2|HKEY_USERS\\S-1-5-21\\Software\\ToolsUser\\"});
    EXPECT_EQ(Run(u"hkey_classes_root", {u"tools"}, TSearchObjects{soKey}),
              std::vector<std::string>{"2|HKEY_CLASSES_ROOT\\.tools\\"});
    EXPECT_EQ(Run(u"hkey_local_machine\\software\\", {u"tools"}, TSearchObjects{soKey}),
              std::vector<std::string>{"2|HKEY_LOCAL_MACHINE\\SOFTWARE\\ToolsMachine\\"});
    EXPECT_TRUE(Run(u"hkey_current_config\\", {u"tools"}, TSearchObjects{soKey}).empty());
    EXPECT_EQ(FHost.Messages.back().Kind, smThreadEnd);
}

// A stop requested before the walk means no key is entered and only the end message follows. A
// negative time limit also ends the walk with no results.
TEST_F(RegistryWalker, StopAndTimeLimitEndTheWalk) {
    FStopped = true;
    EXPECT_TRUE(Run(u"hkey_current_user\\", {u"tools"}, TSearchObjects{soKey}).empty());
    EXPECT_EQ(FKeyCount, 0u);
    EXPECT_EQ(FHost.Messages.back().Kind, smThreadEnd);
    FStopped = false;
    FLimits.MaxSearchSeconds = -1;
    EXPECT_TRUE(Run(u"hkey_current_user\\", {u"tools"}, TSearchObjects{soKey}).empty());
}

} // namespace
} // namespace kw
