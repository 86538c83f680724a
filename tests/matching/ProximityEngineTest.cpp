// Proximity and word forms through the whole engine: AND terms near each other in the item
// string or in its lemma form.
#include "matching/SearchEngine.h"

#include <gtest/gtest.h>

#include "core/CaseFolding.h"

namespace kw {
namespace {

// With proximity N, AND terms may have at most N other words between them ("cat big dog" passes at
// 1, "cat big brown dog" fails); a single term needs no partner and still matches inside a word.
TEST(ProximityEngine, Query) {
    struct Case {
        const char* Label;
        std::vector<const char*> Terms;
        int Proximity;
        bool IgnoreSpecialChars, IgnoreAccents, Lemmatize;
        const char* Item;
        TMatchKind Expected;
    } cases[] = {
        {"near", {"cat", "dog"}, 1, false, false, false, "cat big dog.txt", Match_Search},
        {"too far", {"cat", "dog"}, 1, false, false, false, "cat big brown dog.txt", Match_None},
        {"same word", {"cat", "dog"}, 1, false, false, false, "cat_dog.txt", Match_None},
        {"special characters ignored", {"cat", "dog"}, 1, true, false, false, "cat_dog.txt", Match_Search},
        {"line break in document text",
         {"cat", "dog"},
         1,
         false,
         false,
         false,
         "a cat\r\ndog b",
         Match_Search},
        {"single term", {"cat"}, 1, false, false, false, "concatenate", Match_Search},
        {"word forms only in lemma text",
         {"child", "run"},
         1,
         false,
         false,
         true,
         "Children ran to the mice",
         Match_Search},
        {"word forms too far",
         {"child", "run"},
         1,
         false,
         false,
         true,
         "Children often quickly ran",
         Match_None},
        {"word forms within two",
         {"child", "run"},
         2,
         false,
         false,
         true,
         "Children often quickly ran",
         Match_Search},
        {"stop words do not count",
         {"Portugal", "cafe"},
         1,
         false,
         true,
         true,
         "Portuguese and the cafés",
         Match_Search},
        {"accent kept", {"Portugal", "cafe"}, 1, false, false, true, "Portuguese and the cafés", Match_None},
        {"lemma off", {"child", "run"}, 1, false, false, false, "Children ran to the mice", Match_None},
        {"nationality", {"Portugal"}, 0, false, false, true, "Portuguese cafés.txt", Match_Search},
        {"sentence-final form", {"run"}, 0, false, false, true, "He ran.", Match_Search},
    };
    // An underscore keeps cat_dog one word unless special characters are ignored; with lemmas on,
    // "Children ran" is compared as "child run", stop words between terms are not counted, and
    // "cafés" meets "cafe" only when accents are folded.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        std::vector<std::u16string> terms;
        for (const char* t : c.Terms)
            terms.push_back(Utf8ToUtf16(t));
        // TMatchOptions is filled in order: LogicOR off, the proximity, then ignore special
        // characters, ignore accents and lemmatize.
        TSearchEngine engine(terms, {}, kw::TMatchOptions{false, c.Proximity, c.IgnoreSpecialChars, c.IgnoreAccents, c.Lemmatize});
        // Items are converted from UTF-8 so the accented cases can be written plainly.
        EXPECT_EQ(engine.Query(Utf8ToUtf16(c.Item)), c.Expected);
    }
}

// Ignore terms stay out of proximity: they still veto, but never need a partner.
TEST(ProximityEngine, IgnoreTermsTakeNoPart) {
    // The ignore term "old" turns a proximity match into Match_Ignore however far away it stands,
    // and "cats and dogs" matches through its lemma forms.
    TSearchEngine engine({u"cat", u"dog"}, {u"old"}, kw::TMatchOptions{false, 1, false, false, true});
    EXPECT_EQ(engine.Query(u"cat dog"), Match_Search);
    EXPECT_EQ(engine.Query(u"cat dog far far old"), Match_Ignore);
    EXPECT_EQ(engine.Query(u"cats and dogs"), Match_Search);
}

} // namespace
} // namespace kw
