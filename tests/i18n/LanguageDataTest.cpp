// The data check of the language files and of the data built from them: every language has exactly
// the keys the program uses, each text keeps the English text's parameter and line-break marks,
// key names map to distinct IDs, and every built-in language loads with all its texts.
#include "i18n/Translation.h"

#include "core/CaseFolding.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace kw {
namespace {

const std::filesystem::path LangDir = std::filesystem::path(KW_SOURCE_DIR) / "src" / "i18n" / "lang";

// File name of each built-in language, in list order.
constexpr std::array<const char*, LanguageCount> LanguageFiles = {
    "zh-Hans", "zh-Hant", "cs", "da", "nl", "en", "fil", "fi", "fr", "de", "el", "hi", "hu", "id", "it",
    "ja",      "ko",      "ms", "nb", "pl", "pt", "ro",  "sk", "es", "sv", "th", "tr", "uk", "vi"};

using TEntries = std::map<std::string, std::string>;

TEntries ReadLanguage(const std::string& Code) {
    std::ifstream in(LangDir / (Code + ".txt"), std::ios::binary);
    EXPECT_TRUE(in) << Code;
    TEntries entries;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const auto eq = line.find('=');
        EXPECT_NE(eq, std::string::npos) << Code << ": " << line;
        if (eq == std::string::npos) continue;
        EXPECT_TRUE(entries.emplace(line.substr(0, eq), line.substr(eq + 1)).second)
            << Code << ": " << line.substr(0, eq) << " given twice";
    }
    return entries;
}

// The marks a translation must keep: each "{n}" and each "<br>" (any case), in sorted order.
std::multiset<std::string> Marks(const std::string& Text) {
    std::multiset<std::string> marks;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        if (Text.compare(i, 1, "{") == 0 && i + 2 < Text.size() && Text[i + 1] >= '1' && Text[i + 1] <= '5' &&
            Text[i + 2] == '}')
            marks.insert(Text.substr(i, 3));
        if (i + 4 <= Text.size() && Text[i] == '<' &&
            std::tolower(static_cast<unsigned char>(Text[i + 1])) == 'b' &&
            std::tolower(static_cast<unsigned char>(Text[i + 2])) == 'r' && Text[i + 3] == '>')
            marks.insert("<br>");
    }
    return marks;
}

// Every "Kwensa.name" key the program's sources pass to the lookup.
std::set<std::string> KeysInSources() {
    const std::string prefix = "\"Kwensa.";
    std::set<std::string> keys;
    const std::filesystem::path src = std::filesystem::path(KW_SOURCE_DIR) / "src";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
        const auto ext = entry.path().extension();
        if (ext != ".cpp" && ext != ".h") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string text = ss.str();
        for (std::size_t pos = text.find(prefix); pos != std::string::npos;
             pos = text.find(prefix, pos + 1)) {
            std::size_t end = pos + prefix.size();
            while (end < text.size() &&
                   (std::islower(static_cast<unsigned char>(text[end])) ||
                    std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '-'))
                ++end;
            const std::string name = text.substr(pos + prefix.size(), end - pos - prefix.size());
            // "Kwensa.dat" is the settings file's name, not a key.
            if (end < text.size() && text[end] == '"' && !name.empty() && name != "dat") keys.insert(name);
        }
    }
    return keys;
}

// A language may lack a key (the lookup falls back to the English text), but what it has keeps
// the English marks and names only keys the program uses.
TEST(LanguageDataTest, EveryLanguageKeepsTheEnglishKeysAndMarks) {
    const TEntries english = ReadLanguage("en");
    ASSERT_GT(english.size(), 200u);
    for (const char* code : LanguageFiles) {
        const TEntries lang = ReadLanguage(code);
        for (const auto& [name, text] : english) {
            const auto it = lang.find(name);
            if (it == lang.end()) continue;
            EXPECT_FALSE(it->second.empty()) << code << ": " << name << " is empty";
            EXPECT_EQ(Marks(it->second), Marks(text)) << code << ": " << name << " changes the marks";
        }
        for (const auto& entry : lang)
            EXPECT_TRUE(english.contains(entry.first))
                << code << " has " << entry.first << ", which is not used";
    }
}

TEST(LanguageDataTest, KeyNamesGiveDistinctIds) {
    std::map<std::u16string, std::string> ids;
    for (const auto& entry : ReadLanguage("en")) {
        const auto [it, fresh] = ids.emplace(TranslationIdOf(Utf8ToUtf16(entry.first)), entry.first);
        EXPECT_TRUE(fresh) << entry.first << " and " << it->second << " give the same ID";
    }
}

TEST(LanguageDataTest, EveryKeyInTheSourcesHasAnEnglishText) {
    const TEntries english = ReadLanguage("en");
    for (const std::string& key : KeysInSources())
        EXPECT_TRUE(english.contains(key)) << "Kwensa." << key << " has no text in en.txt";
}

TEST(LanguageDataTest, EveryBuiltInLanguageLoadsAllItsTexts) {
    const TEntries english = ReadLanguage("en");
    for (std::size_t i = 0; i < LanguageCount; ++i) {
        const TEntries lang = ReadLanguage(LanguageFiles[i]);
        TTranslator t;
        ASSERT_TRUE(t.LoadBuiltInTranslation(Languages()[i].Identifier)) << LanguageFiles[i];
        EXPECT_EQ(t.TableSize(), lang.size()) << LanguageFiles[i];
        for (const auto& [name, text] : lang) {
            const std::u16string* loaded = t.Lookup(t.TranslationId(Utf8ToUtf16(name)));
            ASSERT_NE(loaded, nullptr) << LanguageFiles[i] << ": " << name;
            EXPECT_EQ(Utf16ToUtf8(*loaded), text) << LanguageFiles[i] << ": " << name;
        }
    }
}

TEST(LanguageDataTest, GermanThroughTheProgramsLookup) {
    TTranslator& t = Translations();
    ASSERT_TRUE(t.LoadBuiltInTranslation(u"German"));
    EXPECT_EQ(Translate(u"Total: {1}", "Kwensa.log-total", {u"12"}), u"Gesamt: 12");
    EXPECT_EQ(Translate(u"Results ({1})", "Kwensa.button-results-x", u"3"), u"Ergebnisse (3)");
    EXPECT_EQ(Translate(u"Please enter at least one search term.", "Kwensa.error-no-search"),
              u"Bitte geben Sie mindestens einen Suchbegriff ein.");
    t.LoadBuiltInTranslation(u"English");
}

} // namespace
} // namespace kw
