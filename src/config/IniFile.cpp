// INI text over bytes: encoding detection and conversion, line classification, and edits that touch
// only the lines they change.
#include "config/IniFile.h"

#include "core/CaseFolding.h"
#include "core/TextCompare.h"

namespace kw {

namespace {

// Windows-1252 bytes 0x80 to 0x9F; the five undefined ones map to the C1 controls, as the system
// conversion does, so that they survive a round trip.
constexpr char16_t Cp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                     0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// A strict UTF-8 check. It refuses overlong forms (leads 0xC0 and 0xC1, three-byte values under
// 0x800, four-byte values under 0x10000), surrogates, values above 0x10FFFF and truncated
// sequences. Bytes that fail are read as Windows-1252.
bool IsValidUtf8(std::span<const std::uint8_t> b) {
    std::size_t i = 0;
    while (i < b.size()) {
        const std::uint8_t c = b[i];
        std::size_t n;
        std::uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The lead at i needs n more bytes, and b.size() - i counts the lead too. For example,
        // lead 0xE2 as the second-last byte gives 2 <= 2, so it is refused.
        if (b.size() - i <= n) return false;
        for (std::size_t k = 1; k <= n; ++k) {
            if ((b[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (b[i + k] & 0x3F);
        }
        // A two-byte form cannot be overlong here, because its lead was already limited to 0xC2
        // and above.
        if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

// Bytes below 0x80 and from 0xA0 to 0xFF equal their code points. Only 0x80 to 0x9F go through the
// table.
std::u16string Decode1252(std::span<const std::uint8_t> b) {
    std::u16string out;
    out.reserve(b.size());
    for (std::uint8_t c : b)
        out += c >= 0x80 && c < 0xA0 ? Cp1252High[c - 0x80] : char16_t(c);
    return out;
}

// False when some character has no Windows-1252 byte.
bool Encode1252(std::u16string_view s, std::vector<std::uint8_t>& out) {
    // Characters with the same code point pass straight through. Any other character is searched
    // in the 32-entry table. Output is appended to Out, so on failure the caller must discard the
    // bytes already written.
    for (char16_t c : s) {
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out.push_back(std::uint8_t(c));
            continue;
        }
        int found = -1;
        for (int k = 0; k < 32; ++k)
            if (Cp1252High[k] == c) found = k;
        if (found < 0) return false;
        out.push_back(std::uint8_t(0x80 + found));
    }
    return true;
}

// A line break or NUL inside a name or value would split or cut the line when the file is written
// back, so each becomes a space.
std::u16string Sanitize(std::u16string_view s) {
    std::u16string out(s);
    for (char16_t& c : out)
        if (c == u'\r' || c == u'\n' || c == u'\0') c = u' ';
    return out;
}

bool IsComment(std::u16string_view trimmed) {
    return !trimmed.empty() && (trimmed[0] == u';' || trimmed[0] == u'#');
}

// Both parts are lower-cased, so lookups ignore case. A parsed line never holds a line feed, so
// the separator keeps two different section/name pairs from meeting.
std::u16string IndexKey(std::u16string_view Section, std::u16string_view Name) {
    std::u16string k = LowerCase(Section);
    k += u'\n';
    k += LowerCase(Name);
    return k;
}

} // namespace

TIniDocument::TIniDocument() = default;

// Detection order: UTF-8 BOM, UTF-16LE BOM, valid UTF-8 without BOM, then Windows-1252. An empty
// file counts as UTF-8 with BOM, so a file created from nothing is written with one.
TIniDocument TIniDocument::Parse(std::span<const std::uint8_t> Bytes) {
    TIniDocument doc;
    std::u16string text;
    if (Bytes.size() >= 3 && Bytes[0] == 0xEF && Bytes[1] == 0xBB && Bytes[2] == 0xBF) {
        doc.FEncoding = ieUtf8Bom;
        text =
            Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(Bytes.data() + 3), Bytes.size() - 3));
    } else if (Bytes.size() >= 2 && Bytes[0] == 0xFF && Bytes[1] == 0xFE) {
        doc.FEncoding = ieUtf16LE;
        // An odd trailing byte is dropped.
        for (std::size_t i = 2; i + 1 < Bytes.size(); i += 2)
            text += char16_t(Bytes[i] | (Bytes[i + 1] << 8));
    } else if (IsValidUtf8(Bytes)) {
        doc.FEncoding = Bytes.empty() ? ieUtf8Bom : ieUtf8;
        text = Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size()));
    } else {
        doc.FEncoding = ieWindows1252;
        text = Decode1252(Bytes);
    }

