// The table of the form's fields: every row names exactly the member its kind uses, keys and names
// are unique where they are looked up, the orders of the settings groups and of a record have no
// gaps or repeats, and every box a value depends on is a flag of the table.
#include "core/FormFields.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace kw {
namespace {

// The table is walked once, filling one set per kind of key; an insert whose second is false means
// the key was already seen, so any duplicate fails with the row's member as its label.
TEST(FormFields, EachRowIsWholeAndItsKeysAreUnique) {
    std::set<std::string_view> members, names;
    std::set<std::u16string_view> settingsKeys, recordKeys;
    std::map<int, std::set<int>> settingsOrders; // by group
    std::set<int> recordOrders;
    for (const TFormField& f : FormFields()) {
        const std::string label(f.Member);
        // Each non-null pointer adds one to the sum, so exactly one of the four value pointers may
        // be set.
        const int pointers =
            (f.Flag != nullptr) + (f.Text != nullptr) + (f.Lines != nullptr) + (f.Choice != nullptr);
        EXPECT_EQ(pointers, 1) << label;
        // The kind must pick the pointer that is set; ffText and ffNumber both use Text.
        switch (f.Kind) {
        case ffFlag:
            EXPECT_NE(f.Flag, nullptr) << label;
            break;
        case ffText:
        case ffNumber:
            EXPECT_NE(f.Text, nullptr) << label;
            break;
        case ffLines:
            EXPECT_NE(f.Lines, nullptr) << label;
            break;
        case ffSizeMode:
            EXPECT_NE(f.Choice, nullptr) << label;
            EXPECT_NE(f.OnlyWhen, nullptr) << label << ": the size mode is stored with its switch";
            break;
        }
        EXPECT_TRUE(members.insert(f.Member).second) << label;
        // An empty command name is allowed and may repeat; only non-empty names must be unique.
        if (!f.CommandName.empty()) EXPECT_TRUE(names.insert(f.CommandName).second) << label;
        // A row has a settings key exactly when its group is not sgNone.
        EXPECT_EQ(f.Settings == sgNone, f.SettingsKey.empty()) << label;
        if (f.Settings != sgNone) {
            EXPECT_TRUE(settingsKeys.insert(f.SettingsKey).second) << label;
            // Rows in sgMemo are not given a place in a group's order, so their SettingsOrder is
            // not collected.
            if (f.Settings != sgMemo)
                EXPECT_TRUE(settingsOrders[f.Settings].insert(f.SettingsOrder).second) << label;
        }
        // A row with a record key must have a unique key and a unique record order.
        if (!f.RecordKey.empty()) {
            EXPECT_TRUE(recordKeys.insert(f.RecordKey).second) << label;
            EXPECT_TRUE(recordOrders.insert(f.RecordOrder).second) << label;
        }
        // OnlyWhen must point at the Flag member of another row of kind ffFlag; &g != &f keeps a
        // row from depending on itself.
        if (f.OnlyWhen) {
            bool found = false;
            for (const TFormField& g : FormFields())
                found = found || (g.Kind == ffFlag && g.Flag == f.OnlyWhen && &g != &f);
            EXPECT_TRUE(found) << label << " depends on a box outside the table";
        }
        // A row gated on saving or loading, in either settings or record, needs the box it depends
        // on.
        const bool gated =
            f.Rules & (frSettingsSaveGated | frSettingsLoadGated | frRecordSaveGated | frRecordLoadGated);
        if (gated) EXPECT_NE(f.OnlyWhen, nullptr) << label;
    }
    // Orders count from 1 without gaps, so that nothing is written in a place of its own by mistake.
    for (const auto& [group, orders] : settingsOrders) {
        // The set holds unique orders, so a smallest of 1 and a largest equal to the count means
        // exactly 1..n. For example {1,2,4} has size 3 but a largest of 4, so it fails.
        EXPECT_EQ(*orders.begin(), 1) << "group " << group;
        EXPECT_EQ(*orders.rbegin(), static_cast<int>(orders.size())) << "group " << group;
    }
    EXPECT_EQ(*recordOrders.begin(), 1);
    EXPECT_EQ(*recordOrders.rbegin(), static_cast<int>(recordOrders.size()));
    // The count of distinct non-empty command names; adding or removing a named row means changing
    // this number.
    EXPECT_EQ(names.size(), 42u);
}

// The two rows are found by member name; ASSERT_NE ends the test if either is missing, before it
// is dereferenced.
TEST(FormFields, DependentValuesFollowTheirBoxesUpTheChain) {
    const TFormField* exts = nullptr;
    const TFormField* size = nullptr;
    for (const TFormField& f : FormFields()) {
        if (f.Member == "edtTextFileExts") exts = &f;
        if (f.Member == "rdFileSearchBySize") size = &f;
    }
    ASSERT_NE(exts, nullptr);
    ASSERT_NE(size, nullptr);
    TSearchForm f;
    f.chkContentTxt = true;
    // The steps show a two-link chain: the extensions field is active only while both
    // chkContentTxt and chkSearchByContent are set.
    EXPECT_FALSE(FormFieldActive(f, *exts)) << "text files count only while content search is on";
    f.chkSearchByContent = true;
    EXPECT_TRUE(FormFieldActive(f, *exts));
    f.chkContentTxt = false;
    EXPECT_FALSE(FormFieldActive(f, *exts));

    // With chkFileSearchBySize not yet set, the code is 0. Once it is set, the codes are 1, 2 and
    // 3 for smaller, larger and equal.
    EXPECT_EQ(SizeModeCode(f, *size), 0);
    const std::pair<TSizeChoice, int> codes[] = {{scSmaller, 1}, {scLarger, 2}, {scEqual, 3}};
    for (const auto& [choice, code] : codes) {
        f.chkFileSearchBySize = true;
        f.rdFileSearchBySize = choice;
        EXPECT_EQ(SizeModeCode(f, *size), code);
        TSearchForm back;
        // Reading a code back into a fresh form must restore both the switch and the choice.
        SetSizeMode(back, *size, code);
        EXPECT_TRUE(back.chkFileSearchBySize);
        EXPECT_EQ(back.rdFileSearchBySize, choice);
    }
    TSearchForm back;
    back.rdFileSearchBySize = scEqual;
    // Code 0 clears the switch but keeps the choice already stored.
    SetSizeMode(back, *size, 0);
    EXPECT_FALSE(back.chkFileSearchBySize);
    EXPECT_EQ(back.rdFileSearchBySize, scEqual) << "an unknown or zero code leaves the choice";
}

} // namespace
} // namespace kw
