// The suite's language files: which file is read, when it counts, and how it is decoded.
#include "i18n/Translation.h"

#include "TranslationTestSupport.h"
#include "core/CaseFolding.h"

#include <gtest/gtest.h>

namespace kw {
namespace {

// Same key-to-ID conversion the lookup uses, so the suite file's section line matches
// "Kwensa.log-total".
std::string Id(std::u16string_view Name) {
    return Utf16ToUtf8(TranslationIdOf(Name));
}

// A suite language file: filler lines up to LineCount, then the program's section.
std::string LanguageFile(std::string_view TotalText, int LineCount) {
    std::string text = "[Other_Program]\r\n";
    int lines = 1;
    while (lines < LineCount - 2) {
        text += "filler" + std::to_string(lines) + "=x\r\n";
        ++lines;
    }
    text += "[Custom_Strings_Kwensa]\r\n" + Id(u"log-total") + "=" + std::string(TotalText) + "\r\n";
    return text;
}

class SuiteTranslationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both files exist, and Translation.dat picks German.
        Suite.Write("Translations/English.txt", LanguageFile("Total: {1}", 150));
        Suite.Write("Translations/German.txt", LanguageFile("Gesamt: {1}", 150));
        Choose("German.txt");
    }
    void Choose(std::string_view FileName) {
        // The suite names the chosen file in the File= line of its [Settings] section.
        Suite.Write("Settings/Translation.dat", "[Settings]\r\nFile=" + std::string(FileName) + "\r\n");
    }
    std::u16string Total() { return T.Translate(u"Total: {1}", "Kwensa.log-total", {u"3"}); }

    test::TTempFolder Suite;
    // Empty built-in data, so any translated text must come from the suite.
    TTranslator T{std::string_view{}};
};

TEST_F(SuiteTranslationTest, LoadsTheChosenFile) {
    // In suite mode the stored "French" plays no part, no list is offered and nothing is selected.
    const TTranslationStart start = T.InitTranslations(true, u"French", Suite.Path());
    EXPECT_FALSE(start.ShowLanguageList);
    EXPECT_EQ(start.SelectedIndex, -1);
    EXPECT_EQ(Total(), u"Gesamt: 3");
}

TEST_F(SuiteTranslationTest, FilesOfAHundredLinesOrFewerAreIgnored) {
    // One hundred lines is refused and 101 accepted, so the limit is at that boundary.
    Suite.Write("Translations/German.txt", LanguageFile("Gesamt: {1}", 100));
    EXPECT_FALSE(T.LoadSuiteTranslation(Suite.Path()));
    EXPECT_EQ(Total(), u"Total: 3");
    Suite.Write("Translations/German.txt", LanguageFile("Gesamt: {1}", 101));
    EXPECT_TRUE(T.LoadSuiteTranslation(Suite.Path()));
    EXPECT_EQ(Total(), u"Gesamt: 3");
}

TEST_F(SuiteTranslationTest, FileThatIsNotUtf8IsReadInTheSystemCodePage) {
    // "Größe" and a euro sign in Windows-1252.
    Suite.Write("Translations/German.txt", LanguageFile("Gr\xF6\xDF"
                                                        "e \x80 {1}",
                                                        150));
    // Expects the system code page to be Windows-1252.
    ASSERT_TRUE(T.LoadSuiteTranslation(Suite.Path()));
    EXPECT_EQ(Total(), u"Größe € 3");
}

TEST_F(SuiteTranslationTest, Utf8WithByteOrderMark) {
    // A UTF-8 byte order mark before the first header does not stop the file from being read as
    // UTF-8.
    Suite.Write("Translations/German.txt", "\xEF\xBB\xBF" + LanguageFile("Größe {1}", 150));
    ASSERT_TRUE(T.LoadSuiteTranslation(Suite.Path()));
    EXPECT_EQ(Total(), u"Größe 3");
}

TEST_F(SuiteTranslationTest, MissingPiecesLoadNothing) {
    struct TCase {
        const char* Label;
        const char* Remove;
    };
    const TCase cases[] = {
        {"no English.txt", "Translations/English.txt"},
        {"no Translation.dat", "Settings/Translation.dat"},
        {"no Translations folder", "Translations"},
    };
    for (const TCase& c : cases) {
        // One piece is taken away per case, and SetUp rewrites all files before the next case.
        std::filesystem::remove_all(Suite.Path() / c.Remove);
        TTranslator t{std::string_view{}};
        EXPECT_FALSE(t.LoadSuiteTranslation(Suite.Path())) << c.Label;
        EXPECT_EQ(t.TableSize(), 0u) << c.Label;
        SetUp();
    }
    // An empty suite folder loads nothing either.
    EXPECT_FALSE(T.LoadSuiteTranslation({}));
}

TEST_F(SuiteTranslationTest, ChoiceFallsBackToEnglishTxt) {
    Suite.Write("Translations/English.txt", LanguageFile("English {1}", 150));
    Suite.Write("outside.txt", LanguageFile("Outside {1}", 150));
    // An empty name, a missing file and names reaching outside Translations by a parent step,
    // either slash, an absolute path or a drive prefix all lead to English.txt instead.
    for (std::string_view name :
         {"", "Missing.txt", "../outside.txt", "..\\outside.txt", "..", "/etc/passwd", "C:outside.txt"}) {
        Choose(name);
        TTranslator t{std::string_view{}};
        ASSERT_TRUE(t.LoadSuiteTranslation(Suite.Path())) << name;
        EXPECT_EQ(t.Translate(u"Total: {1}", "Kwensa.log-total", {u"3"}), u"English 3") << name;
    }
}

TEST_F(SuiteTranslationTest, SuiteLoadEmptiesBothTables) {
    // Computing an ID fills the ID cache; a suite load must clear it and replace the table with
    // the suite's single entry.
    T.TranslationId(u"some-key");
    EXPECT_EQ(T.IdCacheSize(), 1u);
    ASSERT_TRUE(T.LoadSuiteTranslation(Suite.Path()));
    EXPECT_EQ(T.IdCacheSize(), 0u);
    EXPECT_EQ(T.TableSize(), 1u);
}

} // namespace
} // namespace kw
