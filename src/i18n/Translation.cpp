// Translation lookup, language loading and the language list.
#include "i18n/Translation.h"

#include "core/CaseFolding.h"
#include "core/TextCompare.h"
#include "i18n/BuiltInTranslations.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

namespace kw {

namespace {

// FindLanguage and EnglishLanguageIndex index into this order. English must stay at index 5, so
// inserting a language before it means changing that constant.
constexpr std::array<TLanguage, LanguageCount> LanguageTable{{
    {u"Chinese Simplified", u"简体中文", u"Chinese_Simplified"},
    {u"Chinese Traditional", u"繁體中文", u"Chinese_Traditional"},
    {u"Czech", u"Čeština", u"Czech"},
    {u"Danish", u"Dansk", u"Danish"},
    {u"Dutch", u"Nederlands", u"Dutch"},
    {u"English", u"English", u"English"},
    {u"Filipino", u"Filipino", u"Filipino"},
    {u"Finnish", u"Suomi", u"Finnish"},
    {u"French", u"Français", u"French"},
    {u"German", u"Deutsch", u"German"},
    {u"Greek", u"Ελληνικά", u"Greek"},
    {u"Hindi", u"हिन्दी", u"Hindi"},
    {u"Hungarian", u"Magyar", u"Hungarian"},
    {u"Indonesian", u"Bahasa Indonesia", u"Indonesian"},
    {u"Italian", u"Italiano", u"Italian"},
    {u"Japanese", u"日本語", u"Japanese"},
    {u"Korean", u"한국어", u"Korean"},
    {u"Malay", u"Melayu", u"Malay"},
    {u"Norwegian", u"Norsk", u"Norwegian"},
    {u"Polish", u"Polski", u"Polish"},
    {u"Portuguese", u"Português", u"Portuguese"},
    {u"Romanian", u"Română", u"Romanian"},
    {u"Slovak", u"Slovenský", u"Slovak"},
    {u"Spanish", u"Español", u"Spanish"},
    {u"Swedish", u"Svenska", u"Swedish"},
    {u"Thai", u"ภาษาไทย", u"Thai"},
    {u"Turkish", u"Türkçe", u"Turkish"},
    {u"Ukrainian", u"український", u"Ukrainian"},
    {u"Vietnamese", u"Tiếng Việt", u"Vietnamese"},
}};

// Only the lines after this header are read from the suite's file; ParseTranslationSection matches
// it ignoring case.
constexpr std::u16string_view SuiteSectionHeader = u"[Custom_Strings_Kwensa]";
// Suite language files are a few hundred kilobytes; anything far larger is not one.
constexpr std::uintmax_t MaxSuiteFileSize = 64u << 20;

// The search continues after the inserted text, so a To that contains From is not replaced again:
// replacing "{1}" with "{1}x" stops after one step.
void ReplaceAll(std::u16string& Text, std::u16string_view From, std::u16string_view To) {
    std::size_t pos = 0;
    while ((pos = Text.find(From, pos)) != std::u16string::npos) {
        Text.replace(pos, From.size(), To);
        pos += To.size();
    }
}

// "<br>" in any letter case becomes CR LF.
void ExpandLineBreaks(std::u16string& Text) {
    // Each '<' is tested against the next three characters. After a replacement the search resumes
    // past the inserted CR LF, so "a<BR>b" becomes a, CR LF, b.
    std::size_t pos = 0;
    while ((pos = Text.find(u'<', pos)) != std::u16string::npos) {
        if (Text.size() - pos >= 4 && LowerChar(Text[pos + 1]) == u'b' && LowerChar(Text[pos + 2]) == u'r' &&
            Text[pos + 3] == u'>') {
            Text.replace(pos, 4, u"\r\n");
            pos += 2;
        } else {
            ++pos;
        }
    }
}

// Parameters replace "{1}", "{2}" and so on in order, at every place each mark occurs; marks with
// no parameter stay. Line breaks are expanded afterwards, so a "<br>" inside a parameter also
// becomes CR LF.
std::u16string FinishText(std::u16string Text, std::initializer_list<std::u16string_view> Params) {
    int n = 1;
    for (std::u16string_view p : Params) {
        const std::string digits = std::to_string(n++);
        std::u16string mark = u"{";
        mark.append(digits.begin(), digits.end());
        mark += u'}';
        ReplaceAll(Text, mark, p);
    }
    ExpandLineBreaks(Text);
    // Texts written all in lower case still start a sentence or caption.
    if (!Text.empty() && LowerCase(Text) == Text) Text[0] = UpperChar(Text[0]);
    return Text;
}

// Lines split at LF with a trailing CR dropped; a final line end starts no further line.
std::vector<std::u16string> SplitLines(std::u16string_view Text) {
    // "a", CR LF, "b", CR LF gives two lines. "a", LF, LF, "b" gives three lines, the middle one
    // empty. An empty text gives none.
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    while (start < Text.size()) {
        std::size_t end = Text.find(u'\n', start);
        if (end == std::u16string_view::npos) end = Text.size();
        std::u16string_view line = Text.substr(start, end - start);
        if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
        lines.emplace_back(line);
        start = end + 1;
    }
    return lines;
}

// The lead byte sets the sequence length, and each continuation byte must be 10xxxxxx. Lone
// continuation bytes, and leads from F8 up, fail in the else branch.
bool IsValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t len;
        std::uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (s.size() - i < len) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // This refuses overlong forms (C0 80 decodes to 0 in two bytes), the surrogates D800 to
        // DFFF, and values above 10FFFF, which the leads F5 to F7 produce.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
            cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

// Windows-1252, the usual system code page of the suite's older, non-UTF-8 language files.
std::u16string DecodeWindows1252(std::string_view s) {
    // Bytes 80 to 9F go through High. Every other byte keeps its value as the code point. Any byte
    // sequence decodes.
    static constexpr char16_t High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                          0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::u16string out;
    out.reserve(s.size());
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        out.push_back(c >= 0x80 && c < 0xA0 ? High[c - 0x80] : static_cast<char16_t>(c));
    }
    return out;
}

// A text file as UTF-8 (byte-order mark dropped), or in the system code page when it is not UTF-8.
std::u16string DecodeTextFile(std::string_view Bytes) {
    // Only a file that is valid UTF-8 throughout is read as UTF-8; a single bad sequence sends the
    // whole file through Windows-1252.
    if (Bytes.starts_with("\xEF\xBB\xBF")) Bytes.remove_prefix(3);
    if (IsValidUtf8(Bytes)) return Utf8ToUtf16(Bytes);
    return DecodeWindows1252(Bytes);
}

// The size is checked before reading. A missing file, one whose size can't be queried, or one
// above MaxSuiteFileSize gives nullopt without being loaded.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& Path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(Path, ec);
    if (ec || size > MaxSuiteFileSize) return std::nullopt;
    std::ifstream in(Path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

// The error_code overloads make a failed query read as false instead of throwing; IsFile below
// works the same way.
bool IsDirectory(const std::filesystem::path& Path) {
    std::error_code ec;
    return std::filesystem::is_directory(Path, ec);
}

bool IsFile(const std::filesystem::path& Path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(Path, ec);
}

// One value of an INI file; Default when the file, the section or the key is missing.
std::u16string ReadIniValue(const std::filesystem::path& Path, std::u16string_view Section,
                            std::u16string_view Key, std::u16string_view Default) {
    // The whole file is read on each call. An unreadable file gives Default, just like a missing
    // key.
    const auto bytes = ReadFileBytes(Path);
    if (!bytes) return std::u16string(Default);
    bool inSection = false;
    for (const std::u16string& raw : SplitLines(DecodeTextFile(*bytes))) {
        const std::u16string_view line = TrimBlanks(raw);
        // Each "[" line opens the section if its trimmed name matches Section ignoring case. Any
        // other "[" line, or one without "]", closes it. The first matching key wins, and its
        // value comes back trimmed.
        if (line.starts_with(u'[')) {
            const std::size_t close = line.find(u']');
            inSection = close != std::u16string_view::npos &&
                        SameText(TrimBlanks(line.substr(1, close - 1)), Section);
            continue;
        }
        if (!inSection) continue;
        const std::size_t eq = line.find(u'=');
        if (eq != std::u16string_view::npos && SameText(TrimBlanks(line.substr(0, eq)), Key))
            return std::u16string(TrimBlanks(line.substr(eq + 1)));
    }
    return std::u16string(Default);
}

// Only a plain name inside the "Translations" folder is accepted: a path or drive in the
// suite's setting must not lead the program to read files elsewhere.
bool IsBareFileName(std::u16string_view Name) {
    // "..", "C:x.txt" and "sub/x.txt" fail, and so does any name with a control character. Dots
    // inside a name are allowed, so "de.txt" passes.
    if (Name.empty() || Name == u"." || Name == u"..") return false;
    for (char16_t c : Name)
        if (c < 32 || c == u'/' || c == u'\\' || c == u':') return false;
    return true;
}

} // namespace

const std::array<TLanguage, LanguageCount>& Languages() {
    return LanguageTable;
}

std::u16string LanguageListEntry(const TLanguage& Language) {
    return std::u16string(Language.EnglishName) + u" - " + std::u16string(Language.NativeName);
}

// A linear scan; SameText lets "german" find German at index 9.
int FindLanguage(std::u16string_view Identifier) {
    for (std::size_t i = 0; i < LanguageTable.size(); ++i)
        if (SameText(LanguageTable[i].Identifier, Identifier)) return static_cast<int>(i);
    return -1;
}

std::u16string LanguageIdentifierFromEntry(std::u16string_view Entry) {
    // With no "-", the whole entry is used. "Chinese Simplified - 简体中文" gives
    // "Chinese_Simplified".
    std::u16string id(TrimBlanks(Entry.substr(0, Entry.find(u'-'))));
    for (char16_t& c : id)
        if (c == u' ') c = u'_';
    return id;
}

// Only a view of the base64 is kept, and it is decoded again on each language switch. For the test
// constructor, the caller's buffer must outlive the translator.
TTranslator::TTranslator() : FBuiltInBase64(BuiltInTranslationBase64()) {}

TTranslator::TTranslator(std::string_view BuiltInBase64) : FBuiltInBase64(BuiltInBase64) {}

std::u16string TTranslator::LookupText(std::u16string_view English, std::string_view Key) {
    // The pump runs before every lookup, even when the key has no dot.
    if (FPump) FPump();
    // Only the text after the first dot names the entry, so "Kwensa.cli-unknown-language" looks up
    // the ID of "cli-unknown-language". A key without a dot always yields English.
    const std::size_t dot = Key.find('.');
    if (dot != std::string_view::npos) {
        const std::u16string id = TranslationId(Utf8ToUtf16(Key.substr(dot + 1)));
        // An empty text ("ID=" line) is an unfinished translation, not a wish for no text.
        if (const std::u16string* text = Lookup(id); text && !text->empty()) return *text;
    }
    return std::u16string(English);
}

std::u16string TTranslator::Translate(std::u16string_view English, std::string_view Key,
                                      std::initializer_list<std::u16string_view> Params) {
    return FinishText(LookupText(English, Key), Params);
}

std::u16string TTranslator::Translate(std::u16string_view English, std::string_view Key,
                                      std::u16string_view Param) {
    // An empty single parameter becomes an empty list, so a "{1}" stays in the text instead of
    // being replaced by nothing.
    if (Param.empty()) return FinishText(LookupText(English, Key), {});
    return FinishText(LookupText(English, Key), {Param});
}

const std::u16string* TTranslator::Lookup(std::u16string_view Id) const {
    // The returned pointer refers into FTable and stays valid until the next language load clears
    // the table.
    const auto it = FTable.find(std::u16string(Id));
    return it == FTable.end() ? nullptr : &it->second;
}

void TTranslator::ParseTranslationSection(const std::vector<std::u16string>& Lines,
                                          std::u16string_view Header) {
    // The header is lowered once, and each line goes through TrimLower, so "  [german]" matches
    // "[German]".
    const std::u16string header = LowerCase(Header);
    std::size_t i = 0;
    while (i < Lines.size() && !TrimLower(Lines[i]).starts_with(header))
        ++i;
    // When no line matches, i equals Lines.size() and the increment moves past it, so nothing is
    // added. Otherwise reading starts on the line after the header.
    for (++i; i < Lines.size(); ++i) {
        const std::u16string& line = Lines[i];
        // Lines are not trimmed here. A line of blanks without '=' is skipped rather than ending
        // the section. The ID is everything before the first '=' and the text everything after it.
        if (line.empty() || line.front() == u'[') break;
        const std::size_t eq = line.find(u'=');
        if (eq == std::u16string::npos) continue;
        // try_emplace keeps the first text of a repeated ID and adds to the existing entries,
        // which is why both loaders clear FTable first.
        FTable.try_emplace(line.substr(0, eq), line.substr(eq + 1));
    }
}

bool TTranslator::LoadBuiltInTranslation(std::u16string_view Identifier) {
    // The comparison is exact: reloading the same name is skipped, but "german" after "German"
    // counts as a change and reloads.
    if (Identifier == FCurrentTranslation) return false;
    // The name is recorded and the table emptied before decoding. A failed or unknown load
    // therefore leaves an empty table with that name current, and asking for it again returns
    // false at once.
    FCurrentTranslation = std::u16string(Identifier);
    FTable.clear();
    const auto bytes = DecodeBase64(FBuiltInBase64);
    if (!bytes) return false;
    const std::u16string header = u"[" + FCurrentTranslation + u"]";
    // The data holds every language: a switch converts only the one section it needs. Names in
    // plain ASCII (all of ours) are found in the bytes; any other goes through the full text.
    const bool ascii = std::all_of(header.begin(), header.end(), [](char16_t c) { return c < 0x80; });
    // This path searches the bytes for the header ignoring ASCII case, then converts only that
    // section, from the header up to the next CR LF "[", to UTF-16.
    if (ascii) {
        const std::string h(header.begin(), header.end());
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        const auto it = std::search(bytes->begin(), bytes->end(), h.begin(), h.end(),
                                    [&](char a, char b) { return lower(a) == lower(b); });
        if (it == bytes->end()) return false;
        const std::size_t start = static_cast<std::size_t>(it - bytes->begin());
        // A section ends where a line starts with "["; the last section runs to the end of the
        // data.
        const std::size_t end = bytes->find("\r\n[", start);
        const std::u16string section = Utf8ToUtf16(std::string_view(*bytes).substr(
            start, end == std::string::npos ? std::string::npos : end - start));
        ParseTranslationSection(SplitLines(section), header);
        return true;
    }
    const std::u16string text = Utf8ToUtf16(*bytes);
    // PosText's result is treated as a 1-based position with 0 meaning no match, hence the step
    // back by one.
    const std::ptrdiff_t pos = PosText(header, text);
    if (pos == 0) return false;
    const std::size_t start = static_cast<std::size_t>(pos - 1);
    const std::size_t end = text.find(u"\r\n[", start);
    const std::u16string_view section = std::u16string_view(text).substr(
        start, end == std::u16string::npos ? std::u16string::npos : end - start);
    ParseTranslationSection(SplitLines(section), header);
    return true;
}

// If the Translations folder, its English.txt, the Settings folder or Translation.dat is missing,
// this returns false before the table is touched, so the current language stays.
bool TTranslator::LoadSuiteTranslation(const std::filesystem::path& SuiteDir) {
    if (SuiteDir.empty()) return false;
    const std::filesystem::path translations = SuiteDir / "Translations";
    const std::filesystem::path settings = SuiteDir / "Settings";
    const std::filesystem::path choice = settings / "Translation.dat";
    if (!IsDirectory(translations) || !IsFile(translations / "English.txt") || !IsDirectory(settings) ||
        !IsFile(choice))
        return false;
    // A missing key, a name with a path or drive, or a name whose file doesn't exist all fall back
    // to English.txt.
    std::u16string name = ReadIniValue(choice, u"Settings", u"File", u"English.txt");
    if (!IsBareFileName(name) || !IsFile(translations / std::filesystem::path(name))) name = u"English.txt";
    // From here on the old table is gone. A file that then fails to read, or is too short, leaves
    // an empty table and every text in English.
    FTable.clear();
    FIdCache.Clear();
    const auto bytes = ReadFileBytes(translations / std::filesystem::path(name));
    if (!bytes) return false;
    const std::vector<std::u16string> lines = SplitLines(DecodeTextFile(*bytes));
    // Shorter files are stubs or damaged copies; the callers' English texts serve better.
    if (lines.size() <= 100) return false;
    ParseTranslationSection(lines, SuiteSectionHeader);
    return true;
}

TTranslationStart TTranslator::InitTranslations(bool SuiteMode, std::u16string_view StoredTranslation,
                                                const std::filesystem::path& SuiteDir) {
    // The suite's file takes over and the list stays hidden, whether or not the file loaded.
    if (SuiteMode) {
        LoadSuiteTranslation(SuiteDir);
        return {false, -1};
    }
    // An unknown stored value such as "Klingon" selects English (index 5) in the list. The load
    // below finds no section for it, so every text shows in English.
    const std::u16string_view stored = StoredTranslation.empty() ? u"English" : StoredTranslation;
    int index = FindLanguage(stored);
    if (index < 0) index = EnglishLanguageIndex;
    // The stored value, not the selected entry: an unknown value keeps the callers' English.
    LoadBuiltInTranslation(stored);
    return {true, index};
}

TTranslator& Translations() {
    // The translator is created on first use and lives for the rest of the program; the free
    // Translate functions all go through it.
    static TTranslator translator;
    return translator;
}

std::u16string Translate(std::u16string_view English, std::string_view Key,
                         std::initializer_list<std::u16string_view> Params) {
    return Translations().Translate(English, Key, Params);
}

std::u16string Translate(std::u16string_view English, std::string_view Key, std::u16string_view Param) {
    return Translations().Translate(English, Key, Param);
}

} // namespace kw
