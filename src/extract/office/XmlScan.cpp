// Pull scanning of office XML parts.
#include "extract/office/XmlScan.h"

namespace kw {

namespace {

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// Code points from U+10000 up become a UTF-16 surrogate pair: for U+1F600, c becomes 0xF600, so
// the high unit is 0xD800 + 0x3D = 0xD83D and the low unit is 0xDC00 + 0x200 = 0xDE00.
// CharacterReference never returns more than 0x10FFFF, so both units stay in range.
void AppendCodePoint(char32_t c, std::u16string& Out) {
    if (c < 0x10000) {
        Out += static_cast<char16_t>(c);
        return;
    }
    c -= 0x10000;
    Out += static_cast<char16_t>(0xD800 + (c >> 10));
    Out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
}

// The reference "&#233;" or "&#xE9;" at s[i]: its code point and length; zero when there is
// none or it names no character a document may hold.
char32_t CharacterReference(std::u16string_view s, size_t i, size_t& Len) {
    // At least four characters from i ("&#" plus a digit and ';') must exist, which also keeps the
    // read of s[i + 2] in bounds.
    if (i + 3 >= s.size() || s[i + 1] != u'#') return 0;
    size_t k = i + 2;
    const bool hex = s[k] == u'x' || s[k] == u'X';
    if (hex) ++k;
    const size_t digits = k;
    char32_t v = 0;
    // At most eight digits are read, so v fits in 32 bits: the largest values are 0xFFFFFFFF and
    // 99999999. A ninth digit leaves k on that digit instead of ';', so the reference is rejected
    // below.
    for (; k < s.size() && k - digits < 8; ++k) {
        const char16_t c = s[k];
        int d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (hex && c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        else
            break;
        v = v * (hex ? 16 : 10) + static_cast<char32_t>(d);
    }
    // For "&#233;" at i = 0, the digits run from 2 to 5, ';' sits at k = 5, and Len = 6.
    if (k == digits || k >= s.size() || s[k] != u';') return 0;
    // Zero, values past U+10FFFF and lone surrogate values are refused, so the caller copies the
    // '&' through as a plain character.
    if (v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    Len = k - i + 1;
    return v;
}

} // namespace

// Every token is a view into FXml, so it stays valid only as long as the scanned text does.
bool TXmlScanner::Next(TXmlToken& Token) {
    const size_t n = FXml.size();
    while (FPos < n) {
        // The token is reset each round so that flags such as SelfClosing or Cdata from an earlier
        // token never carry over.
        Token = TXmlToken{};
        if (FXml[FPos] != u'<') {
            const size_t lt = FXml.find(u'<', FPos);
            const size_t end = lt == std::u16string_view::npos ? n : lt;
            Token.Kind = xtText;
            Token.Text = FXml.substr(FPos, end - FPos);
            FPos = end;
            return true;
        }
        const std::u16string_view rest = FXml.substr(FPos);
        if (rest.starts_with(u"<!--")) {
            const size_t end = rest.find(u"-->", 4);
            // An unterminated comment leaves the loop, and FPos is then set to the end, so later
            // calls return false at once.
            if (end == std::u16string_view::npos) break;
            FPos += end + 3;
            continue;
        }
        if (rest.starts_with(u"<![CDATA[")) {
            const size_t end = rest.find(u"]]>", 9);
            if (end == std::u16string_view::npos) break;
            Token.Kind = xtText;
            Token.Text = rest.substr(9, end - 9);
            // Cdata tells AppendXmlText to copy the characters without decoding entities.
            Token.Cdata = true;
            FPos += end + 3;
            return true;
        }
        // The tag runs to the first '>' after its '<'.
        const size_t gt = rest.find(u'>', 1);
        if (gt == std::u16string_view::npos) break;
        FPos += gt + 1;
        std::u16string_view tag = rest.substr(1, gt - 1);
        // Declarations, processing instructions and "<>" are passed over. FPos has already moved
        // past them, so the loop still advances.
        if (tag.empty() || tag[0] == u'?' || tag[0] == u'!') continue;
        Token.Kind = xtStart;
        if (tag[0] == u'/') {
            Token.Kind = xtEnd;
            tag.remove_prefix(1);
        } else if (tag.back() == u'/') {
            Token.SelfClosing = true;
            tag.remove_suffix(1);
        }
        // The name ends at the first blank, and anything up to its last colon is dropped, so "w:t"
        // gives "t". Attrs keeps the rest, starting with that blank.
        size_t i = 0, nameStart = 0;
        while (i < tag.size() && !IsBlank(tag[i])) {
            if (tag[i] == u':') nameStart = i + 1;
            ++i;
        }
        Token.Name = tag.substr(nameStart, i - nameStart);
        Token.Attrs = tag.substr(i);
        return true;
    }
    FPos = n;
    return false;
}

namespace {

// Start of the value of attribute LocalName in Attrs and its quote; npos when absent.
size_t FindAttribute(std::u16string_view Attrs, std::u16string_view LocalName, bool Prefixed, size_t& End) {
    // Each match of LocalName counts only when it is preceded by ':' or, without Prefixed, by a
    // blank. A match inside another name, such as "id" in "valid", is refused. Because at moves
    // past every match, the search always ends.
    size_t at = 0;
    while ((at = Attrs.find(LocalName, at)) != std::u16string_view::npos) {
        // With Prefixed and Attrs ` r:id="rId2" id="5"`, the first match follows ':' and yields
        // the start of rId2, while the bare id is refused.
        const bool startOk = at > 0 && (Attrs[at - 1] == u':' || (!Prefixed && IsBlank(Attrs[at - 1])));
        size_t i = at + LocalName.size();
        at = i;
        if (!startOk) continue;
        while (i < Attrs.size() && IsBlank(Attrs[i]))
            ++i;
        if (i >= Attrs.size() || Attrs[i] != u'=') continue;
        ++i;
        while (i < Attrs.size() && IsBlank(Attrs[i]))
            ++i;
        if (i >= Attrs.size() || (Attrs[i] != u'"' && Attrs[i] != u'\'')) continue;
        // The value runs to the next quote of the same kind. An unclosed value counts as absent
        // and ends the search.
        End = Attrs.find(Attrs[i], i + 1);
        if (End == std::u16string_view::npos) return std::u16string_view::npos;
        return i + 1;
    }
    return std::u16string_view::npos;
}

} // namespace

std::u16string XmlAttribute(std::u16string_view Attrs, std::u16string_view LocalName, bool Prefixed) {
    size_t end = 0;
    const size_t start = FindAttribute(Attrs, LocalName, Prefixed, end);
    std::u16string r;
    if (start != std::u16string_view::npos) AppendXmlText(Attrs.substr(start, end - start), r);
    return r;
}

bool HasXmlAttribute(std::u16string_view Attrs, std::u16string_view LocalName) {
    size_t end = 0;
    // Absent here includes a value whose quote is never closed.
    return FindAttribute(Attrs, LocalName, false, end) != std::u16string_view::npos;
}

void AppendXmlText(const TXmlToken& Token, std::u16string& Out) {
    if (Token.Cdata)
        Out += Token.Text;
    else
        AppendXmlText(Token.Text, Out);
}

void AppendXmlCharOrEntity(std::u16string_view s, size_t& i, std::u16string& Out) {
    static constexpr std::pair<std::u16string_view, char16_t> Entities[] = {
        {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&quot;", u'"'}, {u"&apos;", u'\''}, {u"&amp;", u'&'}};
    // s[i] must exist, so callers keep i below s.size().
    if (s[i] == u'&') {
        for (const auto& [name, ch] : Entities)
            if (s.substr(i, name.size()) == name) {
                i += name.size() - 1;
                Out += ch;
                return;
            }
        size_t len = 0;
        if (const char32_t c = CharacterReference(s, i, len)) {
            i += len - 1;
            AppendCodePoint(c, Out);
            return;
        }
    }
    // A name outside the five entities, such as "&nbsp;", goes out unchanged, one character per
    // call.
    Out += s[i];
}

void AppendXmlText(std::u16string_view s, std::u16string& Out) {
    for (size_t i = 0; i < s.size(); ++i)
        AppendXmlCharOrEntity(s, i, Out);
}

} // namespace kw
