// The console program's language choice: an explicit identifier, the list, the stored setting as
// the default, and the refusal of an unknown identifier in the stored language.
#include "i18n/LanguageChoice.h"

#include "TranslationTestSupport.h"
#include "core/CaseFolding.h"

#include <gtest/gtest.h>

#include <optional>

namespace kw {
namespace {

// Turns a key name into the ID that section lines are keyed by, in UTF-8, so the sample data uses
// the same IDs the lookup derives from "Kwensa.name" keys.
std::string Id(std::u16string_view Name) {
    return Utf16ToUtf8(TranslationIdOf(Name));
}

// German and Japanese with the texts these tests look at; the German section also words the
// refusal, which shows that the refusal comes in the stored language.
std::string SampleData() {
    const std::string text = "\r\n[English]\r\n" + Id(u"log-total") + "=Total: {1}\r\n[German]\r\n" +
                             Id(u"log-total") + "=Gesamt: {1}\r\n" + Id(u"cli-unknown-language") +
                             "=Unbekannte Sprache: \"{1}\"\r\n[Japanese]\r\n" + Id(u"log-total") +
                             "=\xE5\x90\x88\xE8\xA8\x88: {1}\r\n";
    // The translator takes its data base64-encoded, so the plain sections are encoded the same way
    // before use.
    return test::EncodeBase64(text);
}

// T and Text are shared by a test's steps; Text receives whatever message or list
// ChooseConsoleLanguage writes.
class LanguageChoiceTest : public ::testing::Test {
protected:
    // The result shows which section is in force: "Total: 3" is the caller's own text, meaning
    // nothing is loaded.
    std::u16string Total() { return T.Translate(u"Total: {1}", "Kwensa.log-total", {u"3"}); }
    std::string Data = SampleData();
    TTranslator T{Data};
    std::u16string Text;
};

TEST_F(LanguageChoiceTest, RequestedLanguageWinsOverTheStoredOneInAnyLetterCase) {
    // Requested is empty when no switch was given. Current is what CurrentTranslation reports
    // afterwards; as the cases show, that is the stored value as written, even "GERMAN" or an
    // unknown "Klingon".
    const struct {
        const char* Label;
        std::optional<std::u16string> Requested;
        std::u16string Stored;
        std::u16string Current;
        std::u16string Total;
    } cases[] = {
        {"exact identifier", u"German", u"Japanese", u"German", u"Gesamt: 3"},
        {"lower case", u"japanese", u"German", u"Japanese", u"\u5408\u8A08: 3"},
        {"no switch: the stored one", std::nullopt, u"German", u"German", u"Gesamt: 3"},
        {"no switch, stored value in other case", std::nullopt, u"GERMAN", u"GERMAN", u"Gesamt: 3"},
        {"no switch, empty setting: English", std::nullopt, u"", u"English", u"Total: 3"},
        // As at the window's start: an unknown stored value loads nothing and the callers' texts show.
        {"no switch, unknown setting", std::nullopt, u"Klingon", u"Klingon", u"Total: 3"},
    };
    // A fresh translator per case, so no earlier case's load carries over.
    for (const auto& c : cases) {
        TTranslator t{Data};
        // The braces hold the stored language, the suite-mode flag and the suite folder. Every
        // case counts as loaded and writes no text, even an unknown stored value.
        EXPECT_EQ(ChooseConsoleLanguage(t, c.Requested, {c.Stored, false, {}}, Text), lcLoaded) << c.Label;
        EXPECT_TRUE(Text.empty()) << c.Label;
        EXPECT_EQ(t.CurrentTranslation(), c.Current) << c.Label;
        EXPECT_EQ(t.Translate(u"Total: {1}", "Kwensa.log-total", {u"3"}), c.Total) << c.Label;
    }
}

TEST_F(LanguageChoiceTest, ListNamesEveryLanguageOnePerLine) {
    // The word "list" is taken in any letter case.
    for (const char16_t* word : {u"list", u"LIST"}) {
        EXPECT_EQ(ChooseConsoleLanguage(T, std::u16string(word), {u"German", false, {}}, Text), lcListed);
        EXPECT_EQ(Text, LanguageListText());
        // Listing leaves the stored German unloaded.
        EXPECT_EQ(T.TableSize(), 0u) << "listing loads nothing";
    }
    // One line break per language, the last line included, proves one line per entry.
    std::size_t lines = 0;
    for (char16_t c : Text)
        lines += c == u'\n';
    EXPECT_EQ(lines, LanguageCount);
    // Each line is the identifier padded with blanks to a fixed column, then its list entry.
    EXPECT_TRUE(Text.starts_with(u"Chinese_Simplified   Chinese Simplified - \u7B80\u4F53\u4E2D\u6587\n"));
    EXPECT_NE(Text.find(u"\nGerman               German - Deutsch\n"), std::u16string::npos);
    EXPECT_TRUE(Text.ends_with(u"\nVietnamese           Vietnamese - Ti\u1EBFng Vi\u1EC7t\n"));
}

TEST_F(LanguageChoiceTest, UnknownLanguageIsRefusedInTheStoredLanguage) {
    // The refusal is worded by the stored German section, and German stays loaded afterwards.
    EXPECT_EQ(ChooseConsoleLanguage(T, u"Klingon", {u"German", false, {}}, Text), lcUnknown);
    EXPECT_EQ(Text, u"Unbekannte Sprache: \"Klingon\"");
    EXPECT_EQ(Total(), u"Gesamt: 3");

    // With an empty setting nothing is loaded, so the refusal is the English text with the hint to
    // list.
    TTranslator english{Data};
    // An empty name, the list entry's wording with a blank, a trailing blank, a path and a
    // parameter mark are all refused; the name is shown exactly as given.
    for (const char16_t* bad : {u"", u"Chinese Simplified", u"German ", u"../German", u"{2}"}) {
        EXPECT_EQ(ChooseConsoleLanguage(english, std::u16string(bad), {u"", false, {}}, Text), lcUnknown);
        EXPECT_EQ(Text,
                  u"Unknown language: \"" + std::u16string(bad) + u"\". --lang=list shows the languages.");
    }
}

TEST_F(LanguageChoiceTest, SuiteModeWithoutSwitchTakesTheSuitesFile) {
    test::TTempFolder suite;
    std::string file = "[Custom_Strings_Kwensa]\r\n" + Id(u"log-total") + "=Suite total: {1}\r\n";
    // The 120 filler lines push the file past the hundred-line minimum for suite files.
    for (int i = 0; i < 120; ++i)
        file += "; filler line\r\n";
    suite.Write("Translations/English.txt", file);
    suite.Write("Settings/Translation.dat", "[Settings]\r\nFile=English.txt\r\n");
    // In suite mode without a switch, the suite's chosen file wins over the stored German.
    EXPECT_EQ(ChooseConsoleLanguage(T, std::nullopt, {u"German", true, suite.Path()}, Text), lcLoaded);
    EXPECT_EQ(Total(), u"Suite total: 3");
    // An explicit language still comes from the built-in data.
    TTranslator t{Data};
    // An empty setting here proves the German comes from the switch, not from the store.
    EXPECT_EQ(ChooseConsoleLanguage(t, u"German", {u"", true, suite.Path()}, Text), lcLoaded);
    EXPECT_EQ(t.Translate(u"Total: {1}", "Kwensa.log-total", {u"3"}), u"Gesamt: 3");
}

} // namespace
} // namespace kw
