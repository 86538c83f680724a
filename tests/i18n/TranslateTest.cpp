// The lookup and its text steps, section parsing and built-in language loading, on small hand-made
// language data.
#include "i18n/Translation.h"

#include "TranslationTestSupport.h"
#include "core/CaseFolding.h"
#include "i18n/BuiltInTranslations.h"

#include <gtest/gtest.h>

namespace kw {
namespace {

// Key name to section ID, in UTF-8, matching what the lookup computes.
std::string Id(std::u16string_view Name) {
    return Utf16ToUtf8(TranslationIdOf(Name));
}

// Two sections in the built-in format: a leading CR LF, CR LF line ends.
std::string SampleData() {
    // English holds two entries and German four (log-total, seconds, empty-text, line-breaks), the
    // counts later tests check.
    const std::string text = "\r\n[English]\r\n" + Id(u"log-total") + "=Total: {1}\r\n" +
                             Id(u"button-start") + "=Start\r\n[German]\r\n" + Id(u"log-total") +
                             "=Gesamt: {1}\r\n" + Id(u"seconds") + "=sekunden\r\n" + Id(u"empty-text") +
                             "=\r\n" + Id(u"line-breaks") + "=eins<BR>zwei<br>drei<Br>\r\n";
    return test::EncodeBase64(text);
}

class TranslateTest : public ::testing::Test {
protected:
    std::string Data = SampleData();
    // Built from the data but with no language loaded until a test loads one.
    TTranslator T{Data};
};

TEST_F(TranslateTest, NothingLoadedGivesTheCallersText) {
    EXPECT_EQ(T.Translate(u"Total: {1}", "Kwensa.log-total", {u"7"}), u"Total: 7");
    EXPECT_EQ(T.TableSize(), 0u);
}

TEST_F(TranslateTest, LoadedLanguageReplacesTheCallersText) {
    ASSERT_TRUE(T.LoadBuiltInTranslation(u"German"));
    EXPECT_EQ(T.Translate(u"Total: {1}", "Kwensa.log-total", {u"7"}), u"Gesamt: 7");
    // Only the part after the first "." counts, and its case and surrounding blanks do not.
    EXPECT_EQ(T.Translate(u"Total: {1}", "Other.Log-Total ", {u"7"}), u"Gesamt: 7");
    // The key exists only in the English section; with German loaded, the caller's text is used.
    EXPECT_EQ(T.Translate(u"Start", "Kwensa.button-start"), u"Start") << "not in the German section";
}

TEST_F(TranslateTest, KeyWithoutDotIsNeverLookedUp) {
    ASSERT_TRUE(T.LoadBuiltInTranslation(u"German"));
    // With no dot, or an empty key, the loaded German text is never consulted.
    EXPECT_EQ(T.Translate(u"Total", "log-total"), u"Total");
    EXPECT_EQ(T.Translate(u"Total", ""), u"Total");
}

TEST_F(TranslateTest, EmptyTranslatedTextFallsBackToEnglish) {
    ASSERT_TRUE(T.LoadBuiltInTranslation(u"German"));
    // The entry is present but empty, so the lookup succeeds yet Translate uses the caller's text.
    ASSERT_NE(T.Lookup(TranslationIdOf(u"empty-text")), nullptr);
    EXPECT_EQ(T.Translate(u"Fallback", "Kwensa.empty-text"), u"Fallback");
    EXPECT_EQ(T.Translate(u"", "Kwensa.unknown"), u"") << "an empty text stays empty";
}

TEST_F(TranslateTest, LineBreakMarksInAnyCase) {
    ASSERT_TRUE(T.LoadBuiltInTranslation(u"German"));
    // Each "<br>" mark, in any case, becomes CR LF, and as the text has no upper-case letter its
    // first letter is raised: "eins" becomes "Eins".
    EXPECT_EQ(T.Translate(u"", "Kwensa.line-breaks"), u"Eins\r\nzwei\r\ndrei\r\n");
    // Breaks in the caller's own text are replaced too; "<b>" in a parameter is not a break mark
    // and stays.
    EXPECT_EQ(T.Translate(u"Invalid path:<BR>{1}", "x", {u"C:\\<b>"}), u"Invalid path:\r\nC:\\<b>");
}

TEST_F(TranslateTest, ParametersFillInOrder) {
    struct TCase {
        const char* Label;
        std::u16string_view Text;
        std::initializer_list<std::u16string_view> Params;
        std::u16string_view Expected;
    };
    // Parameters replace {1} to {5} in order, each step over the result of the last;
    // "{5}{4}{3}{2}{1}" becomes "edcba", then gets its first letter raised to "Edcba".
    const TCase cases[] = {
        {"every occurrence", u"{1}+{1}={2}", {u"1", u"2"}, u"1+1=2"},
        {"a parameter holding {2} is expanded by the next step", u"{1} {2}", {u"A{2}", u"b"}, u"Ab b"},
        {"a parameter holding {1} is not expanded again", u"{1}.", {u"{1}"}, u"{1}."},
        {"marks without a parameter stay", u"{1} of {3}", {u"A"}, u"A of {3}"},
        {"five parameters", u"{5}{4}{3}{2}{1}", {u"a", u"b", u"c", u"d", u"e"}, u"Edcba"},
    };
    // The key "none" has no dot, so these steps run on the caller's text alone.
    for (const TCase& c : cases)
        EXPECT_EQ(Utf16ToUtf8(T.Translate(c.Text, "none", c.Params)), Utf16ToUtf8(c.Expected)) << c.Label;
}

TEST_F(TranslateTest, OneParameterFormTreatsEmptyAsNone) {
    // In the one-parameter form an empty value counts as none, so "{1}" stays.
    EXPECT_EQ(T.Translate(u"Version {1}", "Kwensa.check-version-x", u""), u"Version {1}");
    EXPECT_EQ(T.Translate(u"Version {1}", "Kwensa.check-version-x", u"1.6"), u"Version 1.6");
}

TEST_F(TranslateTest, TextWithoutUpperCaseGetsAnUpperCaseFirstLetter) {
    ASSERT_TRUE(T.LoadBuiltInTranslation(u"German"));
    // The German "sekunden" has no upper-case letter, so it comes back as "Sekunden".
    EXPECT_EQ(T.Translate(u"seconds", "Kwensa.seconds"), u"Sekunden");
    struct TCase {
        std::u16string_view Text;
        std::u16string_view Expected;
    };
    // Any upper-case letter anywhere keeps the text as it is, and a leading digit is left alone;
    // letters outside ASCII are raised too.
    const TCase cases[] = {
        {u"results found", u"Results found"},
        {u"érgebnis", u"Érgebnis"},
        {u"Mixed case", u"Mixed case"},
        {u"eBay", u"eBay"},
        {u"123 abc", u"123 abc"},
        {u"ключ", u"Ключ"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Utf16ToUtf8(T.Translate(c.Text, "none")), Utf16ToUtf8(c.Expected));
}

TEST_F(TranslateTest, PumpRunsOnEveryLookup) {
    int turns = 0;
    // The pump runs once per Translate call, whether or not the key has a dot.
    T.SetPump([&] { ++turns; });
    T.Translate(u"a", "Kwensa.a");
    T.Translate(u"b", "b", u"x");
    EXPECT_EQ(turns, 2);
}

TEST_F(TranslateTest, ParseSectionStopsAtEmptyOrHeaderLineAndKeepsFirstText) {
    // Lines before the header are skipped; the header matches ignoring case and surrounding
    // blanks, with text after it allowed; a line without "=" is skipped; the value starts after
    // the first "="; a repeated key keeps its first text; blanks around key and value are kept; an
    // empty line ends the section. That leaves ID1, ID2 and " ID3 ": three entries.
    const std::vector<std::u16string> lines = {
        u"ID0=before the header",
        u"  [custom_strings_KWENSA]  trailing",
        u"ID1=one",
        u"no equals sign",
        u"ID2=a=b",
        u"ID1=second text for ID1",
        u" ID3 = spaced ",
        u"",
        u"ID4=after the empty line",
    };
    T.ParseTranslationSection(lines, u"[Custom_Strings_Kwensa]");
    EXPECT_EQ(T.TableSize(), 3u);
    EXPECT_EQ(T.Lookup(u"ID0"), nullptr);
    EXPECT_EQ(*T.Lookup(u"ID1"), u"one");
    EXPECT_EQ(*T.Lookup(u"ID2"), u"a=b");
    EXPECT_EQ(*T.Lookup(u" ID3 "), u" spaced ");
    EXPECT_EQ(T.Lookup(u"ID4"), nullptr);

    TTranslator other{Data};
    // Without the header nothing is read.
    other.ParseTranslationSection({u"ID1=x", u"[Next]", u"ID2=y"}, u"[Missing]");
    EXPECT_EQ(other.TableSize(), 0u) << "no header, no entries";
    // The next header ends the section, so only ID1 is read.
    other.ParseTranslationSection({u"[A]", u"ID1=x", u"[B]", u"ID2=y"}, u"[A]");
    EXPECT_EQ(other.TableSize(), 1u);
}

TEST_F(TranslateTest, LoadingTheSameLanguageTwiceDoesNothing) {
    EXPECT_TRUE(T.LoadBuiltInTranslation(u"German"));
    // A repeated load reports false and keeps the four German entries.
    EXPECT_FALSE(T.LoadBuiltInTranslation(u"German"));
    EXPECT_EQ(T.CurrentTranslation(), u"German");
    EXPECT_EQ(T.TableSize(), 4u);
    // Sections are found ignoring case, and only the section itself is read.
    EXPECT_TRUE(T.LoadBuiltInTranslation(u"english"));
    EXPECT_EQ(T.TableSize(), 2u);
}

TEST_F(TranslateTest, UnknownLanguageEmptiesTheTable) {
    ASSERT_TRUE(T.LoadBuiltInTranslation(u"German"));
    // A failed load still clears the earlier German table, so callers' texts show again.
    EXPECT_FALSE(T.LoadBuiltInTranslation(u"Klingon"));
    EXPECT_EQ(T.TableSize(), 0u);
    EXPECT_EQ(T.Translate(u"Total: {1}", "Kwensa.log-total", {u"1"}), u"Total: 1");
}

TEST(TranslateDataTest, UndecodableDataGivesAnEmptyTable) {
    // Each of these strings is refused as data, so no language can load.
    for (std::string_view bad : {"not*base64", "QUJ", "QQ==QQ==", "Q==="}) {
        TTranslator t{bad};
        EXPECT_FALSE(t.LoadBuiltInTranslation(u"English")) << bad;
        EXPECT_EQ(t.TableSize(), 0u);
    }
}

TEST(Base64Test, DecodesPaddedAndUnpadded) {
    // Padding is optional and CR LF inside the data is skipped.
    EXPECT_EQ(DecodeBase64("QUJD"), "ABC");
    EXPECT_EQ(DecodeBase64("QUI="), "AB");
    EXPECT_EQ(DecodeBase64("QUI"), "AB");
    EXPECT_EQ(DecodeBase64("QQ=="), "A");
    EXPECT_EQ(DecodeBase64("QU\r\nJD"), "ABC");
    EXPECT_EQ(DecodeBase64(""), "");
}

TEST_F(TranslateTest, StartUpSelectsTheStoredLanguageAndLoadsTheStoredValue) {
    struct TCase {
        const char* Label;
        std::u16string_view Stored;
        int Index;
        std::size_t Entries;
    };
    const TCase cases[] = {
        {"known", u"German", 9, 4},
        {"other case", u"german", 9, 4},
        {"empty means English", u"", EnglishLanguageIndex, 2},
        {"unknown selects English but loads nothing", u"Klingon", EnglishLanguageIndex, 0},
        {"a language without a section", u"Chinese_Simplified", 0, 0},
    };
    for (const TCase& c : cases) {
        TTranslator t{Data};
        const TTranslationStart start = t.InitTranslations(false, c.Stored, {});
        EXPECT_TRUE(start.ShowLanguageList) << c.Label;
        EXPECT_EQ(start.SelectedIndex, c.Index) << c.Label;
        EXPECT_EQ(t.TableSize(), c.Entries) << c.Label;
    }
}

TEST(LanguageListTest, EntriesAndIdentifiersRoundTrip) {
    ASSERT_EQ(Languages().size(), 29u);
    EXPECT_EQ(LanguageListEntry(Languages()[0]), u"Chinese Simplified - 简体中文");
    EXPECT_EQ(Languages()[EnglishLanguageIndex].Identifier, u"English");
    for (const TLanguage& l : Languages()) {
        // An identifier recovered from its list entry finds the same language at the same index.
        const std::u16string id = LanguageIdentifierFromEntry(LanguageListEntry(l));
        EXPECT_EQ(id, l.Identifier);
        EXPECT_EQ(FindLanguage(id), &l - Languages().data());
    }
    // Identifier lookup ignores letter case but needs "_" in place of blanks; an empty name finds
    // nothing.
    EXPECT_EQ(FindLanguage(u"CHINESE_TRADITIONAL"), 1);
    EXPECT_EQ(FindLanguage(u"Chinese Traditional"), -1) << "identifiers use _ for blanks";
    EXPECT_EQ(FindLanguage(u""), -1);
}

} // namespace
} // namespace kw
