// Work-unit planning with a fake folder and key lister.
#include "search/WorkUnits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace kw {
namespace {

// Answers folder and key listings from one map keyed by the exact path text, and an unknown path
// has no children. Exists is not overridden, so the last test uses this lister as one that cannot
// tell whether a path exists.
class TFakeLister final : public IWorkUnitLister {
public:
    TStringList ListSubfolders(std::u16string_view Path) override { return Children(Path); }
    TStringList ListSubkeys(std::u16string_view Path) override { return Children(Path); }
    std::map<std::u16string, TStringList> Tree;

private:
    TStringList Children(std::u16string_view Path) {
        auto it = Tree.find(std::u16string(Path));
        return it == Tree.end() ? TStringList{} : it->second;
    }
};

bool Has(const TStringList& l, std::u16string_view s) {
    return std::find(l.begin(), l.end(), s) != l.end();
}

class WorkUnits : public ::testing::Test {
protected:
    void SetUp() override {
        Lister.Tree[u"c:\\"] = {u"c:\\windows\\", u"c:\\users\\", u"c:\\data\\"};
        Lister.Tree[u"c:\\users\\"] = {u"c:\\users\\anna\\", u"c:\\users\\temp\\"};
        TStringList many;
        for (int i = 0; i < 60; ++i)
            many.push_back(u"c:\\windows\\f" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                           std::u16string(1, static_cast<char16_t>(u'a' + i / 26)) + u"\\");
        Lister.Tree[u"c:\\windows\\"] = many;
    }
    TFakeLister Lister;
};

// With a first argument of 99, the root splits into its listed folders and the users' profiles,
// plus built-in entries the lister never returns (system32, program files (x86)\\microsoft).
// Fourteen units are expected: c:\\, three folders and two profiles make 6, so 8 built-in entries
// are added.
TEST_F(WorkUnits, DriveRootIsSplit) {
    const TStringList units = BuildWorkUnits(99, {u"c:\\"}, {}, true, true, Lister);
    for (const char16_t* u :
         {u"c:\\", u"c:\\data\\", u"c:\\users\\", u"c:\\users\\anna\\", u"c:\\users\\temp\\",
          u"c:\\windows\\", u"c:\\windows\\system32\\", u"c:\\program files (x86)\\microsoft\\"})
        EXPECT_TRUE(Has(units, u)) << std::string(u, u + std::char_traits<char16_t>::length(u));
    EXPECT_FALSE(Has(units, u"c:\\windows\\faa\\")) << "more than 50 children: none split off";
    // c:\, its three folders, two profiles and the built-in entries not listed already.
    EXPECT_EQ(units.size(), 14u);
    EXPECT_TRUE(std::is_sorted(units.begin(), units.end()));

    const TStringList skip = BuildSkipList(u"c:\\", {}, units);
    EXPECT_TRUE(Has(skip, u"c:\\windows\\"));
    EXPECT_FALSE(Has(skip, u"c:\\windows\\system32\\")) << "reduced: it lies inside c:\\windows\\";
    const TStringList winSkip = BuildSkipList(u"c:\\windows\\", {}, units);
    EXPECT_EQ(winSkip, (TStringList{u"c:\\windows\\servicing\\", u"c:\\windows\\system32\\",
                                    u"c:\\windows\\syswow64\\", u"c:\\windows\\winsxs\\"}));

    EXPECT_EQ(BuildWorkUnits(4, {u"c:\\"}, {}, true, true, Lister), (TStringList{u"c:\\"}))
        << "depth 4: no split";
}

// The excluded folder and every unit under it are removed. With the registry flag false, the hive
// is not a unit. The exclude still appears in the root's skip list, so the root's own worker skips
// it.
TEST_F(WorkUnits, ExcludesAndKinds) {
    const TStringList units =
        BuildWorkUnits(99, {u"c:\\", u"hkey_current_user\\"}, {u"c:\\windows\\"}, true, false, Lister);
    EXPECT_FALSE(std::any_of(units.begin(), units.end(),
                             [](const std::u16string& u) { return u.rfind(u"c:\\windows\\", 0) == 0; }));
    EXPECT_FALSE(Has(units, u"hkey_current_user\\")) << "registry kinds not searched";
    EXPECT_TRUE(Has(BuildSkipList(u"c:\\", {u"c:\\windows\\"}, units), u"c:\\windows\\"));
}

// Eighty subkeys exceed the limit, so none split off. The root and its 20 built-in entries make 21
// units.
TEST_F(WorkUnits, RegistryRootWithManySubkeysKeepsItsBuiltInUnits) {
    TStringList many;
    for (int i = 0; i < 80; ++i)
        many.push_back(u"hkey_classes_root\\k" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                       std::u16string(1, static_cast<char16_t>(u'a' + i / 26)) + u"\\");
    Lister.Tree[u"hkey_classes_root\\"] = many;
    const TStringList units = BuildWorkUnits(99, {u"hkey_classes_root\\"}, {}, false, true, Lister);
    EXPECT_EQ(units.size(), 21u) << "the root and its 20 built-in entries";
}

// The ignore term "temp" drops units with a "temp" segment. In names-only mode, "|" can never
// stand in a file name, so every file unit goes and the hive stays. An absolute file path keeps
// only the unit that is that file's folder. Masks never prune.
TEST_F(WorkUnits, PruningByTerms) {
    TStringList units = {u"c:\\", u"c:\\temp\\", u"c:\\users\\temp\\", u"c:\\windows\\system32\\",
                         u"hkey_current_user\\"};
    TStringList u1 = units;
    PruneWorkUnits(u1, {u"x"}, {u"temp"});
    EXPECT_EQ(u1, (TStringList{u"c:\\", u"c:\\windows\\system32\\", u"hkey_current_user\\"}));
    TStringList u2 = units;
    PruneWorkUnits(u2, {u"a|b"}, {}, psNamesOnly);
    EXPECT_EQ(u2, (TStringList{u"hkey_current_user\\"})) << "no file name can hold \"|\"";
    TStringList u3 = units;
    PruneWorkUnits(u3, {u"c:\\windows\\system32\\notepad.exe"}, {}, psNamesOnly);
    EXPECT_EQ(u3, (TStringList{u"c:\\windows\\system32\\", u"hkey_current_user\\"}));
    TStringList u4 = units;
    PruneWorkUnits(u4, {u"*.txt"}, {u"*temp*"});
    EXPECT_EQ(u4, units) << "masks neither prune by ignore nor by path";
}

// Inside a file any text may stand, so a term that no path can hold ("key:value", "12:30") or an
// absolute path keeps every folder when content or metadata is searched.
TEST_F(WorkUnits, TermsThatNoPathHoldsPruneOnlyNameSearches) {
    const TStringList units = {u"c:\\", u"c:\\users\\", u"c:\\windows\\system32\\", u"hkey_current_user\\"};
    struct Row {
        const char* Label;
        std::u16string Term;
        TStringList NamesOnly;
    } rows[] = {
        {"key:value", u"key:value", {u"hkey_current_user\\"}},
        {"time of day", u"12:30", {u"hkey_current_user\\"}},
        {"address", u"http://example.com", {u"hkey_current_user\\"}},
        {"absolute path", u"c:\\users\\x.txt", {u"c:\\users\\", u"hkey_current_user\\"}},
        {"plain word", u"report", units},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Label);
        TStringList names = units, inside = units, byDefault = units;
        PruneWorkUnits(names, {r.Term}, {}, psNamesOnly);
        EXPECT_EQ(names, r.NamesOnly);
        PruneWorkUnits(inside, {r.Term}, {}, psNamesAndInside);
        EXPECT_EQ(inside, units);
        PruneWorkUnits(byDefault, {r.Term}, {});
        EXPECT_EQ(byDefault, units) << "a caller that does not say keeps every folder";
    }
    TStringList ignored = units;
    PruneWorkUnits(ignored, {u"12:30"}, {u"users"}, psNamesAndInside);
    EXPECT_EQ(ignored, (TStringList{u"c:\\", u"c:\\windows\\system32\\", u"hkey_current_user\\"}))
        << "an ignore term still drops the folders it names";
}

