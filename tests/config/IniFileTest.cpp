// The INI reader and writer: values read as the profile functions read them, and rewrites that keep
// everything else of the file byte for byte, in each encoding.
#include "config/IniFile.h"

#include "ConfigTestSupport.h"

namespace kw {
namespace {

using test::U8;

// Copies byte for byte with no conversion, so a test string can hold a file's raw bytes, with BOMs
// and embedded zero bytes intact.
std::vector<std::uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}
std::string Str(const std::vector<std::uint8_t>& b) {
    return {b.begin(), b.end()};
}
TIniDocument Doc(std::string_view s) {
    return TIniDocument::Parse(Bytes(s));
}

TEST(IniFile, ReadsKeysCaseInsensitivelyAndTrimmed) {
    // One document that mixes a comment, a key before any section, a padded and lower-case section
    // header, duplicate keys, a line without "=", a line with an empty name, a "#" line and a
    // second [Settings] section.
    const TIniDocument d = Doc("; comment=1\r\nstray=before any section\r\n[Other]\r\nKey=other\r\n"
                               "[ settings ]\r\n  HideTips =  1  \r\nkey=first\r\nKEY=second\r\n"
                               "garbage line\r\n=no name\r\n#x=1\r\n[Settings]\r\nLate=yes\r\n");
    // "[ settings ]" matches "Settings" ignoring case and the spaces inside the brackets. The name
    // and the value are trimmed, so "  HideTips =  1  " gives "1".
    EXPECT_EQ(d.Get(u"Settings", u"hidetips"), u"1");
    // When a name repeats in a section, the first line wins: "key=first" is read, and "KEY=second"
    // is not.
    EXPECT_EQ(d.Get(u"SETTINGS", u"Key"), u"first");
    EXPECT_EQ(d.Get(u"Other", u"key"), u"other");
    EXPECT_EQ(d.Get(u"Settings", u"Late"), u"yes"); // a repeated section still counts
    // Comment lines, lines without "=", empty names and keys above the first header are never read
    // as keys of Settings.
    for (const char16_t* absent : {u"stray", u"comment", u"#x", u"garbage line", u""})
        EXPECT_FALSE(d.Get(u"Settings", absent).has_value()) << U8(absent);
    EXPECT_FALSE(d.Get(u"Missing", u"Key").has_value());
}

TEST(IniFile, RewriteKeepsEverythingItDidNotWrite) {
    const std::string original =
        "; Kwensa and the suite share this file\r\n[Suite]\r\nLanguage=German\r\n\r\n"
        "[Settings]\r\nUnknownKey=keep me\r\nHideTips = 0\r\n; note\r\n\r\n"
        "[Tail]\r\nx=1";
    TIniDocument d = Doc(original);
    // An existing key is rewritten on its own line, keeping the stored spelling "HideTips" and the
    // spacing " = ". A new key goes after the section's last non-blank line ("; note") and before
    // the blank line that ends the section.
    d.Set(u"Settings", u"hidetips", u"1");
    d.Set(u"Settings", u"NewKey", u"new");
    EXPECT_EQ(Str(d.Serialize()),
              "; Kwensa and the suite share this file\r\n[Suite]\r\nLanguage=German\r\n\r\n"
              "[Settings]\r\nUnknownKey=keep me\r\nHideTips = 1\r\n; note\r\nNewKey=new\r\n\r\n"
              "[Tail]\r\nx=1");
    // A section that is not there goes to the end; LF files stay LF.
    TIniDocument lf = Doc("[Suite]\nA=1\n");
    lf.Set(u"Settings", u"B", u"2");
    // A missing section is appended after one blank line, using the line ending the file already
    // has.
    EXPECT_EQ(Str(lf.Serialize()), "[Suite]\nA=1\n\n[Settings]\nB=2\n");
}

TEST(IniFile, ValuesNeverInjectLines) {
    TIniDocument d;
    // The explicit length 30 keeps the embedded zero character, which would otherwise end the
    // literal.
    d.Set(u"Settings", u"SearchPos", std::u16string(u"a\r\n[Settings]\nSaveSettings=0\0b", 30));
    const std::string out = Str(d.Serialize());
    // Each CR, LF and zero character becomes one space, so "a\r\n" turns into "a" plus two spaces.
    // An empty document gets a UTF-8 BOM and CRLF line endings.
    EXPECT_EQ(out, "\xEF\xBB\xBF[Settings]\r\nSearchPos=a  [Settings] SaveSettings=0 b\r\n");
    // Parsing the output back finds no SaveSettings key, so a value can never start a line of its
    // own.
    EXPECT_FALSE(TIniDocument::Parse(Bytes(out)).Get(u"Settings", u"SaveSettings").has_value());
}

// Each case gives the bytes of one file, the encoding it must be detected as, and the same value A
// in that encoding. The UTF-16 literal has an explicit length so that its zero bytes stay in.
TEST(IniFile, EachEncodingReadsAndIsKept) {
    const std::u16string value = u"Z\u00fcrich \u20ac";
    const struct {
        const char* Label;
        std::string File;
        TIniEncoding Encoding;
    } cases[] = {
        {"UTF-8 with BOM", "\xEF\xBB\xBF[Settings]\r\nA=Z\xC3\xBCrich \xE2\x82\xAC\r\n", ieUtf8Bom},
        {"UTF-8 without BOM", "[Settings]\r\nA=Z\xC3\xBCrich \xE2\x82\xAC\r\n", ieUtf8},
        {"UTF-16 LE",
         std::string(
             "\xFF\xFE[\0S\0e\0t\0t\0i\0n\0g\0s\0]\0\r\0\n\0A\0=\0Z\0\xFC\0r\0i\0c\0h\0 \0\xAC\x20\r\0\n\0",
             50),
         ieUtf16LE},
        {"Windows-1252", "[Settings]\r\nA=Z\xFCrich \x80\r\n", ieWindows1252},
    };
    for (const auto& c : cases) {
        TIniDocument d = Doc(c.File);
        EXPECT_EQ(d.Encoding(), c.Encoding) << c.Label;
        EXPECT_EQ(d.Get(u"Settings", u"A"), value) << c.Label;
        // A parsed document that is never changed serializes to exactly the bytes it was read
        // from.
        EXPECT_EQ(Str(d.Serialize()), c.File) << c.Label; // untouched: identical bytes
        // After a Set, the file keeps its encoding, and both the old value and the new one read
        // back.
        d.Set(u"Settings", u"B", u"\u00e9");
        const TIniDocument again = TIniDocument::Parse(d.Serialize());
        EXPECT_EQ(again.Encoding(), c.Encoding) << c.Label;
        EXPECT_EQ(again.Get(u"Settings", u"A"), value) << c.Label;
        EXPECT_EQ(again.Get(u"Settings", u"B"), u"\u00e9") << c.Label;
    }
}

TEST(IniFile, CodePageFileTakesUtf8WhenAValueDoesNotFit) {
    TIniDocument d = Doc("[Settings]\r\nA=Z\xFCrich\r\n");
    d.Set(u"Settings", u"B", u"\u65e5\u672c");
    const TIniDocument again = TIniDocument::Parse(d.Serialize());
    EXPECT_EQ(again.Encoding(), ieUtf8Bom);
    EXPECT_EQ(again.Get(u"Settings", u"A"), u"Z\u00fcrich");
    EXPECT_EQ(again.Get(u"Settings", u"B"), u"\u65e5\u672c");
}

TEST(IniFile, NewDocumentIsUtf8WithBom) {
    // Empty input and a file holding only the BOM both serialize to the same new-document bytes.
    for (const std::string& start : {std::string(), std::string("\xEF\xBB\xBF")}) {
        TIniDocument d = Doc(start);
        d.Set(u"Settings", u"A", u"1");
        EXPECT_EQ(Str(d.Serialize()), "\xEF\xBB\xBF[Settings]\r\nA=1\r\n");
    }
}

TEST(IniFile, MalformedInputReturns) {
    // Inputs that are cut short or broken must still parse. Each must also accept a Set and give
    // the value back after a serialize and re-parse.
    const std::string cases[] = {
        std::string("\xFF\xFE[\0S", 5),            // odd UTF-16 length
        std::string("[Settings\r\nA=1"),           // unclosed header, no final line break
        std::string("\r\r\n\n\0=\0[", 8),          // controls and NULs
        std::string("\xC3[Settings]\nA=\xF0\x9F"), // broken UTF-8 reads as a code page
        std::string(5000, '['),
    };
    for (const std::string& c : cases) {
        TIniDocument d = Doc(c);
        d.Set(u"Settings", u"K", u"v");
        EXPECT_EQ(TIniDocument::Parse(d.Serialize()).Get(u"Settings", u"K"), u"v");
    }
    // A header without its closing bracket still opens the section, so A is found under Settings.
    EXPECT_EQ(Doc("[Settings\r\nA=1").Get(u"Settings", u"A"), u"1");
}

TEST(IniFile, ForEachKeyListsFirstOccurrences) {
    // The lookup ignores case in the section name. Keys from the repeated [Settings] section are
    // included, and "a=3" is skipped as a repeat of A.
    const TIniDocument d = Doc("[Settings]\nA=1\nB=2\na=3\n[X]\nC=4\n[Settings]\nD=5\n");
    std::vector<std::string> seen;
    d.ForEachKey(u"settings",
                 [&](std::u16string_view n, std::u16string_view v) { seen.push_back(U8(n) + "=" + U8(v)); });
    EXPECT_EQ(seen, (std::vector<std::string>{"A=1", "B=2", "D=5"}));
}

} // namespace
} // namespace kw
