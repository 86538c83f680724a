// Work-unit planning with a fake folder and key lister.
#include "search/WorkUnits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace kw {
namespace {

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

TEST_F(WorkUnits, ExcludesAndKinds) {
    const TStringList units =
        BuildWorkUnits(99, {u"c:\\", u"hkey_current_user\\"}, {u"c:\\windows\\"}, true, false, Lister);
    EXPECT_FALSE(std::any_of(units.begin(), units.end(),
                             [](const std::u16string& u) { return u.rfind(u"c:\\windows\\", 0) == 0; }));
    EXPECT_FALSE(Has(units, u"hkey_current_user\\")) << "registry kinds not searched";
    EXPECT_TRUE(Has(BuildSkipList(u"c:\\", {u"c:\\windows\\"}, units), u"c:\\windows\\"));
}

TEST_F(WorkUnits, RegistryRootWithManySubkeysKeepsItsBuiltInUnits) {
    TStringList many;
    for (int i = 0; i < 80; ++i)
        many.push_back(u"hkey_classes_root\\k" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                       std::u16string(1, static_cast<char16_t>(u'a' + i / 26)) + u"\\");
    Lister.Tree[u"hkey_classes_root\\"] = many;
    const TStringList units = BuildWorkUnits(99, {u"hkey_classes_root\\"}, {}, false, true, Lister);
    EXPECT_EQ(units.size(), 21u) << "the root and its 20 built-in entries";
}

TEST_F(WorkUnits, PruningByTerms) {
    TStringList units = {u"c:\\", u"c:\\temp\\", u"c:\\users\\temp\\", u"c:\\windows\\system32\\",
                         u"hkey_current_user\\"};
    TStringList u1 = units;
    PruneWorkUnits(u1, {u"x"}, {u"temp"});
    EXPECT_EQ(u1, (TStringList{u"c:\\", u"c:\\windows\\system32\\", u"hkey_current_user\\"}));
    TStringList u2 = units;
    PruneWorkUnits(u2, {u"a|b"}, {});
    EXPECT_EQ(u2, (TStringList{u"hkey_current_user\\"})) << "no file name can hold \"|\"";
    TStringList u3 = units;
    PruneWorkUnits(u3, {u"c:\\windows\\system32\\notepad.exe"}, {});
    EXPECT_EQ(u3, (TStringList{u"c:\\windows\\system32\\", u"hkey_current_user\\"}));
    TStringList u4 = units;
    PruneWorkUnits(u4, {u"*.txt"}, {u"*temp*"});
    EXPECT_EQ(u4, units) << "masks neither prune by ignore nor by path";
}

} // namespace
} // namespace kw
