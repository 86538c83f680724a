// The console's switch table against its --help text, and the taking of switches off the line.
#include "search/ConsoleSwitches.h"

#include "core/CaseFolding.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kw {
namespace {

// Every "--name" the help text mentions anywhere, usage column or prose.
std::set<std::string> SwitchesNamedIn(const std::string& Text) {
    std::set<std::string> names;
    for (std::size_t at = Text.find("--"); at != std::string::npos; at = Text.find("--", at + 2)) {
        std::size_t end = at + 2;
        while (end < Text.size() && (std::islower(static_cast<unsigned char>(Text[end])) || Text[end] == '-'))
            ++end;
        if (end > at + 2) names.insert(Text.substr(at + 2, end - at - 2));
        at = end - 2;
    }
    return names;
}

// --tsv was once taken by the console but missing from its help: every switch has a help line of
// its own, starting with its usage, and the help names no switch that the console would refuse.
TEST(ConsoleSwitches, HelpListsEverySwitchAndOnlyThose) {
    const std::string help = ConsoleHelpText();
    std::set<std::string> table;
    for (const TConsoleSwitch& s : ConsoleSwitchTable()) {
        const std::string name = Utf16ToUtf8(s.Name);
        EXPECT_TRUE(table.insert(name).second) << "twice in the table: " << name;
        EXPECT_TRUE(std::string(s.Usage).starts_with("--" + name)) << name;
        EXPECT_NE(help.find("\n  " + std::string(s.Usage) + " "), std::string::npos) << name;
        EXPECT_EQ(FindConsoleSwitch(s.Name), &s) << name;
    }
    EXPECT_EQ(SwitchesNamedIn(help), table);
    EXPECT_TRUE(table.contains("tsv"));
    EXPECT_EQ(FindConsoleSwitch(u"bogus"), nullptr);
    EXPECT_EQ(FindConsoleSwitch(u"TSV"), nullptr); // names are taken as written
}

TEST(ConsoleSwitches, HelpLinesFitAConsole) {
    const std::string help = ConsoleHelpText();
    std::size_t start = 0;
    while (start < help.size()) {
        const std::size_t end = help.find('\n', start);
        ASSERT_NE(end, std::string::npos) << "the text ends with a line feed";
        EXPECT_LE(end - start, 110u) << help.substr(start, end - start);
        start = end + 1;
    }
}

TEST(ConsoleSwitches, TakenOffTheFrontOfTheLine) {
    const struct {
        const char16_t* Line;
        TConsoleSwitchList Switches;
        const char16_t* Rest;
    } cases[] = {
        {u"--tsv --sort=name \"a\" /F", {{u"tsv", u""}, {u"sort", u"name"}}, u"\"a\" /F"},
        {u"  --export=\"C:\\my lists\\o.csv\" x", {{u"export", u"C:\\my lists\\o.csv"}}, u"x"},
        {u"--filter=a=b", {{u"filter", u"a=b"}}, u""},
        {u"\"a\" --tsv", {}, u"\"a\" --tsv"}, // only before the command line
        {u"", {}, u""},
    };
    for (const auto& c : cases) {
        std::u16string rest = c.Line;
        EXPECT_EQ(TakeConsoleSwitches(rest), c.Switches) << Utf16ToUtf8(c.Line);
        EXPECT_EQ(rest, c.Rest) << Utf16ToUtf8(c.Line);
    }
}

} // namespace
} // namespace kw
