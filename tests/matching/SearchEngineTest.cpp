// The search engine: term classification, patterns, AND/OR with ignore terms, the name part that
// masks see, the natural-search switches and the errors that name the offending term.
#include "matching/SearchEngine.h"

#include "MatchKindPrint.h"
#include "core/CaseFolding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kw {
namespace {

using TList = std::vector<std::u16string>;

// A regex term starts and ends with a slash and has at least one character between them, which is
// why "//" and "/abc" are plain words. A star or question mark makes a mask only outside a regex,
// and surrounding blanks change neither test.
TEST(SearchEngine, TermClassification) {
    struct Case {
        const char* Label;
        std::u16string Term;
        bool RegEx, Mask;
    } cases[] = {
        {"star mask", u"*.zip", false, true},
        {"question mask", u"report?.doc", false, true},
        {"regex", u"/gr(a|e)y/", true, false},
        {"shortest regex", u"/a/", true, false},
        {"two slashes are a word", u"//", false, false},
        {"one slash", u"/", false, false},
        {"regex with a star is not a mask", u"/a*/", true, false},
        {"slash only at the start", u"/abc", false, false},
        {"plain word", u"report", false, false},
        {"word with blanks", u" cat ", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        EXPECT_EQ(IsRegExTerm(c.Term), c.RegEx);
        EXPECT_EQ(IsMaskTerm(c.Term), c.Mask);
    }
}

// Pos holds the search terms and Neg the ignore terms; Or chooses OR rather than AND over Pos. The
// three switches default to false, so most rows leave them out.
struct TQueryCase {
    const char* Label;
    TList Pos, Neg;
    bool Or;
    std::u16string Item;
    TMatchKind Expected;
    bool IgnoreSpecialChars = false, IgnoreAccents = false, Lemmatize = false;
};

void RunQueryCases(const std::vector<TQueryCase>& cases) {
    for (const TQueryCase& c : cases) {
        SCOPED_TRACE(c.Label);
        // The second options field is 0 here; ProximityConfirmsMatches sets it to 1 and then gets
        // answers that depend on word distance.
        TSearchEngine engine(c.Pos, c.Neg, kw::TMatchOptions{c.Or, 0, c.IgnoreSpecialChars, c.IgnoreAccents, c.Lemmatize});
        EXPECT_EQ(engine.Query(c.Item), c.Expected);
    }
}

// An ignore hit beats a search hit, and empty text is Match_None even when the ignore mask "*"
// could match anything. Masks are tested against the part after the last backslash, while regexes
// see the whole path. Regexes ignore case and blanks, allow # comments, let dot match a line
// break, and anchor only at the ends of the text.
TEST(SearchEngine, QueryTable) {
    // In a mask list split by ";" or "|", a piece matched by another piece is dropped: "*.txt.bak"
    // goes because "*.txt" already covers it, so "x.txt.bak" misses while "x.txt" hits.
    RunQueryCases({
        {"empty text never matches", {u"ab"}, {}, true, u"", Match_None},
        {"empty text is not ignored either", {u"a"}, {u"*"}, true, u"", Match_None},
        {"two-character name", {u"js"}, {}, true, u"JS", Match_Search},
        {"one-character name", {u"x"}, {}, true, u"x", Match_Search},
        {"three characters", {u"abc"}, {}, true, u"abc", Match_Search},
        {"star matches a one-character name", {u"*"}, {}, true, u"a", Match_Search},
        {"mask on a two-character name", {u"d?"}, {}, true, u"db", Match_Search},
        {"regex on a two-character name", {u"/^go$/"}, {}, true, u"go", Match_Search},
        {"two-character ignore term", {u"a"}, {u"ab"}, true, u"ab", Match_Ignore},
        {"short name, many terms (automaton)",
         {u"aa", u"bb", u"cc", u"dd", u"ee", u"ff", u"gg", u"db"},
         {},
         true,
         u"DB",
         Match_Search},
        {"short name, AND over the automaton",
         {u"d", u"b"},
         {u"q1", u"q2", u"q3", u"q4", u"q5", u"q6"},
         false,
         u"db",
         Match_Search},
        {"short name, ignore term through the automaton",
         {u"d", u"b"},
         {u"q1", u"q2", u"q3", u"q4", u"q5", u"db"},
         true,
         u"Db",
         Match_Ignore},
        {"name of drive letter form", {u"?:"}, {}, true, u"c:", Match_Search},
        {"blank lines are skipped", {u"   ", u"cat", u"\t"}, {u"  "}, false, u"cat.txt", Match_Search},
        {"word keeps leading blank", {u" cat"}, {}, true, u"bobcat.txt", Match_None},
        {"word keeps leading blank, hit", {u" cat"}, {}, true, u"my cat.txt", Match_Search},
        {"duplicates ignoring case are one term",
         {u"Report", u"report"},
         {},
         false,
         u"REPORT.doc",
         Match_Search},
        {"or through pattern", {u"cat", u"*.jpg"}, {}, true, u"dog.jpg", Match_Search},
        {"or through word", {u"cat", u"*.jpg"}, {}, true, u"cats.txt", Match_Search},
        {"or neither", {u"cat", u"*.jpg"}, {}, true, u"dog.png", Match_None},
        {"and both words", {u"cat", u"dog"}, {}, false, u"cat-dog.txt", Match_Search},
        {"and one word", {u"cat", u"dog"}, {}, false, u"cat.txt", Match_None},
        {"and patterns only, all", {u"*.jpg", u"a*"}, {}, false, u"apple.jpg", Match_Search},
        {"and patterns only, one", {u"*.jpg", u"a*"}, {}, false, u"apple.png", Match_None},
        {"and word and pattern, both", {u"cat", u"*.jpg"}, {}, false, u"cat.jpg", Match_Search},
        {"and word and pattern, word only", {u"cat", u"*.jpg"}, {}, false, u"cat.png", Match_None},
        {"and word and pattern, pattern only", {u"cat", u"*.jpg"}, {}, false, u"dog.jpg", Match_None},
        {"ignore word after", {u"cat"}, {u"old"}, true, u"cat old.txt", Match_Ignore},
        {"ignore word before", {u"cat"}, {u"old"}, true, u"old cat.txt", Match_Ignore},
        {"ignore pattern beats search word", {u"cat"}, {u"*.tmp"}, true, u"cat.tmp", Match_Ignore},
        {"ignore only, hit", {}, {u"tmp"}, true, u"x.tmp", Match_Ignore},
        {"ignore only, miss", {}, {u"tmp"}, true, u"x.txt", Match_None},
        {"no terms at all", {}, {}, true, u"anything", Match_None},
        {"mask sees the name part", {u"x*.zip"}, {}, true, u"C:\\Data\\x.zip", Match_Search},
        {"mask does not see the folders", {u"c:*"}, {}, true, u"C:\\Data\\x.zip", Match_None},
        {"regex sees the whole path", {u"/^c:.*zip$/"}, {}, true, u"C:\\Data\\x.zip", Match_Search},
        {"word term with backslashes", {u"c:\\data\\"}, {}, true, u"C:\\Data\\", Match_Search},
        {"trailing backslash: mask pattern", {u"c:*\\"}, {}, true, u"C:\\Data\\", Match_Search},
        {"leading backslash path", {u"x.*"}, {}, true, u"\\\\server\\share\\x.zip", Match_Search},
        {"registry path", {u"run*"}, {}, true, u"HKEY_LOCAL_MACHINE\\Software\\Run", Match_None},
        {"mask list semicolon", {u"a*;b*"}, {}, true, u"banana", Match_Search},
        {"mask list bar", {u"a*|b*"}, {}, true, u"apple", Match_Search},
        {"mask list miss", {u"a*|b*"}, {}, true, u"cherry", Match_None},
        {"contained mask piece dropped", {u"*.txt|*.txt.bak"}, {}, true, u"x.txt.bak", Match_None},
        {"contained mask piece kept", {u"*.txt|*.txt.bak"}, {}, true, u"x.txt", Match_Search},
        {"regex alternation no case", {u"/gr(a|e)y/"}, {}, true, u"Grey.png", Match_Search},
        {"regex ignores blanks", {u"/a b/"}, {}, true, u"xab", Match_Search},
        {"regex blank is not a blank", {u"/a b/"}, {}, true, u"a b", Match_None},
        {"regex comment", {u"/cat # a comment\n/"}, {}, true, u"Cat.txt", Match_Search},
        {"regex dot matches line break", {u"/a.b/"}, {}, true, u"xa\nb", Match_Search},
        {"regex folds non-ascii", {u"/\u00e9mile/"}, {}, true, u"\u00c9MILE.txt", Match_Search},
        {"regex folds greek",
         {u"/\u03c3\u03bf\u03c6/"},
         {},
         true,
         u"\u03a3\u039f\u03a6\u0399\u0391",
         Match_Search},
        {"regex folds a class", {u"/[\u00e0-\u00ff]x/"}, {}, true, u"\u00c9X.txt", Match_Search},
        {"regex anchors at the text ends only", {u"/^b/"}, {}, true, u"a\nb", Match_None},
        {"regex as ignore term", {u"cat"}, {u"/\\d{4}/"}, true, u"cat 2024.jpg", Match_Ignore},
        {"special chars: word across a dash", {u"cute cat"}, {}, true, u"cute-cat.txt", Match_Search, true},
        {"special chars: word across an underscore",
         {u"cute cat"},
         {},
         true,
         u"cute_cat.txt",
         Match_Search,
         true},
        {"special chars: mask sees blanks", {u"*.txt"}, {}, true, u"cute-cat.txt", Match_None, true},
        {"accents: plain term finds accented name",
         {u"Resume"},
         {},
         true,
         u"r\u00e9sum\u00e9.doc",
         Match_Search,
         false,
         true},
        {"accents: accented term finds plain name",
         {u"r\u00e9sum\u00e9"},
         {},
         true,
         u"RESUME.doc",
         Match_Search,
         false,
         true},
        {"lemma: term finds another form",
         {u"run"},
         {},
         true,
         u"running.txt",
         Match_Search,
         false,
         false,
         true},
        {"lemma: nationality finds country",
         {u"Portugal"},
         {},
         true,
         u"Portuguese recipes.txt",
         Match_Search,
         false,
         false,
         true},
        {"lemma off: other form missed", {u"Portugal"}, {}, true, u"Portuguese recipes.txt", Match_None},
    });
}

// With eight terms the automaton answers; the answer must be the one seven terms give.
TEST(SearchEngine, MatcherChoiceDoesNotChangeAnswers) {
    // Both lists hold "émile" in lower case while the strings use "É" and "ÉMILE", so folding of a
    // non-ASCII first letter is compared across the two matchers.
    TList seven = {u"\u00e9mile", u"q1", u"q2", u"q3", u"q4", u"q5", u"q6"};
    TList eight = seven;
    eight.push_back(u"q7");
    for (bool orMode : {true, false}) {
        SCOPED_TRACE(orMode ? "OR" : "AND");
        TSearchEngine a(seven, {}, kw::TMatchOptions{orMode, 0, false, false, false}),
            b(eight, {}, kw::TMatchOptions{orMode, 0, false, false, false});
        // The second string holds every term of both lists, so AND mode also gets a hit to compare
        // and not only misses.
        for (const std::u16string s : {u"\u00c9mile.txt", u"q1 q2 q3 q4 q5 q6 q7 \u00c9MILE", u"emile"})
            EXPECT_EQ(a.Query(s), b.Query(s)) << Utf16ToUtf8(s);
    }
}

// Each bad term makes the constructor throw EPatternError. Its Term() returns the whole term as
// given, such as the full mask list "*.txt;[]*" rather than only the broken piece, and its message
// is never empty.
TEST(SearchEngine, InvalidPatternsNameTheTerm) {
    struct Case {
        const char* Label;
        TList Pos, Neg;
        std::u16string Offending;
    } cases[] = {
        {"unbalanced regex", {u"cat", u"/a(/"}, {}, u"/a(/"},
        {"bad regex among ignore terms", {u"cat"}, {u"/[z-a]/"}, u"/[z-a]/"},
        {"unclosed set", {u"[abc*"}, {}, u"[abc*"},
        {"empty set in a mask list", {u"*.txt;[]*"}, {}, u"*.txt;[]*"},
        {"too many stars", {std::u16string(31, u'*') + u"x"}, {}, std::u16string(31, u'*') + u"x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        try {
            TSearchEngine engine(c.Pos, c.Neg, kw::TMatchOptions{true, 0, false, false, false});
            // This runs only if the constructor returns normally; the loop then goes on to the
            // next case.
            ADD_FAILURE() << "no error";
        } catch (const EPatternError& e) {
            EXPECT_EQ(e.Term(), c.Offending);
            EXPECT_STRNE(e.what(), "");
        }
    }
}

// A mask pattern is stored lower-cased ("B*" becomes "b*"), and the empty piece between "||" is
// accepted. Matches takes the full path and then the name part, and the mask is tested only
// against the name, so "x" fails even though the path holds "apple". An empty subject never
// matches.
TEST(SearchEngine, PatternFormsAndSubjects) {
    TPattern list(u"B*;a*||a*");
    EXPECT_FALSE(list.IsRegEx());
    EXPECT_EQ(list.Pattern(), u"b*;a*||a*");
    EXPECT_TRUE(list.Matches(u"C:\\x\\apple", u"apple"));
    EXPECT_FALSE(list.Matches(u"C:\\apple\\x", u"x"));
    EXPECT_FALSE(list.Matches(u"", u""));

    // In the C++ literal, each "\\\\" is the regex escape for one literal backslash, and the
    // blanks around it are ignored. The regex is tested against the full path, so "C:\Data\x.zip"
    // matches without regard to case, while a bare "x.zip" does not.
    TPattern re(u"/ \\\\data\\\\ /");
    EXPECT_TRUE(re.IsRegEx());
    EXPECT_TRUE(re.Matches(u"C:\\Data\\x.zip", u"x.zip"));
    EXPECT_FALSE(re.Matches(u"x.zip", u""));
}

// Proximity confirms a positive answer on the normalised string, or on its lemma form when lemma
// terms exist.
TEST(SearchEngine, ProximityConfirmsMatches) {
    struct Case {
        const char* Label;
        TList Pos;
        bool IgnoreSpecialChars, Lemmatize;
        std::u16string Item;
        TMatchKind Expected;
    } cases[] = {
        {"adjacent", {u"cat", u"dog"}, false, false, u"cat dog", Match_Search},
        {"short name, adjacent", {u"a", u"b"}, false, false, u"a b", Match_Search},
        {"short name, one word", {u"a", u"b"}, false, false, u"ab", Match_None},
        {"one word between", {u"cat", u"dog"}, false, false, u"cat big dog", Match_Search},
        {"two words between", {u"cat", u"dog"}, false, false, u"cat big brown dog", Match_None},
        {"same word", {u"cat", u"dog"}, false, false, u"catdog", Match_None},
        {"underscore joins words", {u"cat", u"dog"}, false, false, u"cat_dog", Match_None},
        {"special chars ignored", {u"cat", u"dog"}, true, false, u"cat_dog", Match_Search},
        {"lemma forms close", {u"mouse", u"cat"}, false, true, u"mice big cats.txt", Match_Search},
        {"lemma forms far", {u"mouse", u"cat"}, false, true, u"mice big brown cats.txt", Match_None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        // AND mode with the second options field set to 1; "ab" holds both terms as substrings but
        // in a single word, so proximity turns it into Match_None.
        TSearchEngine engine(c.Pos, {}, kw::TMatchOptions{false, 1, c.IgnoreSpecialChars, false, c.Lemmatize});
        EXPECT_EQ(engine.Query(c.Item), c.Expected);
    }
}

// A backtracking blow-up inside the expression engine counts as no match; Query never throws.
TEST(SearchEngine, RunawayRegexIsNoMatch) {
    // Nested quantifiers in "(a+)+$" against forty a's followed by "!" make the expression engine
    // backtrack explosively; the engine must report Match_None instead of throwing, and "aaa" must
    // still match normally.
    TSearchEngine engine({u"/(a+)+$/"}, {}, kw::TMatchOptions{true, 0, false, false, false});
    EXPECT_EQ(engine.Query(std::u16string(40, u'a') + u"!"), Match_None);
    EXPECT_EQ(engine.Query(u"aaa"), Match_Search);
}

} // namespace
} // namespace kw
