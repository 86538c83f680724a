// Translation IDs: the hash, the ID parts and the derivation must give exactly the IDs the language
// data was written with.
#include "i18n/TranslationId.h"

#include "core/CaseFolding.h"

#include <gtest/gtest.h>

namespace kw {
namespace {

TEST(TranslationIdTest, HashOfKnownTexts) {
    EXPECT_EQ(TranslationHash(u"abc"), 0x0B4D94DEu);
    EXPECT_EQ(TranslationHash(u"log-total"), 0x5A65BB71u);
    // Every tail branch (no bytes, one, two) must run without reading outside the text.
    EXPECT_NE(TranslationHash(u""), TranslationHash(u"a"));
    EXPECT_NE(TranslationHash(u"ab"), TranslationHash(u"ba"));
}

TEST(TranslationIdTest, WorkedExampleOfLogTotal) {
    EXPECT_EQ(TranslationIdPart(u"5A65BB71log-total"), u"8m5j");
    EXPECT_EQ(TranslationIdPart(u"log-total"), u"QY04");
    EXPECT_EQ(TranslationIdOf(u"log-total"), u"08YjmQ5408Y5");
}

TEST(TranslationIdTest, IdsOfKeyNames) {
    struct TCase {
        const char* Label;
        std::u16string_view Name;
        std::u16string_view Id;
    };
    const TCase cases[] = {
        {"plain", u"log-total", u"08YjmQ5408Y5"},
        {"mixed case and a trailing blank", u"Log-Total ", u"08YjmQ5408Y5"},
        {"upper case, tab and line end", u"\tLOG-TOTAL\r\n", u"08YjmQ5408Y5"},
        {"a caption with a parameter", u"button-results-x", u"7FA1AeX1e7QA"},
        {"an error message", u"error-no-search", u"2pbRRHRTH24R"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Utf16ToUtf8(TranslationIdOf(c.Name)), Utf16ToUtf8(c.Id)) << c.Label;
}

TEST(TranslationIdTest, EmptyNameStillGivesTwelveCharacters) {
    const std::u16string id = TranslationIdOf(u"");
    ASSERT_EQ(id.size(), 12u);
    // The empty name's second half is "x", filled up with the hash's first hexadecimal digit.
    EXPECT_NE(id.find(u'x'), std::u16string::npos);
    EXPECT_EQ(TranslationIdOf(u"  \t "), id);
}

TEST(TranslationIdTest, IdsUseOnlyTheAlphabet) {
    for (std::u16string_view name : {u"a", u"ab", u"abc", u"button-restore-default-settings", u"x-y-z-0-9"}) {
        const std::u16string id = TranslationIdOf(name);
        ASSERT_EQ(id.size(), 12u);
        for (char16_t c : id)
            EXPECT_NE(TranslationIdAlphabet.find(c), std::u16string_view::npos) << Utf16ToUtf8(name);
    }
}

TEST(TranslationIdTest, CacheHoldsOneIdPerNormalisedName) {
    TTranslationIdCache cache;
    EXPECT_EQ(cache.TranslationId(u"log-total"), u"08YjmQ5408Y5");
    EXPECT_EQ(cache.TranslationId(u" LOG-total"), u"08YjmQ5408Y5");
    EXPECT_EQ(cache.Size(), 1u);
    cache.Clear();
    EXPECT_EQ(cache.Size(), 0u);
}

} // namespace
} // namespace kw