    bool newLineSeen = false;
    int section = -1;
    std::size_t start = 0;
    // A header line pushes its trimmed, lower-cased name, taking the rest of the line when "]" is
    // missing. A key line records KeyEnd as the index just past the first "="; KeyEnd 0 marks a
    // line that holds no key. A line with only blanks before "=" is not a key.
    auto addLine = [&](std::u16string_view lineText) {
        TLine line;
        line.Text = lineText;
        const std::u16string_view t = TrimBlanks(lineText);
        if (!t.empty() && t[0] == u'[') {
            std::u16string_view name = t.substr(1);
            if (const auto close = name.find(u']'); close != name.npos) name = name.substr(0, close);
            doc.FSections.push_back(LowerCase(TrimBlanks(name)));
            section = int(doc.FSections.size()) - 1;
        } else if (!IsComment(t)) {
            const auto eq = lineText.find(u'=');
            if (eq != lineText.npos && !TrimBlanks(lineText.substr(0, eq)).empty()) line.KeyEnd = eq + 1;
        }
        // Lines before the first header get section -1, so lookups never reach them.
        line.Section = section;
        doc.FLines.push_back(std::move(line));
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n') continue;
        addLine(std::u16string_view(text).substr(start, i - start));
        // CR LF is one break, while a lone CR or LF each ends a line. The first break seen sets
        // the break that Serialize uses for every line.
        const bool crlf = text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n';
        if (!newLineSeen) doc.FNewLine = crlf ? u"\r\n" : std::u16string(1, text[i]);
        newLineSeen = true;
        if (crlf) ++i;
        start = i + 1;
    }
    // True when the text ends in a break, and also for empty text, which yields no lines.
    doc.FFinalNewLine = start == text.size();
    if (start < text.size()) addLine(std::u16string_view(text).substr(start));
    return doc;
}

std::vector<std::uint8_t> TIniDocument::Serialize() const {
    std::u16string text;
    for (std::size_t i = 0; i < FLines.size(); ++i) {
        text += FLines[i].Text;
        // The last line gets a break only when the file had one, so an unedited document gives
        // back the same text.
        if (i + 1 < FLines.size() || FFinalNewLine) text += FNewLine;
    }
    std::vector<std::uint8_t> out;
    if (FEncoding == ieWindows1252) {
        // The partial output is cleared and the document falls through to the UTF-8 branch below.
        // Since its encoding is not ieUtf8, that branch adds a BOM.
        if (Encode1252(text, out)) return out;
        // A value the file's code page cannot hold: the file becomes UTF-8 with BOM rather than
        // losing characters.
        out.clear();
    }
    if (FEncoding == ieUtf16LE) {
        out.reserve(2 + text.size() * 2);
        out.push_back(0xFF);
        out.push_back(0xFE);
        for (char16_t c : text) {
            out.push_back(std::uint8_t(c));
            out.push_back(std::uint8_t(c >> 8));
        }
        return out;
    }
    if (FEncoding != ieUtf8) out.insert(out.end(), {0xEF, 0xBB, 0xBF});
    const std::string u = Utf16ToUtf8(text);
    out.insert(out.end(), u.begin(), u.end());
    return out;
}

std::u16string TIniDocument::KeyOf(const TLine& L) const {
    // KeyEnd - 1 is the position of "=". Callers pass only key lines (KeyEnd > 0).
    return std::u16string(TrimBlanks(std::u16string_view(L.Text).substr(0, L.KeyEnd - 1)));
}

std::u16string_view TIniDocument::ValueOf(const TLine& L) const {
    return TrimBlanks(std::u16string_view(L.Text).substr(L.KeyEnd));
}

// The index is built lazily on a const object and rebuilt only after Set has marked it stale,
// because inserted lines shift every later position.
void TIniDocument::Reindex() const {
    if (FIndexValid) return;
    FIndex.clear();
    FSectionEnd.clear();
    // A section's end is after its first block's last line that is not blank, so that added keys
    // stay with their section and before the blank line that separates it from the next.
    std::vector<bool> firstBlock(FSections.size(), false);
    // A section whose header appears again later has several blocks. Only its first block decides
    // where Set adds keys.
    for (std::size_t s = 0; s < FSections.size(); ++s) {
        bool earlier = false;
        for (std::size_t r = 0; r < s; ++r)
            earlier = earlier || FSections[r] == FSections[s];
        firstBlock[s] = !earlier;
    }
    for (std::size_t i = 0; i < FLines.size(); ++i) {
        const TLine& l = FLines[i];
        if (l.Section < 0) continue;
        const std::u16string& name = FSections[std::size_t(l.Section)];
        // For "[a]", "x=1", "", "[b]" the end of a is 2: after "x=1" and before the blank line.
        if (firstBlock[std::size_t(l.Section)] && !TrimBlanks(l.Text).empty()) FSectionEnd[name] = i + 1;
        // emplace keeps an existing entry, so when a key repeats, its first line is the one read
        // and changed.
        if (l.KeyEnd) FIndex.emplace(IndexKey(name, KeyOf(l)), i);
    }
    FIndexValid = true;
}

// Section and name are trimmed and compared without case. An absent key gives nullopt, while "x="
// gives an empty string.
std::optional<std::u16string> TIniDocument::Get(std::u16string_view Section, std::u16string_view Name) const {
    Reindex();
    const auto it = FIndex.find(IndexKey(TrimBlanks(Section), TrimBlanks(Name)));
    if (it == FIndex.end()) return std::nullopt;
    return std::u16string(ValueOf(FLines[it->second]));
}

void TIniDocument::Set(std::u16string_view Section, std::u16string_view Name, std::u16string_view Value) {
    const std::u16string name = Sanitize(TrimBlanks(Name));
    const std::u16string value = Sanitize(Value);
    Reindex();
    if (const auto it = FIndex.find(IndexKey(TrimBlanks(Section), name)); it != FIndex.end()) {
        TLine& l = FLines[it->second];
        // The name keeps its spelling and the blanks around "="; only the value changes.
        std::u16string_view old(l.Text);
        // Blanks after "=" are kept, so setting x to 2 on "x = 1" gives "x = 2".
        std::size_t valueStart = l.KeyEnd;
        while (valueStart < old.size() && (old[valueStart] == u' ' || old[valueStart] == u'\t'))
            ++valueStart;
        l.Text = std::u16string(old.substr(0, valueStart)) + value;
        return;
    }
    const std::u16string lowerSection = LowerCase(TrimBlanks(Section));
    TLine line;
    line.Text = name + u"=" + value;
    line.KeyEnd = name.size() + 1;
    // A key missing from a known section goes right after that section's end line and takes that
    // line's section index.
    if (const auto end = FSectionEnd.find(lowerSection); end != FSectionEnd.end()) {
        line.Section = FLines[end->second - 1].Section;
        FLines.insert(FLines.begin() + std::ptrdiff_t(end->second), std::move(line));
    } else {
        // A new section at the end, set off by a blank line when the file has content.
        if (!FLines.empty() && !TrimBlanks(FLines.back().Text).empty())
            FLines.push_back(TLine{u"", FLines.back().Section, 0});
        FSections.push_back(lowerSection);
        const int s = int(FSections.size()) - 1;
        FLines.push_back(TLine{u"[" + std::u16string(TrimBlanks(Section)) + u"]", s, 0});
        line.Section = s;
        FLines.push_back(std::move(line));
        // The appended key line must end with a break, or a later append would run onto it.
        FFinalNewLine = true;
    }
    FIndexValid = false;
}

// Visits each key of the section once, in file order and across all its blocks. A repeated key is
// reported only at its first line, the one the index holds.
void TIniDocument::ForEachKey(
    std::u16string_view Section,
    const std::function<void(std::u16string_view Name, std::u16string_view Value)>& F) const {
    Reindex();
    const std::u16string lower = LowerCase(TrimBlanks(Section));
    for (std::size_t i = 0; i < FLines.size(); ++i) {
        const TLine& l = FLines[i];
        if (!l.KeyEnd || l.Section < 0 || FSections[std::size_t(l.Section)] != lower) continue;
        const std::u16string key = KeyOf(l);
        const auto it = FIndex.find(IndexKey(lower, key));
        if (it != FIndex.end() && it->second == i) F(key, ValueOf(l));
    }
}

} // namespace kw
