// The lemmatizer: word splitting, the built-in word list, and the maintenance conversion.
#include "matching/Lemmatizer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <thread>

#include "core/CaseFolding.h"
#include "matching/LemmaData.h"

namespace kw {
namespace {

// Turns the UTF-8 case literals into UTF-16 for the lemmatizer.
std::u16string U(const char* s) {
    return Utf8ToUtf16(s);
}

// Process lower-cases each kept word, replaces a known form by its base, drops stop words and ends
// every word with one blank; hyphens and digits are word characters, so a lone "--" survives,
// while words are split at blanks, so "costa rican" is never looked up as one form.
TEST(Lemmatizer, Process) {
    struct Case {
        const char* Label;
        const char* In;
        const char* Out;
    } cases[] = {
        {"nationality and plural", "Portuguese cafés.txt", "portugal café txt "},
        {"unaccented plural", "portuguese cafes.txt", "portugal cafe txt "},
        {"base form stays", "Portugal", "portugal "},
        {"stop word dropped", "The Cats", "cat "},
        {"only stop words", "a an in on the of at for", ""},
        {"hyphen belongs to the word", "well-known", "well-known "},
        {"final separator ends the word", "report.", "report "},
        {"sentence-final irregular form", "He ran.", "he run "},
        {"empty", "", ""},
        {"separators only", " .,;-- ", "-- "},
        {"irregular forms", "Children ran from the mice", "child run from mouse "},
        {"verb forms", "abandoned\tabandoning\r\nABANDONS", "abandon abandon abandon "},
        {"comparatives", "better best lankier lankiest", "good good lanky lanky "},
        {"numbers and ordinals", "first, second; third: two", "1st 2nd 3rd 2 "},
        {"digits are word characters", "2 cats_and_3 dogs", "2 cat and 3 dog "},
        {"blank inside a form never looks it up", "costa rican", "costa rican "},
        {"unknown non-ascii word", "ÉMILE Zola", "émile zola "},
        {"upper-case accented form", "CAFÉS", "café "},
        {"letters of other scripts", "Москва東京", "москва東京 "},
        {"symbols separate", "cats★dogs", "cat dog "},
    };
    // One lemmatizer serves every case, so Process must not carry state from one call to the next.
    TLemmatizer lem;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        EXPECT_EQ(Utf16ToUtf8(lem.Process(U(c.In))), c.Out);
    }
}

TEST(Lemmatizer, BuiltinListIsWellFormed) {
    const std::vector<TLemmaPair> pairs = BuiltinLemmaPairs();
    // The list starts with a block of number words whose last is pairs[11] and ends with a block
    // of 115 entries from "afghan" to "hongkongian"; these checks pin down where the blocks lie.
    ASSERT_GT(pairs.size(), 40000u);
    EXPECT_EQ(Utf16ToUtf8(pairs.front().Form), "first");
    EXPECT_EQ(Utf16ToUtf8(pairs.front().Base), "1st");
    EXPECT_EQ(Utf16ToUtf8(pairs[11].Form), "nine");
    EXPECT_EQ(Utf16ToUtf8(pairs[pairs.size() - 115].Form), "afghan");
    EXPECT_EQ(Utf16ToUtf8(pairs.back().Form), "hongkongian");
    EXPECT_EQ(Utf16ToUtf8(pairs.back().Base), "hong-kong");

    // The inflections: sorted, unique, lower-case, no blanks in base forms, no stop words.
    std::set<std::u16string> stop(std::begin(LemStopWords), std::end(LemStopWords));
    // Only entries between the two blocks are checked; strict less-than makes them both sorted and
    // free of duplicate forms.
    for (std::size_t i = 12; i + 115 < pairs.size(); ++i) {
        const TLemmaPair& p = pairs[i];
        SCOPED_TRACE(Utf16ToUtf8(p.Form));
        if (i > 12) {
            ASSERT_LT(pairs[i - 1].Form, p.Form);
        }
        ASSERT_EQ(LowerCase(p.Form), p.Form);
        ASSERT_EQ(LowerCase(p.Base), p.Base);
        ASSERT_EQ(p.Base.find(u' '), std::u16string::npos);
        ASSERT_NE(p.Form, p.Base);
        ASSERT_FALSE(p.Base.empty());
        ASSERT_EQ(stop.count(p.Form) + stop.count(p.Base), 0u);
    }
}

TEST(Lemmatizer, DictionaryReplacesEarlierKeys) {
    TLemmaDictionary d;
    for (int i = 0; i < 1000; ++i)
        d.Add(Utf8ToUtf16(std::string(1, 'w').append(std::to_string(i))), u"x");
    d.Add(u"w7", u"seven");
    d.Add(u"w8", u"");
    EXPECT_EQ(d.Size(), 1000u);
    EXPECT_EQ(d.Find(u"w7"), std::optional<std::u16string_view>(u"seven"));
    // An empty value is stored and found, unlike an absent key; lookups are case-sensitive, so
    // "W7" is missing.
    EXPECT_EQ(d.Find(u"w8"), std::optional<std::u16string_view>(u""));
    EXPECT_EQ(d.Find(u"w999"), std::optional<std::u16string_view>(u"x"));
    EXPECT_FALSE(d.Find(u"W7").has_value());
    EXPECT_FALSE(d.Find(u"w1000").has_value());
    EXPECT_FALSE(TLemmaDictionary().Find(u"w7").has_value());

    const TLemmaDictionary& shared = TLemmaDictionary::Shared();
    // In the shared dictionary stop words map to an empty base, and a two-word form maps to its
    // hyphenated base.
    EXPECT_EQ(shared.Find(u"the"), std::optional<std::u16string_view>(u""));
    EXPECT_EQ(shared.Find(u"went"), std::optional<std::u16string_view>(u"go"));
    EXPECT_EQ(shared.Find(u"new zealand"), std::optional<std::u16string_view>(u"new-zealand"));
}

// Engines on several workers lemmatize at once through the one shared dictionary.
TEST(Lemmatizer, WorkersShareTheDictionary) {
    // The expected text comes from one thread first; each worker writes only its own slot, and all
    // are joined before comparing.
    const std::u16string text = u"Children ran from the mice in Portuguese cafés";
    const std::u16string expected = TLemmatizer().Process(text);
    std::vector<std::u16string> results(4);
    std::vector<std::thread> workers;
    for (std::size_t i = 0; i < results.size(); ++i)
        workers.emplace_back([&, i] {
            TLemmatizer own;
            for (int k = 0; k < 50; ++k)
                results[i] = own.Process(text);
        });
    for (std::thread& w : workers)
        w.join();
    for (const std::u16string& r : results)
        EXPECT_EQ(r, expected);
}

TEST(Lemmatizer, CreateBuiltinDataText) {
    // Lines are "base,form", trimmed and lower-cased, with CR LF accepted; each marked line is
    // skipped, as is a form seen before, while a stop word inside a longer form is kept.
    const std::string input = "Abandon,Abandoned\n"
                              "run,ran\r\n"
                              " run , running \n"
                              "go,went\n"
                              "go,went\n" // form already seen
                              "no comma here\n"
                              "it's,its\n"          // apostrophe
                              "a_b,abs\n"           // underscore
                              "x,x\n"               // equal parts
                              "the,thes\n"          // stop word
                              "run,\n"              // empty form
                              "ice  cream,creams\n" // two blanks
                              "ice cream,ice creams\n"
                              "mouse,mice\n"
                              "good,betterment-of-the-same\n"
                              "run,r:n\n"; // would break the encoding
    // Each entry is the form, a colon, the count of characters cut from its end, then the text to
    // append, with blanks in the base turned into hyphens: "ran:2un" cuts "ran" to "r" and appends
    // "un" to give "run".
    EXPECT_EQ(TLemmatizer::CreateBuiltinDataText(input),
              "    \"abandoned:2,ran:2un,running:4,went:4go,ice creams:7-cream,mice:3ouse,\"\n"
              "    \"betterment-of-the-same:=good,\"\n");
    EXPECT_EQ(TLemmatizer::CreateBuiltinDataText(""), "");
}

TEST(Lemmatizer, CreateBuiltinDataFile) {
    // CreateBuiltinData writes its result next to the input under the input name plus ".output",
    // and returns false for a missing input.
    std::random_device rd;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("kwtest_lemma_" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path input = dir / "words.txt";
    std::ofstream(input, std::ios::binary) << "run,ran\nmouse,mice\n";
    ASSERT_TRUE(TLemmatizer::CreateBuiltinData(input.u16string()));
    std::ifstream out(dir / "words.txt.output", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "    \"ran:2un,mice:3ouse,\"\n");
    // The stream is closed before remove_all, since an open file can block its deletion on some
    // systems.
    out.close();
    EXPECT_FALSE(TLemmatizer::CreateBuiltinData((dir / "missing.txt").u16string()));
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace kw