// Exists answers from the Present list, compared by exact text.
class TExistsLister final : public IWorkUnitLister {
public:
    TStringList ListSubfolders(std::u16string_view) override { return {}; }
    TStringList ListSubkeys(std::u16string_view) override { return {}; }
    bool Exists(std::u16string_view Path) override { return Has(Present, Path); }
    TStringList Present;
};

// "C:\\Data" matches c:\\data\\, so paths are normalised before the check. Each missing path gets
// its own notice. The search is refused only when no path of a searched kind exists. With files
// off, neither "c:\\gone\\" nor "x" is a registry path of a searched kind, so nothing is checked.
// A lister without Exists never refuses and gives no notices.
TEST(StartPaths, MissingOnesAreNamedAndNoneAtAllIsRefused) {
    TExistsLister lister;
    lister.Present = {u"c:\\data\\", u"hkey_current_user\\"};

    TStartPathCheck c =
        CheckStartPaths({u"C:\\Data", u"c:\\gone\\", u"HKEY_CURRENT_USER\\"}, true, true, lister);
    EXPECT_FALSE(c.Refused);
    EXPECT_EQ(c.Notices, (TLimitNotices{{lkMissingPath, 0, 0, u"c:\\gone\\"}}));
    EXPECT_EQ(LimitNoticeText(c.Notices.front()), u"Start path not found: c:\\gone\\");

    c = CheckStartPaths({u"c:\\gone\\", u"d:\\also gone\\"}, true, true, lister);
    EXPECT_TRUE(c.Refused);
    EXPECT_EQ(c.Notices.size(), 2u);
    EXPECT_EQ(c.RefusalText, u"None of the start paths exists.");

    c = CheckStartPaths({u"c:\\gone\\", u"hkey_current_user\\"}, true, false, lister);
    EXPECT_TRUE(c.Refused) << "the existing key is not searched when only files are";

    c = CheckStartPaths({u"c:\\gone\\", u"x"}, false, true, lister);
    EXPECT_FALSE(c.Refused) << "no path of a searched kind: Start's own check answers";
    EXPECT_TRUE(c.Notices.empty());

    TFakeLister cannotTell;
    c = CheckStartPaths({u"c:\\gone\\"}, true, true, cannotTell);
    EXPECT_FALSE(c.Refused) << "a lister that cannot tell never refuses";
    EXPECT_TRUE(c.Notices.empty());
}

} // namespace
} // namespace kw
